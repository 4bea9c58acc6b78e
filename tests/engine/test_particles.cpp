// Particle systems: loading, both emitter modes, position types, finishing and bad files.
#include <zlib.h>

#include <cmath>
#include <map>

#include "content_util.h"
#include "engine/particles.h"
#include "engine/random.h"

using namespace eng;
using content_test::LogCapture;
using content_test::TempDir;

namespace {

// A particle-designer plist from key -> value ("<real>" unless the value is quoted text).
std::string particlePlist(const std::map<std::string, std::string>& keys) {
  // Keys come out in the map's sorted order, so the same map gives the same text. Names and values
  // are pasted in unescaped, so they must not contain XML characters such as < or &.
  std::string s = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>\n";
  for (auto& [k, v] : keys) {
    s += "<key>" + k + "</key>";
    // A leading quote marks a text value, and the first and last characters are dropped: "dot.png"
    // with its quotes is written as a string holding dot.png. An empty value falls through to an
    // empty real.
    if (!v.empty() && v[0] == '"')
      s += "<string>" + v.substr(1, v.size() - 2) + "</string>\n";
    else
      s += "<real>" + v + "</real>\n";
  }
  return s + "</dict></plist>\n";
}

// One still particle that lives long, emitted at once.
std::map<std::string, std::string> stillParticle() {
  // With one particle and a life of 10 s the rate worked out on loading is 1 / 10 = 0.1 a second,
  // so the first particle would take about ten seconds. That is why the tests built on this map
  // raise the rate by hand before stepping frames.
  return {{"maxParticles", "1"},
          {"duration", "-1"},
          {"particleLifespan", "10"},
          {"speed", "0"},
          {"emitterType", "0"},
          {"startParticleSize", "4"},
          {"textureFileName", "\"dot.png\""}};
}

// Gives each test a fresh engine over a temporary directory, a 4 x 4 picture at fx/dot.png, a
// fixed seed and a running empty scene. Tests add keys to stillParticle(), load the result through
// make() and then step frames headlessly.
struct ParticleTest : ::testing::Test {
  TempDir dir;
  RefPtr<Scene> scene;
  void SetUp() override {
    content_test::freshEngine(dir.path());
    dir.png("fx/dot.png", 4, 4);
    // The generator is shared, so it is seeded for each test; otherwise the numbers drawn would
    // depend on which tests ran before.
    seedRandom(7);
    scene = Scene::create();
    Director::get()->runWithScene(scene);
    headless::advanceFrames(1);
  }
  RefPtr<ParticleSystem> make(const std::string& name,
                              const std::map<std::string, std::string>& keys) {
    // The plist goes into fx/ beside dot.png, because a texture name is looked up relative to it:
    // HelloWorld expects "dot.png" to load as fx/dot.png. A repeated name simply replaces the
    // earlier file.
    dir.write("fx/" + name, particlePlist(keys));
    return ParticleSystem::create("fx/" + name);
  }
};

}  // namespace

TEST_F(ParticleTest, HelloWorld) {
  auto keys = stillParticle();
  keys["maxParticles"] = "20";
  keys["particleLifespan"] = "2";
  keys["startColorRed"] = "0.5";
  keys["blendFuncSource"] = "770";  // source alpha: our colours are premultiplied already
  keys["blendFuncDestination"] = "1";
  auto ps = make("hello.plist", keys);
  ASSERT_TRUE(ps);
  EXPECT_EQ(ps->getEmitterMode(), ParticleSystem::Mode::Gravity);
  EXPECT_EQ(ps->getTotalParticles(), 20);
  EXPECT_FLOAT_EQ(ps->getEmissionRate(), 10.0f);  // maxParticles / life
  EXPECT_FLOAT_EQ(ps->def().startColor.r, 0.5f);
  EXPECT_EQ(ps->getBlendFunc(), BlendFunc::additive());
  ASSERT_NE(ps->getTexture(), nullptr);
  EXPECT_EQ(ps->getTexture()->getPath(), dir.file("fx/dot.png"));
  EXPECT_TRUE(ps->isAutoRemoveOnFinish());

  ps->setPosition(100, 100);
  scene->addChild(ps);
  headless::advanceSeconds(1.0);
  // Ten a second; the system updates itself once it has entered.
  EXPECT_GE(ps->getParticleCount(), 9);
  // Emission depends on adding up sixty frame times, so the tenth particle may fall just before or
  // just after the one-second mark. With a life of 2 s none has died yet.
  EXPECT_LE(ps->getParticleCount(), 10);
  content_test::CaptureRenderer r;
  ps->draw(r, ps->getNodeToWorldTransform());
  // All particles share one texture, so they must arrive as a single draw with one quad for each.
  ASSERT_EQ(r.draws.size(), 1u);
  EXPECT_EQ(r.draws[0].texture, ps->getTexture());
  EXPECT_EQ(int(r.draws[0].quads.size()), ps->getParticleCount());
  const Quad& q = r.draws[0].quads[0];
  EXPECT_NEAR(q.tr.x - q.bl.x, 4.0f, 1e-4);  // start size 4, no end size: stays 4
  EXPECT_NEAR(q.bl.x, 98.0f, 1e-3);          // centred on the emitter
}

