// Timed actions that change a node over time, and their easings.
//
// An action is made by one of the factory functions in `act::` and started with
// Node::runAction. Time is fixed-step: each frame advances running actions by exactly 1/60 s.
// Order within a frame: actions step first, then per-frame updates, then keyed timers.
// An action that ends during a frame leaves its target exactly at its end value. A finished
// action is dropped by the node; the node's RefPtr is the only owner the engine keeps.
// Instant actions inside a sequence run on the frame their turn comes, in order.
// An action takes its start values (position, scale, ...) on its first step, i.e. the first frame
// its node is running, not when runAction is called; an action started during a frame (from a
// callback) takes its first step on the next frame. Relative moves (moveBy, jumpBy) add up with
// whatever else moves the node meanwhile; absolute ones (moveTo, jumpTo, rotateTo) end exactly on
// their target.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "geometry.h"
#include "ref.h"

namespace eng {

class Node;
class Animation;
struct NodeActions;

/// Base of every action. `tag` defaults to -1.
class Action : public Ref {
 public:
  ~Action() override;
  /// Duration in seconds (0 for instant actions, forever actions report 0 too).
  float getDuration() const { return duration_; }
  void setTag(int tag) { tag_ = tag; }
  int getTag() const { return tag_; }
  /// The node the action runs on (null before it starts and after it ends).
  Node* getTarget() const { return target_; }
  bool isDone() const;

  /// A fresh copy, not started.
  virtual RefPtr<Action> clone() const = 0;
  /// The reverse action where one exists (move by, rotate by, sequence, spawn, repeat, delay,
  /// easings, jump by, frame animation, cardinal spline by); otherwise a clone.
  virtual RefPtr<Action> reverse() const;

  // Engine internals: start on a target, advance, stop.
  virtual void startWithTarget(Node* target);
  /// Advances by dt seconds.
  virtual void step(float dt);
  /// Sets the progress, 0..1 (interval actions).
  virtual void update(float t);
  virtual void stop();
  /// True for repeat-forever (never done).
  virtual bool isForever() const { return false; }

 protected:
  Action() = default;
  /// Seconds another action has stepped (for wrappers that carry time over between loops).
  static double elapsedOf(const Action* a) { return a->elapsed_; }
  float duration_ = 0.0f;
  double elapsed_ = 0.0;   // seconds stepped since start (double: no drift over long runs)
  bool firstTick_ = true;  // not started yet
  bool done_ = false;
  int tag_ = -1;
  Node* target_ = nullptr;
  Node* owner_ = nullptr;  // node it was run on (set by ActionManager, even before the start)
  bool stopped_ = false;   // removed from its node; skipped until the manager drops it
  uint64_t addedInWalk_ = 0;  // the manager's walk it was added during (0 = between walks)
  friend class ActionManager;
  friend struct NodeActions;
};

using ActionPtr = RefPtr<Action>;

/// The easing functions, exposed for tests: each maps t in [0, 1] to the eased progress.
namespace ease {
float in(float t, float rate);          // t^rate
float out(float t, float rate);         // t^(1/rate)
float inOut(float t, float rate);       // in for the first half, out for the second
float elasticInOut(float t, float period);
float backInOut(float t);
float bounceInOut(float t);
}  // namespace ease

/// Factory functions for every action kind.
namespace act {
ActionPtr moveTo(float duration, Vec2 position);
ActionPtr moveBy(float duration, Vec2 delta);
/// Uniform scale to s.
ActionPtr scaleTo(float duration, float s);
ActionPtr scaleTo(float duration, float sx, float sy);
ActionPtr scaleBy(float duration, float s);
ActionPtr rotateTo(float duration, float degrees);
ActionPtr rotateBy(float duration, float degrees);
ActionPtr fadeOut(float duration);
ActionPtr fadeIn(float duration);
ActionPtr fadeTo(float duration, uint8_t opacity);
ActionPtr tintTo(float duration, Color3B color);
/// A parabolic hop to `position`, `jumps` times, each `height` high.
ActionPtr jumpTo(float duration, Vec2 position, float height, int jumps);
ActionPtr jumpBy(float duration, Vec2 delta, float height, int jumps);
/// Cardinal spline through absolute control points with tension (0 = Catmull-Rom; 1 = lines).
ActionPtr cardinalSplineTo(float duration, const std::vector<Vec2>& points, float tension);
/// Same with points relative to the start position.
ActionPtr cardinalSplineBy(float duration, const std::vector<Vec2>& points, float tension);
/// Plays a frame animation on a Sprite target (its frames and delay per frame).
ActionPtr animate(Animation* animation);
ActionPtr delay(float duration);
ActionPtr call(std::function<void()> fn);
/// Calls fn with the target node.
ActionPtr callN(std::function<void(Node*)> fn);
ActionPtr show();
ActionPtr hide();
/// Removes the target from its parent (with cleanup).
ActionPtr removeSelf();
ActionPtr sequence(std::initializer_list<ActionPtr> actions);
ActionPtr sequence(const std::vector<ActionPtr>& actions);
/// Runs the actions together; lasts as long as the longest.
ActionPtr spawn(std::initializer_list<ActionPtr> actions);
ActionPtr spawn(const std::vector<ActionPtr>& actions);
ActionPtr repeat(ActionPtr action, unsigned times);
ActionPtr repeatForever(ActionPtr action);
// Easings wrap an interval action and keep its duration.
ActionPtr easeIn(ActionPtr action, float rate);
ActionPtr easeOut(ActionPtr action, float rate);
ActionPtr easeInOut(ActionPtr action, float rate);
ActionPtr easeElasticInOut(ActionPtr action, float period = 0.3f);
ActionPtr easeBackInOut(ActionPtr action);
ActionPtr easeBounceInOut(ActionPtr action);
/// Returns `a` with its tag set (for chaining).
ActionPtr tagged(ActionPtr a, int tag);
}  // namespace act

}  // namespace eng
