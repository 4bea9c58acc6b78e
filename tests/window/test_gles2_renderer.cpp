// The GLES2 renderer drawing real scenes into a window: pixels read back and checked.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include <unistd.h>

#include "engine/clipping.h"
#include "engine/files.h"
#include "engine/label.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "window_fixture.h"

using namespace eng;

namespace {

// A 64 x 32 sheet, premultiplied RGBA, row 0 at the top:
//  (0, 0, 16, 16)   opaque white (tinted by the sprites that use it)
//  (20, 0, 8, 16)   a 16 x 8 picture stored turned 90 degrees clockwise; upright it has
//                   quadrants top-left blue, top-right white, bottom-left yellow, bottom-right
//                   magenta
//  (32, 0, 16, 16)  left half opaque white, right half fully transparent
RefPtr<Texture> makeSheet() {
  const int w = 64, h = 32;
  std::vector<uint8_t> px(w * h * 4, 0);
  auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* p = &px[(y * w + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
  };
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) put(x, y, 255, 255, 255, 255);
  // Upright picture P(x, y), 16 x 8; stored S(sx, sy) = P(sy, 7 - sx), 8 wide and 16 tall.
  for (int sy = 0; sy < 16; ++sy)
    for (int sx = 0; sx < 8; ++sx) {
      int x = sy, y = 7 - sx;
      bool top = y < 4, left = x < 8;
      if (top && left) put(20 + sx, sy, 0, 0, 255, 255);
      else if (top) put(20 + sx, sy, 255, 255, 255, 255);
      else if (left) put(20 + sx, sy, 255, 255, 0, 255);
      else put(20 + sx, sy, 255, 0, 255, 255);
    }
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) put(32 + x, y, 255, 255, 255, 255);
  return Texture::createFromPixels(w, h, std::move(px));
}

RefPtr<SpriteFrame> frameOf(Texture* t, Rect r, bool rotated = false) {
  return SpriteFrame::create(t, r, rotated, Vec2(), rotated ? Size(r.size.width, r.size.height)
                                                            : r.size);
}

RefPtr<Sprite> spriteOf(SpriteFrame* f, Vec2 pos, float scale, Color3B tint = {}) {
  auto s = Sprite::createWithSpriteFrame(f);
  s->setAnchorPoint(Vec2(0.5f, 0.5f));
  s->setPosition(pos);
  s->setScale(scale);
  s->setColor(tint);
  return s;
}

