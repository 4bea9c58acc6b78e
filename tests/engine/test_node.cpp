// Scene graph: tree order, transforms, lifecycle and drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "engine/actions.h"
#include "engine/events.h"
#include "engine/node.h"
#include "engine/scheduler.h"

using namespace eng;

namespace {

// Starts a clean engine with one running scene.
RefPtr<Scene> runningScene(float w = 768, float h = 1136) {
  // The engine is installed before the scene is created because a scene takes its size from the
  // screen at that moment. Once runWithScene returns the scene is running, so nodes added
  // afterwards enter at once.
  headless::install(w, h);
  auto scene = Scene::create();
  Director::get()->runWithScene(scene);
  return scene;
}

std::vector<int> tagsOf(Node* parent) {
  std::vector<int> out;
  for (auto& c : parent->getChildren()) out.push_back(c->getTag());
  return out;
}

// Records its lifecycle calls into a shared log.
class LoggingNode : public Node {
 public:
  // The log is borrowed, not owned: a node still in the scene at the end of a test writes its exit
  // line later, so the vector must outlive the node.
  LoggingNode(std::string name, std::vector<std::string>* log) : log_(log) { setName(name); }
  ~LoggingNode() override {
    if (destroyed_) *destroyed_ = true;
  }
  void onEnter() override {
    // Logged before the base call because that call goes on to the children; the other way round,
    // a child's line would come ahead of its parent's.
    log_->push_back("enter " + getName());
    Node::onEnter();
  }
  void onExit() override {
    log_->push_back("exit " + getName());
    Node::onExit();
  }
  void onEnterTransitionDidFinish() override {
    log_->push_back("ready " + getName());
    Node::onEnterTransitionDidFinish();
  }
  std::vector<std::string>* log_;
  bool* destroyed_ = nullptr;
};

}  // namespace

TEST(Node, HelloWorld) {
  auto scene = runningScene();
  auto node = Node::create();
  node->setPosition(100, 200);
  scene->addChild(node, 1, 7);
  EXPECT_TRUE(node->isRunning());
  EXPECT_EQ(scene->getChildByTag(7), node.get());
  node->runAction(act::moveBy(0.5f, Vec2(50, 0)));
  headless::advanceSeconds(0.5);
  EXPECT_EQ(node->getPosition(), Vec2(150, 200));
}

TEST(Node, ChildrenSortByZThenInsertionAndResortOnZChange) {
  auto parent = Node::create();
  int tag = 0;
  // Tags count the insertions from 0 to 4. z 0 holds tags 1 and 3, z 1 holds tag 2, z 2 holds tags
  // 0 and 4, and equal z keeps insertion order, which gives 1, 3, 2, 0, 4.
  for (int z : {2, 0, 1, 0, 2}) parent->addChild(Node::create(), z, tag++);
  EXPECT_EQ(tagsOf(parent), (std::vector<int>{1, 3, 2, 0, 4}));

  // Tag 1 moves to z 2: it goes behind (after) the z-2 siblings already there.
  parent->getChildByTag(1)->setLocalZOrder(2);
  EXPECT_EQ(tagsOf(parent), (std::vector<int>{3, 2, 0, 4, 1}));
  // Setting the same z again still moves it after its equals.
  parent->getChildByTag(0)->setLocalZOrder(2);
  EXPECT_EQ(tagsOf(parent), (std::vector<int>{3, 2, 4, 1, 0}));
}

TEST(Node, AddChildRejectsASecondParent) {
  auto a = Node::create(), b = Node::create(), c = Node::create();
  a->addChild(c);
  // The second call leaves both parents as they were instead of moving the child; to change
  // parents, a node has to be removed first.
  b->addChild(c);
  EXPECT_EQ(c->getParent(), a.get());
  EXPECT_EQ(b->getChildrenCount(), 0u);
}

