// Widgets (image button, scroll view, loading bar) and the clipping node.
#include "content_util.h"
#include "engine/clipping.h"
#include "engine/events.h"
#include "engine/widgets.h"

using namespace eng;
using content_test::CaptureRenderer;
using content_test::LogCapture;
using content_test::TempDir;

namespace {

// Drives the engine's button, scroll view, loading bar and clipping node through simulated touches
// and frames, then compares positions, sizes, click counts and recorded draw steps with expected
// values. The fixture writes its pictures to a temporary folder and starts an empty scene before
// each test body. Touch tests add their widgets to that scene, since input reaches nodes through
// it. Drawing tests visit the scene or draw a widget directly into a capturing renderer, whose
// record must be cleared between passes.
struct WidgetTest : ::testing::Test {
  TempDir dir;
  RefPtr<Scene> scene;
  void SetUp() override {
    content_test::freshEngine(dir.path());
    dir.png("res/btn.png", 40, 20);
    dir.png("res/btn_on.png", 40, 20);
    dir.png("res/bar.png", 100, 10);
    // Files for the title label, which ButtonPicturesAndTitle expects to have a font although it
    // never names one.
    dir.copyFixture("font.fnt", "res/assests/score.fnt");
    dir.png("res/assests/font.png", 32, 32);
    scene = Scene::create();
    Director::get()->runWithScene(scene);
    // The scene has to be running before a test adds to it: the clipping test expects a stencil to
    // be running straight after addChild.
    headless::advanceFrames(1);
  }
  void tap(Vec2 p) {
    headless::touchDown(p);
    headless::touchUp(p);
  }
};

}  // namespace

TEST_F(WidgetTest, ButtonHelloWorld) {
  auto b = ImageButton::create("res/btn.png");
  b->setPosition(100, 100);  // centred: covers 80..120 x 90..110
  int clicks = 0;
  Node* sender = nullptr;
  b->addClickEventListener([&](Node* n) {
    ++clicks;
    sender = n;
  });
  scene->addChild(b);
  EXPECT_EQ(b->getContentSize(), Size(40, 20));

  headless::touchDown({110, 105});
  Sprite* picture = b->getRendererNormal();
  // Pressed, the picture squashes about its centre; let go, it springs back to its size.
  EXPECT_FLOAT_EQ(picture->getScaleX(), ImageButton::kSquashX);
  EXPECT_FLOAT_EQ(picture->getScaleY(), ImageButton::kSquashY);
  EXPECT_EQ(picture->getAnchorPoint(), Vec2(0.5f, 0.5f));
  headless::touchUp({111, 104});
  EXPECT_NE(picture->getActionByTag(ImageButton::kSpringTag), nullptr);
  headless::advanceFrames(12);  // 0.2 s
  EXPECT_EQ(picture->getActionByTag(ImageButton::kSpringTag), nullptr);
  EXPECT_FLOAT_EQ(picture->getScaleX(), 1.0f);
  EXPECT_FLOAT_EQ(picture->getScaleY(), 1.0f);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(sender, b.get());

  struct Case {
    const char* what;
    Vec2 down, up;
  } misses[] = {{"began outside", {150, 100}, {100, 100}},
                {"ended outside", {100, 100}, {150, 100}}};
  for (const Case& c : misses) {
    SCOPED_TRACE(c.what);
    headless::touchDown(c.down);
    headless::touchMove(c.up);
    headless::touchUp(c.up);
    EXPECT_EQ(clicks, 1);
  }
  // Sliding off and back on still clicks: it began and ended on the button.
  headless::touchDown({100, 100});
  headless::touchMove({150, 100});
  EXPECT_NE(picture->getActionByTag(ImageButton::kSpringTag), nullptr);  // off: springs back
  headless::touchMove({100, 100});
  EXPECT_FLOAT_EQ(picture->getScaleY(), ImageButton::kSquashY);  // back on: squashed again
  headless::touchUp({100, 100});
  EXPECT_EQ(clicks, 2);

  b->setEnabled(false);
  tap({100, 100});
  b->click();
  EXPECT_EQ(clicks, 2);
  b->setEnabled(true);
  b->click();
  EXPECT_EQ(clicks, 3);
  b->setVisible(false);
  tap({100, 100});
  EXPECT_EQ(clicks, 3);
}