std::filesystem::path scratchDir() {
  auto dir = std::filesystem::temp_directory_path() /
             ("sweetswap_window_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// A one-glyph bitmap font: 'A' is a solid yellow 8 x 8 block.
std::string writeTinyFont() {
  auto dir = scratchDir();
  std::vector<uint8_t> page(8 * 8 * 4);
  for (size_t i = 0; i < page.size(); i += 4) page[i] = 255, page[i + 1] = 255, page[i + 3] = 255;
  EXPECT_TRUE(writePng((dir / "tiny.png").string(), 8, 8, page.data()));
  std::ofstream f(dir / "tiny.fnt");
  f << "info face=\"tiny\" size=8\n"
       "common lineHeight=8 base=8 scaleW=8 scaleH=8 pages=1\n"
       "page id=0 file=\"tiny.png\"\n"
       "chars count=1\n"
       "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0\n";
  return (dir / "tiny.fnt").string();
}

void runScene(Scene* scene) {
  Director::get()->runWithScene(scene);
  Director::get()->step();
}

}  // namespace

TEST_F(WindowTest, HelloWorldSpritesBlendingClippingAndLabel) {
  auto sheet = makeSheet();
  auto white = frameOf(sheet, Rect(0, 0, 16, 16));
  auto scene = Scene::create();
  scene->addChild(LayerColor::create(Color4B{40, 40, 40, 255}), -10);

  // A plain tinted sprite and a rotated frame drawn upright.
  scene->addChild(spriteOf(white, {150, 1000}, 4, {255, 0, 0}));
  scene->addChild(spriteOf(frameOf(sheet, Rect(20, 0, 16, 8), true), {450, 1000}, 8));

  // Over a red square: an additive half-opaque green and a normal half-opaque blue.
  scene->addChild(spriteOf(white, {150, 800}, 8, {255, 0, 0}));
  auto glow = spriteOf(white, {120, 800}, 4, {0, 255, 0});
  glow->setOpacity(128);
  glow->setBlendFunc(BlendFunc::additive());
  scene->addChild(glow);
  auto shade = spriteOf(white, {180, 800}, 4, {0, 0, 255});
  shade->setOpacity(128);
  scene->addChild(shade);

  // An inverted clip whose stencil is opaque only on its left half (alpha threshold 0.5): a
  // cyan square with a hole where the stencil's opaque half is.
  auto clip = ClippingNode::create(spriteOf(frameOf(sheet, Rect(32, 0, 16, 16)), {400, 400}, 6.25f));
  clip->setInverted(true);
  clip->setAlphaThreshold(0.5f);
  clip->addChild(spriteOf(white, {400, 400}, 18.75f, {0, 255, 255}));
  scene->addChild(clip);

  auto label = Label::createWithBMFont(writeTinyFont(), "AA");
  label->setAnchorPoint(Vec2(0, 0));
  label->setPosition(Vec2(560, 560));
  label->setScale(4);
  scene->addChild(label);

  runScene(scene);
  auto px = drawAndRead();

  EXPECT_RGB(at(px, 10, 10), 40, 40, 40);
  EXPECT_RGB(at(px, 150, 1000), 255, 0, 0);
  EXPECT_RGB(at(px, 418, 1016), 0, 0, 255);    // rotated frame, top-left
  EXPECT_RGB(at(px, 482, 1016), 255, 255, 255);  // top-right
  EXPECT_RGB(at(px, 418, 984), 255, 255, 0);    // bottom-left
  EXPECT_RGB(at(px, 482, 984), 255, 0, 255);    // bottom-right
  EXPECT_RGB(at(px, 110, 800), 255, 128, 0);    // red + additive (0, 128, 0)
  EXPECT_RGB(at(px, 190, 800), 127, 0, 128);    // (0, 0, 128) + red x (1 - 0.5)
  EXPECT_RGB(at(px, 375, 400), 40, 40, 40);     // the hole (opaque half of the stencil)
  EXPECT_RGB(at(px, 425, 400), 0, 255, 255);    // transparent half: below the threshold
  EXPECT_RGB(at(px, 520, 400), 0, 255, 255);    // outside the stencil
  EXPECT_RGB(at(px, 400, 600), 40, 40, 40);     // outside the clipped content
  EXPECT_RGB(at(px, 576, 576), 255, 255, 0);    // first glyph
  EXPECT_RGB(at(px, 608, 576), 255, 255, 0);    // second glyph
  EXPECT_RGB(at(px, 640, 576), 40, 40, 40);     // past the text
}

TEST_F(WindowTest, NestedClipsStayInsideTheOuterClip) {
  auto sheet = makeSheet();
  auto white = frameOf(sheet, Rect(0, 0, 16, 16));
  auto scene = Scene::create();
  scene->addChild(LayerColor::create(Color4B{0, 0, 0, 255}), -10);
  // Outer clip: a 320-wide square at (400, 600). Inner clip (inverted): a hole of 80 at its
  // centre. Content: a green square larger than both.
  auto outer = ClippingNode::create(spriteOf(white, {400, 600}, 20));
  auto inner = ClippingNode::create(spriteOf(white, {400, 600}, 5));
  inner->setInverted(true);
  inner->addChild(spriteOf(white, {400, 600}, 40, {0, 255, 0}));
  outer->addChild(inner);
  scene->addChild(outer);
  // Drawn after the clips: unclipped again.
  scene->addChild(spriteOf(white, {100, 100}, 4, {0, 0, 255}));
  runScene(scene);
  auto px = drawAndRead();
  EXPECT_RGB(at(px, 400, 600), 0, 0, 0);    // inner hole
  EXPECT_RGB(at(px, 500, 600), 0, 255, 0);  // inside outer, outside the hole
  EXPECT_RGB(at(px, 700, 600), 0, 0, 0);    // outside the outer clip
  EXPECT_RGB(at(px, 100, 100), 0, 0, 255);
}

// Content that fails a clip's test marks nothing in the stencil: a later, smaller square of the
// same clip shows only where the clip lets it, in a first frame and in one like it (drawn with
// the state the first left), plain or inverted, nested either way; and a small blue square
// drawn in the outer clip after the inner one ends shows wherever the outer clip lets it.
TEST_F(WindowTest, ContentOutsideAClipMarksNothingForTheContentAfterIt) {
  auto sheet = makeSheet();
  auto white = frameOf(sheet, Rect(0, 0, 16, 16));
  struct Case {
    const char* what;
    bool nested, outerInverted, innerInverted;  // outer: a square of 320 (one of 80 alone)
    Vec2 blue;                                  // inner: a square of 80
    std::vector<std::pair<Vec2, Rgb>> expect;
  };
  const Rgb black{0, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
  const std::vector<Case> cases = {
      {"plain", false, false, false, {}, {{{400, 600}, green}, {{500, 600}, black}}},
      {"inverted", false, true, false, {}, {{{400, 600}, black}, {{500, 600}, green}}},
      {"plain in plain", true, false, false, {300, 600},
       {{{400, 600}, green}, {{300, 600}, blue}, {{500, 600}, black}, {{700, 600}, black}}},
      {"inverted in plain", true, false, true, {400, 600},
       {{{400, 600}, blue}, {{500, 600}, green}, {{700, 600}, black}}},
      {"plain in inverted", true, true, false, {700, 600},
       {{{400, 600}, black}, {{500, 600}, black}, {{700, 600}, blue}}},
      {"inverted in inverted", true, true, true, {150, 600},
       {{{700, 600}, green}, {{150, 600}, blue}, {{400, 600}, black}, {{500, 600}, black}}},
  };
  for (const Case& c : cases) {
    auto scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B{0, 0, 0, 255}), -10);
    auto outer = ClippingNode::create(spriteOf(white, {400, 600}, c.nested ? 20 : 5));
    outer->setInverted(c.outerInverted);
    Node* holder = outer;
    if (c.nested) {
      auto inner = ClippingNode::create(spriteOf(white, {400, 600}, 5));
      inner->setInverted(c.innerInverted);
      outer->addChild(inner);
      holder = inner;
    }
    // A red square over everything fails the clip somewhere; the green one after it is smaller
    // but still larger than the clips.
    holder->addChild(spriteOf(white, {400, 600}, 60, {255, 0, 0}));
    holder->addChild(spriteOf(white, {400, 600}, 50, {0, 255, 0}));
    if (c.nested) outer->addChild(spriteOf(white, c.blue, 2, {0, 0, 255}));
    scene->addChild(outer);
    Director::get()->replaceScene(scene);
    Director::get()->step();
    for (int frame = 0; frame < 2; ++frame) {
      auto px = drawAndRead();
      for (const auto& [where, colour] : c.expect)
        EXPECT_RGB(at(px, where.x, where.y), colour.r, colour.g, colour.b)
            << c.what << ", frame " << frame << ", at " << where.x << ", " << where.y;
    }
  }
}

// A frame's clips do not depend on what the last frame left in the stencil buffer (a frame
// clears only colour).
TEST_F(WindowTest, ClipsOfTheLastFrameDoNotLeakIntoTheNext) {
  auto sheet = makeSheet();
  auto white = frameOf(sheet, Rect(0, 0, 16, 16));
  auto frameWithClip = [&](bool inverted, Vec2 at) {
    auto scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B{0, 0, 0, 255}), -10);
    auto clip = ClippingNode::create(spriteOf(white, at, 5));
    clip->setInverted(inverted);
    clip->addChild(spriteOf(white, {384, 568}, 60, {0, 255, 0}));
    scene->addChild(clip);
    runScene(scene);
    return drawAndRead();
  };
  frameWithClip(true, {200, 300});  // leaves the stencil set everywhere but a square
  auto px = frameWithClip(false, {500, 800});
  EXPECT_RGB(at(px, 500, 800), 0, 255, 0);  // inside this frame's clip
  EXPECT_RGB(at(px, 600, 500), 0, 0, 0);    // set in the last frame's stencil: still clipped
  EXPECT_RGB(at(px, 200, 300), 0, 0, 0);
}

