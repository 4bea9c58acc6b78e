// Timing corners of actions, timers and fades that the game's animations lean on.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "engine/actions.h"
#include "engine/node.h"
#include "engine/scheduler.h"

using namespace eng;

namespace {

RefPtr<Scene> runningScene() {
  headless::install();
  auto scene = Scene::create();
  Director::get()->runWithScene(scene);
  return scene;
}

RefPtr<Node> childOf(Scene* scene) {
  auto n = Node::create();
  scene->addChild(n);
  return n;
}

}  // namespace

// An action started from a callback takes its first step on the next frame, whichever node the
// callback belongs to and whether or not the started node already has actions of its own.
TEST(ReviewEngine, ActionStartedFromAnotherNodesCallbackWaitsForTheNextFrame) {
  for (bool targetBusy : {false, true}) {
    SCOPED_TRACE(targetBusy ? "target already animating" : "target idle");
    auto scene = runningScene();
    auto caller = childOf(scene);
    auto target = childOf(scene);
    caller->runAction(act::delay(5.0f));  // the caller's actions are walked first
    if (targetBusy) target->runAction(act::delay(5.0f));
    caller->runAction(act::call([&] { target->runAction(act::moveBy(0.1f, Vec2(60, 0))); }));
    headless::advanceFrames(1);
    EXPECT_EQ(target->getPositionX(), 0.0f);
    headless::advanceFrames(3);
    EXPECT_NEAR(target->getPositionX(), 30.0f, 1e-3);
    headless::advanceFrames(3);
    EXPECT_EQ(target->getPositionX(), 60.0f);
  }
}

// Back and elastic easings overshoot their end on the way and still land on it exactly.
TEST(ReviewEngine, OvershootingEasingsPassTheEndAndLandOnIt) {
  using Get = std::function<float(Node*)>;
  struct Case {
    const char* what;
    ActionPtr action;
    Get get;
    float from, to;
    std::function<float(float)> curve;
  };
  Get x = [](Node* n) { return n->getPositionX(); };
  Get scale = [](Node* n) { return n->getScale(); };
  Get rot = [](Node* n) { return n->getRotation(); };
  auto back = [](float t) { return ease::backInOut(t); };
  auto elastic = [](float t) { return ease::elasticInOut(t, 0.3f); };
  const std::vector<Case> cases = {
      {"back moveTo", act::easeBackInOut(act::moveTo(1.0f, Vec2(100, 0))), x, 0, 100, back},
      {"back moveBy", act::easeBackInOut(act::moveBy(1.0f, Vec2(100, 0))), x, 0, 100, back},
      {"elastic scaleTo", act::easeElasticInOut(act::scaleTo(1.0f, 2.0f)), scale, 1, 2, elastic},
      {"back rotateBy", act::easeBackInOut(act::rotateBy(1.0f, 90)), rot, 0, 90, back},
      {"elastic rotateTo", act::easeElasticInOut(act::rotateTo(1.0f, 90)), rot, 0, 90, elastic},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto scene = runningScene();
    auto node = childOf(scene);
    node->runAction(c.action);
    float peak = c.from;
    for (int frame = 1; frame < 60; ++frame) {
      headless::advanceFrames(1);
      float expected = c.from + (c.to - c.from) * c.curve(frame / 60.0f);
      EXPECT_NEAR(c.get(node), expected, 1e-2) << "frame " << frame;
      peak = std::max(peak, c.get(node));
    }
    EXPECT_GT(peak, c.to);
    headless::advanceFrames(1);
    EXPECT_EQ(c.get(node), c.to);
  }
}

// A one-shot timer may arm itself again under its own key from its callback.
TEST(ReviewEngine, OneShotTimerRearmedFromItsOwnCallbackFiresAgain) {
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
TEST(ReviewEngine, TimerDelayCountsFromTheFrameItWasAskedFor) {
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

// Fades of any length swap the scenes at their midpoint and end on the frame their length
// says, however the frame times add up.
TEST(ReviewEngine, FadeEndsOnItsLastFrameForManyLengths) {
  for (int frames : {12, 18, 30, 42, 60, 90, 120, 150, 180, 240}) {
    SCOPED_TRACE(frames);
    auto a = runningScene();
    auto b = Scene::create();
    auto* d = Director::get();
    d->replaceScene(b, float(frames) / 60.0f);
    headless::advanceFrames(frames / 2 - 1);
    EXPECT_EQ(d->getRunningScene(), a.get());
    headless::advanceFrames(1);
    EXPECT_EQ(d->getRunningScene(), b.get());
    headless::advanceFrames(frames - frames / 2 - 1);
    EXPECT_TRUE(d->isInTransition());
    headless::advanceFrames(1);
    EXPECT_FALSE(d->isInTransition());
  }
}

// The same action object run again from a callback in the frame it finished (or was stopped)
// plays once more, from the start, at its normal speed.
TEST(ReviewEngine, RerunningAnActionFromACallbackPlaysItOnce) {
  enum class Who { FinishedOther, StoppedOther, StoppedItself };
  for (Who who : {Who::FinishedOther, Who::StoppedOther, Who::StoppedItself}) {
    SCOPED_TRACE(int(who));
    auto scene = runningScene();
    auto node = childOf(scene);
    auto other = childOf(scene);
    ActionPtr slide;
    int reruns = 0;
    auto again = [&] {
      if (reruns++ > 0) return;
      if (who != Who::FinishedOther) node->stopAction(slide);
      node->setPosition(0, 0);
      node->runAction(slide);
    };
    if (who == Who::StoppedItself) {
      slide = act::sequence({act::moveBy(0.1f, Vec2(60, 0)), act::call(again)});
      node->runAction(slide);
    } else {
      slide = act::moveBy(0.1f, Vec2(60, 0));
      node->runAction(slide);
      // Walked after the slide, on the frame the slide ends.
      other->runAction(act::sequence({act::delay(0.1f), act::call(again)}));
    }
    headless::advanceFrames(6);
    EXPECT_EQ(node->getPositionX(), 0.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    headless::advanceFrames(3);
    EXPECT_NEAR(node->getPositionX(), 30.0f, 1e-3);
    headless::advanceFrames(3);
    EXPECT_EQ(node->getPositionX(), 60.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(reruns, who == Who::StoppedItself ? 2 : 1);
  }
}