TEST_F(WidgetTest, ButtonSwallowsTouchesUnlessToldNot) {
  auto behind = Node::create();
  // The lower z order puts this node behind the button, so the button is offered the touch first.
  scene->addChild(behind, -1);
  int behindBegan = 0;
  auto l = TouchListener::create();
  // Accepts a touch at any point without a hit test, so the counter shows whether the touch got
  // past the button at all.
  l->onTouchBegan = [&](Touch*, Event*) {
    ++behindBegan;
    return true;
  };
  Director::get()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, behind);
  auto b = ImageButton::create("res/btn.png");
  b->setPosition(100, 100);
  int clicks = 0;
  b->addClickEventListener([&](Node*) { ++clicks; });
  scene->addChild(b);
  tap({100, 100});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(behindBegan, 0);
  // Without swallowing, the same tap reaches both: the button still clicks and the node behind
  // counts its first touch.
  b->setSwallowTouches(false);
  tap({100, 100});
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(behindBegan, 1);
}

TEST_F(WidgetTest, ButtonPicturesAndTitle) {
  auto b = ImageButton::create("res/btn.png", "res/btn_on.png");
  scene->addChild(b);
  b->setPosition(100, 100);
  headless::touchDown({100, 100});
  EXPECT_FALSE(b->getRendererNormal()->isVisible());  // the selected picture shows instead
  headless::touchUp({100, 100});
  EXPECT_TRUE(b->getRendererNormal()->isVisible());

  b->setTitleText("AV");
  Label* t = b->getTitleLabel();
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->getFont(), nullptr);  // the game's score font by default
  EXPECT_EQ(t->getString(), "AV");
  // The title sits at the middle of the 40 x 20 button.
  EXPECT_EQ(t->getPosition(), Vec2(20, 10));
  b->setTitleFontSize(32);  // line height 16 -> twice the size
  EXPECT_FLOAT_EQ(t->getScale(), 2.0f);
  b->setTitleColor({1, 2, 3});
  EXPECT_EQ(t->getColor(), (Color3B{1, 2, 3}));

  // From a sheet frame; a missing picture gives an empty button, not a crash.
  dir.copyFixture("sheet.plist", "res/sheet.plist");
  dir.png("res/sheet.png", 64, 32);
  ASSERT_TRUE(SpriteFrameCache::get()->addSpriteFramesWithFile("res/sheet.plist"));
  auto framed = ImageButton::create("trimmed.png", "", "", TextureResType::Plist);
  EXPECT_EQ(framed->getContentSize(), Size(20, 20));
  // Must exist before the create call below, so that it captures the error logged there.
  LogCapture log;
  auto missing = ImageButton::create("nothere.png", "", "", TextureResType::Plist);
  EXPECT_TRUE(log.oneErrorWith({"nothere.png"}));
  EXPECT_EQ(missing->getContentSize(), Size(0, 0));
}