// Each linked program costs the driver memory: only the plain one is built at start, the others
// by the first frame that needs them (and then kept), and a screen that never needs one never
// builds it. Each still draws what it should.
TEST_F(WindowTest, ShadersAreBuiltWhenFirstNeeded) {
  app.shutdown();
  eng::sdl::Gles2Renderer::Options mix;
  mix.mixing = eng::sdl::Gles2Renderer::Options::Mixing::Always;
  mix.packTextures = false;  // separate textures, so two pictures make a mixed call
  ASSERT_TRUE(openWindow(mix));
  EXPECT_EQ(app.renderer().programsBuilt(), 1);
  auto sheet = makeSheet();
  auto white = frameOf(sheet, Rect(0, 0, 16, 16));
  auto scene = Scene::create();
  scene->addChild(LayerColor::create(Color4B{0, 0, 0, 255}), -10);
  scene->addChild(spriteOf(white, {100, 100}, 4, {255, 0, 0}));
  runScene(scene);
  auto px = drawAndRead();
  EXPECT_RGB(at(px, 100, 100), 255, 0, 0);
  const int plain = app.renderer().programsBuilt();
  EXPECT_LE(plain, 2);  // the plain program, and perhaps the one for one-colour calls

  // A clip with an alpha threshold needs the alpha-test program.
  auto clip = ClippingNode::create(spriteOf(frameOf(sheet, Rect(32, 0, 16, 16)), {400, 400}, 6.25f));
  clip->setAlphaThreshold(0.5f);
  clip->addChild(spriteOf(white, {400, 400}, 18.75f, {0, 255, 255}));
  scene->addChild(clip);
  px = drawAndRead();
  EXPECT_RGB(at(px, 375, 400), 0, 255, 255);  // the stencil's opaque half
  EXPECT_RGB(at(px, 425, 400), 0, 0, 0);      // its transparent half: below the threshold
  const int clipped = app.renderer().programsBuilt();
  EXPECT_EQ(clipped, plain + 1);

  // Two textures in one call need the two-texture mixing program, and no other.
  std::vector<uint8_t> bluePx;
  for (int k = 0; k < 16; ++k) bluePx.insert(bluePx.end(), {0, 0, 255, 255});
  auto blue = Texture::createFromPixels(4, 4, std::move(bluePx));
  auto mixed = Scene::create();
  mixed->addChild(spriteOf(white, {100, 100}, 4, {255, 0, 0}));
  mixed->addChild(spriteOf(frameOf(blue, Rect(0, 0, 4, 4)), {200, 100}, 10));
  Director::get()->replaceScene(mixed);
  Director::get()->step();
  px = drawAndRead();
  EXPECT_RGB(at(px, 100, 100), 255, 0, 0);
  EXPECT_RGB(at(px, 200, 100), 0, 0, 255);
  EXPECT_EQ(app.renderer().lastFrameDrawCalls(), 1);
  EXPECT_EQ(app.renderer().programsBuilt(), clipped + 1);
  drawAndRead();
  EXPECT_EQ(app.renderer().programsBuilt(), clipped + 1);  // built once
}

TEST_F(WindowTest, SoftwareRasterizersDoNotMixTextures) {
  app.shutdown();
  eng::sdl::Gles2Renderer::Options never;
  never.mixing = eng::sdl::Gles2Renderer::Options::Mixing::Never;
  never.packTextures = false;
  ASSERT_TRUE(openWindow(never));
  EXPECT_EQ(app.renderer().textureUnitsPerDraw(), 1);
  auto a = makeSheet(), b = makeSheet();
  Quad q{};
  Renderer& r = app.renderer();
  r.beginFrame(Color4F{});
  for (Texture* t : {a.get(), b.get(), a.get()}) r.drawQuads(t, BlendFunc::normal(), &q, 1);
  r.endFrame();
  EXPECT_EQ(r.lastFrameDrawCalls(), 3);
}