TEST_F(ParticleTest, GravityModeFlightFollowsSpeedAndGravity) {
  auto keys = stillParticle();
  keys["angle"] = "0";
  keys["speed"] = "60";
  keys["gravityy"] = "-120";
  auto ps = make("throw.plist", keys);
  // At 1000 a second, one 1/60 s frame is due about 16 particles, and maxParticles holds that to
  // one. The particle therefore exists after the first frame.
  ps->setEmissionRate(1000);
  scene->addChild(ps);
  headless::advanceFrames(1);
  ASSERT_EQ(ps->getParticleCount(), 1);
  // Measured from where the particle stands after its first frame, so movement within that frame
  // does not count.
  Vec2 start = ps->particlePositions()[0];
  headless::advanceFrames(60);
  Vec2 p = ps->particlePositions()[0] - start;
  EXPECT_NEAR(p.x, 60.0f, 0.5f);   // 60 units/s sideways for one second
  // Gravity changes the speed by 120 / 60 = 2 units/s per frame. Summing those steps gives a drop
  // a few units away from the exact 60, depending on whether speed or position is updated first,
  // hence the wider tolerance here than for x.
  EXPECT_NEAR(p.y, -60.0f, 4.0f);  // falling: about g t^2 / 2 (stepped per frame)
}

TEST_F(ParticleTest, RadiusModeCirclesInward) {
  auto keys = stillParticle();
  keys["emitterType"] = "1";
  keys["particleLifespan"] = "1";
  keys["angle"] = "0";
  keys["maxRadius"] = "50";
  keys["minRadius"] = "0";
  keys["rotatePerSecond"] = "90";
  auto ps = make("ring.plist", keys);
  ASSERT_EQ(ps->getEmitterMode(), ParticleSystem::Mode::Radius);
  ps->setEmissionRate(1000);
  ps->setPosition(200, 200);
  scene->addChild(ps);
  headless::advanceFrames(1);
  ASSERT_EQ(ps->getParticleCount(), 1);
  Vec2 p0 = ps->particlePositions()[0] - Vec2(200, 200);
  // The first frame may already use 1/60 of the one-second life, which shrinks the radius by 50 /
  // 60, about 0.8; the tolerance of 1.5 covers that.
  EXPECT_NEAR(p0.length(), 50.0f, 1.5f);
  headless::advanceFrames(30);  // half its life: half the radius, a quarter turn further by 45
  Vec2 p1 = ps->particlePositions()[0] - Vec2(200, 200);
  EXPECT_NEAR(p1.length(), 25.0f, 1.5f);
  float turned = std::atan2(p1.y, p1.x) - std::atan2(p0.y, p0.x);
  // atan2 jumps from 180 to -180 degrees. Going from 170 to -145 gives -315, and adding a full
  // turn restores 45. A turn the wrong way would come out as 315 and fail.
  if (turned < 0) turned += 2 * 3.14159265f;
  EXPECT_NEAR(turned * 180 / 3.14159265f, 45.0f, 2.0f);
}

