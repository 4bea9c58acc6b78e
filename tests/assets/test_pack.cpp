// The generated asset pack, loaded the way the game loads it: every sheet frame, animation,
// font, particle system, image, sound and the level map the game asks for by name exists and
// parses, and the pictures fit where the game puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/label.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/tmx.h"
#include "screens/asset_manifest.h"

using namespace eng;

namespace {

const screens::AssetManifest& manifest() { return screens::assetManifest(); }

std::string fmt(const char* f, int n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, n);
  return buf;
}

class AssetPack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FileUtils* fu = FileUtils::get();
    fu->setDataRoot(SWEETSWAP_DATA_ROOT);
    fu->setOverlay("");
    fu->clearSearchPaths();
    fu->addSearchPath("res");
    fu->addSearchPath("res/panelccs");
    SpriteFrameCache::get()->removeAll();
    AnimationCache::get()->removeAll();
    for (const std::string& s : manifest().sheets)
      sheetsOk_ &= SpriteFrameCache::get()->addSpriteFramesWithFile(s);
    for (const std::string& a : manifest().animationFiles)
      animsOk_ &= AnimationCache::get()->addAnimationsWithFile(a);
  }
  static SpriteFrame* frame(const std::string& name) {
    return SpriteFrameCache::get()->getSpriteFrameByName(name);
  }
  static bool sheetsOk_, animsOk_;
};
bool AssetPack::sheetsOk_ = true;
bool AssetPack::animsOk_ = true;