// GL state is sent only where it changes: a frame like the last one costs little more than a
// clear, one upload of all its quads and its draw calls, and state another GL user changed is
// set again after forgetGlState.
TEST_F(WindowTest, AFrameLikeTheLastSendsOnlyWhatChanged) {
  app.shutdown();
  eng::sdl::Gles2Renderer::Options alone;
  alone.mixing = eng::sdl::Gles2Renderer::Options::Mixing::Never;
  alone.packTextures = false;  // a texture switch between the calls
  ASSERT_TRUE(openWindow(alone));
  auto a = makeSheet(), b = makeSheet();
  auto whiteA = frameOf(a, Rect(0, 0, 16, 16)), whiteB = frameOf(b, Rect(0, 0, 16, 16));
  auto scene = Scene::create();
  scene->addChild(LayerColor::create(Color4B{0, 0, 0, 255}), -10);
  scene->addChild(spriteOf(whiteA, {100, 100}, 4, {255, 0, 0}));
  scene->addChild(spriteOf(whiteB, {300, 100}, 4, {0, 0, 255}));
  auto clip = ClippingNode::create(spriteOf(whiteA, {400, 600}, 10));
  clip->addChild(spriteOf(whiteB, {400, 600}, 40, {0, 255, 0}));
  scene->addChild(clip);
  scene->addChild(spriteOf(whiteA, {600, 100}, 4, {255, 255, 0}));
  runScene(scene);
  auto check = [&](const std::vector<uint8_t>& px, const char* what) {
    EXPECT_RGB(at(px, 100, 100), 255, 0, 0) << what;
    EXPECT_RGB(at(px, 300, 100), 0, 0, 255) << what;
    EXPECT_RGB(at(px, 400, 600), 0, 255, 0) << what;  // inside the clip
    EXPECT_RGB(at(px, 400, 800), 0, 0, 0) << what;    // outside it
    EXPECT_RGB(at(px, 600, 100), 255, 255, 0) << what;
  };
  eng::sdl::Gles2Renderer& r = app.renderer();
  check(drawAndRead(), "first frame");
  const int first = r.lastFrameGlCalls();
  check(drawAndRead(), "second frame");
  const int calls = r.lastFrameDrawCalls(), second = r.lastFrameGlCalls();
  EXPECT_EQ(calls, 6);  // background, red, blue, the clip's shape, its content, yellow
  EXPECT_LT(second, first);
  // One clear and one upload; per draw call at most its program, its texture, its colour (each
  // of these calls has a colour of its own) and the draw; the clip's own steps (test on, stencil
  // mask, clear and test function; the function and the mask for the content; the test off after
  // it: the operation and the colour mask are set once, in the first frame).
  EXPECT_LE(second, 2 + 4 * calls + 7) << "first frame " << first;

  // Someone else's GL calls: the renderer is told, and sets what it needs again.
  glDisable(GL_BLEND);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glUseProgram(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  r.forgetGlState();
  check(drawAndRead(), "after another GL user");
}

TEST_F(WindowTest, ManySpritesFromOneTextureAreOneDrawCall) {
  auto sheet = makeSheet();
  auto white = frameOf(sheet, Rect(0, 0, 16, 16));
  auto rotated = frameOf(sheet, Rect(20, 0, 16, 8), true);
  auto scene = Scene::create();
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(0, 768), y(0, 1136);
  for (int i = 0; i < 2000; ++i) {
    auto s = spriteOf(i % 3 ? white : rotated, {x(rng), y(rng)}, 1.5f, {uint8_t(i), 90, 200});
    s->setRotation(float(i % 360));
    s->setOpacity(uint8_t(100 + i % 156));
    scene->addChild(s);
  }
  runScene(scene);
  drawAndRead();
  EXPECT_EQ(app.renderer().lastFrameDrawCalls(), 1);
}

TEST_F(WindowTest, BatchesMixTexturesAndBreakOnBlendStencilAndSize) {
  app.shutdown();
  eng::sdl::Gles2Renderer::Options mix;
  mix.mixing = eng::sdl::Gles2Renderer::Options::Mixing::Always;  // a software GL would not
  mix.packTextures = false;
  ASSERT_TRUE(openWindow(mix));
  std::vector<RefPtr<Texture>> sheets;
  for (int i = 0; i < 17; ++i) sheets.push_back(makeSheet());
  Texture *a = sheets[0], *b = sheets[1];
  Quad q{};  // a quad of no area
  Quad big{};  // the whole screen
  big.bl = {0, 0, 0, 1, 0};
  big.br = {768, 0, 1, 1, 0};
  big.tl = {0, 1136, 0, 0, 0};
  big.tr = {768, 1136, 1, 0, 0};
  const BlendFunc n = BlendFunc::normal(), add = BlendFunc::additive();
  struct Call {
    Texture* tex;
    BlendFunc blend;
    bool stencil;  // wrap this call in a clip of its own
    bool large = false;
  };
  std::vector<Call> many;  // one texture more than the units a call may mix
  for (int i = 0; i <= app.renderer().textureUnitsPerDraw(); ++i) many.push_back({sheets[size_t(i)], n, false});
  struct Case {
    const char* what;
    std::vector<Call> calls;
    int drawCalls;
  } cases[] = {
      {"same texture and blend", {{a, n, false}, {a, n, false}, {a, n, false}}, 1},
      {"null texture batches with itself", {{nullptr, n, false}, {nullptr, n, false}}, 1},
      {"texture changes mix in one call", {{a, n, false}, {b, n, false}, {a, n, false}}, 1},
      {"solid colour between textured", {{a, n, false}, {nullptr, n, false}, {a, n, false}}, 1},
      {"one texture more than the units starts a call", many, 2},
      {"large pictures do not mix", {{a, n, false, true}, {b, n, false}, {a, n, false}}, 2},
      {"blend change", {{a, n, false}, {a, add, false}, {a, n, false}}, 3},
      // The clip: its stencil quad, the clipped quad, then the quad after the clip.
      {"stencil change", {{a, n, false}, {a, n, true}, {a, n, false}}, 4},
      {"stencil shapes keep one texture", {{a, n, true}, {b, n, true}}, 4},
  };
  Renderer& r = app.renderer();
  for (const Case& c : cases) {
    r.beginFrame(Color4F{});
    for (const Call& call : c.calls) {
      const Quad* quad = call.large ? &big : &q;
      if (call.stencil) {
        r.beginStencil(false, 1.0f);
        r.drawQuads(call.tex, call.blend, quad, 1);
        r.beginClippedContent();
      }
      r.drawQuads(call.tex, call.blend, quad, 1);
      if (call.stencil) r.endStencil();
    }
    r.endFrame();
    EXPECT_EQ(r.lastFrameDrawCalls(), c.drawCalls) << c.what;
  }
}

TEST_F(WindowTest, MixedBatchesDrawEachQuadWithItsOwnTextureInOrder) {
  app.shutdown();
  eng::sdl::Gles2Renderer::Options mix;
  mix.mixing = eng::sdl::Gles2Renderer::Options::Mixing::Always;  // a software GL would not
  ASSERT_TRUE(openWindow(mix));
  // Ten one-colour textures, drawn as ten overlapping squares in a row: each square shows its
  // own texture's colour, and where two overlap the later one is on top, as with one call each.
  // Mixing at most four per call, the ten take three calls.
  app.shutdown();
  mix.maxUnits = 4;
  mix.packTextures = false;
  ASSERT_TRUE(openWindow(mix));
  std::vector<RefPtr<Texture>> solid;
  for (int i = 0; i < 10; ++i) {
    uint8_t r = uint8_t(i * 25), g = uint8_t(255 - i * 25), b = uint8_t(i % 2 ? 200 : 50);
    std::vector<uint8_t> px;
    for (int k = 0; k < 16; ++k) px.insert(px.end(), {r, g, b, 255});
    solid.push_back(Texture::createFromPixels(4, 4, std::move(px)));
  }
  auto scene = Scene::create();
  for (int i = 0; i < 10; ++i)
    scene->addChild(spriteOf(frameOf(solid[size_t(i)], Rect(0, 0, 4, 4)), {60.0f + 64 * i, 500}, 20));
  runScene(scene);
  auto px = drawAndRead();
  EXPECT_EQ(app.renderer().lastFrameDrawCalls(), 3);
  for (int i = 0; i < 10; ++i) {
    // Square i spans 60 + 64 i +- 40; its right part (up to the next one's left edge) is its own.
    Rgb c = at(px, 60.0f + 64 * i + 20, 500);
    EXPECT_RGB(c, i * 25, 255 - i * 25, i % 2 ? 200 : 50);
  }
  // The units travel after the quads in the frame's one upload: with a quad more they start
  // elsewhere, and every square keeps its colour.
  scene->addChild(spriteOf(frameOf(solid[0], Rect(0, 0, 4, 4)), {60.0f, 300}, 20));
  px = drawAndRead();
  for (int i = 0; i < 10; ++i)
    EXPECT_RGB(at(px, 60.0f + 64 * i + 20, 500), i * 25, 255 - i * 25, i % 2 ? 200 : 50) << i;
  EXPECT_RGB(at(px, 60, 300), 0, 255, 50);
}

TEST_F(WindowTest, ShortIndicesSplitBigBatchesWithoutWrapping) {
  app.shutdown();
  eng::sdl::Gles2Renderer::Options o;
  o.forceShortIndices = true;
  ASSERT_TRUE(openWindow(o));
  ASSERT_EQ(app.renderer().maxQuadsPerDraw(), 16383);

  // 19,999 tiny red quads in a corner, then one big green quad in the middle: with indices
  // wrapping at 65,536 vertices the last quad would never be drawn.
  auto quadAt = [](float x0, float y0, float x1, float y1, uint32_t rgba) {
    Quad q;
    q.bl = {x0, y0, 0, 1, rgba};
    q.br = {x1, y0, 1, 1, rgba};
    q.tl = {x0, y1, 0, 0, rgba};
    q.tr = {x1, y1, 1, 0, rgba};
    return q;
  };
  std::vector<Quad> quads(20000, quadAt(0, 0, 8, 8, packColor({255, 0, 0}, 255)));
  quads.back() = quadAt(300, 500, 500, 700, packColor({0, 255, 0}, 255));
  Renderer& r = app.renderer();
  r.beginFrame(Color4F{0, 0, 0, 1});
  r.drawQuads(nullptr, BlendFunc::normal(), quads.data(), int(quads.size()));
  r.endFrame();
  auto px = eng::sdl::readFramePixels(app.drawableWidth(), app.drawableHeight());
  app.present();
  EXPECT_EQ(r.lastFrameDrawCalls(), 2);
  EXPECT_RGB(at(px, 400, 600), 0, 255, 0);
  EXPECT_RGB(at(px, 4, 4), 255, 0, 0);
}

TEST_F(WindowTest, TexturesAreUploadedAgainInANewContext) {
  // An orange texture: a stale GL name from the first context would show black or white. (One
  // corner texel is red, so it is a picture and not a plain colour.)
  std::vector<uint8_t> orange(4 * 4 * 4);
  for (size_t i = 0; i < orange.size(); i += 4)
    orange[i] = 255, orange[i + 1] = 128, orange[i + 2] = 0, orange[i + 3] = 255;
  orange[1] = 0;
  auto tex = Texture::createFromPixels(4, 4, orange);
  auto scene = Scene::create();
  scene->addChild(spriteOf(frameOf(tex, Rect(0, 0, 4, 4)), {384, 568}, 50));
  runScene(scene);
  EXPECT_RGB(at(drawAndRead(), 384, 568), 255, 128, 0);

  app.shutdown();
  ASSERT_TRUE(openWindow());
  EXPECT_RGB(at(drawAndRead(), 384, 568), 255, 128, 0);
  EXPECT_NE(app.renderer().glTextureOf(tex), 0u);
  // Destroying the texture frees its GL copy.
  GLuint name = app.renderer().glTextureOf(tex);
  scene = nullptr;
  Director::get()->replaceScene(Scene::create());
  Director::get()->step();
  tex = nullptr;
  EXPECT_FALSE(glIsTexture(name));
}

// A lost context (the browser's WebGL reset): the renderer forgets its GL objects without
// touching them, builds them again on the restored context, and uploads every picture again,
// decoding again one whose pixels it had let go after the first upload.
TEST_F(WindowTest, ALostContextIsRebuiltAndItsPicturesUploadedAgain) {
  std::vector<uint8_t> orange(4 * 4 * 4);
  for (size_t i = 0; i < orange.size(); i += 4)
    orange[i] = 255, orange[i + 1] = 128, orange[i + 2] = 0, orange[i + 3] = 255;
  orange[1] = 0;  // one red corner: a picture, not a plain colour
  const auto file = scratchDir() / "orange.png";
  ASSERT_TRUE(writePng(file.string(), 4, 4, orange.data()));
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto tex = Texture::createFromEncoded(png, "orange.png");
  auto scene = Scene::create();
  scene->addChild(spriteOf(frameOf(tex, Rect(0, 0, 4, 4)), {384, 568}, 50));
  runScene(scene);
  EXPECT_RGB(at(drawAndRead(), 384, 568), 255, 128, 0);
  EXPECT_FALSE(tex->hasPixels()) << "the GPU holds it: the CPU copy is let go";
  const uint64_t decoded = Texture::decodedCount();

  app.renderer().abandonContext();
  EXPECT_EQ(app.renderer().glTextureOf(tex), 0u);
  ASSERT_TRUE(app.renderer().init());
  EXPECT_RGB(at(drawAndRead(), 384, 568), 255, 128, 0);
  EXPECT_EQ(Texture::decodedCount(), decoded + 1) << "decoded again for the new upload";
  EXPECT_NE(app.renderer().glTextureOf(tex), 0u);
}

// Pictures that get a texture of their own (here: wider than a page) go up band by band as
// they decode from their file, never whole in memory; they show exactly as the same pixels
// uploaded from memory do: a picture, one whose first bands are all one colour, and a plain
// colour (drawn as that colour, no texture of its own). A damaged file draws white.
TEST_F(WindowTest, LargePicturesGoUpBandByBandAsTheyDecode) {
  const int w = 1100, h = 90;
  auto picture = [&](int plainRows, bool plain) {
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool flat = plain || y < plainRows;
        px.insert(px.end(), {uint8_t(flat ? 200 : x % 256), uint8_t(flat ? 60 : y * 2),
                             uint8_t(flat ? 30 : 90), uint8_t(flat || x % 7 ? 255 : 128)});
      }
    return px;
  };
  auto drawn = [&](RefPtr<Texture> tex) {
    auto scene = Scene::create();
    scene->addChild(spriteOf(frameOf(tex, Rect(0, 0, float(w), float(h))), {384, 568}, 0.6f));
    runScene(scene);
    auto px = drawAndRead();
    return std::make_pair(px, app.renderer().glTextureOf(tex));
  };
  struct Case {
    const char* name;
    int plainRows;
    bool plain;
  } cases[] = {{"picture", 0, false}, {"plain first bands", 70, false}, {"plain", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> px = picture(c.plainRows, c.plain);
    const auto file = scratchDir() / "wide.png";
    ASSERT_TRUE(writePng(file.string(), w, h, px.data()));
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    int dw = 0, dh = 0;
    ASSERT_TRUE(decodeImage(png, dw, dh, px));  // premultiplied, as the renderer takes them
    const auto fromMemory = drawn(Texture::createFromPixels(w, h, px));
    const uint64_t decoded = Texture::decodedCount();
    auto tex = Texture::createFromEncoded(png, "wide.png");
    const auto fromFile = drawn(tex);
    EXPECT_EQ(Texture::decodedCount(), decoded + 1);
    EXPECT_FALSE(tex->hasPixels());
    EXPECT_TRUE(fromFile.first == fromMemory.first) << "the same picture on screen";
    EXPECT_EQ(fromFile.second == fromMemory.second, c.plain) << "a plain colour has no texture";
  }
  // Cut short halfway through its picture data: white, and not tried again.
  std::vector<uint8_t> px = picture(0, false);
  const auto file = scratchDir() / "cut.png";
  ASSERT_TRUE(writePng(file.string(), w, h, px.data()));
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  png.resize(png.size() / 2);
  auto cut = Texture::createFromEncoded(png, "cut.png");
  ASSERT_TRUE(cut);
  EXPECT_RGB(at(drawn(cut).first, 384, 568), 255, 255, 255);
  EXPECT_FALSE(cut->canDecode());
}

TEST_F(WindowTest, ScreenshotWritesTheFrameTopDownAsPng) {
  auto scene = Scene::create();
  auto top = LayerColor::create(Color4B{255, 0, 0, 255}, 768, 568);
  top->setPosition(Vec2(0, 568));
  scene->addChild(top);
  scene->addChild(LayerColor::create(Color4B{0, 0, 255, 255}, 768, 568));
  runScene(scene);
  app.drawFrame();
  auto path = (scratchDir() / "shot.png").string();
  ASSERT_TRUE(app.saveScreenshot(path));
  app.present();

  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  ASSERT_TRUE(decodeImage(bytes, w, h, px));
  EXPECT_EQ(w, app.drawableWidth());
  EXPECT_EQ(h, app.drawableHeight());
  EXPECT_RGB(at(px, 384, 1000), 255, 0, 0);
  EXPECT_RGB(at(px, 384, 100), 0, 0, 255);
  EXPECT_EQ(px[3], 255);
}

namespace {

// A w x h picture whose texels all differ (red = x, green = y); its last texel is transparent
// unless it is to be opaque (opaque pictures keep textures of their own).
RefPtr<Texture> gradient(int w, int h, uint8_t blue, bool opaque = false) {
  std::vector<uint8_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px.insert(px.end(), {uint8_t(x * 255 / std::max(1, w - 1)),
                           uint8_t(y * 255 / std::max(1, h - 1)), blue, 255});
  if (!opaque) std::fill(px.end() - 4, px.end(), 0);
  return Texture::createFromPixels(w, h, std::move(px));
}

}  // namespace

// Shader programs linked once are kept in the cache folder and loaded by the next start instead
// of compiled, drawing the same; a damaged or foreign file is passed over (compiled, written
// anew), and a folder that cannot be made keeps nothing and stops nothing.
TEST_F(WindowTest, ShaderProgramsAreKeptForTheNextStart) {
  namespace fs = std::filesystem;
  const fs::path dir = scratchDir() / "programs";
  fs::remove_all(dir);
  eng::sdl::Gles2Renderer::Options options;
  options.programCache = dir.string();
  options.procAddress = SDL_GL_GetProcAddress;
  if (!eng::sdl::ProgramCache(dir.string(), SDL_GL_GetProcAddress).enabled())
    GTEST_SKIP() << "the driver keeps no program binaries";
  eng::sdl::Gles2Renderer& r = app.renderer();
  auto tex = gradient(64, 64, 40);
  auto start = [&](const eng::sdl::Gles2Renderer::Options& o) {
    r.shutdown();
    EXPECT_TRUE(r.init(o));
    auto scene = Scene::create();
    // Plain and one-colour programs: the plain one at the start, the other for the sprite.
    scene->addChild(spriteOf(frameOf(tex, Rect(0, 0, 64, 64)), {384, 568}, 4.0f));
    runScene(scene);
    return drawAndRead();
  };
  auto files = [&] {
    std::vector<fs::path> all;
    for (const auto& e : fs::directory_iterator(dir)) all.push_back(e.path());
    return all;
  };
  const std::vector<uint8_t> compiled = start(options);
  EXPECT_EQ(r.programsLoaded(), 0);
  ASSERT_EQ(int(files().size()), r.programsBuilt());
  EXPECT_TRUE(start(options) == compiled);
  EXPECT_EQ(r.programsLoaded(), r.programsBuilt());
  EXPECT_GE(r.programsBuilt(), 2);

  // Cut short, and another driver's: both compiled again and written whole.
  const std::vector<fs::path> kept = files();
  fs::resize_file(kept[0], fs::file_size(kept[0]) / 2);
  {
    std::ifstream in(kept[1], std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.insert(bytes.find('\n') + 1, "another driver ");
    std::ofstream(kept[1], std::ios::binary) << bytes;
  }
  EXPECT_TRUE(start(options) == compiled);
  EXPECT_EQ(r.programsLoaded(), r.programsBuilt() - 2);
  start(options);
  EXPECT_EQ(r.programsLoaded(), r.programsBuilt());
  // A changed byte in a binary: refused on the file's checksum, compiled again.
  {
    std::fstream f(kept[0], std::ios::binary | std::ios::in | std::ios::out);
    f.seekg(-1, std::ios::end);
    const char last = char(f.get());
    f.seekp(-1, std::ios::end);
    f.put(char(last ^ 0x01));
  }
  EXPECT_TRUE(start(options) == compiled);
  EXPECT_EQ(r.programsLoaded(), r.programsBuilt() - 1);

  // A file where the folder should be.
  auto blocked = options;
  blocked.programCache = (scratchDir() / "not-a-folder").string();
  std::ofstream(blocked.programCache) << "x";
  EXPECT_TRUE(start(blocked) == compiled);
  EXPECT_EQ(r.programsLoaded(), 0);
  EXPECT_TRUE(fs::is_regular_file(blocked.programCache));
}

// Draws the same scene with the renderer set up one way and another: with and without shared
// pages, with and without the guard band (and without mixing, so each texture of its own takes
// a call).
class PackingTest : public WindowTest {
 protected:
  std::vector<uint8_t> drawWith(eng::sdl::Gles2Renderer::Options o,
                                const std::function<void()>& build, int* calls = nullptr) {
    app.shutdown();
    o.mixing = eng::sdl::Gles2Renderer::Options::Mixing::Never;
    EXPECT_TRUE(openWindow(o));
    build();
    auto px = drawAndRead();
    if (calls) *calls = app.renderer().lastFrameDrawCalls();
    return px;
  }
  std::vector<uint8_t> drawWithPacking(bool pack, const std::function<void()>& build,
                                       int* calls = nullptr) {
    eng::sdl::Gles2Renderer::Options o;
    o.packTextures = pack;
    return drawWith(o, build, calls);
  }
  static int worstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
      worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
  }
};

// Small pictures packed into one page draw in one call, and look exactly as they do from
// textures of their own: no neighbour bleeds in at their edges, whatever the scale.
TEST_F(PackingTest, PackedPicturesBatchAndLookAsTheirOwnTextures) {
  std::vector<RefPtr<Texture>> pics = {gradient(5, 3, 0), gradient(3, 7, 255), gradient(16, 16, 90),
                                       gradient(1, 9, 200)};
  RefPtr<Scene> scene;
  auto build = [&] {
    scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B{30, 30, 30, 255}), -10);
    for (int i = 0; i < 12; ++i) {
      Texture* t = pics[size_t(i) % pics.size()];
      auto s = spriteOf(frameOf(t, Rect(0, 0, float(t->getWidth()), float(t->getHeight()))),
                        {70.0f + 60 * i, 300.0f + 50 * (i % 5)}, 3.0f + 2.5f * float(i % 4));
      s->setRotation(i % 3 ? 0.0f : 30.0f);
      scene->addChild(s);
    }
    runScene(scene);
  };
  int packedCalls = 0, ownCalls = 0;
  auto packed = drawWithPacking(true, build, &packedCalls);
  EXPECT_TRUE(app.renderer().isPacked(pics[0]));
  EXPECT_EQ(app.renderer().glTextureOf(pics[0]), app.renderer().glTextureOf(pics[3]));
  auto own = drawWithPacking(false, build, &ownCalls);
  EXPECT_EQ(packedCalls, 1);  // the colour layer joins the page too
  EXPECT_GT(ownCalls, 10);
  EXPECT_LE(worstDifference(packed, own), 2);  // texture coordinates differ in their last bits
}