TEST(Node, BoundingBoxAndWorldTransforms) {
  struct Case {
    const char* what;
    Vec2 pos, anchor, scale;
    float rotation;
    Rect box;
  };
  // The anchor's share of the scaled size is taken off the position: "centred" gives 10 - 50 = -40
  // and 20 - 25 = -5, and scale 2 by 3 gives 0 - 0.5 x 200 = -100 and 0 - 0.5 x 150 = -75.
  const Case cases[] = {
      {"plain", {10, 20}, {0, 0}, {1, 1}, 0, {10, 20, 100, 50}},
      {"centred", {10, 20}, {0.5f, 0.5f}, {1, 1}, 0, {-40, -5, 100, 50}},
      {"per-axis scale about the anchor", {0, 0}, {0.5f, 0.5f}, {2, 3}, 0, {-100, -75, 200, 150}},
      // 90 degrees clockwise about the lower-left corner: the box hangs below the position.
      {"clockwise 90", {0, 0}, {0, 0}, {1, 1}, 90, {0, -100, 50, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto n = Node::create();
    n->setContentSize(Size(100, 50));
    n->setPosition(c.pos);
    n->setAnchorPoint(c.anchor);
    n->setScale(c.scale.x, c.scale.y);
    n->setRotation(c.rotation);
    Rect b = n->getBoundingBox();
    EXPECT_NEAR(b.origin.x, c.box.origin.x, 1e-3);
    EXPECT_NEAR(b.origin.y, c.box.origin.y, 1e-3);
    EXPECT_NEAR(b.size.width, c.box.size.width, 1e-3);
    EXPECT_NEAR(b.size.height, c.box.size.height, 1e-3);
  }

  // Clockwise on screen: the point one unit right of the origin goes one unit down.
  auto parent = Node::create();
  parent->setPosition(100, 100);
  parent->setRotation(90);
  auto child = Node::create();
  child->setPosition(10, 0);
  parent->addChild(child);
  // The parent's quarter turn takes the child's (10, 0) to (0, -10), and the parent's position
  // adds (100, 100), giving (100, 90). convertToNodeSpace has to undo the same chain.
  Vec2 w = child->convertToWorldSpace(Vec2(0, 0));
  EXPECT_NEAR(w.x, 100, 1e-3);
  EXPECT_NEAR(w.y, 90, 1e-3);
  Vec2 back = child->convertToNodeSpace(w);
  EXPECT_NEAR(back.x, 0, 1e-3);
  EXPECT_NEAR(back.y, 0, 1e-3);
}

TEST(Node, SceneAndLayerFillTheScreenAndIgnoreTheirAnchor) {
  headless::install(1080, 2340);
  auto layer = Layer::create();
  // The width of 768 is kept and the height follows the screen's shape: 768 x 2340 / 1080 = 1664.
  EXPECT_EQ(layer->getContentSize(), Size(768, 1664));
  EXPECT_EQ(Scene::create()->getContentSize(), Size(768, 1664));
  layer->setPosition(10, 20);
  layer->setScale(2);
  // Position is the lower-left corner even though the anchor is the centre.
  Vec2 corner = layer->convertToWorldSpace(Vec2(0, 0));
  // If the anchor counted, doubling about the centre would put this corner at 10 - 768 and 20 -
  // 1664 instead.
  EXPECT_EQ(corner, Vec2(10, 20));
}

TEST(Node, LifecycleIsRecursiveAndTransitionFinishFollowsEnter) {
  headless::install();
  static std::vector<std::string> log;  // outlives the scene, which logs its exit at the next reset
  log.clear();
  auto scene = makeRef<Scene>();
  auto parent = makeRef<LoggingNode>("parent", &log);
  parent->addChild(makeRef<LoggingNode>("child", &log));
  scene->addChild(parent);
  EXPECT_TRUE(log.empty());
  Director::get()->runWithScene(scene);
  EXPECT_EQ(log, (std::vector<std::string>{"enter parent", "enter child", "ready parent",
                                           "ready child"}));
  log.clear();
  // Added to a running scene: entered and finished at once.
  parent->addChild(makeRef<LoggingNode>("late", &log));
  EXPECT_EQ(log, (std::vector<std::string>{"enter late", "ready late"}));
  log.clear();
  parent->removeFromParent();
  EXPECT_EQ(log, (std::vector<std::string>{"exit parent", "exit child", "exit late"}));
}

TEST(Node, RemovingSiblingsFromEnterHandlersIsSafe) {
  headless::install();
  static std::vector<std::string> log;  // outlives the scene, which logs its exit at the next reset
  log.clear();
  auto scene = Scene::create();
  // Changes the scene's child list while the scene is walking it to enter its children. The victim
  // is added after the remover, so its turn has not come yet. The newcomer enters inside addChild
  // and must not be entered again by the walk; its ready line waits for the scene's own ready
  // pass.
  struct Remover : LoggingNode {
    using LoggingNode::LoggingNode;
    void onEnter() override {
      LoggingNode::onEnter();
      getParent()->removeChildByName("victim");
      getParent()->addChild(makeRef<LoggingNode>("newcomer", log_));
    }
  };
  scene->addChild(makeRef<Remover>("remover", &log));
  scene->addChild(makeRef<LoggingNode>("victim", &log));
  Director::get()->runWithScene(scene);
  // The victim, removed before its turn, never enters; the newcomer enters exactly once.
  EXPECT_EQ(log, (std::vector<std::string>{"enter remover", "enter newcomer", "ready remover",
                                           "ready newcomer"}));
  EXPECT_EQ(scene->getChildByName("victim"), nullptr);
}

TEST(Node, ActionsAndTimersWaitUntilTheNodeEnters) {
  auto scene = runningScene();
  auto node = Node::create();
  int ticks = 0;
  node->runAction(act::moveBy(0.5f, Vec2(60, 0)));
  node->schedule([&](float) { ++ticks; }, "tick", 0.1f);
  // Thirty frames are half a second, enough to finish the move and tick five times if the node
  // were not waiting. Time starts counting on entry: 15 frames then cover 0.25 of 0.5 seconds, so
  // 30 of 60 units, and 30 frames give 0.5 / 0.1 = 5 ticks.
  headless::advanceFrames(30);
  EXPECT_EQ(node->getPosition(), Vec2(0, 0));
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(node->getNumberOfRunningActions(), 1u);

  scene->addChild(node);
  headless::advanceFrames(15);
  EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
  headless::advanceFrames(15);
  EXPECT_EQ(node->getPosition(), Vec2(60, 0));
  EXPECT_EQ(ticks, 5);
}

TEST(Node, RemoveWithCleanupStopsTheSubtreeWithoutItOnlyPauses) {
  auto scene = runningScene();
  auto* dispatcher = Director::get()->getEventDispatcher();
  // Hangs an action, a per-frame timer (interval 0) and a touch listener on the child, while the
  // parent is what gets removed, so the checks reach into the subtree. The returned references
  // keep a removed tree alive. ticks is captured by reference, so the counter has to outlive the
  // timer's last call.
  auto makeTree = [&](int& ticks) {
    auto parent = Node::create();
    auto child = Node::create();
    parent->addChild(child);
    child->runAction(act::moveBy(1.0f, Vec2(60, 0)));
    child->schedule([&ticks](float) { ++ticks; }, "tick", 0.0f);
    dispatcher->addEventListenerWithSceneGraphPriority(TouchListener::create(), child);
    scene->addChild(parent);
    return std::make_pair(parent, child);
  };

  int ticks = 0;
  auto [kept, keptChild] = makeTree(ticks);
  headless::advanceFrames(30);
  // The 10 frames outside the scene add no tick and no movement, yet the listener stays
  // registered. After the return, 30 more frames complete the one-second move at 60.
  kept->removeFromParent(false);
  headless::advanceFrames(10);
  EXPECT_EQ(ticks, 30);
  EXPECT_NEAR(keptChild->getPositionX(), 30, 1e-3);
  EXPECT_EQ(dispatcher->listenerCount(), 1u);
  scene->addChild(kept);  // back in the running scene: everything resumes where it was
  headless::advanceFrames(30);
  EXPECT_EQ(ticks, 60);
  EXPECT_EQ(keptChild->getPosition(), Vec2(60, 0));

  int ticks2 = 0;
  auto [gone, goneChild] = makeTree(ticks2);
  headless::advanceFrames(5);
  gone->removeFromParent();
  EXPECT_EQ(goneChild->getNumberOfRunningActions(), 0u);
  EXPECT_FALSE(goneChild->isScheduled("tick"));
  EXPECT_EQ(dispatcher->listenerCount(), 1u);  // only the kept tree's listener is left
  // Removal with cleanup has dropped the action and the timer for good, so returning to the scene
  // brings no further ticks and the count stays at 5.
  scene->addChild(gone);
  headless::advanceFrames(10);
  EXPECT_EQ(ticks2, 5);
}

TEST(Node, DestructorsMayTidyTheirOwnChildren) {
  auto scene = runningScene();
  // Static because the methods of a class defined inside a function cannot use that function's
  // ordinary local variables.
  static int destroyed;
  destroyed = 0;
  struct Tidy : Node {
    ~Tidy() override {
      // Runs after the last reference has gone, so a reference taken and released inside these
      // calls must not destroy the node a second time; the counter would then exceed 1.
      removeAllChildren();
      cleanup();
      ++destroyed;
    }
  };
  {
    auto t = makeRef<Tidy>();
    t->addChild(Node::create());
    scene->addChild(t);
    t->removeFromParent();
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(Node, ActionsKeepTheirNodeAliveOnlyWhileTheyRun) {
  auto scene = runningScene();
  static std::vector<std::string> log;  // outlives the scene, which logs its exit at the next reset
  log.clear();
  bool destroyed = false;
  {
    auto n = makeRef<LoggingNode>("n", &log);
    n->destroyed_ = &destroyed;
    scene->addChild(n);
    // The delay of 0.1 seconds is six frames. The node is still in the scene after five; the sixth
    // removes it and carries on to the call. The block's own reference is gone by then, so the
    // running action is what keeps the node from dying in the middle of its own sequence.
    n->runAction(act::sequence({act::delay(0.1f), act::removeSelf(), act::call([] {})}));
  }
  headless::advanceFrames(5);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(scene->getChildrenCount(), 1u);
  headless::advanceFrames(1);  // removed from the tree and no action left: gone
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(scene->getChildrenCount(), 0u);
  EXPECT_EQ(Director::get()->getActionManager()->totalActions(), 0u);
}

TEST(Node, OpacityDoesNotCascadeButVisibilityDoes) {
  auto scene = runningScene();
  headless::NullRenderer renderer;
  Director::get()->setRenderer(&renderer);
  auto panel = LayerColor::create(Color4B{10, 20, 30, 255}, 100, 100);
  auto button = LayerColor::create(Color4B{200, 0, 0, 255}, 10, 10);
  panel->addChild(button);
  scene->addChild(panel);

  Director::get()->drawFrame();
  EXPECT_EQ(renderer.lastFrameQuads(), 2);
  panel->setOpacity(0);
  Director::get()->drawFrame();
  EXPECT_EQ(renderer.lastFrameQuads(), 1);  // the panel is invisible, its child is not
  panel->setOpacity(255);
  panel->setVisible(false);
  Director::get()->drawFrame();
  EXPECT_EQ(renderer.lastFrameQuads(), 0);
  // Draw order: later in the walk = in front.
  panel->setVisible(true);
  Director::get()->drawFrame();
  EXPECT_LT(panel->getDrawOrder(), button->getDrawOrder());
}

TEST(Node, NullRendererCountsADrawCallPerStateChange) {
  headless::NullRenderer r;
  Quad q{};
  r.beginFrame({});
  r.drawQuads(nullptr, BlendFunc::normal(), &q, 1);
  r.drawQuads(nullptr, BlendFunc::normal(), &q, 1);  // same state: same batch
  r.drawQuads(nullptr, BlendFunc::additive(), &q, 1);
  r.beginStencil(false, 1.0f);
  r.drawQuads(nullptr, BlendFunc::additive(), &q, 1);
  r.beginClippedContent();
  r.drawQuads(nullptr, BlendFunc::additive(), &q, 2);
  r.endStencil();
  r.drawQuads(nullptr, BlendFunc::additive(), &q, 1);
  r.endFrame();
  // The two normal quads share one call and the additive one starts a second. beginStencil,
  // beginClippedContent and endStencil each break the batch although the blend stays the same,
  // which makes 5. The quads add up to 1 + 1 + 1 + 1 + 2 + 1 = 7.
  EXPECT_EQ(r.lastFrameDrawCalls(), 5);
  EXPECT_EQ(r.lastFrameQuads(), 7);
}

TEST(Node, PackColorPremultipliesInByteOrder) {
  uint32_t v = packColor(Color3B{255, 128, 0}, 128);
  // The bytes are read in memory order rather than by shifting, so the machine's byte order does
  // not change the expectation. Colours are scaled by alpha: 255 x 128 / 255 = 128, and 128 x 128
  // / 255 = 64.25, stored as 64.
  const auto* b = reinterpret_cast<const uint8_t*>(&v);
  EXPECT_EQ(b[0], 128);
  EXPECT_EQ(b[1], 64);
  EXPECT_EQ(b[2], 0);
  EXPECT_EQ(b[3], 128);
}