TEST_F(AssetPack, EverySheetFrameTheGameNamesIsLoaded) {
  ASSERT_TRUE(sheetsOk_);
  for (const std::string& name : manifest().frames) {
    SpriteFrame* f = frame(name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_NE(f->getTexture(), nullptr) << name;
    EXPECT_GT(f->getOriginalSize().width, 0) << name;
    // Pages stay within what every GPU takes.
    EXPECT_LE(f->getTexture()->getWidth(), 2048) << name;
    EXPECT_LE(f->getTexture()->getHeight(), 2048) << name;
  }
}

// A sheet page is only as tall as its frames need (rounded up to four rows past the padding):
// an empty band below the last shelf would cost memory on every GPU that holds the page.
TEST_F(AssetPack, SheetPagesEndBelowTheirLastFrame) {
  ASSERT_TRUE(sheetsOk_);
  std::map<const Texture*, float> lowest;
  for (const std::string& name : SpriteFrameCache::get()->getFrameNames()) {
    SpriteFrame* f = frame(name);
    if (!f || !f->getTexture()) continue;
    const Rect r = f->getRect();
    float& bottom = lowest[f->getTexture()];
    bottom = std::max(bottom, r.origin.y + (f->isRotated() ? r.size.width : r.size.height));
  }
  ASSERT_GE(lowest.size(), 5u);
  for (const auto& [texture, bottom] : lowest) {
    EXPECT_LE(float(texture->getHeight()), bottom + 2.0f + 4.0f) << texture->getPath();
    EXPECT_EQ(texture->getHeight() % 4, 0) << texture->getPath();
  }
}

TEST_F(AssetPack, FrameAnimationsPlayFramesFromTheSheets) {
  ASSERT_TRUE(animsOk_);
  for (const std::string& name : manifest().animations) {
    Animation* a = AnimationCache::get()->getAnimation(name);
    ASSERT_NE(a, nullptr) << name;
    ASSERT_FALSE(a->getFrames().empty()) << name;
    for (const auto& f : a->getFrames()) EXPECT_NE(f.get(), nullptr) << name;
    // Short effects: the colour bomb waits for these before clearing its targets.
    EXPECT_GT(a->getDuration(), 0.1f) << name;
    EXPECT_LT(a->getDuration(), 0.8f) << name;
  }
  // The beam is stretched by distance / 408, so its frames must be 408 wide.
  for (const auto& f : AnimationCache::get()->getAnimation("match5")->getFrames())
    EXPECT_EQ(f->getOriginalSize().width, 408);
}

struct Fit {
  const char* name;
  float scale;
  float maxW, maxH;  // on screen, at that scale
};

// Pictures at the scales the game shows them, against the space they have there.
TEST_F(AssetPack, FramesFitWhereTheGameShowsThem) {
  std::vector<Fit> fits = {
      {"12.png", 1.0f, 84, 84},          {"special_6.png", 1.0f, 84, 84},
      {"target_7.png", 1.0f, 84, 84},    {"stone_1.png", 1.0f, 84, 84},
      {"stone_29.png", 1.0f, 84, 84},    {"ice-1.png", 1.0f, 88, 88},
      {"ice-9.png", 1.0f, 88, 88},       {"ice_12.png", 1.0f, 84, 84},
      {"collect.png", 0.8f, 42, 42},     {"target_22.png", 0.65f, 60, 60},
      {"target_14.png", 1.1f, 90, 90},   {"hint_3.png", 1.3f, 768, 200},
      {"nomorematch.png", 0.7f, 768, 200},
      {"movebonus.png", 1.2f, 768, 200}, {"good.png", 1.5f, 768, 200},
      {"excellent.png", 1.0f, 768, 200}, {"whoops.png", 1.1f, 768, 200},
      {"delicious.png", 1.0f, 768, 200}, {"sugarrush.png", 1.0f, 768, 200},
      {"win_panel.png", 0.84f, 768, 1136}, {"target_home.png", 0.84f, 160, 160},
  };
  for (const Fit& f : fits) {
    SpriteFrame* fr = frame(f.name);
    ASSERT_NE(fr, nullptr) << f.name;
    Size s = fr->getOriginalSize();
    EXPECT_LE(s.width * f.scale, f.maxW) << f.name;
    EXPECT_LE(s.height * f.scale, f.maxH) << f.name;
  }
  for (int k = 1; k <= 5; ++k)
    for (const char* f : {"simple%d.png", "row%d.png", "column%d.png", "tandl_%d.png"}) {
      Size s = frame(fmt(f, k))->getOriginalSize();
      // The creation effects sit at (36, 36): the candy's centre.
      EXPECT_EQ(s, Size(72, 72)) << fmt(f, k);
    }
  // The checker tile also cuts the board out of the background: a full cell.
  for (const char* t : {"tile.png", "tile2.png"}) EXPECT_EQ(frame(t)->getOriginalSize(), Size(84, 84));
  // The winning panel's children are placed up to y = 640 (ribbon and title).
  EXPECT_GT(frame("win_panel.png")->getOriginalSize().height, 680);
}

// The box of a picture's pixels with alpha above `minAlpha`, in picture pixels (y down), and
// the alpha of any pixel. A sheet frame or a whole image file.
struct Picture {
  const Texture* tex = nullptr;
  int x0 = 0, y0 = 0, w = 0, h = 0;  // the frame's rectangle on its page
  uint8_t alpha(int x, int y) const {
    return tex->getPixels()[(size_t(y0 + y) * tex->getWidth() + size_t(x0 + x)) * 4 + 3];
  }
  // {left, top, right, bottom}, right and bottom exclusive; all 0 when nothing shows.
  std::vector<int> inkBox(uint8_t minAlpha = 16) const {
    int l = w, t = h, r = 0, b = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (alpha(x, y) > minAlpha) {
          l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), b = std::max(b, y + 1);
        }
    if (r == 0) return {0, 0, 0, 0};
    return {l, t, r, b};
  }
};
Picture pictureOf(SpriteFrame* f) {
  EXPECT_FALSE(f->isRotated());
  f->getTexture()->ensurePixels();
  const Rect r = f->getRect();
  return {f->getTexture(), int(r.origin.x), int(r.origin.y), int(r.size.width),
          int(r.size.height)};
}
Picture pictureOf(const std::string& file) {
  Texture* t = TextureCache::get()->addImage(file);
  EXPECT_NE(t, nullptr) << file;
  t->ensurePixels();
  return {t, 0, 0, t->getWidth(), t->getHeight()};
}