// Through the guard band (a viewport reaching past the picture, scissored back), sprites that
// cross every edge of the screen, turned, scaled and clipped, look as they do through a viewport
// of the picture's own size: nothing moves, nothing of them is lost, nothing spills out.
TEST_F(PackingTest, TheGuardBandChangesNoPixel) {
  auto pic = gradient(16, 16, 120);
  RefPtr<Scene> scene;
  auto build = [&] {
    scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B{30, 30, 30, 255}), -10);
    auto frame = frameOf(pic, Rect(0, 0, 16, 16));
    const Vec2 edges[] = {{0, 300}, {768, 500}, {400, 0}, {300, 1136}, {0, 0}, {768, 1136}};
    for (size_t i = 0; i < std::size(edges); ++i) {
      auto s = spriteOf(frame, edges[i], 6.0f + float(i));
      s->setRotation(17.0f * float(i));
      scene->addChild(s);
    }
    // A clip whose shape reaches past the left edge, and content larger than the screen.
    auto clip = ClippingNode::create(spriteOf(frame, {20, 800}, 10));
    clip->addChild(spriteOf(frame, {384, 568}, 90));
    scene->addChild(clip);
    runScene(scene);
  };
  eng::sdl::Gles2Renderer::Options guarded, plain;
  plain.guardBand = false;
  auto withBand = drawWith(guarded, build);
  const Rgb half = at(withBand, 3, 300);  // the right half of the sprite on the left edge
  EXPECT_NEAR(half.b, 120, 3);
  EXPECT_GT(half.r, 110);
  auto without = drawWith(plain, build);
  EXPECT_LE(worstDifference(withBand, without), 2);
}

