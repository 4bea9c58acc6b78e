// Keyed timers, per-frame updates and the order of work inside one frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "engine/actions.h"
#include "engine/node.h"
#include "engine/scheduler.h"
#include "scene_util.h"
#include <cmath>
#include <functional>

using namespace eng;

namespace {

RefPtr<Node> runningNode() {
  headless::install();
  auto scene = Scene::create();
  auto node = Node::create();
  scene->addChild(node);
  Director::get()->runWithScene(scene);
  return node;
}

}  // namespace

TEST(Scheduler, HelloWorld) {
  auto node = runningNode();
  int ticks = 0;
  // The game tick: every 0.02 s, forever, until cancelled by its key.
  node->schedule([&](float) { ++ticks; }, "tick", 0.02f);
  headless::advanceSeconds(1.0);
  EXPECT_EQ(ticks, 50);
  node->unschedule("tick");
  headless::advanceSeconds(1.0);
  EXPECT_EQ(ticks, 50);
}

TEST(Scheduler, FiringCounts) {
  constexpr unsigned kForever = Node::kRepeatForever;
  struct Case {
    const char* what;
    float interval;
    unsigned repeat;
    float delay;
    std::vector<std::pair<int, int>> framesToCount;
  };
  const Case cases[] = {
      // Shorter than a frame: several firings in some frames, 50 a second all the same.
      {"0.02 s", 0.02f, kForever, 0, {{1, 0}, {2, 1}, {3, 2}, {60, 50}, {120, 100}, {600, 500}}},
      {"0.005 s", 0.005f, kForever, 0, {{3, 10}, {60, 200}}},
      {"every frame", 0.0f, kForever, 0, {{1, 1}, {10, 10}}},
      {"delay then interval", 0.5f, kForever, 1.0f, {{59, 0}, {60, 1}, {89, 1}, {90, 2}, {120, 3}}},
      // repeat counts the extra firings after the first.
      {"repeat 2", 0.1f, 2, 0, {{6, 1}, {18, 3}, {120, 3}}},
      {"repeat 0 with delay", 0.1f, 0, 0.25f, {{14, 0}, {15, 1}, {120, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto node = runningNode();
    int count = 0;
    node->schedule([&](float) { ++count; }, "t", c.interval, c.repeat, c.delay);
    int at = 0;
    for (auto [frames, expected] : c.framesToCount) {
      headless::advanceFrames(frames - at);
      at = frames;
      EXPECT_EQ(count, expected) << "after " << frames << " frames";
    }
  }

  auto node = runningNode();
  int once = 0;
  node->scheduleOnce([&](float) { ++once; }, "once", 0.25f);
  headless::advanceFrames(14);
  EXPECT_EQ(once, 0);
  EXPECT_TRUE(node->isScheduled("once"));
  headless::advanceFrames(1);
  EXPECT_EQ(once, 1);
  headless::advanceFrames(60);
  EXPECT_EQ(once, 1);
  EXPECT_FALSE(node->isScheduled("once"));
}

TEST(Scheduler, KeysCancelAndRescheduleIndependently) {
  auto node = runningNode();
  int a = 0, b = 0;
  node->schedule([&](float) { ++a; }, "a", 0.1f);
  node->schedule([&](float) { ++b; }, "b", 0.1f);
  headless::advanceFrames(30);
  node->unschedule("a");
  EXPECT_FALSE(node->isScheduled("a"));
  EXPECT_TRUE(node->isScheduled("b"));
  // Scheduling "b" again only changes its interval: it keeps running.
  node->schedule([&](float) { b += 1000; }, "b", 0.05f);
  headless::advanceFrames(30);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 5 + 10);
  node->unscheduleAllCallbacks();
  headless::advanceFrames(30);
  EXPECT_EQ(b, 15);
  EXPECT_EQ(Director::get()->getScheduler()->timerCount(), 0u);
}

TEST(Scheduler, CallbacksMayUnscheduleAndScheduleSafely) {
  auto node = runningNode();
  std::vector<std::string> log;
  int selfCancel = 0;
  node->schedule(
      [&](float) {
        if (++selfCancel == 3) node->unschedule("self");
      },
      "self", 0.0f);
  node->schedule(
      [&](float) {
        log.push_back("outer");
        // Added from inside a timer: starts next frame.
        node->scheduleOnce([&](float) { log.push_back("inner"); }, "inner", 0.0f);
        node->unschedule("victim");  // another timer later in this frame's list
      },
      "outer", 0.0f, 0);
  node->schedule([&](float) { log.push_back("victim"); }, "victim", 0.0f);
  headless::advanceFrames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"outer"}));
  headless::advanceFrames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner"}));
  headless::advanceFrames(5);
  EXPECT_EQ(selfCancel, 3);
  EXPECT_EQ(Director::get()->getScheduler()->timerCount(), 0u);
}