// What shows of the pictures whose spots follow the screen shape, on every shape: the visible
// area is 768 wide and 1024 (a letterboxed square or landscape window) to about 1700 high.
TEST_F(AssetPack, PicturesShowWholeOnEveryScreenShape) {
  // The first-play guides: opaque ribbons under the board, at scale 1.17, right of the pause
  // button in the bottom-left corner (its right edge 112 in) and inside the width; level 4's
  // picture holds its ribbon left of its centre (the game places it by its f of 0.75).
  for (auto [name, f] : {std::pair{"hint_3.png", 0.5f}, {"hint_4.png", 0.5f},
                         {"hint_5.png", 0.5f}, {"hint_tl.png", 0.75f}}) {
    SCOPED_TRACE(name);
    Picture p = pictureOf(frame(name));
    auto box = p.inkBox();
    const float scale = 1.17f;
    const float centre = 124.0f + 540.0f * scale * 0.5f + (f - 0.5f) * 768.0f / 1.3f * scale;
    EXPECT_GE(centre + (box[0] - p.w / 2.0f) * scale, 112.0f);
    EXPECT_LE(centre + (box[2] - p.w / 2.0f) * scale, 768.0f - 4.0f);
    int solid = 0, y = (box[1] + box[3]) / 2;
    for (int x = box[0]; x < box[2]; ++x) solid += p.alpha(x, y) == 255;
    EXPECT_GT(solid, 0.9 * (box[2] - box[0])) << "the ribbon lets the board show through";
  }
  // The top panels on a 1024-high screen: nothing that shows is cut by the top edge.
  for (auto [picture, y] : {std::pair{"res/bgs/portrait/scorem.png", 0.95f},
                            {"res/bgs/portrait/targetm.png", 0.95f}}) {
    Picture p = pictureOf(picture);
    EXPECT_LE(y * 1024 + p.h / 2.0f - p.inkBox()[1], 1024.0f) << picture;
  }
  {
    Picture p = pictureOf(frame("newtarget.png"));
    EXPECT_LE(0.94f * 1024 + p.h / 2.0f - p.inkBox()[1], 1024.0f) << "moves badge";
  }
  // The star marks are placed at 0.22 of the 26-high bar: their stars show centred on it.
  for (const char* picture : {"bgs/lockedstar.png", "bgs/star.png"}) {
    Picture p = pictureOf(picture);
    auto box = p.inkBox(128);
    const float inkMiddleUp = p.h / 2.0f - (box[1] + box[3]) / 2.0f;  // above the point
    EXPECT_NEAR(inkMiddleUp, 13.0f - 0.22f * 26.0f, 1.5f) << picture;
    EXPECT_GE(box[2] - box[0], 40) << picture << " reads at a glance";
  }
  // Floating points (70 at 0.8, 120 at 0.6, in every candy's colour): neighbours 84 apart never
  // touch.
  for (int kind = 0; kind <= 5; ++kind)
    for (auto [value, scale] : {std::pair{70, 0.8f}, {120, 0.6f}}) {
      const std::string name =
          "points" + std::to_string(value) + "_" + std::to_string(kind) + ".png";
      auto box = pictureOf(frame(name)).inkBox();
      EXPECT_LE((box[2] - box[0]) * scale, 80.0f) << name;
    }
}

// The side pieces carry the game background on sideways: same height, and where they meet it
// the colours run on (JPEG noise aside).
TEST_F(AssetPack, BackgroundSidePiecesMeetTheBackground) {
  Picture mid = pictureOf("bgs/portrait/12.jpg");
  Picture left = pictureOf("bgs/portrait/12left.jpg");
  Picture right = pictureOf("bgs/portrait/12right.jpg");
  ASSERT_EQ(left.h, mid.h);
  ASSERT_EQ(right.h, mid.h);
  auto rgb = [](const Picture& p, int x, int y) {
    const uint8_t* px = &p.tex->getPixels()[(size_t(y) * p.tex->getWidth() + size_t(x)) * 4];
    return std::array<int, 3>{px[0], px[1], px[2]};
  };
  double diffLeft = 0, diffRight = 0;
  for (int y = 0; y < mid.h; ++y)
    for (int c = 0; c < 3; ++c) {
      diffLeft += std::abs(rgb(left, left.w - 1, y)[c] - rgb(mid, 0, y)[c]);
      diffRight += std::abs(rgb(right, 0, y)[c] - rgb(mid, mid.w - 1, y)[c]);
    }
  EXPECT_LT(diffLeft / (mid.h * 3), 6.0);
  EXPECT_LT(diffRight / (mid.h * 3), 6.0);
}

uint8_t alphaAt(SpriteFrame* f, int x, int y) {
  const Rect r = f->getRect();
  const Texture* t = f->getTexture();
  int px = int(r.origin.x) + x, py = int(r.origin.y) + y;
  return t->getPixels()[(size_t(py) * t->getWidth() + px) * 4 + 3];
}