// Quads wholly off screen are dropped before anything is done with them: their texture is not
// uploaded and does not cost a call. One that only just reaches the screen is drawn.
TEST_F(PackingTest, QuadsWhollyOffScreenAreNotDrawn) {
  auto offPic = gradient(16, 16, 0), onPic = gradient(16, 16, 255);
  auto offFrame = frameOf(offPic, Rect(0, 0, 16, 16)), onFrame = frameOf(onPic, Rect(0, 0, 16, 16));
  RefPtr<Scene> scene;
  auto build = [&](bool oneReachesIn) {
    scene = Scene::create();
    scene->addChild(spriteOf(offFrame, {-40, 500}, 4));      // 64 wide: ends at x = -8
    scene->addChild(spriteOf(onFrame, {384, 568}, 4));
    scene->addChild(spriteOf(offFrame, {384, 1136 + 33}, 4));  // starts above the top
    if (oneReachesIn) scene->addChild(spriteOf(offFrame, {768 + 28, 300}, 4));  // 4 units in
    runScene(scene);
  };
  eng::sdl::Gles2Renderer::Options o;
  o.packTextures = false;
  int calls = 0;
  drawWith(o, [&] { build(false); }, &calls);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(app.renderer().lastFrameQuads(), 1);
  EXPECT_EQ(app.renderer().glTextureOf(offPic), 0u);
  auto px = drawWith(o, [&] { build(true); }, &calls);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(app.renderer().lastFrameQuads(), 2);
  EXPECT_NE(app.renderer().glTextureOf(offPic), 0u);
  const Rgb edge = at(px, 767, 300);  // the left columns of that sprite: little red
  EXPECT_LT(edge.r, 20);
  EXPECT_GT(edge.g, 100);
}

