// A window at rest draws nothing: the director hands a frame to the renderer only when it would
// look different from the last one drawn, and every kind of change to what is seen counts.
#include <gtest/gtest.h>

#include <functional>

#include "backends/headless/headless.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/texture.h"

using namespace eng;

namespace {

// Counts the frames the real renderer was given.
class CountingRenderer : public headless::NullRenderer {
 public:
  int frames = 0;
  void beginFrame(Color4F c) override {
    ++frames;
    NullRenderer::beginFrame(c);
  }
};

struct Stage {
  CountingRenderer renderer;
  RefPtr<Scene> scene;
  RefPtr<Sprite> sprite;
  RefPtr<Texture> texture;
  Stage() {
    headless::install();
    Director::get()->setRenderer(&renderer);
    scene = Scene::create();
    texture = Texture::createFromPixels(2, 1, std::vector<uint8_t>(8, 255));
    sprite = Sprite::createWithSpriteFrame(
        SpriteFrame::create(texture, Rect(0, 0, 1, 1), false, Vec2(), Size(1, 1)));
    sprite->setPosition(100, 100);
    scene->addChild(LayerColor::create(Color4B{10, 20, 30, 255}));
    scene->addChild(sprite);
    Director::get()->runWithScene(scene);
    Director::get()->step();
  }
  ~Stage() { Director::get()->setRenderer(nullptr); }
  // Steps one frame and draws it only if it changed; whether it was drawn.
  bool frame() {
    Director::get()->step();
    return Director::get()->drawFrame(true);
  }
};

}  // namespace

TEST(FrameRecorder, HelloWorld) {
  Stage s;
  EXPECT_TRUE(s.frame()) << "the first frame is always drawn";
  EXPECT_FALSE(s.frame()) << "nothing moved: nothing drawn";
  EXPECT_FALSE(s.frame());
  EXPECT_EQ(s.renderer.frames, 1);
  s.sprite->setPosition(101, 100);
  EXPECT_TRUE(s.frame());
  EXPECT_EQ(s.renderer.frames, 2);
  EXPECT_EQ(s.renderer.lastFrameQuads(), 2) << "the frame drawn is the whole frame";
}

// Every change a player could see makes the next frame drawn, and only that one.
TEST(FrameRecorder, EveryVisibleChangeIsDrawnOnce) {
  struct Case {
    const char* what;
    std::function<void(Stage&)> change;
  } cases[] = {
      {"moved", [](Stage& s) { s.sprite->setPosition(100, 100.5f); }},
      {"scaled", [](Stage& s) { s.sprite->setScale(1.5f); }},
      {"turned", [](Stage& s) { s.sprite->setRotation(10); }},
      {"faded", [](Stage& s) { s.sprite->setOpacity(128); }},
      {"tinted", [](Stage& s) { s.sprite->setColor(Color3B{255, 0, 0}); }},
      {"hidden", [](Stage& s) { s.sprite->setVisible(false); }},
      {"reordered", [](Stage& s) { s.sprite->setLocalZOrder(-5); }},
      {"new child", [](Stage& s) { s.scene->addChild(LayerColor::create(Color4B{1, 2, 3, 4})); }},
      {"removed", [](Stage& s) { s.sprite->removeFromParent(); }},
      {"other frame", [](Stage& s) {
         s.sprite->setSpriteFrame(SpriteFrame::create(s.texture, Rect(1, 0, 1, 1), false, Vec2(), Size(1, 1)));
       }},
      {"other texture, same corners", [](Stage& s) {
         auto other = Texture::createFromPixels(2, 1, std::vector<uint8_t>(8, 7));
         s.sprite->setSpriteFrame(SpriteFrame::create(other, Rect(0, 0, 1, 1), false, Vec2(), Size(1, 1)));
       }},
      {"additive", [](Stage& s) { s.sprite->setBlendFunc(BlendFunc::additive()); }},
  };
  for (const Case& c : cases) {
    Stage s;
    s.frame();
    ASSERT_FALSE(s.frame()) << c.what;
    c.change(s);
    EXPECT_TRUE(s.frame()) << c.what;
    EXPECT_FALSE(s.frame()) << c.what << ": once drawn, the new picture stays";
  }
}

// A running action changes the picture every frame it runs, and not after it ends.
TEST(FrameRecorder, ARunningActionIsDrawnEachFrameUntilItEnds) {
  Stage s;
  s.frame();
  s.sprite->runAction(act::moveBy(0.1f, Vec2(12, 0)));  // six frames
  int drawn = 0;
  for (int i = 0; i < 20; ++i) drawn += s.frame();
  EXPECT_EQ(drawn, 6);
  EXPECT_EQ(s.sprite->getPosition(), Vec2(112, 100));
}

// A new window size or a lost picture is drawn again even when the scene is the same, and a
// frame drawn straight to the renderer is not taken for the one on screen.
TEST(FrameRecorder, ALostOrResizedPictureIsDrawnAgain) {
  Stage s;
  s.frame();
  ASSERT_FALSE(s.frame());
  Director::get()->invalidateFrame();
  EXPECT_TRUE(s.frame());
  EXPECT_FALSE(s.frame());
  Director::get()->setFrameSize(400, 700);
  EXPECT_TRUE(s.frame());
  EXPECT_FALSE(s.frame());
  // A frame drawn whatever it holds (a screenshot, a script's frame) is what the window shows:
  // the same frame after it is not drawn again.
  Director::get()->drawFrame();
  EXPECT_FALSE(s.frame());
  s.sprite->setPosition(5, 5);
  Director::get()->drawFrame();
  EXPECT_FALSE(s.frame());
  EXPECT_EQ(s.renderer.frames, 5);
}
