// Files named inside asset files (a map's template and tileset, a font's page, a particle file's
// texture) resolve only inside the game's folders, and no loader reads past its size cap.
#include <sys/resource.h>

#include <filesystem>

#include "content_util.h"
#include "engine/particles.h"
#include "engine/tmx.h"

using namespace eng;
using content_test::LogCapture;
using content_test::TempDir;

namespace {

// A scratch folder with the data root one level down (ROOT = TMP/pack), so a name that climbs
// out of the pack lands in TMP, where a tempting file waits.
struct PackTest : ::testing::Test {
  TempDir dir;
  std::string root;
  void SetUp() override {
    root = dir.file("pack");
    std::filesystem::create_directories(root);
    content_test::freshEngine(root);
  }
  std::string inPack(const std::string& rel, const std::string& text) {
    return dir.write("pack/" + rel, text);
  }
};

const char* const kTemplate = R"(<template><object name="leak">
  <properties><property name="secret" value="from outside"/></properties></object></template>)";

}  // namespace

TEST(NormalizePath, WorksOutDotsWithoutTheDisk) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/a/b/../c", "/a/c"}, {"/a/./b//c/", "/a/b/c"}, {"/../../etc", "/etc"},
      {"a/../../b", "../b"}, {"a/..", "."},           {"", "."},
      {"x/../y/./z", "y/z"}, {"..", ".."},            {"/", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalizePath(c.in), c.out) << c.in;
}