// A picture of one colour is drawn as that colour (tint and opacity applied), uploads nothing,
// and as a stencil shape clips exactly as its texels would.
TEST_F(PackingTest, OneColourPicturesDrawAsTheirColour) {
  std::vector<uint8_t> px;
  for (int i = 0; i < 8 * 8; ++i) px.insert(px.end(), {0, 100, 200, 200});  // premultiplied
  auto plain = Texture::createFromPixels(8, 8, px);
  auto pic = gradient(4, 4, 0);
  RefPtr<Scene> scene;
  auto build = [&] {
    scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B{255, 255, 255, 255}), -10);
    scene->addChild(spriteOf(frameOf(pic, Rect(0, 0, 4, 4)), {100, 100}, 10));
    auto tinted = spriteOf(frameOf(plain, Rect(0, 0, 8, 8)), {300, 600}, 20, {255, 128, 255});
    tinted->setOpacity(128);
    scene->addChild(tinted);
    // Clips whose stencil is the plain picture (alpha 200/255): one threshold keeps its
    // content, a higher one discards every texel of it.
    for (float threshold : {0.5f, 0.9f}) {
      auto clip = ClippingNode::create(spriteOf(frameOf(plain, Rect(0, 0, 8, 8)), {0, 0}, 10));
      clip->setAlphaThreshold(threshold);
      clip->setPosition(threshold < 0.6f ? Vec2(200, 900) : Vec2(500, 900));
      clip->addChild(spriteOf(frameOf(pic, Rect(0, 0, 4, 4)), {0, 0}, 20, {0, 0, 0}));
      scene->addChild(clip);
    }
    runScene(scene);
  };
  int calls = 0;
  auto packed = drawWithPacking(true, build, &calls);
  EXPECT_FALSE(app.renderer().isPacked(plain));
  EXPECT_EQ(app.renderer().pageCount(), 1);  // the gradient's; the plain picture has none
  auto own = drawWithPacking(false, build);
  EXPECT_LE(worstDifference(packed, own), 2);
  EXPECT_RGB(at(packed, 200, 900), 0, 0, 0);        // kept by the lower threshold
  EXPECT_RGB(at(packed, 500, 900), 255, 255, 255);  // discarded by the higher one
}

