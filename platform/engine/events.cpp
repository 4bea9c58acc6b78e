// Touch and key dispatch by scene-graph priority.
//
// The order is recomputed for every event by numbering the running scene's nodes in drawing
// order (so it does not depend on a frame having been drawn). Handlers may add or remove
// listeners, remove nodes or replace the scene: dispatch walks a snapshot of owning handles,
// checks each listener is still live right before calling it, and removed listeners are only
// erased once no dispatch is in progress.
#include "events.h"

#include <algorithm>

#include "director.h"
#include "node.h"

namespace eng {

RefPtr<TouchListener> TouchListener::create() { return makeRef<TouchListener>(); }
RefPtr<KeyboardListener> KeyboardListener::create() { return makeRef<KeyboardListener>(); }
RefPtr<MouseListener> MouseListener::create() { return makeRef<MouseListener>(); }

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
  if (!listener || !node) return;
  if (listener->node_ && !listener->removed_) return;  // already registered
  bool stillListed = listener->removed_ && std::any_of(listeners_.begin(), listeners_.end(),
                                                       [&](auto& l) { return l.get() == listener; });
  listener->node_ = node;
  listener->removed_ = false;
  listener->paused_ = !node->isRunning();
  // Removed and added back within one dispatch: it is still in the list, waiting to be purged.
  if (!stillListed) listeners_.push_back(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
  if (!listener) return;
  for (auto& l : listeners_)
    if (l.get() == listener) {
      l->removed_ = true;
      l->node_ = nullptr;
    }
  purge();
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
  bool any = false;
  for (auto& l : listeners_)
    if (l->node_ == node) {
      l->removed_ = true;
      l->node_ = nullptr;
      any = true;
    }
  if (any) purge();
}

void EventDispatcher::pauseEventListenersForTarget(Node* node) {
  for (auto& l : listeners_)
    if (l->node_ == node) l->paused_ = true;
}

void EventDispatcher::resumeEventListenersForTarget(Node* node) {
  for (auto& l : listeners_)
    if (l->node_ == node) l->paused_ = false;
}

void EventDispatcher::purge() {
  if (dispatching_ > 0) return;
  // Move the removed ones out before letting go: a listener's handlers may own nodes.
  std::vector<RefPtr<EventListener>> gone;
  auto keep = std::stable_partition(listeners_.begin(), listeners_.end(),
                                    [](const RefPtr<EventListener>& l) { return !l->removed_; });
  std::move(keep, listeners_.end(), std::back_inserter(gone));
  listeners_.erase(keep, listeners_.end());
}

bool EventDispatcher::isLive(const EventListener* l) {
  return l && !l->removed_ && !l->paused_ && l->enabled_ && l->node_ && l->node_->isRunning();
}

void EventDispatcher::numberSceneGraph(Node* n, uint32_t& counter) {
  const auto& kids = n->getChildren();
  size_t i = 0;
  for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) numberSceneGraph(kids[i], counter);
  n->drawOrder_ = ++counter;
  for (; i < kids.size(); ++i) numberSceneGraph(kids[i], counter);
}

template <class L>
std::vector<RefPtr<L>> EventDispatcher::sortedListeners() const {
  std::vector<RefPtr<L>> out;
  Scene* scene = Director::get()->getRunningScene();
  if (!scene) return out;
  uint32_t counter = 0;
  numberSceneGraph(scene, counter);
  for (auto& l : listeners_)
    if (auto* typed = dynamic_cast<L*>(l.get()); typed && isLive(typed)) out.push_back(typed);
  // Front-most node first; a node's own listeners in the order they were added.
  std::stable_sort(out.begin(), out.end(), [](const RefPtr<L>& a, const RefPtr<L>& b) {
    return a->node_->drawOrder_ > b->node_->drawOrder_;
  });
  return out;
}

void EventDispatcher::dispatchTouchBegan(int id, Vec2 p) {
  if (!enabled_) {
    // Only the listeners that hear touches while dispatching is off; nobody claims the touch.
    Touch seen;
    seen.id_ = id;
    seen.location_ = seen.previous_ = seen.start_ = p;
    ++dispatching_;
    Event ev;
    for (auto& l : sortedListeners<TouchListener>())
      if (l->heardWhileDisabled_ && isLive(l) && l->onTouchBegan) {
        auto began = l->onTouchBegan;
        began(&seen, &ev);
        if (ev.isStopped()) break;
      }
    --dispatching_;
    purge();
    return;
  }
  if (touchActive_ && id != touch_.id_) return;  // one finger at a time
  touch_ = Touch();
  touch_.id_ = id;
  touch_.location_ = touch_.previous_ = touch_.start_ = p;
  touchActive_ = true;
  claimers_.clear();
  ++dispatching_;
  Event ev;
  for (auto& l : sortedListeners<TouchListener>()) {
    if (!isLive(l) || !l->onTouchBegan) continue;
    auto began = l->onTouchBegan;  // the handler may replace itself
    if (began(&touch_, &ev)) {
      claimers_.push_back(l);
      if (l->swallow_) break;
    }
    if (ev.isStopped()) break;
  }
  --dispatching_;
  purge();
}

void EventDispatcher::deliver(const std::vector<RefPtr<TouchListener>>& to, TouchHandler handler) {
  ++dispatching_;
  Event ev;
  for (const auto& l : to) {
    if (!isLive(l) || !((*l).*handler)) continue;
    auto fn = (*l).*handler;  // the handler may replace itself
    fn(&touch_, &ev);
    if (ev.isStopped()) break;
  }
  --dispatching_;
  purge();
}

void EventDispatcher::dispatchTouchMoved(int id, Vec2 p) {
  if (!touchActive_ || id != touch_.id_) return;
  touch_.previous_ = touch_.location_;
  touch_.location_ = p;
  if (!enabled_) return;
  auto claimers = claimers_;  // a handler may end the touch
  deliver(claimers, &TouchListener::onTouchMoved);
}

void EventDispatcher::finishTouch(int id, Vec2 p, TouchHandler handler) {
  if (!touchActive_ || id != touch_.id_) return;
  touch_.previous_ = touch_.location_;
  touch_.location_ = p;
  // The touch is over whether or not anyone hears of it.
  touchActive_ = false;
  auto claimers = std::move(claimers_);
  claimers_.clear();
  if (enabled_) deliver(claimers, handler);
}

void EventDispatcher::dispatchTouchEnded(int id, Vec2 p) {
  finishTouch(id, p, &TouchListener::onTouchEnded);
}

void EventDispatcher::dispatchTouchCancelled(int id, Vec2 p) {
  finishTouch(id, p, &TouchListener::onTouchCancelled);
}

void EventDispatcher::dispatchKey(int keyCode, bool pressed) {
  if (!enabled_) return;
  ++dispatching_;
  Event ev;
  for (auto& l : sortedListeners<KeyboardListener>()) {
    if (!isLive(l)) continue;
    auto fn = pressed ? l->onKeyPressed : l->onKeyReleased;
    if (!fn) continue;
    fn(keyCode, &ev);
    if (ev.isStopped()) break;
  }
  --dispatching_;
  purge();
}

void EventDispatcher::dispatchScroll(float lines) {
  if (!enabled_ || lines == 0.0f) return;
  ++dispatching_;
  Event ev;
  for (auto& l : sortedListeners<MouseListener>()) {
    if (!isLive(l) || !l->onScroll) continue;
    auto fn = l->onScroll;  // the handler may replace itself
    fn(lines, &ev);
    if (ev.isStopped()) break;
  }
  --dispatching_;
  purge();
}

}  // namespace eng