// A rim piece sits on a grid corner; bit 1 = upper-left cell, 2 = upper-right, 4 = lower-left,
// 8 = lower-right. Just outside the edge between an empty cell and an active one there must be
// rim, and next to an edge between two empty cells there must be none.
TEST_F(AssetPack, BoardRimPiecesFrameExactlyTheActiveCells) {
  struct Quad { int bit, x0, y0; };  // picture coordinates, y down, 42 x 42 each
  const Quad q[4] = {{1, 0, 0}, {2, 42, 0}, {4, 0, 42}, {8, 42, 42}};
  for (int mask = 1; mask <= 14; ++mask) {
    SpriteFrame* f = frame(fmt("tile_%d.png", mask));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->getOriginalSize(), Size(84, 84));
    ASSERT_FALSE(f->isRotated());
    for (const Quad& a : q) {
      if (mask & a.bit) continue;
      // Horizontal neighbour shares the vertical edge x = 42; vertical one the edge y = 42.
      const Quad& h = q[(&a - q) ^ 1];
      const Quad& v = q[(&a - q) ^ 2];
      int sideX = a.x0 == 0 ? 42 - 4 : 42 + 3, midY = a.y0 + 21;
      int sideY = a.y0 == 0 ? 42 - 4 : 42 + 3, midX = a.x0 + 21;
      bool rimH = alphaAt(f, sideX, midY) > 128, rimV = alphaAt(f, midX, sideY) > 128;
      EXPECT_EQ(rimH, (mask & h.bit) != 0) << "mask " << mask << " quadrant " << a.bit;
      EXPECT_EQ(rimV, (mask & v.bit) != 0) << "mask " << mask << " quadrant " << a.bit;
      // The far corner of an empty cell stays clear: the background shows there.
      int farX = a.x0 == 0 ? 2 : 81, farY = a.y0 == 0 ? 2 : 81;
      EXPECT_LT(alphaAt(f, farX, farY), 60) << "mask " << mask << " quadrant " << a.bit;
    }
  }
}

TEST_F(AssetPack, ImageFilesDecode) {
  const std::vector<std::string>& files = manifest().images;
  for (const std::string& f : files) {
    Texture* t = TextureCache::get()->addImage(f);
    ASSERT_NE(t, nullptr) << f;
    EXPECT_GT(t->getWidth(), 0) << f;
  }
  // The map pictures are 384 x 567: at scale 2.0 and 1133 apart they join without a gap.
  for (int i = 1; i <= 13; ++i) {
    Texture* t = TextureCache::get()->addImage(fmt("Sprites/%d.jpg", i));
    ASSERT_NE(t, nullptr) << i;
    EXPECT_EQ(t->getWidth(), 384);
    EXPECT_EQ(t->getHeight(), 567);
  }
  // The star bar's fill starts 10 units inside its 430-wide back (back at x 400, fill at 195).
  EXPECT_EQ(TextureCache::get()->addImage("res/lower.png")->getWidth(), 430);
  EXPECT_EQ(TextureCache::get()->addImage("res/upper.png")->getWidth(), 410);
}

TEST_F(AssetPack, FontsHaveTheGlyphsTheGameShows) {
  for (const screens::AssetManifest::Font& c : manifest().fonts) {
    BitmapFont* font = BitmapFont::load(c.file);
    ASSERT_NE(font, nullptr) << c.file;
    EXPECT_NE(font->page(0), nullptr) << c.file;
    EXPECT_GT(font->lineHeight(), 0) << c.file;
    for (const char* p = c.chars.c_str(); *p; ++p) {
      const BitmapFont::Glyph* g = font->glyph(uint32_t(*p));
      ASSERT_NE(g, nullptr) << c.file << " '" << *p << "'";
      EXPECT_GT(g->xadvance, 0) << c.file << " '" << *p << "'";
    }
  }
}