// A picture of one colour shares the renderer's white texture: letting it go (its screen
// replaced) must leave that texture, and every solid colour drawn from it, as they were.
TEST_F(PackingTest, LettingAOneColourPictureGoKeepsSolidColours) {
  std::vector<uint8_t> px;
  for (int i = 0; i < 8 * 8; ++i) px.insert(px.end(), {0, 0, 0, 255});
  auto dimmer = Texture::createFromPixels(8, 8, px);
  RefPtr<Scene> scene;
  drawWithPacking(true, [&] {
    scene = Scene::create();
    scene->addChild(spriteOf(frameOf(dimmer, Rect(0, 0, 8, 8)), {384, 568}, 10));
    runScene(scene);
  });
  ASSERT_EQ(app.renderer().pageCount(), 0);  // drawn as a colour, from the white texture
  scene = nullptr;
  dimmer = nullptr;
  auto next = Scene::create();
  next->addChild(LayerColor::create(Color4B{0, 200, 0, 255}));
  runScene(next);
  EXPECT_RGB(at(drawAndRead(), 384, 568), 0, 200, 0);
}

// Pages come and go with their pictures; pictures too large for a page keep their own texture.
TEST_F(WindowTest, PagesGoWithTheirLastPictureAndLargePicturesStayAlone) {
  auto small = gradient(64, 64, 0), other = gradient(32, 32, 50), large = gradient(1100, 8, 0);
  auto big = gradient(1000, 560, 0);  // fits a page, but would take more than a quarter of it
  auto opaque = gradient(64, 64, 0, true);
  auto scene = Scene::create();
  for (Texture* t : {small.get(), other.get(), large.get(), big.get(), opaque.get()})
    scene->addChild(spriteOf(frameOf(t, Rect(0, 0, float(t->getWidth()), float(t->getHeight()))),
                             {384, 568}, 0.5f));
  runScene(scene);
  drawAndRead();
  eng::sdl::Gles2Renderer& r = app.renderer();
  EXPECT_TRUE(r.isPacked(small));
  EXPECT_TRUE(r.isPacked(other));
  EXPECT_FALSE(r.isPacked(large));
  EXPECT_FALSE(r.isPacked(big));
  EXPECT_FALSE(r.isPacked(opaque));
  EXPECT_EQ(r.pageCount(), 1);
  const GLuint page = r.glTextureOf(small);
  scene = nullptr;
  Director::get()->replaceScene(Scene::create());
  Director::get()->step();
  small = nullptr;
  EXPECT_TRUE(glIsTexture(page));  // `other` still lives there
  other = nullptr;
  EXPECT_EQ(r.pageCount(), 0);
  // Its GL texture waits one frame for the next screen's first page, then goes.
  EXPECT_TRUE(glIsTexture(page));
  drawAndRead();
  drawAndRead();
  EXPECT_FALSE(glIsTexture(page));
}

// The page a screen leaves is the one the next screen's first pictures go to (the two screens
// never hold two pages at once), and what the old screen left on it never shows.
TEST_F(WindowTest, TheNextScreenTakesTheLeftPage) {
  eng::sdl::Gles2Renderer& r = app.renderer();
  auto show = [&](RefPtr<Texture>& keep, RefPtr<Texture> next) {
    auto scene = Scene::create();
    scene->addChild(spriteOf(frameOf(next.get(), Rect(0, 0, float(next->getWidth()),
                                                       float(next->getHeight()))),
                             {384, 568}, 3.0f));
    runScene(scene);
    keep = next;  // the old screen's picture goes with its last holder
    return drawAndRead();
  };
  RefPtr<Texture> held;
  const std::vector<uint8_t> fresh = show(held, gradient(48, 48, 90));  // on a new page
  const GLuint page = r.glTextureOf(held);
  ASSERT_NE(page, 0u);
  show(held, gradient(200, 120, 200));  // another picture over the same rows of the page
  EXPECT_EQ(r.glTextureOf(held), page);
  const std::vector<uint8_t> again = show(held, gradient(48, 48, 90));
  EXPECT_EQ(r.glTextureOf(held), page);
  EXPECT_EQ(r.pageCount(), 1);
  EXPECT_TRUE(again == fresh) << "the left page shows what a new one would";
}

// A page opened beside a full one is a quarter as tall (it holds what the first had no room
// for); a picture taller than that keeps a texture of its own rather than open a whole page, and
// the short page's pictures look as they do from textures of their own.
TEST_F(PackingTest, APageOpenedBesideAFullOneIsAQuarterAsTall) {
  std::vector<RefPtr<Texture>> strips;  // 16 fill the first page's rows, the 17th does not fit
  for (int i = 0; i < 17; ++i) strips.push_back(gradient(1000, 120, uint8_t(i * 15)));
  auto tall = gradient(140, 760, 40), low = gradient(60, 300, 220);
  RefPtr<Scene> scene;
  auto build = [&] {
    scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B{30, 30, 30, 255}), -10);
    for (size_t i = 0; i < strips.size(); ++i) {
      Texture* t = strips[i];
      scene->addChild(spriteOf(frameOf(t, Rect(0, 0, 1000, 120)), {384.0f, 100.0f + 40.0f * float(i)},
                               0.7f));
    }
    for (Texture* t : {tall.get(), low.get()})
      scene->addChild(spriteOf(frameOf(t, Rect(0, 0, float(t->getWidth()), float(t->getHeight()))),
                               {t == tall ? 200.0f : 600.0f, 600.0f}, 1.0f));
    runScene(scene);
  };
  auto packed = drawWithPacking(true, build);
  eng::sdl::Gles2Renderer& r = app.renderer();
  EXPECT_EQ(r.pageCount(), 2);
  ASSERT_TRUE(r.isPacked(strips[16]));
  EXPECT_NE(r.glTextureOf(strips[16]), r.glTextureOf(strips[0]));
  EXPECT_TRUE(r.isPacked(low));
  EXPECT_EQ(r.glTextureOf(low), r.glTextureOf(strips[16]));
  EXPECT_FALSE(r.isPacked(tall)) << "fits a whole page, not a quarter";
  auto own = drawWithPacking(false, build);
  EXPECT_LE(worstDifference(packed, own), 2);
}