TEST_F(PackTest, ReferencesResolveOnlyInsideTheSearchPaths) {
  FileUtils* fu = FileUtils::get();
  inPack("maps/beside.tx", "x");
  inPack("shared.png", "x");
  dir.write("outside.png", "x");
  const std::string map = root + "/maps/m.tmx";
  struct Case {
    const char* name;
    bool lookUp;
    std::string found;  // "" = refused or missing
    const char* says;
  } cases[] = {
      {"beside.tx", false, root + "/maps/beside.tx", ""},
      {"./sub/../beside.tx", false, root + "/maps/beside.tx", ""},
      {"../shared.png", false, root + "/shared.png", ""},  // climbs, but stays in the pack
      {"shared.png", true, root + "/shared.png", ""},       // found by the lookup
      {"shared.png", false, "", "not found"},               // beside only
      {"../../outside.png", false, "", "leads out"},
      {"../../outside.png", true, "", "leads out"},
      {"../../pack/shared.png", false, root + "/shared.png", ""},  // out and back in
      {"/etc/passwd", true, "", "absolute"},
      {"/proc/self/environ", false, "", "absolute"},
      {"missing.tx", true, "", "not found"},
      {"", true, "", "no file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_EQ(fu->fullPathForReference(map, c.name, c.lookUp, why), c.found);
    if (c.found.empty()) {
      EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
  }
  // A file opened by a full path outside the game's folders may name files in its own folder,
  // never above it.
  dir.write("tool/page.png", "x");
  std::string own;
  EXPECT_EQ(fu->fullPathForReference(dir.file("tool/f.fnt"), "page.png", false, own),
            dir.file("tool/page.png"));
  EXPECT_EQ(fu->fullPathForReference(dir.file("tool/f.fnt"), "../outside.png", false, own), "");
  // An overlay is a search path of its own: a file beside an overlay map stays allowed.
  dir.write("drafts/maps/o.tx", "x");
  fu->setOverlay(dir.file("drafts"));
  std::string why;
  EXPECT_EQ(fu->fullPathForReference(dir.file("drafts/maps/m.tmx"), "o.tx", false, why),
            dir.file("drafts/maps/o.tx"));
  fu->setOverlay("");
}

// A map's template named with "../" out of the pack, or by an absolute path, is refused with a
// message and never read.
TEST_F(PackTest, MapTemplatesOutsideThePackAreRefused) {
  dir.write("outside.tx", kTemplate);
  std::ifstream in(std::string(SWEETSWAP_SOURCE_DIR) + "/tests/engine/fixtures/tmx_template_rel_escape.tmx");
  std::string escaping((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string absolute = escaping;
  absolute.replace(absolute.find("../../../outside.tx"), 19, dir.file("outside.tx"));
  struct Case {
    const char* file;
    std::string text;
    const char* says;
  } cases[] = {
      {"a/b/escape.tmx", escaping, "leads out"},  // a/b/../../../ is TMP
      {"a/b/absolute.tmx", absolute, "absolute"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    inPack(c.file, c.text);
    LogCapture log;
    EXPECT_FALSE(TMXTiledMap::create(c.file));
    EXPECT_TRUE(log.oneErrorWith({c.file, "template", c.says}));
  }
  // The same template inside the pack is read.
  inPack("a/b/in.tx", kTemplate);
  std::string inside = escaping;
  inside.replace(inside.find("../../../outside.tx"), 19, "in.tx");
  inPack("a/b/inside.tmx", inside);
  auto map = TMXTiledMap::create("a/b/inside.tmx");
  ASSERT_TRUE(map);
  EXPECT_EQ(map->getObjectGroup("g")->objects.at(0).getString("secret"), "from outside");
}

// A template far past the cap is refused by its size before a byte of it is read (the file is
// sparse: reading it whole would take 300 MB).
TEST_F(PackTest, AnOversizedTemplateIsRefusedUnread) {
  const std::string big = inPack("big.tx", "");
  std::filesystem::resize_file(big, uint64_t(300) << 20);
  inPack("m.tmx", R"(<map width="1" height="1" tilewidth="1" tileheight="1"><objectgroup>
    <object template="big.tx"/></objectgroup></map>)");
  struct rusage before {}, after {};
  getrusage(RUSAGE_SELF, &before);
  LogCapture log;
  EXPECT_FALSE(TMXTiledMap::create("m.tmx"));
  getrusage(RUSAGE_SELF, &after);
  EXPECT_TRUE(log.oneErrorWith({"big.tx", "larger than 8 MB"}));
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);  // KB
}

// Files that report no size (/proc) are still read only up to the cap.
TEST(ReadFileCapped, StopsAtTheCapWhateverTheFileSays) {
  std::string out, error;
  EXPECT_FALSE(readFileCapped("/proc/self/maps", 16, out, error));
  EXPECT_EQ(error, "is larger than 16 bytes");
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(readFileCapped("/proc/self/maps", size_t(1) << 24, out, error)) << error;
  EXPECT_FALSE(out.empty());
}

// A font page named outside the pack is refused: the font does not load.
TEST_F(PackTest, FontPagesOutsideThePackAreRefused) {
  dir.png("outside.png", 32, 32);
  dir.copyFixture("bmfont_page_outside_pack.fnt", "pack/a/b/font.fnt");
  LogCapture log;
  auto l = Label::createWithBMFont("a/b/font.fnt", "A");
  EXPECT_EQ(l->getFont(), nullptr);
  EXPECT_TRUE(log.oneErrorWith({"font.fnt", "page image", "leads out"}));
  // A page named by the pack's own name (found through the lookup) still loads.
  dir.png("pack/fonts/page.png", 32, 32);
  inPack("a/b/good.fnt", "common lineHeight=10 base=8 pages=1\npage id=0 file=\"fonts/page.png\"\n"
                         "char id=65 x=0 y=0 width=4 height=4 xadvance=5 page=0\n");
  EXPECT_NE(Label::createWithBMFont("a/b/good.fnt", "A")->getFont(), nullptr);
}

// A particle file's texture named outside the pack is not loaded.
TEST_F(PackTest, ParticleTexturesOutsideThePackAreRefused) {
  dir.png("outside.png", 4, 4);
  dir.png("pack/dot.png", 4, 4);
  auto plist = [](const std::string& texture) {
    return "<plist><dict><key>maxParticles</key><real>1</real><key>particleLifespan</key>"
           "<real>1</real><key>textureFileName</key><string>" +
           texture + "</string></dict></plist>";
  };
  struct Case {
    const char* file;
    std::string texture;
    bool loads;
    const char* says;
  } cases[] = {
      {"fx/up.plist", "../../outside.png", false, "leads out"},
      {"fx/abs.plist", dir.file("outside.png"), false, "absolute"},
      {"fx/ok.plist", "../dot.png", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    inPack(c.file, plist(c.texture));
    LogCapture log;
    auto ps = ParticleSystem::create(c.file);
    ASSERT_TRUE(ps);
    EXPECT_EQ(ps->getTexture() != nullptr, c.loads);
    if (!c.loads) {
      EXPECT_TRUE(log.oneErrorWith({c.file, c.says}));
    }
  }
}

// A tile object's gid is a 32-bit field; a number past it is refused, not wrapped.
TEST_F(PackTest, MapGidsOutsideTheirFieldAreRefused) {
  dir.copyFixture("tmx_gid_1e30.tmx", "pack/huge.tmx");
  LogCapture log;
  EXPECT_FALSE(TMXTiledMap::create("huge.tmx"));
  EXPECT_TRUE(log.oneErrorWith({"huge.tmx", "gid '1e30'"}));
  auto map = [&](const char* gid) {
    inPack("m.tmx", std::string(R"(<map width="1" height="1" tilewidth="1" tileheight="1">)") +
                        "<objectgroup name=\"g\"><object name=\"o\" gid=\"" + gid +
                        "\"/></objectgroup></map>");
    return TMXTiledMap::create("m.tmx");
  };
  for (const char* bad : {"-1", "4294967296", "1.5", "nan", "inf", "x"}) {
    SCOPED_TRACE(bad);
    LogCapture l;
    EXPECT_FALSE(map(bad));
    EXPECT_TRUE(l.oneErrorWith({"gid"}));
  }
  auto top = map("4294967295");  // every flag bit set: tile id 0x0FFFFFFF
  ASSERT_TRUE(top);
  EXPECT_EQ(top->getObjectGroup("g")->objects.at(0).gid, 0x0FFFFFFFu);
}

// A sheet's page and an animation file's sheets are names inside asset files too.
TEST_F(PackTest, SheetPagesAndAnimationSheetsOutsideThePackAreRefused) {
  auto sheet = [](const std::string& page) {
    return "<plist><dict><key>frames</key><dict><key>a.png</key><dict><key>frame</key>"
           "<string>{{0,0},{4,4}}</string><key>offset</key><string>{0,0}</string>"
           "<key>rotated</key><false/><key>sourceSize</key><string>{4,4}</string></dict></dict>"
           "<key>metadata</key><dict><key>format</key><integer>2</integer>"
           "<key>textureFileName</key><string>" + page + "</string></dict></dict></plist>";
  };
  dir.png("outside.png", 8, 8);
  dir.png("pack/s/sheet.png", 8, 8);  // the sheet's own name, used when its page is refused
  inPack("s/sheet.plist", sheet("../../outside.png"));
  LogCapture log;
  EXPECT_TRUE(SpriteFrameCache::get()->addSpriteFramesWithFile("s/sheet.plist"));
  EXPECT_TRUE(log.oneErrorWith({"sheet.plist", "texture", "leads out"}));
  SpriteFrame* f = SpriteFrameCache::get()->getSpriteFrameByName("a.png");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->getTexture()->getPath(), root + "/s/sheet.png");

  dir.write("outside.plist", sheet("outside.png"));
  inPack("s/anims.plist",
         "<plist><dict><key>animations</key><dict/><key>properties</key><dict>"
         "<key>spritesheets</key><array><string>" + dir.file("outside.plist") +
         "</string></array></dict></dict></plist>");
  LogCapture log2;
  AnimationCache::get()->addAnimationsWithFile("s/anims.plist");
  EXPECT_TRUE(log2.oneErrorWith({"anims.plist", "sheet", "absolute"}));
}