TEST_F(AssetPack, ParticleSystemsLoadAndBurstsEnd) {
  // The two background emitters run for ever; every other system is a short burst.
  const std::set<std::string> endless = {"defaultParticle.plist", "res/particle2.plist"};
  for (const std::string& file : manifest().particles) {
    struct {
      const char* file;
      bool endless;
    } c{file.c_str(), endless.count(file) != 0};
    auto ps = ParticleSystem::create(c.file);
    ASSERT_TRUE(ps) << c.file;
    EXPECT_GT(ps->getTotalParticles(), 0) << c.file;
    EXPECT_FALSE(ps->def().textureFile.empty()) << c.file;
    if (c.endless) {
      EXPECT_LT(ps->getDuration(), 0) << c.file;
    } else {
      EXPECT_GT(ps->getDuration(), 0) << c.file;
      EXPECT_LE(ps->getDuration(), 0.5f) << c.file;
    }
  }
}

// Length in seconds of an Ogg Vorbis file: the last page's granule position over the rate.
double oggSeconds(const std::vector<uint8_t>& d) {
  const char* tag = "\x01vorbis";
  size_t id = 0;
  while (id + 16 < d.size() && std::memcmp(&d[id], tag, 7) != 0) ++id;
  if (id + 16 >= d.size()) return -1;
  uint32_t rate = d[id + 12] | d[id + 13] << 8 | d[id + 14] << 16 | uint32_t(d[id + 15]) << 24;
  size_t last = std::string::npos;
  for (size_t i = 0; i + 14 <= d.size(); ++i)
    if (std::memcmp(&d[i], "OggS", 4) == 0) last = i;
  if (last == std::string::npos || rate == 0) return -1;
  uint64_t g = 0;
  for (int b = 7; b >= 0; --b) g = g << 8 | d[last + 6 + b];
  return double(g) / rate;
}

TEST_F(AssetPack, SoundsAreOggOrWave) {
  for (const std::string& file : manifest().sounds) {
    const char* s = file.c_str();
    std::vector<uint8_t> d = FileUtils::get()->getDataFromFile(s);
    ASSERT_GT(d.size(), 44u) << s;
    std::string name = s;
    if (name.size() > 4 && name.substr(name.size() - 4) == ".wav") {
      EXPECT_EQ(std::memcmp(d.data(), "RIFF", 4), 0) << s;
      EXPECT_EQ(std::memcmp(d.data() + 8, "WAVE", 4), 0) << s;
    } else {
      EXPECT_EQ(std::memcmp(d.data(), "OggS", 4), 0) << s;
      double secs = oggSeconds(d);
      EXPECT_GT(secs, 0.05) << s;
      if (name == "res/sound/menu.ogg") {
        EXPECT_GE(secs, 30.0);
      }
      else EXPECT_LT(secs, 2.0) << s;
    }
  }
}

TEST_F(AssetPack, MapButtonsLieOnTheScrollContainerOnePathApart) {
  auto map = TMXTiledMap::create("Sprites/untitled.tmx");
  ASSERT_TRUE(map);
  // The page hangs the map by its bottom centre (anchor 0.5, 0) at the container's origin, so
  // a button's container x is its "x" less half the map's width.
  EXPECT_EQ(map->getContentSize(), Size(768, 14729));
  const int shift = int(map->getContentSize().width * 0.5f);
  const TmxObjectGroup* g = map->getObjectGroup("Object Layer 1");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->objects.size(), 192u);
  const float half = 45.0f;  // a level button is 180 px shown at 0.5
  int px = 0, py = 0;
  for (int i = 1; i <= 192; ++i) {
    const TmxObject* o = g->getObject(std::to_string(i));
    ASSERT_NE(o, nullptr) << i;
    ASSERT_TRUE(o->has("x") && o->has("y")) << i;
    int x = o->getInt("x", -1) - shift, y = o->getInt("y", -1);
    EXPECT_GE(x, half) << i;
    EXPECT_LE(x, 768 - half) << i;
    EXPECT_GE(y, half) << i;
    EXPECT_LE(y, 14729 - half) << i;
    if (i > 1) {
      double d = std::hypot(double(x - px), double(y - py));
      EXPECT_GE(d, 2 * half) << "levels " << i - 1 << " and " << i << " overlap";
      // A world's first level lies a longer step on, leaving room for its header.
      EXPECT_LT(d, i % 20 == 1 ? 260.0 : 200.0)
          << "levels " << i - 1 << " and " << i << " are far apart";
      EXPECT_GT(y, py) << "the path climbs: level " << i;
    }
    px = x, py = y;
  }
  // The first view scrolls to level 1; it must sit near the bottom of the container.
  EXPECT_LT(g->getObject("1")->getInt("y"), 400);
}

}  // namespace
