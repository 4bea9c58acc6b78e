// Actions and easings, stepped on the real director with the fixed 1/60 s frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "engine/actions.h"
#include "engine/node.h"
#include "engine/scheduler.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "scene_util.h"

using namespace eng;

namespace {

// Both handles are strong references, so a test can still read the node after its actions have
// ended or the scene has moved on.
struct Stage {
  RefPtr<Scene> scene;
  RefPtr<Node> node;
};

// A clean engine with one running scene holding one node at the origin.
Stage stage() {
  // install() comes first so that the scene and node are made on the fresh engine. A test that
  // calls stage() a second time goes on with the new pair and does not read the earlier node
  // again.
  headless::install();
  Stage s{Scene::create(), Node::create()};
  s.scene->addChild(s.node);
  Director::get()->runWithScene(s.scene);
  return s;
}

}  // namespace

// At 1/60 s a frame, the hop takes 30 frames and the fade 15. The call lasts no time, so it runs
// on the frame the fade ends: after 45 frames `done` is set and no action is left.
TEST(Actions, HelloWorld) {
  auto s = stage();
  // Hop right, then fade out, then tell us: one frame is 1/60 s.
  bool done = false;
  s.node->runAction(act::sequence(
      {act::moveBy(0.5f, Vec2(100, 0)), act::fadeOut(0.25f), act::call([&] { done = true; })}));
  headless::advanceSeconds(0.5);
  EXPECT_EQ(s.node->getPosition(), Vec2(100, 0));
  headless::advanceSeconds(0.25);
  EXPECT_EQ(s.node->getOpacity(), 0);
  EXPECT_TRUE(done);
  EXPECT_EQ(s.node->getNumberOfRunningActions(), 0u);
}

