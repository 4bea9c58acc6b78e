// Textures: decoding, premultiplied alpha, the cache and bad image files.
#include <stb_image_write.h>

#include "content_util.h"
#include "engine/image_decoder.h"

using namespace eng;
using content_test::LogCapture;
using content_test::TempDir;

TEST(Texture, HelloWorld) {
  TempDir dir;
  content_test::freshEngine(dir.path());
  // 2 x 1: an opaque red pixel and a half-transparent orange one.
  dir.png("pic.png", 2, 1, [](int x, int) { return x == 0 ? 0xff0000ffu : 0xc8643280u; });
  Texture* t = TextureCache::get()->addImage("pic.png");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getWidth(), 2);
  EXPECT_EQ(t->getHeight(), 1);
  EXPECT_EQ(t->getPath(), dir.file("pic.png"));
  EXPECT_EQ(t->backendHandle, 0u);  // headless never uploads
  EXPECT_FALSE(t->hasPixels());     // nor decodes: the size came from the header
  const auto& px = t->getPixels();  // decoded on first use
  EXPECT_TRUE(t->hasPixels());
  ASSERT_EQ(px.size(), 8u);
  EXPECT_EQ(std::vector<int>(px.begin(), px.begin() + 4), (std::vector<int>{255, 0, 0, 255}));
  // Colour channels are multiplied by alpha (128/255): 200 -> 100, 100 -> 50, 50 -> 25.
  EXPECT_EQ(std::vector<int>(px.begin() + 4, px.end()), (std::vector<int>{100, 50, 25, 128}));
}