TEST_F(WidgetTest, ScrollViewPercentagesAndTimedScroll) {
  auto sv = ScrollView::create();
  sv->setContentSize(Size(100, 200));
  sv->setInnerContainerSize(Size(100, 1000));
  scene->addChild(sv);
  // Content top at the view top: 0 %.
  EXPECT_FLOAT_EQ(sv->getInnerContainer()->getPositionY(), -800.0f);
  EXPECT_FLOAT_EQ(sv->getScrolledPercentVertical(), 0.0f);
  struct Case {
    float percent, y;
  } jumps[] = {{100, 0}, {50, -400}, {25, -600}, {150, 0}, {-3, -800}};
  for (const Case& c : jumps) {
    sv->jumpToPercentVertical(c.percent);
    EXPECT_FLOAT_EQ(sv->getInnerContainer()->getPositionY(), c.y) << c.percent;
  }
  sv->jumpToPercentVertical(0);
  sv->scrollToPercentVertical(100, 1.0f, false);  // linear
  // 30 frames are half of the 1 s scroll, so a linear one is halfway from -800 to 0.
  headless::advanceFrames(30);
  EXPECT_NEAR(sv->getInnerContainer()->getPositionY(), -400.0f, 0.5f);
  headless::advanceFrames(30);
  EXPECT_FLOAT_EQ(sv->getInnerContainer()->getPositionY(), 0.0f);
  EXPECT_FALSE(sv->isScrolling());

  sv->scrollToPercentVertical(0, 1.0f, true);  // eased out: most of the way by half time
  headless::advanceFrames(30);
  // 775 of the 800 units are covered at half time, against 400 for the linear scroll.
  EXPECT_NEAR(sv->getInnerContainer()->getPositionY(), -775.0f, 1.0f);
  headless::advanceFrames(30);
  EXPECT_FLOAT_EQ(sv->getInnerContainer()->getPositionY(), -800.0f);

  // An inner container smaller than the view is grown to it.
  sv->setInnerContainerSize(Size(50, 50));
  EXPECT_EQ(sv->getInnerContainerSize(), Size(100, 200));

  auto child = Node::create();
  // Children go to the inner container, so their positions are in content coordinates and move
  // with the scroll.
  sv->addChild(child);
  EXPECT_EQ(child->getParent(), sv->getInnerContainer());
}

TEST_F(WidgetTest, ScrollViewDragClampsOrBouncesAndGlides) {
  auto sv = ScrollView::create();
  sv->setContentSize(Size(100, 200));
  sv->setInnerContainerSize(Size(100, 1000));
  scene->addChild(sv);
  auto y = [&] { return sv->getInnerContainer()->getPositionY(); };

  // Without bounce the content stops at its ends.
  headless::touchDown({50, 100});
  // Dragging down by 60 would give -860; the container is held at -800.
  headless::touchMove({50, 40});
  EXPECT_FLOAT_EQ(y(), -800.0f);
  // Movement is measured from the previous touch point: 140 - 40 = 100 gives -700. Measured from
  // the first touch at 100 it would be only -760, so the part lost to clamping is not owed back.
  headless::touchMove({50, 140});
  EXPECT_FLOAT_EQ(y(), -700.0f);
  headless::advanceFrames(10);  // held still: no speed left
  headless::touchUp({50, 140});
  headless::advanceFrames(10);
  EXPECT_FLOAT_EQ(y(), -700.0f);

  // A flick glides on, slowing down, and comes to rest.
  headless::touchDown({50, 20});
  // A frame passes after each move so that the drag has a speed: 10 units per frame, 50 in all,
  // from -700 to -650.
  for (int i = 1; i <= 5; ++i) {
    headless::touchMove({50, 20.0f + 10 * i});
    headless::advanceFrames(1);
  }
  headless::touchUp({50, 70});
  float released = y();
  EXPECT_FLOAT_EQ(released, -650.0f);
  headless::advanceFrames(1);
  float step1 = y() - released;
  headless::advanceFrames(1);
  float step2 = y() - released - step1;
  EXPECT_GT(step1, 5.0f);
  EXPECT_LT(step2, step1);
  // Five seconds, ample for the glide to end. It must have covered more than 50 units without
  // passing the content's end at 0.
  headless::advanceFrames(300);
  EXPECT_FALSE(sv->isScrolling());
  EXPECT_GT(y(), -650.0f + 50.0f);
  EXPECT_LE(y(), 0.0f);

  // With bounce a drag past the end stretches (at half speed) and springs back.
  sv->setBounceEnabled(true);
  sv->jumpToPercentVertical(0);
  headless::touchDown({50, 100});
  // 40 units past the end at half speed stretch the content by 20, from -800 to -820.
  headless::touchMove({50, 60});
  EXPECT_FLOAT_EQ(y(), -820.0f);
  headless::advanceFrames(5);
  headless::touchUp({50, 60});
  headless::advanceFrames(120);
  EXPECT_FLOAT_EQ(y(), -800.0f);
  EXPECT_FALSE(sv->isScrolling());
}

