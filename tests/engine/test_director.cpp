// The director: screen metrics, scene changes (plain and faded), drawing and reset.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "engine/actions.h"
#include "engine/events.h"
#include "engine/node.h"
#include "engine/scheduler.h"
#include "scene_util.h"
#include <functional>

using namespace eng;

namespace {

// A scene that records its lifecycle under a name.
class LoggedScene : public Scene {
 public:
  LoggedScene(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  void onEnter() override {
    Scene::onEnter();
    log_->push_back("enter " + name_);
  }
  void onExit() override {
    Scene::onExit();
    log_->push_back("exit " + name_);
  }
  void onEnterTransitionDidFinish() override {
    Scene::onEnterTransitionDidFinish();
    log_->push_back("ready " + name_);
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

using Log = std::vector<std::string>;

}  // namespace

TEST(Director, HelloWorld) {
  headless::install();
  auto menu = Scene::create();
  Director::get()->runWithScene(menu);
  EXPECT_EQ(Director::get()->getRunningScene(), menu.get());
  // Changing screens: the new one takes over at the start of the next frame.
  auto game = Scene::create();
  Director::get()->replaceScene(game);
  EXPECT_EQ(Director::get()->getRunningScene(), menu.get());
  headless::advanceFrames(1);
  EXPECT_EQ(Director::get()->getRunningScene(), game.get());
  EXPECT_FALSE(menu->isRunning());
}

TEST(Director, VisibleSizeFollowsTheWindowAtFixedWidth) {
  struct Case {
    float w, h;
    Size visible;
  };
  for (auto c : {Case{768, 1136, {768, 1136}}, Case{1080, 2340, {768, 1664}},
                 Case{1536, 2048, {768, 1024}}, Case{1000, 1001, {768, 769}}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    headless::install(c.w, c.h);
    auto* d = Director::get();
    EXPECT_EQ(d->getVisibleSize(), c.visible);
    EXPECT_EQ(d->getWinSize(), c.visible);
    EXPECT_EQ(d->getVisibleOrigin(), Vec2(0, 0));
    EXPECT_FLOAT_EQ(d->getContentScale(), c.w / 768.0f);
  }
}

TEST(Director, PlainReplaceOrder) {
  headless::install();
  static Log log;  // outlives the scene, which logs its exit at the next reset
  log.clear();
  auto a = makeRef<LoggedScene>("a", &log);
  auto b = makeRef<LoggedScene>("b", &log);
  Director::get()->runWithScene(a);
  EXPECT_EQ(log, (Log{"enter a", "ready a"}));
  log.clear();
  Director::get()->replaceScene(b);
  EXPECT_TRUE(log.empty());
  headless::advanceFrames(1);
  EXPECT_EQ(log, (Log{"exit a", "enter b", "ready b"}));
}

TEST(Director, FadeReplaceTiming) {
  headless::install();
  static Log log;  // outlives the scene, which logs its exit at the next reset
  log.clear();
  auto a = makeRef<LoggedScene>("a", &log);
  auto b = makeRef<LoggedScene>("b", &log);
  auto* d = Director::get();
  auto* events = d->getEventDispatcher();
  d->runWithScene(a);
  auto spinner = Node::create();
  a->addChild(spinner);
  spinner->runAction(act::rotateBy(1.0f, 60));
  log.clear();

  // Game time since the replace, in whole frames.
  auto at = [&](double seconds) {
    while (d->getFrameCount() < uint64_t(std::llround(seconds * 60))) headless::advanceFrames(1);
  };
  events->setEnabled(false);  // the old screen had input off when it asked for the change
  d->replaceScene(b, 0.5f);
  EXPECT_TRUE(d->isInTransition());
  EXPECT_FALSE(events->isEnabled());
  at(0.24);
  EXPECT_EQ(d->getRunningScene(), a.get());  // first half: the old scene, still alive
  EXPECT_NEAR(spinner->getRotation(), 60 * 14 / 60.0, 1e-3);
  EXPECT_TRUE(log.empty());
  at(0.26);
  EXPECT_EQ(d->getRunningScene(), b.get());  // the midpoint has passed: the new one
  EXPECT_EQ(log, (Log{"exit a", "enter b"}));
  EXPECT_FALSE(events->isEnabled());
  EXPECT_TRUE(d->isInTransition());
  at(0.49);
  EXPECT_FALSE(events->isEnabled());
  EXPECT_EQ(log.size(), 2u);
  at(0.5);
  EXPECT_FALSE(d->isInTransition());
  EXPECT_TRUE(events->isEnabled());  // back on before the new scene hears it is ready
  EXPECT_EQ(log, (Log{"exit a", "enter b", "ready b"}));
  EXPECT_EQ(spinner->getNumberOfRunningActions(), 0u);  // the old scene was cleaned up
}

TEST(Director, FadeDrawsBlackOverTheScene) {
  headless::install();
  headless::NullRenderer r;
  auto* d = Director::get();
  d->setRenderer(&r);
  auto a = Scene::create();
  a->addChild(LayerColor::create(Color4B{255, 255, 255, 255}));
  d->runWithScene(a);
  d->drawFrame();
  EXPECT_EQ(r.lastFrameQuads(), 1);
  d->replaceScene(Scene::create(), 0.5f);
  headless::advanceFrames(6);  // the renderer draws each frame
  EXPECT_EQ(r.lastFrameQuads(), 2);
  headless::advanceFrames(30);
  EXPECT_EQ(r.lastFrameQuads(), 0);  // the new scene is empty and the fade is over
}

TEST(Director, ReplacingAgainBeforeTheChangeKeepsTheLastOne) {
  headless::install();
  static Log log;  // outlives the scene, which logs its exit at the next reset
  log.clear();
  auto a = makeRef<LoggedScene>("a", &log);
  Director::get()->runWithScene(a);
  Director::get()->replaceScene(makeRef<LoggedScene>("b", &log));
  Director::get()->replaceScene(makeRef<LoggedScene>("c", &log), 0.2f);
  headless::advanceSeconds(0.5);
  EXPECT_EQ(log, (Log{"enter a", "ready a", "exit a", "enter c", "ready c"}));
  EXPECT_TRUE(Director::get()->getEventDispatcher()->isEnabled());

  // Changing back to the running scene before the change happens cancels it; the running
  // scene is not restarted (its actions go on).
  log.clear();
  auto* c = Director::get()->getRunningScene();
  c->runAction(act::rotateBy(1.0f, 60));
  Director::get()->replaceScene(makeRef<LoggedScene>("d", &log), 0.5f);
  Director::get()->replaceScene(c);
  headless::advanceSeconds(1.0);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Director::get()->getRunningScene(), c);
  EXPECT_FLOAT_EQ(c->getRotation(), 60);
  EXPECT_TRUE(Director::get()->getEventDispatcher()->isEnabled());
}

TEST(Director, ResetTearsEverythingDown) {
  headless::install();
  static Log log;  // outlives the scene, which logs its exit at the next reset
  log.clear();
  auto a = makeRef<LoggedScene>("a", &log);
  auto* d = Director::get();
  d->runWithScene(a);
  auto n = Node::create();
  a->addChild(n);
  n->runAction(act::repeatForever(act::rotateBy(1.0f, 10)));
  n->schedule([](float) {}, "t", 0.1f);
  d->getEventDispatcher()->addEventListenerWithSceneGraphPriority(TouchListener::create(), n);
  d->getEventDispatcher()->setEnabled(false);
  // A node outside the scene, kept alive by us, with an action waiting for it to enter.
  auto offstage = Node::create();
  offstage->runAction(act::tagged(act::delay(1.0f), 7));
  headless::advanceFrames(3);

  headless::install(1080, 2340);
  EXPECT_EQ(log.back(), "exit a");
  EXPECT_EQ(d->getRunningScene(), nullptr);
  EXPECT_EQ(d->getFrameCount(), 0u);
  EXPECT_EQ(d->getActionManager()->totalActions(), 0u);
  EXPECT_EQ(d->getScheduler()->timerCount(), 0u);
  EXPECT_EQ(d->getEventDispatcher()->listenerCount(), 0u);
  EXPECT_TRUE(d->getEventDispatcher()->isEnabled());
  EXPECT_EQ(d->getVisibleSize(), Size(768, 1664));
  EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
  // Its actions went with the old engine; the node can run new ones on the new one.
  EXPECT_EQ(offstage->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(offstage->getActionByTag(7), nullptr);
  offstage->runAction(act::tagged(act::delay(1.0f), 8));
  EXPECT_NE(offstage->getActionByTag(8), nullptr);
  EXPECT_EQ(d->getActionManager()->totalActions(), 1u);
}

TEST(Director, StoppedAnimationFreezesTime) {
  headless::install();
  auto* d = Director::get();
  d->runWithScene(Scene::create());
  d->stopAnimation();
  headless::advanceFrames(10);
  EXPECT_EQ(d->getFrameCount(), 0u);
  d->startAnimation();
  headless::advanceSeconds(0.5);
  EXPECT_EQ(d->getFrameCount(), 30u);
  EXPECT_DOUBLE_EQ(d->getTime(), 0.5);
}

// ===== Timing corners the game's animations lean on =======================================
using scene_test::runningScene;

// Fades of any length swap the scenes at their midpoint and end on the frame their length
// says, however the frame times add up.
TEST(FadeTiming, FadeEndsOnItsLastFrameForManyLengths) {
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