TEST(Texture, DecodesJpeg) {
  TempDir dir;
  content_test::freshEngine(dir.path());
  std::vector<uint8_t> rgb(4 * 4 * 3, 200);
  ASSERT_TRUE(stbi_write_jpg(dir.file("photo.jpg").c_str(), 4, 4, 3, rgb.data(), 90));
  Texture* t = TextureCache::get()->addImage("photo.jpg");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getContentSize(), Size(4, 4));
  EXPECT_EQ(t->getPixels()[3], 255);  // JPEG has no alpha: forced opaque

  // Metadata of 20 KB before the frame header: the size is still found (the file is read whole).
  std::ifstream in(dir.file("photo.jpg"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string app1 = "\xff\xe1";
  app1 += char(20002 >> 8);
  app1 += char(20002 & 0xff);
  app1 += std::string(20000, 'm');
  dir.write("tagged.jpg", bytes.substr(0, 2) + app1 + bytes.substr(2));
  Texture* tagged = TextureCache::get()->addImage("tagged.jpg");
  ASSERT_NE(tagged, nullptr);
  EXPECT_EQ(tagged->getContentSize(), Size(4, 4));
  EXPECT_EQ(tagged->getPixels().size(), 4u * 4u * 4u);
}

TEST(Texture, CacheIsKeyedByFullPath) {
  TempDir dir;
  content_test::freshEngine(dir.path());
  FileUtils::get()->addSearchPath("res");
  dir.png("res/a.png", 1, 1);
  dir.png("res/b.png", 1, 1);
  Texture* viaSearch = TextureCache::get()->addImage("a.png");
  Texture* viaFolder = TextureCache::get()->addImage("res/a.png");
  Texture* absolute = TextureCache::get()->addImage(dir.file("res/a.png"));
  ASSERT_NE(viaSearch, nullptr);
  EXPECT_EQ(viaSearch, viaFolder);
  EXPECT_EQ(viaSearch, absolute);
  EXPECT_EQ(TextureCache::get()->getTextureForKey(dir.file("res/a.png")), viaSearch);
  EXPECT_EQ(TextureCache::get()->getTextureForKey("a.png"), nullptr);

  // Only textures nothing else holds are dropped.
  RefPtr<Texture> held = TextureCache::get()->addImage("b.png");
  EXPECT_EQ(TextureCache::get()->count(), 2u);
  TextureCache::get()->removeUnusedTextures();
  EXPECT_EQ(TextureCache::get()->count(), 1u);
  EXPECT_EQ(TextureCache::get()->getTextureForKey(dir.file("res/b.png")), held.get());
  held.reset();
  TextureCache::get()->removeUnusedTextures();
  EXPECT_EQ(TextureCache::get()->count(), 0u);
}

TEST(Texture, BadImageFilesGiveNullAndOneLine) {
  TempDir dir;
  content_test::freshEngine(dir.path());
  std::string full = dir.png("good.png", 8, 8);
  std::ifstream in(full, std::ios::binary);
  std::string goodBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  dir.write("garbage.png", "this is not an image at all");
  dir.write("empty.png", "");
  // A header claiming 16000 x 16000 pixels (IHDR width and height at bytes 16..23): a gigabyte
  // once decoded.
  std::string huge = goodBytes;
  for (int i : {16, 20}) huge.replace(i, 4, std::string("\x00\x00\x3e\x80", 4));
  dir.write("huge.png", huge);
  struct Case {
    const char* file;
    const char* says;
  } cases[] = {{"missing.png", "not found"},
               {"garbage.png", "cannot decode"},
               {"empty.png", "empty"},
               {"huge.png", "too large"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    LogCapture log;
    EXPECT_EQ(TextureCache::get()->addImage(c.file), nullptr);
    EXPECT_TRUE(log.oneErrorWith({c.file, c.says}));
  }
  EXPECT_EQ(TextureCache::get()->count(), 0u);

  // Pixel buffers that do not match their size are refused too.
  LogCapture log;
  EXPECT_EQ(Texture::createFromPixels(2, 2, std::vector<uint8_t>(15)), nullptr);
  EXPECT_EQ(Texture::createFromPixels(0, 0, {}), nullptr);
  EXPECT_EQ(log.errors().size(), 2u);
}

// Pictures whose header may pass but whose data is damaged or hostile (an empty IDAT chunk, a
// Huffman table with more than 256 codes, a 29-byte PNG claiming 51 M pixels): whether refused
// at load or at first decode, no
// pixels, exactly one line naming the file, and nothing read or written out of bounds.
TEST(Texture, DamagedPicturesAreRefusedOnce) {
  TempDir dir;
  content_test::freshEngine(dir.path());
  std::string full = dir.png("good.png", 8, 8);
  std::ifstream in(full, std::ios::binary);
  std::string goodBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  dir.write("truncated.png", goodBytes.substr(0, goodBytes.size() / 2));
  const std::string fixtures = std::string(SWEETSWAP_SOURCE_DIR) + "/tests/engine/fixtures/images/";
  for (const char* name : {"empty-idat.png", "huffman-overflow.jpg", "huge-claim.png"}) {
    std::ifstream f(fixtures + name, std::ios::binary);
    dir.write(name, std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()));
  }
  for (const char* name :
       {"truncated.png", "empty-idat.png", "huffman-overflow.jpg", "huge-claim.png"}) {
    SCOPED_TRACE(name);
    LogCapture log;
    Texture* t = TextureCache::get()->addImage(name);
    if (t) {
      EXPECT_GT(t->getWidth(), 0);  // the header was fine: the size is known
      EXPECT_TRUE(t->getPixels().empty());
      EXPECT_FALSE(t->ensurePixels());  // tried once, said once
    }
    EXPECT_TRUE(log.oneErrorWith({name, "cannot decode"}));
  }
  // A sound JPEG of the same making decodes.
  std::ifstream f(fixtures + "small.jpg", std::ios::binary);
  std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  ASSERT_TRUE(decodeImage(jpeg, w, h, px));
  EXPECT_EQ(w, 8);
  EXPECT_EQ(px.size(), 8u * 8u * 4u);
}

// A plain PNG is decoded row by row into its pixels, an interlaced one (seven passes over the
// picture) whole: both give every pixel where it belongs. The interlaced fixture is 7 x 5 with
// pixel (x, y) = (30x, 50y, 17xy, 128 where x + y is a multiple of 3, else 255).
TEST(Texture, PlainAndInterlacedPngsDecodeAlike) {
  auto expected = [](int x, int y) {
    return std::vector<int>{x * 30 % 256, y * 50 % 256, x * y * 17 % 256, (x + y) % 3 ? 255 : 128};
  };
  TempDir dir;
  content_test::freshEngine(dir.path());
  std::string plain = dir.png("plain.png", 7, 5, [&](int x, int y) {
    std::vector<int> c = expected(x, y);
    return uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | uint32_t(c[3]);
  });
  for (const std::string& file :
       {plain, std::string(SWEETSWAP_SOURCE_DIR) + "/tests/engine/fixtures/images/interlaced.png"}) {
    SCOPED_TRACE(file);
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    std::string error;
    ASSERT_TRUE(imageDecoder()->decode(bytes.data(), bytes.size(), w, h, px, error)) << error;
    ASSERT_EQ(w, 7);
    ASSERT_EQ(h, 5);
    ASSERT_EQ(px.size(), 7u * 5u * 4u);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &px[size_t(y * w + x) * 4];
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), expected(x, y)) << x << "," << y;
      }
    // Handed over in bands (for an upload), the rows come in order and hold the same pixels.
    std::vector<uint8_t> banded;
    auto collect = [&](int firstRow, int rows, const uint8_t* rgba) {
      EXPECT_EQ(size_t(firstRow) * 7 * 4, banded.size());
      banded.insert(banded.end(), rgba, rgba + size_t(rows) * 7 * 4);
    };
    ASSERT_TRUE(imageDecoder()->decodeBands(bytes.data(), bytes.size(), w, h, collect, error));
    EXPECT_EQ(banded, px);
    // Cut anywhere inside its picture data, the file is refused with no pixels.
    for (size_t cut : {bytes.size() / 2, bytes.size() - 20}) {
      std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
      EXPECT_FALSE(imageDecoder()->decode(part.data(), part.size(), w, h, px, error)) << cut;
      EXPECT_TRUE(px.empty());
      banded.clear();
      EXPECT_FALSE(imageDecoder()->decodeBands(part.data(), part.size(), w, h, collect, error));
    }
  }
}

