// Keyed timers, per-frame updates and the running actions of every node.
//
// Both keep plain lists and never erase from them while they are being walked: anything removed
// from a callback is marked dead (or stopped) and swept out after the walk, and anything added
// from a timer callback waits in a pending list until the next frame. Sweeping moves the dead
// entries out first and destroys them afterwards, because destroying a callback may release the
// last owner of a node, whose destructor calls back in here.
#include "scheduler.h"

#include <algorithm>

#include "node.h"

namespace eng {

namespace {
// Slack when comparing accumulated frame time with an interval (see Action: same reasoning).
constexpr double kTimeEps = 1e-6;

// The game speed of a target's subtree (1 unless some node has a scale of its own).
float scaleOf(const Node* target) {
  return target && Node::anyTimeScaled() ? target->timeScaleInScene() : 1.0f;
}
}  // namespace

// --- Scheduler -----------------------------------------------------------------------------------

Scheduler::Timer* Scheduler::findTimer(const Node* target, const std::string& key) {
  for (auto* list : {&timers_, &pendingTimers_})
    for (auto& t : *list)
      if (!t.dead && t.target == target && t.key == key) return &t;
  return nullptr;
}

const Scheduler::Timer* Scheduler::findTimer(const Node* target, const std::string& key) const {
  return const_cast<Scheduler*>(this)->findTimer(target, key);
}

void Scheduler::schedule(Node* target, const std::string& key, std::function<void(float)> cb,
                         float interval, unsigned repeat, float delay, bool paused) {
  if (!cb) return;
  if (Timer* t = findTimer(target, key)) {
    t->interval = std::max(0.0f, interval);  // same key again: new interval, still running
    return;
  }
  Timer t{target, key, std::move(cb), std::max(0.0f, interval), std::max(0.0f, delay), 0.0,
          repeat, 0, delay > 0.0f, paused, false};
  (updating_ || inFrame_ ? pendingTimers_ : timers_).push_back(std::move(t));
}

void Scheduler::unschedule(Node* target, const std::string& key) {
  if (Timer* t = findTimer(target, key)) {
    t->dead = true;
    sweep_ = true;
  }
  if (!updating_) sweep();
}

bool Scheduler::isScheduled(const Node* target, const std::string& key) const {
  return findTimer(target, key) != nullptr;
}

void Scheduler::scheduleUpdate(Node* target, bool paused) {
  for (auto* list : {&updates_, &pendingUpdates_})
    for (auto& u : *list)
      if (!u.dead && u.target == target) return;
  (updating_ || inFrame_ ? pendingUpdates_ : updates_).push_back(Update{target, paused, false});
}

void Scheduler::unscheduleUpdate(Node* target) {
  for (auto* list : {&updates_, &pendingUpdates_})
    for (auto& u : *list)
      if (u.target == target && !u.dead) u.dead = sweep_ = true;
  if (!updating_) sweep();
}

void Scheduler::unscheduleAllForTarget(Node* target) {
  for (auto* list : {&timers_, &pendingTimers_})
    for (auto& t : *list)
      if (t.target == target && !t.dead) t.dead = sweep_ = true;
  for (auto* list : {&updates_, &pendingUpdates_})
    for (auto& u : *list)
      if (u.target == target && !u.dead) u.dead = sweep_ = true;
  if (!updating_) sweep();
}

void Scheduler::pauseTarget(Node* target) {
  for (auto* list : {&timers_, &pendingTimers_})
    for (auto& t : *list)
      if (t.target == target) t.paused = true;
  for (auto* list : {&updates_, &pendingUpdates_})
    for (auto& u : *list)
      if (u.target == target) u.paused = true;
}

void Scheduler::resumeTarget(Node* target) {
  for (auto* list : {&timers_, &pendingTimers_})
    for (auto& t : *list)
      if (t.target == target) t.paused = false;
  for (auto* list : {&updates_, &pendingUpdates_})
    for (auto& u : *list)
      if (u.target == target) u.paused = false;
}

void Scheduler::sweep() {
  if (!sweep_ || updating_) return;
  sweep_ = false;
  std::vector<Timer> graveyard;
  auto dropDead = [&](std::vector<Timer>& list) {
    auto keep = std::stable_partition(list.begin(), list.end(), [](const Timer& t) { return !t.dead; });
    std::move(keep, list.end(), std::back_inserter(graveyard));
    list.erase(keep, list.end());
  };
  dropDead(timers_);
  dropDead(pendingTimers_);
  auto deadUpdate = [](const Update& u) { return u.dead; };
  updates_.erase(std::remove_if(updates_.begin(), updates_.end(), deadUpdate), updates_.end());
  pendingUpdates_.erase(std::remove_if(pendingUpdates_.begin(), pendingUpdates_.end(), deadUpdate),
                        pendingUpdates_.end());
  graveyard.clear();  // may re-enter (a node's destructor unschedules): the lists are consistent
}

void Scheduler::update(float dt) {
  updating_ = true;
  // Per-frame updates first. The list does not grow during the walk (additions are pending).
  for (size_t i = 0; i < updates_.size(); ++i) {
    Update u = updates_[i];
    if (u.dead || u.paused) continue;
    const float k = scaleOf(u.target);
    if (k > 0.0f) u.target->update(dt * k);
  }
  // Then keyed timers, in the order they were scheduled.
  for (size_t i = 0; i < timers_.size(); ++i) {
    Timer& t = timers_[i];
    if (t.dead || t.paused) continue;
    const float k = scaleOf(t.target);
    if (k <= 0.0f) continue;  // its subtree stands still
    t.elapsed += double(dt) * k;
    bool firedThisFrame = false;
    for (;;) {
      if (t.useDelay) {
        if (t.elapsed + kTimeEps < t.delay) break;
        t.elapsed -= t.delay;
        t.useDelay = false;
      } else if (t.interval <= 0.0) {
        if (firedThisFrame) break;  // interval 0: once a frame
        t.elapsed = 0.0;
      } else {
        if (t.elapsed + kTimeEps < t.interval) break;
        t.elapsed -= t.interval;
      }
      firedThisFrame = true;
      ++t.fired;
      // The last firing retires the timer first: its callback may schedule the key anew.
      const bool last = t.repeat != Node::kRepeatForever && t.fired > t.repeat;
      if (last) t.dead = sweep_ = true;
      float arg = t.interval > 0.0 ? float(t.interval) : dt * k;
      t.cb(arg);  // the vector does not reallocate during the walk, so t stays valid
      if (last || t.dead || t.paused) break;
    }
  }
  updating_ = false;
  inFrame_ = false;
  sweep();
  // What was added during the walk starts next frame.
  for (auto& t : pendingTimers_) timers_.push_back(std::move(t));
  pendingTimers_.clear();
  for (auto& u : pendingUpdates_) updates_.push_back(u);
  pendingUpdates_.clear();
}

size_t Scheduler::timerCount() const {
  size_t n = 0;
  for (auto* list : {&timers_, &pendingTimers_})
    for (auto& t : *list)
      if (!t.dead) ++n;
  return n;
}

// --- ActionManager -------------------------------------------------------------------------------

ActionManager::~ActionManager() {
  // Nodes that outlive this manager (another owner holds them) must not point into it.
  for (auto& [node, e] : targets_)
    if (e.holder) e.holder->actionList_ = nullptr;
}

// The node's own pointer finds its entry; the manager check guards the moment a reset swaps
// managers while the old one's entries still exist.
ActionManager::Entry* ActionManager::find(const Node* target) {
  Entry* e = target ? target->actionList_ : nullptr;
  return e && e->manager == this ? e : nullptr;
}

const ActionManager::Entry* ActionManager::find(const Node* target) const {
  const Entry* e = target ? target->actionList_ : nullptr;
  return e && e->manager == this ? e : nullptr;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
  if (!action || !target) return;
  RefPtr<Action> keep(action);
  if (action->owner_ && action->stopped_) {
    // Stopped or finished during this walk, it still sits in its old list until the sweep:
    // a stopped stand-in takes its place there, so it is listed (and stepped) only once.
    if (Entry* old = find(action->owner_))
      for (auto& slot : old->actions)
        if (slot.get() == action) {
          ActionPtr standIn = act::delay(0.0f);
          standIn->stopped_ = true;
          standIn->owner_ = action->owner_;
          slot = standIn;
        }
    action->owner_ = nullptr;
  }
  if (action->owner_ && !action->stopped_ && !action->done_) {
    // Already running somewhere: an action runs on one node at a time.
    if (action->owner_ == target) return;
    removeAction(action);
  }
  Entry* e = find(target);
  if (!e) {
    // A node that died may have left its address to this one: squeeze the holes out first so
    // no stale slot can alias it.
    if (orderHoles_ && !updating_) compactOrder();
    e = &targets_[target];
    e->holder = target;
    e->manager = this;
    target->actionList_ = e;
    e->paused = paused;
    e->slot = order_.size();
    order_.push_back(e);
  }
  action->owner_ = target;
  action->stopped_ = false;
  action->done_ = false;
  action->firstTick_ = true;  // starts (captures its start values) on its first step
  action->target_ = nullptr;
  // Added from a callback during the walk: its first step is next frame, even when its node's
  // list has not been reached yet in this walk.
  action->addedInWalk_ = updating_ ? walk_ : 0;
  e->actions.push_back(action);
}

void ActionManager::erase(const Node* target) {
  auto it = targets_.find(target);
  if (it == targets_.end()) return;
  if (it->second.holder && it->second.holder->actionList_ == &it->second)
    it->second.holder->actionList_ = nullptr;
  order_[it->second.slot] = nullptr;
  orderHoles_ = true;
  // Move what the entry owns out before letting go: releasing the holder may delete the node.
  RefPtr<Node> holder = std::move(it->second.holder);
  auto actions = std::move(it->second.actions);
  targets_.erase(it);
  for (auto& a : actions)
    if (a->owner_ == target) a->owner_ = nullptr;
}

void ActionManager::compactOrder() {
  size_t j = 0;
  for (Entry* e : order_)
    if (e) {
      e->slot = j;
      order_[j++] = e;
    }
  order_.resize(j);
  orderHoles_ = false;
}

void ActionManager::removeAction(Action* action) {
  if (!action || !action->owner_) return;
  const Node* owner = action->owner_;
  Entry* e = find(owner);
  if (!e) return;
  RefPtr<Action> keep(action);
  for (size_t i = 0; i < e->actions.size(); ++i) {
    if (e->actions[i].get() != action || action->stopped_) continue;
    action->stopped_ = true;
    if (action->getTarget()) action->stop();
    if (updating_) {
      sweep_ = true;
    } else {
      e->actions.erase(e->actions.begin() + long(i));
      action->owner_ = nullptr;
      if (e->actions.empty()) erase(owner);
    }
    return;
  }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
  Entry* e = find(target);
  if (!e) return;
  // Stopping runs no game code, but copy anyway: stop() of an animation touches the sprite.
  auto acts = e->actions;
  for (auto& a : acts) {
    if (a->stopped_) continue;
    a->stopped_ = true;
    if (a->getTarget()) a->stop();
  }
  if (updating_)
    sweep_ = true;
  else
    erase(target);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
  Entry* e = find(target);
  if (!e) return;
  for (auto& a : e->actions) {
    if (a->stopped_ || a->done_ || a->getTag() != tag) continue;
    RefPtr<Action> keep = a;
    removeAction(keep);
    return;
  }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
  const Entry* e = find(target);
  return e ? e->byTag(tag) : nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
  const Entry* e = find(target);
  return e ? e->running() : 0;
}

std::vector<Action*> ActionManager::getRunningActions(const Node* target) const {
  const Entry* e = find(target);
  return e ? e->runningList() : std::vector<Action*>{};
}

void ActionManager::pauseTarget(Node* target) {
  if (Entry* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
  if (Entry* e = find(target)) e->paused = false;
}

void ActionManager::update(float dt) {
  if (orderHoles_) compactOrder();
  updating_ = true;
  ++walk_;
  // Nothing is erased during the walk (removals only mark), so the Entry pointers stay valid;
  // order_ may grow (new targets start next frame) and is walked by index.
  size_t targets = order_.size();
  for (size_t ti = 0; ti < targets; ++ti) {
    Entry* e = order_[ti];
    const float k = scaleOf(e->holder.get());
    if (k <= 0.0f) continue;  // its subtree stands still
    const float edt = dt * k;
    // Actions added during this frame start next frame.
    size_t n = e->actions.size();
    for (size_t i = 0; i < n && !e->paused; ++i) {
      Action* a = e->actions[i].get();
      if (a->stopped_ || a->done_ || a->addedInWalk_ == walk_) continue;
      RefPtr<Action> keep(a);  // a callback may drop every other owner
      if (a->firstTick_) a->startWithTarget(e->holder);
      if (a->stopped_) continue;
      a->step(edt);
      if (a->addedInWalk_ == walk_) {
        a->done_ = false;  // its own callback stopped and re-ran it: it starts over next frame
        continue;
      }
      if (!a->stopped_ && a->isDone()) {
        a->stopped_ = true;
        if (a->getTarget()) a->stop();
        sweep_ = true;
      }
    }
  }
  updating_ = false;
  sweep();
}

void ActionManager::sweep() {
  if (!sweep_ || updating_) return;
  sweep_ = false;
  std::vector<RefPtr<Action>> deadActions;
  std::vector<const Node*> emptied;
  for (Entry* e : order_) {
    if (!e) continue;
    auto& acts = e->actions;
    auto keep = std::stable_partition(acts.begin(), acts.end(),
                                      [](const RefPtr<Action>& a) { return !a->stopped_; });
    for (auto k = keep; k != acts.end(); ++k) {
      (*k)->owner_ = nullptr;
      deadActions.push_back(std::move(*k));
    }
    acts.erase(keep, acts.end());
    if (acts.empty()) emptied.push_back(e->holder.get());
  }
  // erase() lets go of each node only after its entry is gone, so a destructor that calls back
  // in finds everything consistent.
  for (const Node* n : emptied)
    if (const Entry* e = find(n); e && e->actions.empty()) erase(n);
  deadActions.clear();
}

size_t ActionManager::totalActions() const {
  size_t n = 0;
  for (auto& [node, e] : targets_)
    for (auto& a : e.actions)
      if (!a->stopped_ && !a->done_) ++n;
  return n;
}

}  // namespace eng
