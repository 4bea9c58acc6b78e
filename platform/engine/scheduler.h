// Keyed timers and per-frame updates, and the running actions of every node. Nodes use these
// through their own methods (Node::schedule, Node::runAction); the Director steps them.
//
// A timer with an interval shorter than a frame fires as many times in a frame as its interval
// fits in the time stepped (a 0.02 s timer fires 50 times in 60 frames). Timers and actions of a
// paused target (not in the running scene) keep their state and do not advance. A timer or
// update added during a frame (from an action, update or timer callback) starts on the next
// frame, so its delay counts from the frame it was asked for; one removed from a callback does
// not fire again, not even later in the same frame. A timer firing for the last time is already
// gone while its callback runs, so the callback may schedule the same key again.
//
// Game speed: both step a target by the frame's time times the target's time scale in its scene
// (Node::setTimeScale); a target whose subtree has scale 0 keeps its state and does not advance.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "actions.h"
#include "node.h"
#include "ref.h"

namespace eng {

class Node;

class Scheduler {
 public:
  void schedule(Node* target, const std::string& key, std::function<void(float)> cb,
                float interval, unsigned repeat, float delay, bool paused);
  void unschedule(Node* target, const std::string& key);
  bool isScheduled(const Node* target, const std::string& key) const;
  void scheduleUpdate(Node* target, bool paused);
  void unscheduleUpdate(Node* target);
  void unscheduleAllForTarget(Node* target);
  void pauseTarget(Node* target);
  void resumeTarget(Node* target);
  /// Marks the start of a frame (the Director calls it before stepping the actions): what is
  /// scheduled from now until the end of update() starts next frame.
  void beginFrame() { inFrame_ = true; }
  /// Per-frame updates, then keyed timers, in the order they were scheduled.
  void update(float dt);
  size_t timerCount() const;

 private:
  // Timers and updates are never erased while update() walks them: removal marks them dead and
  // the dead ones are swept after the walk; ones added during the walk wait in pending_ lists.
  struct Timer {
    Node* target;
    std::string key;
    std::function<void(float)> cb;
    double interval, delay, elapsed;
    unsigned repeat, fired;
    bool useDelay, paused, dead;
  };
  std::vector<Timer> timers_, pendingTimers_;
  struct Update {
    Node* target;
    bool paused, dead;
  };
  std::vector<Update> updates_, pendingUpdates_;
  bool updating_ = false;
  bool inFrame_ = false;  // between beginFrame() and the end of update()
  bool sweep_ = false;
  Timer* findTimer(const Node* target, const std::string& key);
  const Timer* findTimer(const Node* target, const std::string& key) const;
  void sweep();
};

class ActionManager;

/// The running actions of one node. The action manager owns it; the node keeps a pointer to it
/// (null while the node has no actions), so per-node queries and the busy tests that walk many
/// children need neither the Director nor a hash lookup.
struct NodeActions {
  std::vector<RefPtr<Action>> actions;
  RefPtr<Node> holder;  // keeps the target alive while it has running actions
  const ActionManager* manager = nullptr;
  bool paused = false;
  size_t slot = 0;      // index in the manager's walk order

  /// The first action that has not finished with this tag, or null.
  Action* byTag(int tag) const {
    for (auto& a : actions)
      if (!a->stopped_ && !a->done_ && a->tag_ == tag) return a.get();
    return nullptr;
  }
  /// The actions that have not finished, in start order.
  std::vector<Action*> runningList() const {
    std::vector<Action*> out;
    for (auto& a : actions)
      if (!a->stopped_ && !a->done_) out.push_back(a.get());
    return out;
  }
  /// Whether any action has not finished.
  bool anyRunning() const {
    for (auto& a : actions)
      if (!a->stopped_ && !a->done_) return true;
    return false;
  }
  /// Actions that have not finished.
  size_t running() const {
    size_t n = 0;
    for (auto& a : actions)
      if (!a->stopped_ && !a->done_) ++n;
    return n;
  }
};

class ActionManager {
 public:
  ActionManager() = default;
  ~ActionManager();
  ActionManager(const ActionManager&) = delete;
  ActionManager& operator=(const ActionManager&) = delete;
  void addAction(Action* action, Node* target, bool paused);
  void removeAction(Action* action);
  void removeAllActionsFromTarget(Node* target);
  void removeActionByTag(int tag, Node* target);
  Action* getActionByTag(int tag, const Node* target) const;
  size_t getNumberOfRunningActionsInTarget(const Node* target) const;
  std::vector<Action*> getRunningActions(const Node* target) const;
  void pauseTarget(Node* target);
  void resumeTarget(Node* target);
  /// Steps every running action of every unpaused target by dt.
  void update(float dt);
  /// Total running actions (for tests and benchmarks).
  size_t totalActions() const;

 private:
  using Entry = NodeActions;
  Entry* find(const Node* target);
  const Entry* find(const Node* target) const;
  void erase(const Node* target);
  void compactOrder();
  void sweep();
  // Entries by node; the map keeps element addresses stable, so order_ can point at them. Erasing
  // an entry nulls its slot in order_; the holes are squeezed out before the next walk.
  std::unordered_map<const Node*, Entry> targets_;
  std::vector<Entry*> order_;
  bool orderHoles_ = false;
  bool updating_ = false;
  bool sweep_ = false;  // some action was stopped during update(): compact afterwards
  // Walks counted from 1; an action added during walk n waits until walk n + 1.
  uint64_t walk_ = 0;
};

}  // namespace eng