// The header alone tells that a picture has no transparency: a JPEG, a PNG without an alpha
// channel or a transparent colour; not a PNG with alpha, nor bytes that are no image.
TEST(Texture, OpaqueByHeader) {
  TempDir dir;
  content_test::freshEngine(dir.path());
  std::vector<uint8_t> rgb(4 * 4 * 3, 200);
  ASSERT_TRUE(stbi_write_jpg(dir.file("photo.jpg").c_str(), 4, 4, 3, rgb.data(), 90));
  ASSERT_TRUE(stbi_write_png(dir.file("rgb.png").c_str(), 4, 4, 3, rgb.data(), 12));
  dir.png("rgba.png", 4, 4);
  for (auto [name, opaque] : {std::pair{"photo.jpg", true}, {"rgb.png", true}, {"rgba.png", false}}) {
    Texture* t = TextureCache::get()->addImage(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(t->opaqueByHeader(), opaque) << name;
  }
  const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_FALSE(imageDecoder()->opaqueByHeader(junk, sizeof junk));
}

// An embedded picture (a particle file's) is also decoded only when first used.
TEST(Texture, EncodedBytesDecodeOnFirstUse) {
  TempDir dir;
  content_test::freshEngine(dir.path());
  std::string full = dir.png("pic.png", 3, 2);
  std::ifstream in(full, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RefPtr<Texture> t = Texture::createFromEncoded(bytes, "embedded");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getContentSize(), Size(3, 2));
  EXPECT_FALSE(t->hasPixels());
  EXPECT_EQ(t->getPixels().size(), 3u * 2u * 4u);
  EXPECT_TRUE(t->dropPixels());  // it can decode again from its bytes
  EXPECT_EQ(t->getPixels().size(), 3u * 2u * 4u);
  LogCapture log;
  EXPECT_EQ(Texture::createFromEncoded({'n', 'o', 'p', 'e'}, "junk"), nullptr);
  EXPECT_TRUE(log.oneErrorWith({"junk", "cannot decode"}));
}

// A renderer frees the CPU copy of a file texture after uploading it, and gets it back for a
// new GL context; a texture made from pixels has no file to go back to and keeps them.
TEST(Texture, DropsAndRestoresFilePixels) {
  TempDir dir;
  content_test::freshEngine(dir.path());
  dir.png("pic.png", 2, 1, [](int x, int) { return x == 0 ? 0xff0000ffu : 0xc8643280u; });
  Texture* t = TextureCache::get()->addImage("pic.png");
  ASSERT_NE(t, nullptr);
  const std::vector<uint8_t> original = t->getPixels();
  EXPECT_TRUE(t->dropPixels());
  EXPECT_FALSE(t->hasPixels());
  EXPECT_EQ(t->getWidth(), 2);  // the size stays: layout does not depend on the pixels
  EXPECT_TRUE(t->ensurePixels());
  EXPECT_EQ(t->getPixels(), original);

  RefPtr<Texture> made = Texture::createFromPixels(1, 1, {1, 2, 3, 4});
  EXPECT_FALSE(made->dropPixels());
  EXPECT_EQ(made->getPixels().size(), 4u);

  // The file went away after the drop: the texture says so instead of uploading garbage.
  EXPECT_TRUE(t->dropPixels());
  std::remove(dir.file("pic.png").c_str());
  LogCapture log;
  EXPECT_FALSE(t->ensurePixels());
  EXPECT_TRUE(t->getPixels().empty());
  EXPECT_TRUE(log.oneErrorWith({"pic.png", "cannot decode"}));
}

// When one screen replaces another, the pictures only the old one showed leave the cache (a
// renderer frees their GPU copies with them); the new screen's stay, and so does a picture
// something else still holds.
TEST(Texture, ReplacingTheScreenFreesThePicturesOnlyTheOldOneShowed) {
  TempDir dir;
  content_test::freshEngine(dir.path());
  dir.png("old.png", 4, 4);
  dir.png("new.png", 4, 4);
  dir.png("kept.png", 4, 4);
  auto first = Scene::create();
  first->addChild(Sprite::create("old.png"));
  first->addChild(Sprite::create("kept.png"));
  RefPtr<Texture> kept = TextureCache::get()->addImage("kept.png");
  Director::get()->runWithScene(first);
  Director::get()->step();
  first = nullptr;
  auto second = Scene::create();
  second->addChild(Sprite::create("new.png"));
  Director::get()->replaceScene(second);
  EXPECT_NE(TextureCache::get()->getTextureForKey(dir.file("old.png")), nullptr);  // not yet
  Director::get()->step();
  EXPECT_EQ(TextureCache::get()->getTextureForKey(dir.file("old.png")), nullptr);
  EXPECT_NE(TextureCache::get()->getTextureForKey(dir.file("new.png")), nullptr);
  EXPECT_EQ(TextureCache::get()->getTextureForKey(dir.file("kept.png")), kept.get());
}