TEST_F(WidgetTest, ScrollViewClipsItsChildren) {
  auto sv = ScrollView::create();
  sv->setContentSize(Size(100, 200));
  sv->setPosition(10, 20);
  auto pic = Sprite::create("res/btn.png");
  sv->addChild(pic);
  scene->addChild(sv);
  CaptureRenderer r;
  scene->visit(r, Affine::identity());
  EXPECT_EQ(r.steps, (std::vector<std::string>{"stencil 1", "draw 1", "content", "draw 1", "end"}));
  // The first draw is the mask. It is the view's 100 x 200 rectangle moved to (10, 20), hence the
  // far corner at (110, 220).
  const Quad& mask = r.draws[0].quads[0];
  EXPECT_EQ(r.draws[0].texture, nullptr);  // a plain rectangle: the view
  EXPECT_EQ(Vec2(mask.bl.x, mask.bl.y), Vec2(10, 20));
  EXPECT_EQ(Vec2(mask.tr.x, mask.tr.y), Vec2(110, 220));
}

TEST_F(WidgetTest, ButtonInsideScrollViewDragsInsteadOfClicking) {
  auto sv = ScrollView::create();
  sv->setContentSize(Size(200, 200));
  sv->setInnerContainerSize(Size(200, 1000));
  scene->addChild(sv);
  auto b = ImageButton::create("res/btn.png");
  // With the container at y = -800, content y 900 appears at 100 in the view.
  b->setPosition(100, 900);  // at 100 in the view while the content top shows
  int clicks = 0;
  b->addClickEventListener([&](Node*) { ++clicks; });
  sv->addChild(b);
  tap({100, 100});
  EXPECT_EQ(clicks, 1);
  headless::touchDown({100, 100});
  // The touch begins on the button, yet the scroll view still follows it: 30 units up take the
  // container from -800 to -770.
  headless::touchMove({100, 130});
  headless::touchUp({100, 130});
  EXPECT_EQ(clicks, 1);
  EXPECT_FLOAT_EQ(sv->getInnerContainer()->getPositionY(), -770.0f);
  // Scrolled out of the view, the button cannot be hit there any more.
  sv->jumpToPercentVertical(100);
  b->setPosition(100, -50 + 800);  // 750 in the content: -50 in the view, below it
  tap({100, -50});
  EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, LoadingBarShowsItsPercent) {
  auto bar = LoadingBar::create("res/bar.png", 25);
  EXPECT_EQ(bar->getContentSize(), Size(100, 10));
  CaptureRenderer r;
  struct Case {
    LoadingBar::Direction dir;
    float percent;
    float x0, x1, u0, u1;
  } cases[] = {{LoadingBar::Direction::Left, 25, 0, 25, 0, 0.25f},
               {LoadingBar::Direction::Right, 25, 75, 100, 0.75f, 1},
               {LoadingBar::Direction::Left, 150, 0, 100, 0, 1}};
  for (const Case& c : cases) {
    r.clear();
    bar->setDirection(c.dir);
    bar->setPercent(c.percent);
    bar->draw(r, Affine::identity());
    ASSERT_EQ(r.allQuads().size(), 1u);
    const Quad q = r.allQuads()[0];
    EXPECT_FLOAT_EQ(q.bl.x, c.x0);
    EXPECT_FLOAT_EQ(q.tr.x, c.x1);
    EXPECT_FLOAT_EQ(q.bl.u, c.u0);
    EXPECT_FLOAT_EQ(q.tr.u, c.u1);
    EXPECT_FLOAT_EQ(q.tr.y, 10.0f);
  }
  EXPECT_FLOAT_EQ(bar->getPercent(), 100.0f);
  bar->setPercent(-5);
  EXPECT_FLOAT_EQ(bar->getPercent(), 0.0f);
  // At 0 % the bar issues no draw at all, not even a quad of zero width.
  r.clear();
  bar->draw(r, Affine::identity());
  EXPECT_TRUE(r.draws.empty());

  // A rotated, trimmed sheet frame crops along the picture, not the page.
  dir.copyFixture("sheet.plist", "res/sheet.plist");
  dir.png("res/sheet.png", 64, 32);
  ASSERT_TRUE(SpriteFrameCache::get()->addSpriteFramesWithFile("res/sheet.plist"));
  auto rot = LoadingBar::create("rotated.png", 50, TextureResType::Plist);
  r.clear();
  rot->draw(r, Affine::identity());
  ASSERT_EQ(r.allQuads().size(), 1u);
  const Quad q = r.allQuads()[0];
  // Picture spans x 2..14 of 14; half the bar is x 0..7: 5/12 of the picture.
  EXPECT_FLOAT_EQ(q.bl.x, 2.0f);
  EXPECT_FLOAT_EQ(q.br.x, 7.0f);
  // The frame is turned on its page, so moving along the bar changes v, while u differs only
  // between bottom (32/64) and top (38/64). The cut is at 5 of the 12 page pixels, v = 5/32.
  EXPECT_FLOAT_EQ(q.br.u, 0.5f);
  EXPECT_FLOAT_EQ(q.br.v, 12 / 32.0f * 5 / 12);
  EXPECT_FLOAT_EQ(q.tr.u, 38 / 64.0f);
  EXPECT_FLOAT_EQ(q.tr.v, 12 / 32.0f * 5 / 12);

  LogCapture log;
  // A missing picture still yields a usable bar: it logs one error naming the file and draws
  // nothing.
  auto none = LoadingBar::create("res/gone.png", 50);
  EXPECT_TRUE(log.oneErrorWith({"gone.png"}));
  r.clear();
  none->draw(r, Affine::identity());
  EXPECT_TRUE(r.draws.empty());
}