TEST(Scheduler, FrameOrderIsActionsThenUpdatesThenTimers) {
  headless::install();
  std::vector<std::string> log;
  struct Ticker : Node {
    std::vector<std::string>* log;
    void update(float dt) override {
      EXPECT_FLOAT_EQ(dt, 1.0f / 60.0f);
      log->push_back("update");
    }
  };
  auto scene = Scene::create();
  auto node = makeRef<Ticker>();
  node->log = &log;
  scene->addChild(node);
  Director::get()->runWithScene(scene);
  node->schedule([&](float) { log.push_back("timer"); }, "t", 0.0f);
  node->scheduleUpdate();
  node->runAction(act::repeatForever(act::sequence({act::call([&] { log.push_back("action"); }),
                                                    act::delay(1.0f / 60.0f)})));
  headless::advanceFrames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"action", "update", "timer", "action", "update", "timer"}));
  node->unscheduleUpdate();
  log.clear();
  headless::advanceFrames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"action", "timer"}));
}

TEST(Scheduler, NodeRemovedByItsOwnTimerIsSafe) {
  headless::install();
  auto scene = Scene::create();
  Director::get()->runWithScene(scene);
  int fired = 0;
  {
    auto node = Node::create();
    scene->addChild(node);
    Node* raw = node.get();
    raw->schedule(
        [raw, &fired](float) {
          ++fired;
          raw->removeFromParent();  // the last owner goes; the node is destroyed here
        },
        "bye", 0.0f);
  }
  headless::advanceFrames(3);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(scene->getChildrenCount(), 0u);
}

// ===== Timing corners the game's animations lean on =======================================
using scene_test::runningScene;
using scene_test::childOf;

// A one-shot timer may arm itself again under its own key from its callback.
TEST(TimerTiming, OneShotTimerRearmedFromItsOwnCallbackFiresAgain) {
  auto scene = runningScene();
  auto node = childOf(scene);
  std::vector<uint64_t> frames;
  std::function<void(float)> step = [&](float) {
    frames.push_back(Director::get()->getFrameCount());
    if (frames.size() < 3) node->scheduleOnce(step, "again", 0.1f);
  };
  node->scheduleOnce(step, "again", 0.1f);
  headless::advanceFrames(60);
  EXPECT_EQ(frames, (std::vector<uint64_t>{6, 12, 18}));
  EXPECT_FALSE(node->isScheduled("again"));
}

// A delay counts from the frame the timer was asked for, whoever asks during that frame: an
// action callback (which runs before the timers) gets the same wait as a timer callback.
TEST(TimerTiming, TimerDelayCountsFromTheFrameItWasAskedFor) {
  for (bool fromAction : {true, false}) {
    SCOPED_TRACE(fromAction ? "from an action callback" : "from a timer callback");
    auto scene = runningScene();
    auto node = childOf(scene);
    uint64_t asked = 0, fired = 0;
    auto arm = [&] {
      asked = Director::get()->getFrameCount();
      node->scheduleOnce([&](float) { fired = Director::get()->getFrameCount(); }, "later", 0.1f);
    };
    if (fromAction)
      node->runAction(act::call(arm));
    else
      node->scheduleOnce([&](float) { arm(); }, "arm", 0.0f);
    headless::advanceFrames(30);
    EXPECT_EQ(asked, 1u);
    EXPECT_EQ(fired, 7u);  // six whole frames (0.1 s) after frame 1
  }
}