// Table test: each row prepares a node, runs one action and reads one property at several frames.
// The getters turn byte values such as opacity into float so that all rows share one comparison.
TEST(Actions, ValuesAtInstants) {
  using Get = std::function<float(Node*)>;
  Get x = [](Node* n) { return n->getPositionX(); };
  Get y = [](Node* n) { return n->getPositionY(); };
  Get scale = [](Node* n) { return n->getScale(); };
  Get scaleY = [](Node* n) { return n->getScaleY(); };
  Get rot = [](Node* n) { return n->getRotation(); };
  Get opacity = [](Node* n) { return float(n->getOpacity()); };
  Get red = [](Node* n) { return float(n->getColor().r); };
  struct Case {
    const char* what;
    std::function<void(Node*)> setUp;
    ActionPtr action;
    Get get;
    // Frames count from the start of the action, not from the previous entry, and must ascend
    // because the loop advances by the difference.
    std::vector<std::pair<int, float>> framesToValue;
  };
  auto none = [](Node*) {};
  // Some values worked out: fadeOut at frame 15 of 60 is 255 * 0.75 = 191.25, stored as 191.
  // scaleBy from 2 aims at 2 * 2 = 4, so halfway gives 3. jumpTo with two hops is at the top of
  // its first hop at frame 15, 50 high plus a quarter of the 40 climb, and between hops at frame
  // 30, with just half the climb, 20. Entries past the duration, such as moveTo at 90, check that
  // the value stays put.
  const std::vector<Case> cases = {
      {"moveTo", none, act::moveTo(1.0f, Vec2(120, 0)), x, {{15, 30}, {30, 60}, {60, 120}, {90, 120}}},
      {"moveBy from 50", [](Node* n) { n->setPosition(50, 0); }, act::moveBy(0.5f, Vec2(-100, 0)), x,
       {{15, 0}, {30, -50}}},
      {"scaleTo", none, act::scaleTo(0.5f, 3.0f), scale, {{15, 2}, {30, 3}}},
      {"scaleTo per axis", none, act::scaleTo(0.5f, 1.0f, 0.0f), scaleY, {{15, 0.5f}, {30, 0}}},
      {"scaleBy from 2", [](Node* n) { n->setScale(2); }, act::scaleBy(1.0f, 2.0f), scale,
       {{30, 3}, {60, 4}}},
      {"rotateBy", none, act::rotateBy(1.0f, 90), rot, {{30, 45}, {60, 90}}},
      // 350 -> 10 the short way: through 360, ending exactly on 10.
      {"rotateTo short way", [](Node* n) { n->setRotation(350); }, act::rotateTo(1.0f, 10), rot,
       {{30, 360}, {60, 10}}},
      {"fadeOut", none, act::fadeOut(1.0f), opacity, {{15, 191}, {60, 0}}},
      {"fadeTo", none, act::fadeTo(0.5f, 55), opacity, {{15, 155}, {30, 55}}},
      {"fadeIn", [](Node* n) { n->setOpacity(0); }, act::fadeIn(0.5f), opacity, {{30, 255}}},
      {"tintTo", none, act::tintTo(0.5f, Color3B{55, 0, 0}), red, {{15, 155}, {30, 55}}},
      // One hop of 50 high: the top at half time, back on the line at the end.
      {"jumpBy height", none, act::jumpBy(1.0f, Vec2(100, 0), 50, 1), y, {{30, 50}, {60, 0}}},
      {"jumpBy x", none, act::jumpBy(1.0f, Vec2(100, 0), 50, 1), x, {{30, 50}, {60, 100}}},
      {"jumpTo two hops", none, act::jumpTo(1.0f, Vec2(0, 40), 50, 2), y,
       {{15, 50 + 10}, {30, 20}, {60, 40}}},
      {"spline end", none, act::cardinalSplineTo(1.0f, {{0, 0}, {30, 70}, {200, 10}}, 0.5f), x,
       {{60, 200}, {75, 200}}},
      {"delay", none, act::sequence({act::delay(0.5f), act::moveBy(0.5f, Vec2(60, 0))}), x,
       {{30, 0}, {45, 30}, {60, 60}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh stage per row keeps one action's position, scale or colour from leaking into the
    // next.
    auto s = stage();
    // The set-up must come before the action starts, since relative actions build on the value
    // they find: moveBy from 50 by -100 passes 0 at half time and ends on -50.
    c.setUp(s.node);
    s.node->runAction(c.action);
    int at = 0;
    for (auto [frames, expected] : c.framesToValue) {
      headless::advanceFrames(frames - at);
      at = frames;
      EXPECT_NEAR(c.get(s.node), expected, 1e-3) << "after " << frames << " frames";
    }
  }
}

TEST(Actions, EndValuesAreExactAfterChains) {
  auto s = stage();
  s.node->setPosition(0.1f, 0.3f);
  Vec2 d(0.7f, 1.3f);
  s.node->runAction(act::sequence({act::moveBy(0.35f, d), act::moveBy(0.7f, d)}));
  headless::advanceFrames(21 + 42);
  // The sum is bracketed in the order the two moves add it. Float addition is not associative, so
  // start + (d + d) could differ in the last bit and fail this exact comparison.
  EXPECT_EQ(s.node->getPosition(), (Vec2(0.1f, 0.3f) + d) + d);
  s.node->runAction(act::moveTo(0.2f, Vec2(0.3f, 0.9f)));
  headless::advanceFrames(12);
  // Exact again: the end must be the target itself, as start + (target - start) in floats may miss
  // it by a rounding step.
  EXPECT_EQ(s.node->getPosition(), Vec2(0.3f, 0.9f));

  auto t = stage();
  // Seven laps of 6 frames make 42. The turn is compared with EXPECT_FLOAT_EQ because repeated
  // additions of 33.3 may round differently from 7 * 33.3.
  t.node->runAction(act::repeat(act::rotateBy(0.1f, 33.3f), 7));
  headless::advanceFrames(42);
  EXPECT_FLOAT_EQ(t.node->getRotation(), 7 * 33.3f);
  EXPECT_EQ(t.node->getNumberOfRunningActions(), 0u);
}

TEST(Actions, InstantsInASequenceRunInOrderOnTheFrameTheirTurnComes) {
  auto s = stage();
  std::string log;
  s.node->runAction(act::sequence({act::delay(0.5f), act::call([&] { log += "a"; }),
                                   act::hide(), act::call([&] { log += "b"; }),
                                   act::moveBy(0.5f, Vec2(10, 0)), act::call([&] { log += "c"; }),
                                   act::show()}));
  // The delay covers 30 frames, so nothing may happen at 29. On frame 30 the call, the hide and
  // the second call all run, because instants take no time; the move then fills frames 31 to 60.
  headless::advanceFrames(29);
  EXPECT_EQ(log, "");
  EXPECT_TRUE(s.node->isVisible());
  headless::advanceFrames(1);
  EXPECT_EQ(log, "ab");
  EXPECT_FALSE(s.node->isVisible());
  headless::advanceFrames(30);
  EXPECT_EQ(log, "abc");
  EXPECT_TRUE(s.node->isVisible());
  // Running on past the end shows that a finished sequence does not call anything again.
  headless::advanceFrames(30);
  EXPECT_EQ(log, "abc");
}

TEST(Actions, SpawnRunsTogetherAndLastsAsLongAsTheLongest) {
  auto s = stage();
  int calls = 0;
  auto sp = act::spawn({act::moveBy(1.0f, Vec2(100, 0)), act::moveBy(0.5f, Vec2(0, 100)),
                        act::call([&] { ++calls; })});
  // The call has no duration and the short move lasts 0.5 s, so the longest member sets the
  // length.
  EXPECT_FLOAT_EQ(sp->getDuration(), 1.0f);
  s.node->runAction(sp);
  headless::advanceFrames(1);
  EXPECT_EQ(calls, 1);
  headless::advanceFrames(29);
  // At frame 30 the long move is halfway (x = 50) while the short one has finished (y = 100). Both
  // write the same position, so each has to add its own share instead of overwriting the other's.
  EXPECT_NEAR(s.node->getPositionX(), 50, 1e-3);
  EXPECT_NEAR(s.node->getPositionY(), 100, 1e-3);
  headless::advanceFrames(30);
  EXPECT_EQ(s.node->getPosition(), Vec2(100, 100));  // the two relative moves add up
  EXPECT_EQ(s.node->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(calls, 1);
}

TEST(Actions, RepeatAndRepeatForever) {
  auto s = stage();
  int laps = 0;
  s.node->runAction(act::repeat(
      act::sequence({act::moveBy(0.1f, Vec2(10, 0)), act::call([&] { ++laps; })}), 3));
  // One lap is 6 frames, so 12 frames hold two laps. The third ends at frame 18, and the 60
  // further frames check that there is no fourth.
  headless::advanceFrames(12);
  EXPECT_EQ(laps, 2);
  headless::advanceFrames(60);
  EXPECT_EQ(laps, 3);
  EXPECT_EQ(s.node->getPosition(), Vec2(30, 0));

  // Forever: a one-second back-and-forth keeps its period exactly over many loops.
  auto t = stage();
  t.node->runAction(act::repeatForever(
      act::sequence({act::moveBy(0.5f, Vec2(10, 0)), act::moveBy(0.5f, Vec2(-10, 0))})));
  // Ten seconds are ten whole loops, so x is back at 0; 15 frames later the outward move is at
  // half of 10. Time lost or gained at each loop change would add up and show here.
  headless::advanceSeconds(10.0);
  EXPECT_NEAR(t.node->getPositionX(), 0, 1e-3);
  headless::advanceSeconds(0.25);
  EXPECT_NEAR(t.node->getPositionX(), 5, 1e-3);
  EXPECT_EQ(t.node->getNumberOfRunningActions(), 1u);
  EXPECT_FALSE(t.node->getRunningActions()[0]->isDone());

  // A forever loop at the end of a sequence starts once the rest is done.
  auto u = stage();
  u.node->runAction(act::sequence({act::delay(0.5f), act::repeatForever(act::rotateBy(0.5f, 90))}));
  // The first 30 frames belong to the delay. The next 45 are one and a half laps of 90 degrees in
  // 30 frames: 90 + 45 = 135.
  headless::advanceFrames(30);
  EXPECT_NEAR(u.node->getRotation(), 0, 1e-3);
  headless::advanceFrames(45);
  EXPECT_NEAR(u.node->getRotation(), 135, 1e-3);
}

TEST(Actions, ReverseUndoes) {
  struct Case {
    const char* what;
    ActionPtr forward;
  };
  const std::vector<Case> cases = {
      {"moveBy", act::moveBy(0.5f, Vec2(30, -20))},
      {"rotateBy", act::rotateBy(0.5f, 77)},
      {"jumpBy", act::jumpBy(0.5f, Vec2(40, 10), 30, 2)},
      {"splineBy", act::cardinalSplineBy(0.5f, {{0, 0}, {20, 50}, {60, 40}}, 0.2f)},
      {"sequence", act::sequence({act::moveBy(0.2f, Vec2(10, 0)), act::rotateBy(0.3f, 45)})},
      {"spawn", act::spawn({act::moveBy(0.2f, Vec2(0, 10)), act::rotateBy(0.5f, 45)})},
      {"repeat", act::repeat(act::moveBy(0.1f, Vec2(5, 5)), 3)},
      {"eased", act::easeIn(act::moveBy(0.5f, Vec2(50, 0)), 2.0f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = stage();
    // The start lies away from the origin, so a reverse that returned to (0, 0) instead of to the
    // starting point would fail.
    s.node->setPosition(100, 100);
    // reverse() is called before the forward action has run, so it has to work from the action's
    // own parameters and not from a recorded start.
    s.node->runAction(act::sequence({c.forward, c.forward->reverse()}));
    headless::advanceSeconds(2.0 * c.forward->getDuration());
    EXPECT_NEAR(s.node->getPositionX(), 100, 1e-3);
    EXPECT_NEAR(s.node->getPositionY(), 100, 1e-3);
    EXPECT_NEAR(s.node->getRotation(), 0, 1e-3);
    EXPECT_EQ(s.node->getNumberOfRunningActions(), 0u);
  }
  // The reverse of a sequence plays its parts backwards, in reverse order.
  std::string log;
  // Reversed, this is call 2, the 6-frame delay, call 1, hence "21". The 12 frames run below leave
  // room for the whole of it.
  auto seq = act::sequence({act::call([&] { log += "1"; }), act::delay(0.1f), act::call([&] { log += "2"; })});
  auto s = stage();
  s.node->runAction(seq->reverse());
  headless::advanceSeconds(0.2);
  EXPECT_EQ(log, "21");
}

TEST(Actions, TagsLookupAndStopping) {
  auto s = stage();
  s.node->runAction(act::tagged(act::moveBy(1.0f, Vec2(60, 0)), 100));
  // `quick` is a bare pointer, compared only while its action is still running; nothing uses it
  // after the delay ends.
  auto* quick = s.node->runAction(act::tagged(act::delay(0.1f), 200));
  s.node->runAction(act::tagged(act::rotateBy(1.0f, 90), 300));
  EXPECT_EQ(s.node->getNumberOfRunningActions(), 3u);
  EXPECT_EQ(s.node->getActionByTag(200), quick);
  EXPECT_EQ(s.node->getActionByTag(999), nullptr);

  headless::advanceFrames(6);  // the delay has finished: no longer counted or found
  EXPECT_EQ(s.node->getNumberOfRunningActions(), 2u);
  EXPECT_EQ(s.node->getActionByTag(200), nullptr);
  auto running = s.node->getRunningActions();
  // An ASSERT, because the next lines index the list. The order checked there is the order in
  // which the actions were started.
  ASSERT_EQ(running.size(), 2u);
  EXPECT_EQ(running[0]->getTag(), 100);
  EXPECT_EQ(running[1]->getTag(), 300);

  s.node->stopActionByTag(100);
  headless::advanceFrames(6);
  // Six of 60 frames of a 60-point move give 6, and stopping keeps that value. The rotation goes
  // on to 12 of 60 frames, 90 * 0.2 = 18, until stopAllActions freezes it too.
  EXPECT_NEAR(s.node->getPositionX(), 6, 1e-3);  // stopped where it was
  EXPECT_NEAR(s.node->getRotation(), 18, 1e-3);
  s.node->stopAllActions();
  EXPECT_EQ(s.node->getNumberOfRunningActions(), 0u);
  headless::advanceFrames(6);
  EXPECT_NEAR(s.node->getRotation(), 18, 1e-3);
}

TEST(Actions, CallbacksMayRemoveTheirTargetOrStartAndStopActions) {
  auto s = stage();
  std::string log;
  // A callback that starts a new action on its own target: it starts on the next frame.
  s.node->runAction(act::sequence({act::delay(0.1f), act::callN([&](Node* n) {
                                     n->runAction(act::moveBy(0.1f, Vec2(6, 0)));
                                     log += "started ";
                                   })}));
  // The callback fires on frame 6, where x must still be 0. The new move then takes its own six
  // frames and ends on 6 at frame 12.
  headless::advanceFrames(6);
  EXPECT_EQ(log, "started ");
  EXPECT_EQ(s.node->getPositionX(), 0);
  headless::advanceFrames(6);
  EXPECT_EQ(s.node->getPositionX(), 6);

  // A callback that stops every action of its node, its own sequence included.
  s.node->runAction(act::rotateBy(1.0f, 60));
  s.node->runAction(act::sequence({act::delay(0.1f), act::callN([&](Node* n) { n->stopAllActions(); }),
                                   act::call([&] { log += "never"; })}));
  // The rotation was started before the sequence and takes its sixth step in the frame of the
  // callback: 60 * 6 / 60 = 6 degrees. After that both are gone, so the remaining frames change
  // nothing and "never" is not logged.
  headless::advanceFrames(12);
  EXPECT_EQ(s.node->getNumberOfRunningActions(), 0u);
  EXPECT_NEAR(s.node->getRotation(), 6, 1e-3);

  // A node whose only owner is its parent removes itself: later steps do not run, nothing leaks.
  {
    // The inner block drops this local handle, leaving the scene as sole owner. When removeSelf
    // runs on frame 3, the node loses its last owner in the middle of its own sequence, which the
    // engine must survive.
    auto child = Node::create();
    s.scene->addChild(child);
    child->runAction(act::sequence({act::delay(0.05f), act::removeSelf(), act::call([&] { log += "never"; })}));
    // This second, endless action has to go with the node as well; otherwise the total count at
    // the end would not be 0.
    child->runAction(act::repeatForever(act::rotateBy(0.1f, 10)));
  }
  headless::advanceFrames(10);
  // The one child left is the stage's own node.
  EXPECT_EQ(s.scene->getChildrenCount(), 1u);
  EXPECT_EQ(log, "started ");
  EXPECT_EQ(Director::get()->getActionManager()->totalActions(), 0u);
}

TEST(Actions, RunningAFinishedActionAgainStartsItOver) {
  auto s = stage();
  auto move = act::moveBy(0.1f, Vec2(10, 0));
  // `move` keeps the action alive between the runs. The second run has to start its clock afresh
  // and take the current x of 10 as its base, which gives 20.
  s.node->runAction(move);
  headless::advanceFrames(6);
  s.node->runAction(move);
  headless::advanceFrames(6);
  EXPECT_EQ(s.node->getPositionX(), 20);
}

// The curves against their textbook formulas at a few points.
TEST(Actions, EasingCurves) {
  struct Case {
    const char* what;
    std::function<float(float)> curve, formula;
  };
  const double pi = 3.14159265358979323846;
  // Four parabola pieces chosen by the first limit that t lies under. For t = 0.5, past 1 / 2.75
  // (0.364) but below 2 / 2.75 (0.727), the second applies: 7.5625 * 0.04545² + 0.75 = 0.7656.
  auto bounceOut = [](double t) {
    if (t < 1 / 2.75) return 7.5625 * t * t;
    if (t < 2 / 2.75) return 7.5625 * (t - 1.5 / 2.75) * (t - 1.5 / 2.75) + 0.75;
    if (t < 2.5 / 2.75) return 7.5625 * (t - 2.25 / 2.75) * (t - 2.25 / 2.75) + 0.9375;
    return 7.5625 * (t - 2.625 / 2.75) * (t - 2.625 / 2.75) + 0.984375;
  };
  const std::vector<Case> cases = {
      {"in", [](float t) { return ease::in(t, 2.5f); }, [](float t) { return std::pow(t, 2.5f); }},
      {"out", [](float t) { return ease::out(t, 3.0f); }, [](float t) { return std::cbrt(t); }},
      {"inOut", [](float t) { return ease::inOut(t, 2.0f); },
       [](float t) { return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t); }},
      {"backInOut", [](float t) { return ease::backInOut(t); },
       [](float t) {
         // u runs from 0 to 2, one unit for each half. At t = 0.25, u = 0.5 and s = 2.595, giving
         // 0.125 * (1.797 - 2.595), about -0.1: the curve dips below 0 before it rises.
         double s = 1.70158 * 1.525, u = 2.0 * t;
         if (u < 1) return float(0.5 * u * u * ((s + 1) * u - s));
         u -= 2;
         return float(0.5 * (u * u * ((s + 1) * u + s) + 2));
       }},
      {"bounceInOut", [](float t) { return ease::bounceInOut(t); },
       [&](float t) {
         // The first half is the out curve turned round and halved, the second the same curve
         // lifted by 0.5, so both meet at 0.5.
         return float(t < 0.5f ? 0.5 * (1 - bounceOut(1 - 2.0 * t)) : 0.5 * bounceOut(2.0 * t - 1) + 0.5);
       }},
      {"elasticInOut", [](float t) { return ease::elasticInOut(t, 0.3f); },
       [&](float t) {
         // The ends are taken as they are, because the sine term does not vanish there: at t = 0
         // it would give about -0.00024, outside the 1e-4 tolerance.
         if (t == 0 || t == 1) return t;
         double p = 0.3, s = p / 4, u = 2.0 * t - 1;
         if (u < 0) return float(-0.5 * std::pow(2, 10 * u) * std::sin((u - s) * 2 * pi / p));
         return float(0.5 * std::pow(2, -10 * u) * std::sin((u - s) * 2 * pi / p) + 1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (float t : {0.0f, 0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.8f, 0.95f, 1.0f})
      EXPECT_NEAR(c.curve(t), c.formula(t), 1e-4) << "t = " << t;
    // The ends are held to a tighter limit than the points between, since they decide where an
    // eased action starts and lands.
    EXPECT_NEAR(c.curve(0), 0, 1e-6);
    EXPECT_NEAR(c.curve(1), 1, 1e-6);
  }
}

TEST(Actions, EasingWrappersBendTimeAndKeepTheEnd) {
  auto s = stage();
  // The wrapper keeps the duration and bends only the progress: at half time 0.5² = 0.25 of the
  // way, so x = 25.
  auto eased = act::easeIn(act::moveBy(1.0f, Vec2(100, 0)), 2.0f);
  EXPECT_FLOAT_EQ(eased->getDuration(), 1.0f);
  s.node->runAction(eased);
  headless::advanceFrames(30);
  EXPECT_NEAR(s.node->getPositionX(), 25, 1e-3);
  headless::advanceFrames(30);
  EXPECT_EQ(s.node->getPositionX(), 100);

  auto t = stage();
  t.node->runAction(act::easeBackInOut(act::moveTo(1.0f, Vec2(100, 0))));
  // Frame 6 is t = 0.1, where the back curve is about -0.0375, so x is near -3.75.
  headless::advanceFrames(6);
  EXPECT_LT(t.node->getPositionX(), 0);  // backs off first
  headless::advanceFrames(54);
  EXPECT_EQ(t.node->getPositionX(), 100);
}

TEST(Actions, CardinalSplineShapeAndTension) {
  // Four corners of a square, one second per segment; halfway along the middle segment.
  std::vector<Vec2> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  struct Case {
    float tension;
    Vec2 midway;
  };
  // At the middle of the segment from (100, 0) to (100, 100), tension 0 weighs the four corners
  // -1, 9, 9, -1 over 16: x = 1800 / 16 = 112.5 and y = (900 - 100) / 16 = 50. Tension 1 removes
  // the tangents, which leaves the straight midpoint (100, 50).
  for (auto c : {Case{0.0f, {112.5f, 50}}, Case{1.0f, {100, 50}}}) {
    SCOPED_TRACE(c.tension);
    auto s = stage();
    s.node->runAction(act::cardinalSplineTo(3.0f, square, c.tension));
    headless::advanceFrames(60);  // at the second control point
    EXPECT_NEAR(s.node->getPositionX(), 100, 1e-3);
    EXPECT_NEAR(s.node->getPositionY(), 0, 1e-3);
    headless::advanceFrames(30);
    EXPECT_NEAR(s.node->getPositionX(), c.midway.x, 1e-2);
    EXPECT_NEAR(s.node->getPositionY(), c.midway.y, 1e-2);
    headless::advanceFrames(90);
    EXPECT_EQ(s.node->getPosition(), Vec2(0, 100));
  }
  // By: relative to where the node starts.
  auto s = stage();
  s.node->setPosition(10, 10);
  s.node->runAction(act::cardinalSplineBy(1.0f, square, 0.0f));
  // The last corner (0, 100) is added to the start (10, 10).
  headless::advanceFrames(60);
  EXPECT_EQ(s.node->getPosition(), Vec2(10, 110));
}

TEST(Actions, AnimateShowsEachFrameInTurn) {
  auto s = stage();
  // Four white pixels of 4 bytes each. Every sprite frame gets its own pixel, the fourth being the
  // sprite's own picture; the test compares frame objects, not colours.
  auto tex = Texture::createFromPixels(4, 1, std::vector<uint8_t>(16, 255));
  std::vector<RefPtr<SpriteFrame>> frames;
  for (int i = 0; i < 3; ++i)
    frames.push_back(SpriteFrame::create(tex, Rect(float(i), 0, 1, 1), false, Vec2(), Size(1, 1)));
  auto first = SpriteFrame::create(tex, Rect(3, 0, 1, 1), false, Vec2(), Size(1, 1));
  auto sprite = Sprite::createWithSpriteFrame(first);
  s.scene->addChild(sprite);
  // Three frames of 0.1 s, twice, then back to the sprite's own frame.
  auto anim = Animation::create(frames, 0.1f, 2);
  anim->setRestoreOriginalFrame(true);
  auto action = act::animate(anim);
  EXPECT_FLOAT_EQ(action->getDuration(), 0.6f);
  sprite->runAction(action);
  // Each picture lasts 6 frames, so 1, 7 and 13 are the first frames of the three pictures and 19
  // opens the second pass. Frame 35 still shows the last picture; frame 36 ends the action and
  // brings the original back.
  const std::vector<std::pair<int, SpriteFrame*>> expected = {
      {1, frames[0]}, {7, frames[1]}, {13, frames[2]}, {19, frames[0]}, {35, frames[2]}, {36, first}};
  int at = 0;
  for (auto [frame, shown] : expected) {
    headless::advanceFrames(frame - at);
    at = frame;
    EXPECT_EQ(sprite->getSpriteFrame(), shown) << "frame " << frame;
  }
  // Backwards: the last frame first.
  sprite->runAction(act::animate(anim)->reverse());
  headless::advanceFrames(1);
  EXPECT_EQ(sprite->getSpriteFrame(), frames[2]);
  // On a node that is not a sprite it does nothing (and does not crash).
  s.node->runAction(act::animate(anim));
  // 40 frames outlast the 36-frame animation, so its ending is exercised on the plain node too.
  headless::advanceFrames(40);
}

// ===== Timing corners the game's animations lean on =======================================
using scene_test::runningScene;
using scene_test::childOf;

// An action started from a callback takes its first step on the next frame, whichever node the
// callback belongs to and whether or not the started node already has actions of its own.
TEST(ActionTiming, ActionStartedFromAnotherNodesCallbackWaitsForTheNextFrame) {
  for (bool targetBusy : {false, true}) {
    SCOPED_TRACE(targetBusy ? "target already animating" : "target idle");
    auto scene = runningScene();
    auto caller = childOf(scene);
    auto target = childOf(scene);
    // With an action of its own first, the caller is stepped before the target. The target's turn
    // is then still to come when the callback runs, which is when a new action could wrongly step
    // in the same frame.
    caller->runAction(act::delay(5.0f));  // the caller's actions are walked first
    if (targetBusy) target->runAction(act::delay(5.0f));
    caller->runAction(act::call([&] { target->runAction(act::moveBy(0.1f, Vec2(60, 0))); }));
    headless::advanceFrames(1);
    EXPECT_EQ(target->getPositionX(), 0.0f);
    // Three of the move's six frames give 30. Had it stepped in the callback's frame, x would be
    // 40 here.
    headless::advanceFrames(3);
    EXPECT_NEAR(target->getPositionX(), 30.0f, 1e-3);
    headless::advanceFrames(3);
    EXPECT_EQ(target->getPositionX(), 60.0f);
  }
}

// Back and elastic easings overshoot their end on the way and still land on it exactly.
TEST(ActionTiming, OvershootingEasingsPassTheEndAndLandOnIt) {
  using Get = std::function<float(Node*)>;
  struct Case {
    const char* what;
    ActionPtr action;
    Get get;
    float from, to;
    // The bare curve, from which the test works out the expected value of every frame before the
    // last.
    std::function<float(float)> curve;
  };
  Get x = [](Node* n) { return n->getPositionX(); };
  Get scale = [](Node* n) { return n->getScale(); };
  Get rot = [](Node* n) { return n->getRotation(); };
  auto back = [](float t) { return ease::backInOut(t); };
  // The elastic wrappers below are given no period, so this comparison also pins their default to
  // 0.3.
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
    // Stops at frame 59 because the curve check allows 1e-2, while frame 60 must hit the end
    // exactly. The peak over these frames has to pass `to`, or the easing did not overshoot.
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

// The same action object run again from a callback in the frame it finished (or was stopped)
// plays once more, from the start, at its normal speed.
TEST(ActionTiming, RerunningAnActionFromACallbackPlaysItOnce) {
  // Three ways to rerun the slide: another node's callback after it ended, the same with an
  // explicit stop first, and a callback inside the slide's own sequence that stops the sequence it
  // belongs to.
  enum class Who { FinishedOther, StoppedOther, StoppedItself };
  for (Who who : {Who::FinishedOther, Who::StoppedOther, Who::StoppedItself}) {
    SCOPED_TRACE(int(who));
    auto scene = runningScene();
    auto node = childOf(scene);
    auto other = childOf(scene);
    // Declared before the lambda, which captures it by reference and sees the action assigned
    // later. As the sequence holds no strong reference to itself, no ownership cycle arises.
    ActionPtr slide;
    int reruns = 0;
    auto again = [&] {
      // When the slide contains this callback, its second run calls it again. The guard ends the
      // chain there, which is why that case counts 2 reruns and the others 1.
      if (reruns++ > 0) return;
      if (who != Who::FinishedOther) node->stopAction(slide);
      // Put back to 0 so that the second run can be told from the first by position alone.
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
    // The rerun has been started but not stepped, and it is listed once: a leftover entry from the
    // first run would make the count 2 or double the speed. Halfway, 3 of 6 frames, x must be 30.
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
