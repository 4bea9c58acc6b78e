// Touch and key dispatch: front-most first, claiming, swallowing, switching off, lifetimes.
// Nothing is drawn in these tests: the dispatcher must find the order by itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "engine/events.h"
#include "engine/node.h"

using namespace eng;

namespace {

struct Fixture {
  RefPtr<Scene> scene;
  std::vector<std::string> log;
  EventDispatcher* events = nullptr;

  Fixture() {
    headless::install();
    scene = Scene::create();
    Director::get()->runWithScene(scene);
    events = Director::get()->getEventDispatcher();
  }

  // A listener that logs "<name> began/moved/ended" and claims when asked to.
  RefPtr<TouchListener> listen(Node* node, const std::string& name, bool claims, bool swallows = false) {
    auto l = TouchListener::create();
    l->setSwallowTouches(swallows);
    l->onTouchBegan = [this, name, claims](Touch*, Event*) {
      log.push_back(name + " began");
      return claims;
    };
    l->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + " moved"); };
    l->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + " ended"); };
    events->addEventListenerWithSceneGraphPriority(l, node);
    return l;
  }

  RefPtr<Node> child(Node* parent, int z) {
    auto n = Node::create();
    parent->addChild(n, z);
    return n;
  }

  void tap() {
    headless::touchDown(Vec2(10, 10));
    headless::touchMove(Vec2(20, 20));
    headless::touchUp(Vec2(20, 20));
  }
};

using Log = std::vector<std::string>;

}  // namespace

TEST(Events, HelloWorld) {
  Fixture f;
  auto button = f.child(f.scene, 0);
  auto l = TouchListener::create();
  Vec2 start, end;
  l->onTouchBegan = [&](Touch* t, Event*) {
    start = t->getLocation();
    return true;  // claim it: moves and the end come to us
  };
  l->onTouchEnded = [&](Touch* t, Event*) { end = t->getLocation(); };
  f.events->addEventListenerWithSceneGraphPriority(l, button);
  headless::touchDown(Vec2(5, 6));
  headless::touchUp(Vec2(7, 8));
  EXPECT_EQ(start, Vec2(5, 6));
  EXPECT_EQ(end, Vec2(7, 8));
}

TEST(Events, FrontMostFirstAndOnlyClaimersHearTheRest) {
  Fixture f;
  auto back = f.child(f.scene, 0);
  auto front = f.child(f.scene, 5);
  auto middle = f.child(f.scene, 0);  // same z as back, added later: in front of it
  auto inFrontOfParent = f.child(back, 10);  // a child draws after its parent...
  auto behindParent = f.child(front, -1);    // ...unless its z is negative
  f.listen(back, "back", true);
  f.listen(middle, "middle", false);
  f.listen(front, "front", true);
  f.listen(front, "front2", false);  // same node: in the order added
  f.listen(inFrontOfParent, "backChild", false);
  f.listen(behindParent, "frontChild", false);
  f.tap();
  EXPECT_EQ(f.log, (Log{"front began", "front2 began", "frontChild began", "middle began",
                        "backChild began", "back began", "front moved", "back moved", "front ended",
                        "back ended"}));

  // Reordering takes effect on the next touch.
  f.log.clear();
  front->setLocalZOrder(-5);
  headless::touchDown(Vec2(0, 0));
  EXPECT_EQ(f.log.front(), "middle began");
}

TEST(Events, ASwallowingClaimerHidesTheTouchFromThoseBehind) {
  Fixture f;
  auto back = f.child(f.scene, 0);
  auto front = f.child(f.scene, 1);
  auto top = f.child(f.scene, 2);
  f.listen(back, "back", true);
  f.listen(front, "front", true, true);
  f.listen(top, "top", false, true);  // swallows only what it claims
  f.tap();
  EXPECT_EQ(f.log, (Log{"top began", "front began", "front moved", "front ended"}));
}

TEST(Events, DisabledDispatchIgnoresTouchesAndKeys) {
  Fixture f;
  auto n = f.child(f.scene, 0);
  f.listen(n, "n", true);
  int keys = 0;
  auto k = KeyboardListener::create();
  k->onKeyPressed = [&](int, Event*) { ++keys; };
  f.events->addEventListenerWithSceneGraphPriority(k, n);

  f.events->setEnabled(false);
  f.tap();
  headless::keyBack();
  EXPECT_TRUE(f.log.empty());
  EXPECT_EQ(keys, 0);

  // Switched off in the middle of a claimed touch: the end is not delivered, and the next touch
  // works normally once dispatch is back.
  f.events->setEnabled(true);
  headless::touchDown(Vec2(1, 1));
  f.events->setEnabled(false);
  headless::touchUp(Vec2(1, 1));
  f.events->setEnabled(true);
  f.tap();
  EXPECT_EQ(f.log, (Log{"n began", "n began", "n moved", "n ended"}));
}