TEST_F(WidgetTest, ClippingNodeDrawsStencilThenClippedChildren) {
  auto stencil = Sprite::create("res/btn.png");
  auto clip = ClippingNode::create(stencil);
  clip->setInverted(true);
  clip->setAlphaThreshold(0.5f);
  clip->setPosition(50, 60);
  auto child = Sprite::create("res/bar.png");
  clip->addChild(child);
  EXPECT_FALSE(stencil->isRunning());
  scene->addChild(clip);
  EXPECT_TRUE(stencil->isRunning());  // enters with the clipping node

  CaptureRenderer r;
  scene->visit(r, Affine::identity());
  // The stencil step carries the inversion and the threshold set above. The stencil's own draw
  // must come before "content", and the child's draw between "content" and "end".
  EXPECT_EQ(r.steps, (std::vector<std::string>{"stencil inverted 0.5", "draw 1", "content",
                                               "draw 1", "end"}));
  // The stencil is drawn with the clipping node's transform: its 40 x 20 picture centred at
  // (50, 60).
  EXPECT_EQ(r.draws[0].texture, stencil->getTexture());
  // 50 - 40 / 2 = 30 across and 60 - 20 / 2 = 50 up.
  EXPECT_FLOAT_EQ(r.draws[0].quads[0].bl.x, 30.0f);
  EXPECT_FLOAT_EQ(r.draws[0].quads[0].bl.y, 50.0f);
  EXPECT_EQ(r.draws[1].texture, child->getTexture());

  // The stencil leaves the scene together with its clipping node, though the local reference keeps
  // it alive for the check.
  clip->removeFromParent();
  EXPECT_FALSE(stencil->isRunning());
  // Without a stencil nothing is clipped.
  auto plain = ClippingNode::create();
  plain->addChild(Sprite::create("res/bar.png"));
  r.clear();
  // Visited directly, without being in the scene. The single draw, with no stencil, content or end
  // step, shows that the children are drawn as under an ordinary node.
  plain->visit(r, Affine::identity());
  EXPECT_EQ(r.steps, (std::vector<std::string>{"draw 1"}));
}