TEST_F(ParticleTest, PositionTypes) {
  // A still particle, then the emitter moves right 100 inside its holder and the holder moves
  // up 50: Free particles stay where they were emitted, Relative ones follow the holder,
  // Grouped ones follow the emitter.
  struct Case {
    ParticleSystem::PositionType type;
    // How far the particle should have shifted in world coordinates after both moves.
    Vec2 moved;
  } cases[] = {{ParticleSystem::PositionType::Free, {0, 0}},
               {ParticleSystem::PositionType::Relative, {0, 50}},
               {ParticleSystem::PositionType::Grouped, {100, 50}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    auto holder = Node::create();
    holder->setPosition(10, 20);
    scene->addChild(holder);
    auto ps = make("still.plist", stillParticle());
    ps->setPositionType(c.type);
    ps->setEmissionRate(1000);
    ps->setPosition(30, 40);
    holder->addChild(ps);
    headless::advanceFrames(1);
    ASSERT_EQ(ps->getParticleCount(), 1);
    // World position at birth: holder (10, 20) plus emitter (30, 40), the same for all three
    // types. They differ only once something moves.
    EXPECT_EQ(ps->particlePositions()[0], Vec2(40, 60));
    ps->setPosition(130, 40);
    holder->setPosition(10, 70);
    headless::advanceFrames(1);
    EXPECT_EQ(ps->particlePositions()[0], Vec2(40, 60) + c.moved);
    content_test::CaptureRenderer r;
    ps->draw(r, ps->getNodeToWorldTransform());
    ASSERT_EQ(r.allQuads().size(), 1u);
    // Checks that drawing agrees with particlePositions(): the quad is 4 wide, so its bottom left
    // corner is 2 below and left of the centre, (40, 60) becoming (38, 58).
    EXPECT_NEAR(r.allQuads()[0].bl.x, 38 + c.moved.x, 1e-3);
    EXPECT_NEAR(r.allQuads()[0].bl.y, 58 + c.moved.y, 1e-3);
    holder->removeFromParent();
  }
}

TEST_F(ParticleTest, FiniteSystemStopsAndRemovesItself) {
  auto keys = stillParticle();
  keys["maxParticles"] = "5";
  keys["duration"] = "0.04";
  keys["particleLifespan"] = "0.5";
  for (bool autoRemove : {true, false}) {
    SCOPED_TRACE(autoRemove);
    auto ps = make("burst.plist", keys);
    // 6000 a second is 100 in one frame, so all five particles are out at once, well inside the
    // 0.04 s duration.
    ps->setEmissionRate(6000);
    ps->setAutoRemoveOnFinish(autoRemove);
    scene->addChild(ps);
    headless::advanceFrames(1);
    EXPECT_EQ(ps->getParticleCount(), 5);
    // Six frames are 0.1 s: past the duration, but short of the 0.5 s life, so emission has ended
    // while the five particles remain.
    headless::advanceFrames(5);
    EXPECT_FALSE(ps->isActive());  // duration over: no more emission
    EXPECT_EQ(ps->getParticleCount(), 5);
    // Now 36 frames, or 0.6 s, have passed, so every particle has outlived its 0.5 s.
    headless::advanceFrames(30);
    EXPECT_EQ(ps->getParticleCount(), 0);
    // The local reference keeps the system alive after it leaves the scene, so its parent can
    // still be asked for.
    EXPECT_EQ(ps->getParent() == nullptr, autoRemove);
    // The system that stays must be taken out by hand, or the child counts below would be one too
    // high.
    if (!autoRemove) ps->removeFromParent();
  }
  // Fire and forget: the scene holds the only reference; the system goes away on its own.
  {
    // Auto-removal is left at its default here, which HelloWorld checks is on.
    auto ps = make("burst.plist", keys);
    ps->setEmissionRate(6000);
    scene->addChild(ps);
  }
  EXPECT_EQ(scene->getChildrenCount(), 1u);
  headless::advanceFrames(40);
  EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(ParticleTest, RandomDrawsComeFromTheSharedGenerator) {
  auto keys = stillParticle();
  keys["maxParticles"] = "8";
  keys["speed"] = "100";
  keys["angleVariance"] = "180";
  keys["sourcePositionVariancex"] = "20";
  auto run = [&](uint32_t seed) {
    // Seeding comes before loading, so whatever the system draws from creation onwards starts from
    // the same state.
    seedRandom(seed);
    auto ps = make("spray.plist", keys);
    ps->setEmissionRate(10000);
    scene->addChild(ps);
    headless::advanceFrames(10);
    // Copied before the system is removed, since the result outlives it.
    auto out = ps->particlePositions();
    ps->removeFromParent();
    return out;
  };
  auto a = run(42), b = run(42), c = run(43);
  ASSERT_EQ(a.size(), 8u);
  EXPECT_EQ(a, b);
  // A different seed must change the picture; without this, a system that ignored its variances
  // would also pass.
  EXPECT_NE(a, c);
}

TEST_F(ParticleTest, EmbeddedTextureData) {
  // textureImageData: a gzip-compressed PNG in base64, used when the named file is absent.
  std::string pngPath = dir.png("tmp/embedded.png", 3, 2);
  std::ifstream in(pngPath, std::ios::binary);
  std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // PNG data is already compressed, so deflate can make it slightly larger; the extra 256 bytes
  // leave room for that and the gzip wrapper.
  std::vector<uint8_t> gz(png.size() + 256);
  z_stream zs{};
  // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own.
  ASSERT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  zs.next_in = reinterpret_cast<Bytef*>(png.data());
  zs.avail_in = uInt(png.size());
  zs.next_out = gz.data();
  zs.avail_out = uInt(gz.size());
  // Z_STREAM_END from this single call shows that the whole stream fitted the buffer.
  ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  gz.resize(zs.total_out);
  deflateEnd(&zs);
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  for (size_t i = 0; i < gz.size(); i += 3) {
    // Three bytes are packed into 24 bits and cut into four 6-bit indexes. Bytes missing at the
    // end count as zero, and padding replaces the characters they would have filled.
    uint32_t v = uint32_t(gz[i]) << 16;
    if (i + 1 < gz.size()) v |= uint32_t(gz[i + 1]) << 8;
    if (i + 2 < gz.size()) v |= gz[i + 2];
    b64 += abc[(v >> 18) & 63];
    b64 += abc[(v >> 12) & 63];
    b64 += i + 1 < gz.size() ? abc[(v >> 6) & 63] : '=';
    b64 += i + 2 < gz.size() ? abc[v & 63] : '=';
  }
  auto keys = stillParticle();
  keys["textureFileName"] = "\"not-shipped.png\"";
  keys["textureImageData"] = "\"" + b64 + "\"";
  LogCapture log;
  auto ps = make("embedded.plist", keys);
  ASSERT_TRUE(ps);
  // Falling back from the absent named file to the embedded picture must not be reported as an
  // error.
  EXPECT_TRUE(log.errors().empty());
  ASSERT_NE(ps->getTexture(), nullptr);
  EXPECT_EQ(ps->getTexture()->getContentSize(), Size(3, 2));

  keys["textureImageData"] = "\"bm90IGd6aXAgYW5kIG5vdCBhIHBuZw==\"";
  auto junk = make("junkdata.plist", keys);
  ASSERT_TRUE(junk);  // still a system; it just has no picture
  EXPECT_EQ(junk->getTexture(), nullptr);
  // The log is still the one checked empty above, so the single error can only come from this
  // second load.
  EXPECT_TRUE(log.oneErrorWith({"junkdata.plist", "textureImageData"}));
}

TEST_F(ParticleTest, MalformedFilesGiveNullAndOneLine) {
  auto bad = stillParticle();
  struct Case {
    const char* name;
    std::string text;
    const char* says;
  } cases[] = {
      {"cut.plist", particlePlist(bad).substr(0, 120), "XML error"},
      {"nomax.plist", "<plist><dict><key>duration</key><real>1</real></dict></plist>",
       "maxParticles"},
      {"zero.plist", "<plist><dict><key>maxParticles</key><real>0</real></dict></plist>",
       "maxParticles"},
      {"mode.plist",
       "<plist><dict><key>maxParticles</key><real>3</real><key>emitterType</key><real>7</real></"
       "dict></plist>",
       "emitterType"},
      {"array.plist", "<plist><array><real>1</real></array></plist>", "not a dictionary"},
      {"blend.plist",
       "<plist><dict><key>maxParticles</key><real>3</real><key>blendFuncSource</key><integer>-5</"
       "integer></dict></plist>",
       "blend"},
      {"nan.plist", "<plist><dict><key>maxParticles</key><real>lots</real></dict></plist>",
       "not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written directly rather than through make(), because these texts are broken in ways a key
    // map cannot express.
    dir.write(std::string("fx/") + c.name, c.text);
    // A new capture for each case, so that exactly one error line is counted per file.
    LogCapture log;
    EXPECT_FALSE(ParticleSystem::create(std::string("fx/") + c.name));
    EXPECT_TRUE(log.oneErrorWith({c.name, c.says}));
  }
  LogCapture log;
  EXPECT_FALSE(ParticleSystem::create("fx/absent.plist"));
  EXPECT_TRUE(log.oneErrorWith({"absent.plist", "not found"}));
}

namespace {

std::string base64(const std::vector<uint8_t>& b) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < b.size(); i += 3) {
    // A single last byte 255 becomes 0xFF0000: indexes 63 and 48, then two pads, giving "/w==".
    uint32_t v = uint32_t(b[i]) << 16;
    if (i + 1 < b.size()) v |= uint32_t(b[i + 1]) << 8;
    if (i + 2 < b.size()) v |= b[i + 2];
    out += abc[(v >> 18) & 63];
    out += abc[(v >> 12) & 63];
    out += i + 1 < b.size() ? abc[(v >> 6) & 63] : '=';
    out += i + 2 < b.size() ? abc[v & 63] : '=';
  }
  return out;
}

// zlib (windowBits 15) or gzip (15 + 16) compression.
std::vector<uint8_t> compress(const std::vector<uint8_t>& in, int windowBits) {
  std::vector<uint8_t> out(in.size() + 256);
  z_stream zs{};
  deflateInit2(&zs, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = uInt(in.size());
  zs.next_out = out.data();
  zs.avail_out = uInt(out.size());
  deflate(&zs, Z_FINISH);
  // Cuts the buffer to the bytes written, so the unused zeros do not end up in the embedded data.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// A one-strip uncompressed TIFF as particle designer tools write it: 8-bit samples, interleaved.
std::vector<uint8_t> tiff(int w, int h, int spp, bool little, const std::vector<uint8_t>& pixels,
                          int extraSamples = 2) {
  // The layout is an 8-byte header, the entry count, 12 bytes per entry, a 4-byte link to the next
  // directory, then the pixels.
  std::vector<uint8_t> b;
  auto u16 = [&](uint32_t v) {
    if (little) b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
    else b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
  };
  auto u32 = [&](uint32_t v) {
    if (little) b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    else b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  };
  b.insert(b.end(), little ? std::initializer_list<uint8_t>{'I', 'I', 42, 0}
                           : std::initializer_list<uint8_t>{'M', 'M', 0, 42});
  // The first directory starts at byte 8, straight after this header.
  u32(8);
  struct Entry { uint16_t tag, type; uint32_t value; };
  // TIFF wants entries in ascending tag order, which is also why 338 is appended last. Type 3 is a
  // 16-bit value and type 4 a 32-bit one.
  std::vector<Entry> e = {{256, 3, uint32_t(w)}, {257, 3, uint32_t(h)}, {258, 3, 8},
                          {259, 3, 1},           {262, 3, 2},           {273, 4, 0},
                          {277, 3, uint32_t(spp)}, {278, 3, uint32_t(h)},
                          {279, 4, uint32_t(pixels.size())}};
  if (spp == 4) e.push_back({338, 3, uint32_t(extraSamples)});
  // With four samples there are ten entries, so the pixels start at 8 + 2 + 120 + 4 = 134.
  uint32_t dataAt = 8 + 2 + 12 * uint32_t(e.size()) + 4;
  // Fills in the strip offset left as 0 above. The index is its place in the list, so inserting an
  // entry before it means changing this line too.
  e[5].value = dataAt;
  u16(uint32_t(e.size()));
  for (const Entry& x : e) {
    u16(x.tag);
    u16(x.type);
    u32(1);
    if (x.type == 3) {  // a SHORT sits left-aligned in the value field
      // In a big-endian file, writing the value as 32 bits would put it in the last two bytes,
      // where a reader of a 16-bit value does not look.
      u16(x.value);
      u16(0);
    } else {
      u32(x.value);
    }
  }
  // Zero ends the chain: there is no second directory.
  u32(0);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

}  // namespace

// Particle designer tools embed TIFF pictures too, compressed or not.
TEST_F(ParticleTest, EmbeddedTiffTexturesDecode) {
  // 2 x 1 RGBA with straight alpha: opaque red, half-transparent white.
  std::vector<uint8_t> rgba = {255, 0, 0, 255, 255, 255, 255, 128};
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  } cases[] = {
      {"raw-le.plist", tiff(2, 1, 4, true, rgba)},
      {"gzip-be.plist", compress(tiff(2, 1, 4, false, rgba), 15 + 16)},
      {"zlib-le.plist", compress(tiff(2, 1, 4, true, rgba), 15)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto keys = stillParticle();
    // Names a file that does not exist, so the picture has to come from the embedded data.
    keys["textureFileName"] = "\"not-shipped.tiff\"";
    keys["textureImageData"] = "\"" + base64(c.data) + "\"";
    LogCapture log;
    auto ps = make(c.name, keys);
    ASSERT_TRUE(ps);
    EXPECT_TRUE(log.errors().empty());
    ASSERT_NE(ps->getTexture(), nullptr);
    EXPECT_EQ(ps->getTexture()->getContentSize(), Size(2, 1));
    // Premultiplied like every texture: the white half-transparent pixel becomes 128 grey.
    const auto& px = ps->getTexture()->getPixels();
    if (px.size() == 8) {
      EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
      EXPECT_EQ(std::vector<uint8_t>(px.begin() + 4, px.end()), (std::vector<uint8_t>{128, 128, 128, 128}));
    }
  }
  // A TIFF whose strip runs past the data is refused with the reason, never read past its end.
  auto cut = tiff(2, 1, 4, true, rgba);
  // The whole file is 134 + 8 = 142 bytes. Cut to 139, its directory is intact but still declares
  // an 8-byte strip at 134, of which only five bytes are left.
  cut.resize(cut.size() - 3);
  auto keys = stillParticle();
  keys["textureFileName"] = "\"not-shipped.tiff\"";
  keys["textureImageData"] = "\"" + base64(cut) + "\"";
  LogCapture log;
  auto ps = make("cut.plist", keys);
  // As with junk data, a bad picture costs only the texture; the system itself still loads.
  ASSERT_TRUE(ps);
  EXPECT_EQ(ps->getTexture(), nullptr);
  EXPECT_TRUE(log.oneErrorWith({"cut.plist", "strip"}));
}

// A TIFF marked premultiplied (ExtraSamples 1) cannot hold colour above its alpha; a damaged one
// that does is clamped, so it never blends brighter than white.
TEST_F(ParticleTest, PremultipliedTiffColourIsClampedToAlpha) {
  std::ifstream in(std::string(SWEETSWAP_SOURCE_DIR) +
                       "/tests/engine/fixtures/tiff_premultiplied_colour_above_alpha.tif",
                   std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A fixture that could not be opened reads as empty, so this stops the test here with a clear
  // cause.
  ASSERT_FALSE(file.empty());
  auto keys = stillParticle();
  keys["textureFileName"] = "\"not-shipped.tiff\"";
  keys["textureImageData"] = "\"" + base64(compress(file, 15 + 16)) + "\"";
  auto ps = make("premultiplied.plist", keys);
  ASSERT_TRUE(ps);
  ASSERT_NE(ps->getTexture(), nullptr);
  const auto& px = ps->getTexture()->getPixels();
  // With no pixels the loop below would check nothing and the test would pass.
  ASSERT_FALSE(px.empty());
  // Counts the colour samples greater than the alpha of their own RGBA pixel; after clamping there
  // must be none.
  int over = 0;
  for (size_t i = 0; i + 3 < px.size(); i += 4)
    for (int k = 0; k < 3; ++k) over += px[i + k] > px[i + 3];
  EXPECT_EQ(over, 0);
}