// Game speed: a subtree at scale 0 stands still (actions, timers, updates) and picks up where it
// stopped; at 2 it runs twice as fast; a scene at a whole-number speed plays whole frames, so a
// fast-forward records exactly what normal speed does, frame for frame of game time.
TEST(GameSpeed, SubtreeStandsStillAndRunsFaster) {
  auto scene = scene_test::runningScene();
  auto branch = scene_test::childOf(scene);
  auto leaf = Node::create();
  branch->addChild(leaf);
  auto other = scene_test::childOf(scene);
  int leafTicks = 0, otherTicks = 0;
  leaf->schedule([&](float) { ++leafTicks; }, "tick", 0.02f);
  other->schedule([&](float) { ++otherTicks; }, "tick", 0.02f);
  leaf->runAction(act::moveBy(1.0f, {60.0f, 0.0f}));

  branch->setTimeScale(0.0f);
  headless::advanceSeconds(0.5);
  EXPECT_EQ(leafTicks, 0);
  EXPECT_EQ(otherTicks, 25) << "the rest of the scene plays on";
  EXPECT_FLOAT_EQ(leaf->getPositionX(), 0.0f);
  EXPECT_FLOAT_EQ(leaf->timeScaleInScene(), 0.0f);

  branch->setTimeScale(2.0f);
  headless::advanceSeconds(0.25);
  EXPECT_EQ(leafTicks, 25);
  EXPECT_NEAR(leaf->getPositionX(), 30.0f, 1e-3f);
  branch->setTimeScale(1.0f);
  headless::advanceSeconds(0.5);
  EXPECT_FLOAT_EQ(leaf->getPositionX(), 60.0f) << "the move ends exactly on its target";
  EXPECT_FALSE(Node::anyTimeScaled());
}

TEST(GameSpeed, FastSceneRecordsWhatNormalSpeedDoes) {
  // Records, for each firing of a 0.02 s timer, the x of a node moving under an eased action and
  // the game time: the same list at speed 1 and at speed 8.
  auto record = [](float speed) {
    auto scene = scene_test::runningScene();
    auto mover = scene_test::childOf(scene);
    std::vector<std::pair<float, double>> seen;
    mover->runAction(act::easeBackInOut(act::moveBy(0.7f, {100.0f, 0.0f})));
    mover->schedule([&, m = mover.get()](float) {
      seen.push_back({m->getPositionX(), Director::get()->getTime()});
    }, "tick", 0.02f);
    scene->setTimeScale(speed);
    const int steps = int(std::lround(120 / speed));
    for (int i = 0; i < steps; ++i) Director::get()->step();
    EXPECT_EQ(Director::get()->getFrameCount(), uint64_t(steps));
    EXPECT_DOUBLE_EQ(Director::get()->getTime(), 2.0) << "game time counts every frame played";
    return seen;
  };
  const auto normal = record(1.0f);
  const auto fast = record(8.0f);
  ASSERT_EQ(normal.size(), 100u);
  EXPECT_EQ(normal, fast);
}

TEST(GameSpeed, SceneSlowedBackMidStepPlaysNoExtraFastFrame) {
  auto scene = scene_test::runningScene();
  auto node = scene_test::childOf(scene);
  scene->setTimeScale(8.0f);
  // The third frame of the step sets the speed back to 1: the step ends there.
  node->runAction(act::sequence({act::delay(2.5f / 60.0f), act::call([&] { scene->setTimeScale(1.0f); })}));
  Director::get()->step();
  EXPECT_DOUBLE_EQ(Director::get()->getTime() * 60.0, 3.0);
  scene->setTimeScale(0.0f);
  Director::get()->step();
  EXPECT_DOUBLE_EQ(Director::get()->getTime() * 60.0, 4.0) << "a still scene still counts its frame";
}