TEST(Events, AListenerHeardWhileDisabledSeesOnlyTheStartAndClaimsNothing) {
  Fixture f;
  auto back = f.child(f.scene, 0);
  auto front = f.child(f.scene, 1);
  f.listen(back, "board", true);
  auto skip = f.listen(front, "skip", true, true);
  skip->setHeardWhileDisabled(true);

  f.events->setEnabled(false);
  f.tap();
  EXPECT_EQ(f.log, (Log{"skip began"})) << "no move, no end, nobody behind";

  // With dispatch on it is an ordinary listener.
  f.log.clear();
  f.events->setEnabled(true);
  f.tap();
  EXPECT_EQ(f.log, (Log{"skip began", "skip moved", "skip ended"}));
}

TEST(Events, ListenersFollowTheirNode) {
  Fixture f;
  auto offstage = Node::create();  // never added: its listener hears nothing
  f.listen(offstage, "offstage", true);
  auto n = f.child(f.scene, 0);
  auto inner = f.child(n, 0);
  f.listen(inner, "inner", true);
  EXPECT_EQ(f.events->listenerCount(), 2u);

  n->removeFromParent(false);  // paused, kept
  f.tap();
  EXPECT_TRUE(f.log.empty());
  f.scene->addChild(n);
  f.tap();
  EXPECT_EQ(f.log, (Log{"inner began", "inner moved", "inner ended"}));

  n->removeFromParent();  // cleanup: the subtree's listeners go
  EXPECT_EQ(f.events->listenerCount(), 1u);
  f.scene->addChild(n);
  f.log.clear();
  f.tap();
  EXPECT_TRUE(f.log.empty());
}

TEST(Events, HandlersMayRemoveNodesAndListenersMidDispatch) {
  Fixture f;
  auto back = f.child(f.scene, 0);
  auto front = f.child(f.scene, 1);
  f.listen(back, "back", true);
  // The front handler removes the node behind it and then its own node.
  auto l = TouchListener::create();
  Node* b = back.get();
  Node* fr = front.get();
  l->onTouchBegan = [&f, b, fr](Touch*, Event*) {
    f.log.push_back("front began");
    b->removeFromParent();
    fr->removeFromParent();  // the last owner of its own node: destroyed here
    return true;
  };
  f.events->addEventListenerWithSceneGraphPriority(l, front);
  back.reset();
  front.reset();
  f.tap();
  EXPECT_EQ(f.log, (Log{"front began"}));
  EXPECT_EQ(f.events->listenerCount(), 0u);
  EXPECT_EQ(f.scene->getChildrenCount(), 0u);
}

TEST(Events, KeysGoFrontMostFirstUntilStopped) {
  Fixture f;
  auto back = f.child(f.scene, 0);
  auto front = f.child(f.scene, 1);
  std::vector<std::string> log;
  auto listen = [&](Node* n, const std::string& name, bool stop) {
    auto k = KeyboardListener::create();
    k->onKeyPressed = [&log, name, stop](int code, Event* e) {
      log.push_back(name + " " + std::to_string(code));
      if (stop) e->stopPropagation();
    };
    k->onKeyReleased = [&log, name](int, Event*) { log.push_back(name + " up"); };
    f.events->addEventListenerWithSceneGraphPriority(k, n);
  };
  listen(back, "back", false);
  listen(front, "front", false);
  headless::keyBack();
  EXPECT_EQ(log, (Log{"front 6", "back 6", "front up", "back up"}));

  log.clear();
  listen(front, "stopper", true);
  f.events->dispatchKey(kKeyBack, true);
  EXPECT_EQ(log, (Log{"front 6", "stopper 6"}));
}

// The wheel goes to mouse listeners only, front-most first until one stops it; nothing while
// dispatch is off, and a zero scroll is no event.
TEST(Events, WheelGoesFrontMostFirstToMouseListeners) {
  Fixture f;
  auto back = f.child(f.scene, 0);
  auto front = f.child(f.scene, 1);
  std::vector<std::string> log;
  auto listen = [&](Node* n, const std::string& name, bool stop) {
    auto m = MouseListener::create();
    m->onScroll = [&log, name, stop](float lines, Event* e) {
      log.push_back(name + " " + std::to_string(int(lines * 2)));
      if (stop) e->stopPropagation();
    };
    f.events->addEventListenerWithSceneGraphPriority(m, n);
  };
  listen(back, "back", false);
  listen(front, "front", true);
  auto k = KeyboardListener::create();
  k->onKeyPressed = [&log](int, Event*) { log.push_back("key"); };
  f.events->addEventListenerWithSceneGraphPriority(k, front);

  f.events->dispatchScroll(-1.5f);
  f.events->dispatchScroll(0.0f);
  f.events->setEnabled(false);
  f.events->dispatchScroll(1.0f);
  EXPECT_EQ(log, (Log{"front -3"}));
}
