// Every action kind behind the act:: factories.
//
// Time model: a top-level action is stepped by the ActionManager with dt; it turns its elapsed
// time into a progress t in [0, 1] and calls update(t). Containers (sequence, spawn, repeat,
// easings) drive their children through update() only, so an easing can bend a whole sequence.
// The one exception is repeat-forever (and a sequence or spawn holding one), which has no
// progress and passes dt down instead.
//
// When an action reaches t = 1 its target is set to the exact end value, never to an
// accumulated approximation. Moves, scales and rotations follow a progress past 1 (back and
// elastic easings overshoot) and only snap to the end value at exactly 1. A container checks
// after every child update whether it has itself been stopped (a callback removed the target or
// stopped its actions) and returns at once.
#include "actions.h"

#include <algorithm>
#include <cmath>

#include "node.h"
#include "sprite.h"

namespace eng {

namespace {
// Slack when comparing elapsed time with durations: far below one frame, far above the
// rounding of summing float frame steps.
constexpr double kTimeEps = 1e-6;

float clamp01(double t) { return float(std::min(1.0, std::max(0.0, t))); }
// t is not clamped, so an overshooting easing runs past the end: from 0 to 100 at t = 1.1 gives
// 110.
Vec2 lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
}  // namespace

// --- base ----------------------------------------------------------------------------------------

Action::~Action() = default;

// done_ is set only by step(). A child driven through update() never reports done, so containers
// keep their own record of which children have finished.
bool Action::isDone() const { return done_; }

// The default for actions that have no opposite, such as a move to a fixed point: they do not know
// where they will start from.
RefPtr<Action> Action::reverse() const { return clone(); }

// Overrides call this first and then read the node's current state as their starting point. It
// resets the clock too, which lets the repeats run the same object again and again.
void Action::startWithTarget(Node* target) {
  target_ = target;
  elapsed_ = 0.0;
  firstTick_ = false;
  done_ = false;
}

// A zero duration finishes on the first step, before the division is reached. With a duration of
// 0.5, an elapsed 0.4999995 already counts as finished, which saves an extra frame. elapsed_ is
// not cut to the duration: RepeatForever reads the excess from it.
void Action::step(float dt) {
  elapsed_ += dt;
  bool finish = duration_ <= 0.0f || elapsed_ + kTimeEps >= duration_;
  update(finish ? 1.0f : clamp01(elapsed_ / duration_));
  if (finish && !isForever()) done_ = true;
}

void Action::update(float) {}

// A null target_ is the stop signal. Containers test it after each child update, and leaf actions
// do nothing once it is null.
void Action::stop() { target_ = nullptr; }

// --- easing curves -------------------------------------------------------------------------------

namespace ease {
// in() and out() undo each other for the same rate: with rate 2, in() takes 0.5 to 0.25 and out()
// takes 0.25 back to 0.5.
float in(float t, float rate) { return std::pow(t, rate); }
float out(float t, float rate) { return std::pow(t, 1.0f / rate); }

// Each half is a power curve over half the range, the second one mirrored, and they meet at 0.5.
// With rate 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
float inOut(float t, float rate) {
  t *= 2.0f;
  if (t < 1.0f) return 0.5f * std::pow(t, rate);
  return 1.0f - 0.5f * std::pow(2.0f - t, rate);
}

// The ends are returned directly because the decaying wave is not exactly 0 or 1 there. A period
// of 0 would divide by zero, so it becomes 0.45. Both halves give 0.5 at the middle.
float elasticInOut(float t, float period) {
  if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
  if (period == 0.0f) period = 0.3f * 1.5f;
  const float twoPi = 6.2831853071795864f;
  float s = period / 4.0f;
  t = t * 2.0f - 1.0f;
  if (t < 0.0f) return -0.5f * std::pow(2.0f, 10.0f * t) * std::sin((t - s) * twoPi / period);
  return std::pow(2.0f, -10.0f * t) * std::sin((t - s) * twoPi / period) * 0.5f + 1.0f;
}

// Leaves the 0..1 range on purpose: t = 0.25 gives about -0.1, a small step backwards before the
// move, and the second half overshoots 1 by the same amount.
float backInOut(float t) {
  const float overshoot = 1.70158f * 1.525f;
  t *= 2.0f;
  if (t < 1.0f) return (t * t * ((overshoot + 1.0f) * t - overshoot)) / 2.0f;
  t -= 2.0f;
  return (t * t * ((overshoot + 1.0f) * t + overshoot)) / 2.0f + 1.0f;
}

// Four parabolas, each centred by shifting t and lifted by its constant so that neighbours meet at
// exactly 1. At t = 1 / 2.75 the first gives 1, and the second gives 0.25 + 0.75. Changing one
// constant alone opens a jump in the curve.
static float bounceOut(float t) {
  if (t < 1.0f / 2.75f) return 7.5625f * t * t;
  if (t < 2.0f / 2.75f) {
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}

// The first half is bounceOut run backwards and upside down, the second is bounceOut itself, each
// squeezed into half the range. They join at 0.5.
float bounceInOut(float t) {
  if (t < 0.5f) return (1.0f - bounceOut(1.0f - t * 2.0f)) * 0.5f;
  return bounceOut(t * 2.0f - 1.0f) * 0.5f + 0.5f;
}
}  // namespace ease

namespace {

// --- interval actions ----------------------------------------------------------------------------

class Interval : public Action {
 protected:
  // A negative duration becomes 0, so the action completes on its first step.
  explicit Interval(float d) { duration_ = std::max(0.0f, d); }
};

// Relative moves stack: if something else moves the node meanwhile (another move-by in a spawn,
// a jump), the path shifts by that amount instead of snapping back.
class MoveBy : public Interval {
 public:
  MoveBy(float d, Vec2 delta) : Interval(d), delta_(delta) {}
  ActionPtr clone() const override { return makeRef<MoveBy>(duration_, delta_); }
  ActionPtr reverse() const override { return makeRef<MoveBy>(duration_, Vec2() - delta_); }
  void startWithTarget(Node* t) override {
    Action::startWithTarget(t);
    start_ = prev_ = t->getPosition();
  }
  void update(float t) override {
    if (!target_) return;
    // Whatever moved the node since the last update is added to the start. With a delta of 100,
    // half way is 50; if something else has put the node at 60, the start becomes 10 and the move
    // ends at 110.
    start_ += target_->getPosition() - prev_;
    Vec2 p = t == 1.0f ? start_ + delta_ : start_ + delta_ * t;
    target_->setPosition(p);
    prev_ = p;
  }

 private:
  Vec2 delta_, start_, prev_;
};

class MoveTo : public Interval {
 public:
  MoveTo(float d, Vec2 end) : Interval(d), end_(end) {}
  ActionPtr clone() const override { return makeRef<MoveTo>(duration_, end_); }
  void startWithTarget(Node* t) override {
    Action::startWithTarget(t);
    // Read when the action starts, not when it is built, so in a sequence the move begins wherever
    // the earlier actions left the node.
    start_ = t->getPosition();
  }
  void update(float t) override {
    // The test is == and not >=, because >= would flatten an overshooting easing to the end point.
    if (target_) target_->setPosition(t == 1.0f ? end_ : lerp(start_, end_, t));
  }

 private:
  Vec2 end_, start_;
};

class ScaleTo : public Interval {
 public:
  ScaleTo(float d, float sx, float sy, bool relative)
      : Interval(d), sx_(sx), sy_(sy), relative_(relative) {}
  ActionPtr clone() const override { return makeRef<ScaleTo>(duration_, sx_, sy_, relative_); }
  // In relative mode sx_ and sy_ are factors on the scale found at the start: 0.5 with factor 1.2
  // ends at 0.6. The end is fixed here, so later changes to the node's scale do not shift it.
  void startWithTarget(Node* t) override {
    Action::startWithTarget(t);
    x0_ = t->getScaleX();
    y0_ = t->getScaleY();
    x1_ = relative_ ? x0_ * sx_ : sx_;
    y1_ = relative_ ? y0_ * sy_ : sy_;
  }
  void update(float t) override {
    if (!target_) return;
    if (t == 1.0f)
      target_->setScale(x1_, y1_);
    else
      target_->setScale(x0_ + (x1_ - x0_) * t, y0_ + (y1_ - y0_) * t);
  }

 private:
  float sx_, sy_;
  bool relative_;
  float x0_ = 1, y0_ = 1, x1_ = 1, y1_ = 1;
};

// Turns the short way round; ends exactly on the asked angle.
class RotateTo : public Interval {
 public:
  RotateTo(float d, float deg) : Interval(d), end_(deg) {}
  ActionPtr clone() const override { return makeRef<RotateTo>(duration_, end_); }
  void startWithTarget(Node* t) override {
    Action::startWithTarget(t);
    start_ = t->getRotation();
    // fmod leaves the difference between -360 and 360, so one correction is enough to reach the
    // short way. From 350 to 10 the difference is -340, which becomes +20: the node turns through
    // 360 and is then set to 10.
    diff_ = std::fmod(end_ - start_, 360.0f);
    if (diff_ > 180.0f) diff_ -= 360.0f;
    if (diff_ < -180.0f) diff_ += 360.0f;
  }
  void update(float t) override {
    if (target_) target_->setRotation(t == 1.0f ? end_ : start_ + diff_ * t);
  }

 private:
  float end_, start_ = 0, diff_ = 0;
};

// The angle is not wrapped, so 720 makes two full turns, unlike RotateTo.
class RotateBy : public Interval {
 public:
  RotateBy(float d, float deg) : Interval(d), angle_(deg) {}
  ActionPtr clone() const override { return makeRef<RotateBy>(duration_, angle_); }
  ActionPtr reverse() const override { return makeRef<RotateBy>(duration_, -angle_); }
  void startWithTarget(Node* t) override {
    Action::startWithTarget(t);
    start_ = t->getRotation();
  }
  void update(float t) override {
    if (target_) target_->setRotation(t == 1.0f ? start_ + angle_ : start_ + angle_ * t);
  }

 private:
  float angle_, start_ = 0;
};

class FadeTo : public Interval {
 public:
  FadeTo(float d, uint8_t o) : Interval(d), end_(o) {}
  ActionPtr clone() const override { return makeRef<FadeTo>(duration_, end_); }
  void startWithTarget(Node* t) override {
    Action::startWithTarget(t);
    start_ = t->getOpacity();
  }
  void update(float t) override {
    if (!target_) return;
    float v = start_ + (float(end_) - start_) * t;
    // An easing can push progress below 0: fading from 255 to 0 at t = -0.1 gives 280.5, which
    // would not fit a uint8_t, hence the clamp before the cast. Progress past 1 holds the end
    // value.
    target_->setOpacity(t >= 1.0f ? end_ : uint8_t(std::lround(std::clamp(v, 0.0f, 255.0f))));
  }

 private:
  uint8_t end_;
  uint8_t start_ = 255;
};

class TintTo : public Interval {
 public:
  TintTo(float d, Color3B c) : Interval(d), end_(c) {}
  ActionPtr clone() const override { return makeRef<TintTo>(duration_, end_); }
  void startWithTarget(Node* t) override {
    Action::startWithTarget(t);
    start_ = t->getColor();
  }
  void update(float t) override {
    if (!target_) return;
    if (t >= 1.0f) return target_->setColor(end_);
    // Clamps for the same reason as FadeTo, and rounds instead of truncating: half way from 0 to
    // 255 is 128.
    auto mix = [t](uint8_t a, uint8_t b) {
      return uint8_t(std::lround(std::clamp(a + (float(b) - a) * t, 0.0f, 255.0f)));
    };
    target_->setColor(Color3B{mix(start_.r, end_.r), mix(start_.g, end_.g), mix(start_.b, end_.b)});
  }

 private:
  Color3B end_, start_;
};

// Parabolic hops: each hop's height is 4 h f (1 - f) over its fraction f, on top of a straight
// line to the end. jumpBy stacks like moveBy; jumpTo lands exactly on its point.
class Jump : public Interval {
 public:
  // v is the landing point when absolute and an offset otherwise. A negative jump count becomes 0,
  // which leaves a straight line.
  Jump(float d, Vec2 v, float h, int jumps, bool absolute)
      : Interval(d), v_(v), height_(h), jumps_(std::max(0, jumps)), absolute_(absolute) {}
  ActionPtr clone() const override { return makeRef<Jump>(duration_, v_, height_, jumps_, absolute_); }
  // An absolute jump knows its starting point only once it runs, so there is nothing to turn round
  // and it is merely cloned.
  ActionPtr reverse() const override {
    if (absolute_) return clone();
    return makeRef<Jump>(duration_, Vec2() - v_, height_, jumps_, false);
  }
  void startWithTarget(Node* t) override {
    Action::startWithTarget(t);
    start_ = prev_ = t->getPosition();
    delta_ = absolute_ ? v_ - start_ : v_;
  }
  void update(float t) override {
    if (!target_) return;
    // Only the relative form takes in outside movement. The absolute form has to keep its own line
    // so that it lands on v_.
    if (!absolute_) start_ += target_->getPosition() - prev_;
    Vec2 p;
    if (t >= 1.0f) {
      p = absolute_ ? v_ : start_ + delta_;
    } else {
      // frac is the position within the current hop. With 2 jumps, t = 0.25 gives 0.5, the top of
      // the first hop, where 4 * 0.5 * 0.5 makes the full height; t = 0.75 is the top of the
      // second.
      float frac = std::fmod(t * jumps_, 1.0f);
      float y = height_ * 4.0f * frac * (1.0f - frac) + delta_.y * t;
      p = start_ + Vec2(delta_.x * t, y);
    }
    target_->setPosition(p);
    prev_ = p;
  }

 private:
  Vec2 v_;
  float height_;
  int jumps_;
  bool absolute_;
  Vec2 start_, prev_, delta_;
};

// Cardinal spline: segment i runs from point i to i + 1, shaped by its neighbours (clamped at
// the ends); tension 0 gives Catmull-Rom.
class CardinalSpline : public Interval {
 public:
  CardinalSpline(float d, std::vector<Vec2> pts, float tension, bool relative)
      : Interval(d), pts_(std::move(pts)), tension_(tension), relative_(relative) {}
  ActionPtr clone() const override {
    return makeRef<CardinalSpline>(duration_, pts_, tension_, relative_);
  }
  ActionPtr reverse() const override {
    if (!relative_ || pts_.empty()) return clone();
    // The same path backwards, relative to where the forward one ends.
    std::vector<Vec2> r;
    // Subtracting the last point makes the reversed path start at zero. Points (0,0), (10,0),
    // (10,5) become (0,0), (0,-5), (-10,-5).
    Vec2 last = pts_.back();
    for (auto it = pts_.rbegin(); it != pts_.rend(); ++it) r.push_back(*it - last);
    return makeRef<CardinalSpline>(duration_, r, tension_, true);
  }
  void startWithTarget(Node* t) override {
    Action::startWithTarget(t);
    // Relative points are offsets from where the node stands at the start. Absolute points are
    // used as they are, with a zero origin.
    origin_ = relative_ ? t->getPosition() : Vec2();
  }
  void update(float t) override {
    if (!target_ || pts_.empty()) return;
    target_->setPosition(origin_ + at(t));
  }

  // Weights for the curve between p1 and p2. They add up to 1 for every t, so shifting all four
  // points shifts the curve equally. At t = 0 only p1 counts and at t = 1 only p2, which is why
  // segments join. Tension 1 makes s zero: the neighbours drop out and the segment is straight.
  static Vec2 point(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float tension, float t) {
    float t2 = t * t, t3 = t2 * t;
    float s = (1.0f - tension) / 2.0f;
    float b1 = s * (-t3 + 2.0f * t2 - t);
    float b2 = s * (-t3 + t2) + (2.0f * t3 - 3.0f * t2 + 1.0f);
    float b3 = s * (t3 - 2.0f * t2 + t) + (-2.0f * t3 + 3.0f * t2);
    float b4 = s * (t3 - t2);
    return p0 * b1 + p1 * b2 + p2 * b3 + p3 * b4;
  }

 private:
  Vec2 at(float t) const {
    int n = int(pts_.size());
    // A single point returns here, before n - 1 would divide by zero. Progress outside 0..1 holds
    // at the first or last point, so an easing cannot overshoot a spline.
    if (n == 1 || t >= 1.0f) return pts_.back();
    if (t <= 0.0f) return pts_.front();
    float seg = 1.0f / float(n - 1);
    // With 5 points seg is 0.25, so t = 0.6 falls in segment 2 at lt = 0.4. The cap at n - 2
    // guards against rounding just below t = 1, which could name a segment that does not exist.
    int p = std::min(int(t / seg), n - 2);
    float lt = (t - seg * p) / seg;
    auto P = [&](int i) { return pts_[std::clamp(i, 0, n - 1)]; };
    return point(P(p - 1), P(p), P(p + 1), P(p + 2), tension_, lt);
  }
  std::vector<Vec2> pts_;
  float tension_;
  bool relative_;
  Vec2 origin_;
};

class Animate : public Interval {
 public:
  // The length is taken from the animation once, here. A null animation gives a zero-length action
  // that shows nothing.
  explicit Animate(Animation* a) : Interval(a ? a->getDuration() : 0.0f), anim_(a) {}
  ActionPtr clone() const override { return makeRef<Animate>(anim_.get()); }
  // Builds a new Animation, since the original may be shared with other actions. The delay units
  // are reversed along with the frames so that each frame keeps its own time.
  ActionPtr reverse() const override {
    if (!anim_) return clone();
    auto frames = anim_->getFrames();
    std::reverse(frames.begin(), frames.end());
    auto r = Animation::create(frames, anim_->getDelayPerUnit(), anim_->getLoops());
    auto units = anim_->getFrameDelayUnits();
    std::reverse(units.begin(), units.end());
    r->setFrameDelayUnits(std::move(units));
    r->setRestoreOriginalFrame(anim_->getRestoreOriginalFrame());
    return makeRef<Animate>(r.get());
  }
  void startWithTarget(Node* t) override {
    Action::startWithTarget(t);
    // A target that is not a Sprite leaves sprite_ null, and update() then does nothing while the
    // time still runs.
    sprite_ = dynamic_cast<Sprite*>(t);
    original_ = sprite_ ? sprite_->getSpriteFrame() : nullptr;
    // No frame has index -1, so the first update always sets one; later updates touch the sprite
    // only when the index changes.
    shown_ = -1;
  }
  void update(float t) override {
    if (!target_ || !sprite_ || !anim_) return;
    const auto& frames = anim_->getFrames();
    if (frames.empty()) return;
    long idx = frameAt(t, frames.size());
    if (idx != shown_) {
      shown_ = idx;
      sprite_->setSpriteFrame(frames[size_t(idx)].get());
    }
  }
  // The frame showing at progress t (0..1 over every loop).
  long frameAt(float t, size_t count) const {
    long loops = long(std::max(1u, anim_->getLoops()));
    const auto& units = anim_->getFrameDelayUnits();
    if (units.empty()) {  // one unit a frame
      long all = long(count) * loops;
      // With 4 frames and 2 loops, t = 0.6 gives 4.8, so index 4, which is frame 0 of the second
      // loop. At t = 1 the cap turns 8 into 7, so the last frame stays up instead of wrapping to
      // the first.
      return std::min(long(t * float(all)), all - 1) % long(count);
    }
    double total = anim_->getTotalDelayUnits();
    // The position is counted in delay units over all loops. One loop with units 1 and 3 and a
    // total of 4 is at 2 for t = 0.5, inside the second frame.
    double pos = std::clamp(double(t), 0.0, 1.0) * total * double(loops);
    double inLoop = std::fmod(pos, total);
    // At the very end fmod would give 0 and show the first frame again.
    if (pos >= total * double(loops)) return long(count) - 1;
    double end = 0;
    for (size_t i = 0; i < units.size(); ++i) {
      end += units[i];
      if (inLoop < end) return long(i);
    }
    return long(count) - 1;
  }
  // The original frame must go back before Action::stop() clears target_. Containers call this on
  // normal completion too, so restoring is not limited to an interrupted animation.
  void stop() override {
    if (target_ && sprite_ && anim_ && anim_->getRestoreOriginalFrame() && original_)
      sprite_->setSpriteFrame(original_.get());
    sprite_ = nullptr;
    original_.reset();
    Action::stop();
  }

 private:
  RefPtr<Animation> anim_;
  Sprite* sprite_ = nullptr;
  RefPtr<SpriteFrame> original_;
  long shown_ = -1;
};

class Delay : public Interval {
 public:
  explicit Delay(float d) : Interval(d) {}
  ActionPtr clone() const override { return makeRef<Delay>(duration_); }
};

// --- instant actions -----------------------------------------------------------------------------

class CallFunc : public Action {
 public:
  explicit CallFunc(std::function<void(Node*)> fn) : fn_(std::move(fn)) {}
  ActionPtr clone() const override { return makeRef<CallFunc>(fn_); }
  void update(float) override {
    if (!target_ || !fn_) return;
    auto fn = fn_;  // the callback may drop the last owner of this action
    fn(target_);
  }

 private:
  std::function<void(Node*)> fn_;
};

class Visibility : public Action {
 public:
  explicit Visibility(bool v) : visible_(v) {}
  ActionPtr clone() const override { return makeRef<Visibility>(visible_); }
  void update(float) override {
    if (target_) target_->setVisible(visible_);
  }

 private:
  bool visible_;
};

// If the removal also stops the node's actions, the containers above find target_ null when
// update() returns and leave at once.
class RemoveSelf : public Action {
 public:
  ActionPtr clone() const override { return makeRef<RemoveSelf>(); }
  void update(float) override {
    if (target_) target_->removeFromParent(true);
  }
};

// --- containers ----------------------------------------------------------------------------------

// Children one after another. A repeat-forever may come last: the sequence then never ends and,
// once the others are done, hands its time to it. Children and their time spans sit in one
// array: this runs for every animated candy every frame.
class Sequence : public Action {
 public:
  // Null entries are skipped. Every child gets a slot on the sequence's own clock: durations 0.2,
  // 0 and 0.3 give 0 to 0.2, 0.2 to 0.2 and 0.2 to 0.5. Only the last child is checked for being
  // endless, since nothing could follow one.
  explicit Sequence(const std::vector<ActionPtr>& acts) {
    double t = 0.0;
    for (auto& a : acts) {
      if (!a) continue;
      double d = a->getDuration();
      kids_.push_back(Child{a, t, t + d, d});
      t += d;
    }
    duration_ = float(t);
    forever_ = !kids_.empty() && kids_.back().action->isForever();
  }
  ActionPtr clone() const override {
    std::vector<ActionPtr> c;
    for (auto& k : kids_) c.push_back(k.action->clone());
    return makeRef<Sequence>(c);
  }
  ActionPtr reverse() const override {
    std::vector<ActionPtr> r;
    for (auto it = kids_.rbegin(); it != kids_.rend(); ++it) r.push_back(it->action->reverse());
    return makeRef<Sequence>(r);
  }
  bool isForever() const override { return forever_; }
  // No child is started here. update() starts each one when its turn comes, so that it reads the
  // state its predecessor left on the node.
  void startWithTarget(Node* t) override {
    Action::startWithTarget(t);
    cur_ = 0;
    curStarted_ = false;
  }
  // With an endless tail, the finite children run by progress first, then the tail gets plain
  // time. If they end at 1.0 and this step reaches 1.03, the tail's first step is 0.03, so no time
  // is lost at the handover.
  void step(float dt) override {
    if (!forever_) return Action::step(dt);
    elapsed_ += dt;
    size_t last = kids_.size() - 1;
    double carry = dt;
    if (cur_ < last) {
      bool finish = duration_ <= 0.0f || elapsed_ + kTimeEps >= duration_;
      update(finish ? 1.0f : clamp01(elapsed_ / duration_));
      // Either a child stopped the sequence or finite children remain; in both cases the tail must
      // not run yet.
      if (!target_ || cur_ < last) return;
      carry = std::max(0.0, elapsed_ - duration_);
    }
    Action* tail = kids_[last].action;
    if (!curStarted_) {
      tail->startWithTarget(target_);
      curStarted_ = true;
    }
    tail->step(float(carry));
  }
  // One call may finish several children, so a long frame skips no callback. With slots 0 to 0.2,
  // 0.2 to 0.2 and 0.2 to 0.5, a first update at 0.3 completes two children and gives the third a
  // progress of 0.33. cur_ only moves forward: progress that falls back does not reopen a finished
  // child.
  void update(float t) override {
    if (!target_) return;
    Node* tgt = target_;
    size_t end = forever_ ? kids_.size() - 1 : kids_.size();
    double time = double(t) * duration_;
    // The slack grows with the length because t is a float and its rounding error is multiplied by
    // the duration: 1e-5 for sequences up to a second, 1e-3 for 100 seconds.
    double eps = 1e-5 * std::max(1.0, double(duration_));
    while (cur_ < end) {
      const Child& k = kids_[cur_];
      Action* a = k.action;
      if (!curStarted_) {
        a->startWithTarget(tgt);
        curStarted_ = true;
      }
      if (t >= 1.0f || time + eps >= k.end) {
        a->update(1.0f);
        // When a callback has stopped the sequence, stop() has already stopped this child too, so
        // cur_ and the child must be left alone.
        if (!target_) return;
        a->stop();
        ++cur_;
        curStarted_ = false;
        continue;
      }
      a->update(k.duration > 0.0 ? clamp01((time - k.start) / k.duration) : 1.0f);
      return;
    }
  }
  void stop() override {
    // Stops only a child that was started and still has a target, so one that has not begun or has
    // already stopped is not stopped again.
    if (cur_ < kids_.size() && curStarted_ && kids_[cur_].action->getTarget()) kids_[cur_].action->stop();
    Action::stop();
  }

 private:
  struct Child {
    ActionPtr action;
    double start, end, duration;
  };
  std::vector<Child> kids_;
  size_t cur_ = 0;
  bool curStarted_ = false;
  bool forever_ = false;
};

// Children together; lasts as long as the longest. A repeat-forever child makes it endless.
class Spawn : public Action {
 public:
  // The duration is that of the longest finite child. Endless children add nothing to it; step()
  // feeds them apart.
  explicit Spawn(const std::vector<ActionPtr>& acts) {
    for (auto& a : acts) {
      if (!a) continue;
      bool forever = a->isForever();
      kids_.push_back(Child{a, a->getDuration(), forever, false});
      if (forever)
        forever_ = true;
      else
        duration_ = std::max(duration_, a->getDuration());
    }
  }
  ActionPtr clone() const override {
    std::vector<ActionPtr> c;
    for (auto& k : kids_) c.push_back(k.action->clone());
    return makeRef<Spawn>(c);
  }
  ActionPtr reverse() const override {
    std::vector<ActionPtr> r;
    for (auto& k : kids_) r.push_back(k.action->reverse());
    return makeRef<Spawn>(r);
  }
  bool isForever() const override { return forever_; }
  // Unlike in a sequence, all children start now and read the same initial state of the node.
  void startWithTarget(Node* t) override {
    Action::startWithTarget(t);
    for (auto& k : kids_) {
      k.finished = false;
      k.action->startWithTarget(t);
      if (!target_) return;
    }
  }
  // Finite children advance by progress, then endless ones get the raw dt. After the finite part
  // is over update(1) still runs on each step, but the finished flags turn it into a no-op.
  void step(float dt) override {
    if (!forever_) return Action::step(dt);
    elapsed_ += dt;
    bool finish = duration_ <= 0.0f || elapsed_ + kTimeEps >= duration_;
    update(finish ? 1.0f : clamp01(elapsed_ / duration_));
    for (auto& k : kids_) {
      if (!target_) return;
      if (k.forever) k.action->step(dt);
    }
  }
  void update(float t) override {
    double time = double(t) * duration_;
    for (auto& k : kids_) {
      if (!target_) return;
      if (k.finished || k.forever) continue;
      // Each child has its own length: in a 2 s spawn at t = 0.125 the time is 0.25, so a 0.5 s
      // child is half way. A finished child is stopped once and then left alone while longer ones
      // go on.
      bool end = t >= 1.0f || time + kTimeEps >= k.duration;
      k.action->update(end ? 1.0f : clamp01(time / k.duration));
      if (!target_) return;
      if (end) {
        k.action->stop();
        k.finished = true;
      }
    }
  }
  void stop() override {
    for (auto& k : kids_)
      if (!k.finished && k.action->getTarget()) k.action->stop();
    Action::stop();
  }

 private:
  struct Child {
    ActionPtr action;
    double duration;
    bool forever, finished;
  };
  std::vector<Child> kids_;
  bool forever_ = false;
};

class Repeat : public Action {
 public:
  // inner must not be null, as it is used at once; the factory replaces null with an empty delay.
  Repeat(ActionPtr inner, unsigned times) : inner_(std::move(inner)), times_(times) {
    duration_ = inner_->getDuration() * float(times_);
  }
  ActionPtr clone() const override { return makeRef<Repeat>(inner_->clone(), times_); }
  ActionPtr reverse() const override { return makeRef<Repeat>(inner_->reverse(), times_); }
  void startWithTarget(Node* t) override {
    Action::startWithTarget(t);
    done_count_ = 0;
    if (times_ > 0) inner_->startWithTarget(t);
  }
  void update(float t) override {
    if (!target_ || times_ == 0) return;
    // pos counts loops: 3 times at t = 0.5 is 1.5, so one loop is complete and the second is half
    // way.
    double pos = t >= 1.0f ? double(times_) : double(t) * times_;
    // The slack lets 1.999995 count as two finished loops in spite of float rounding; the cap
    // keeps it from going beyond times_.
    unsigned k = std::min<unsigned>(times_, unsigned(std::floor(pos + 1e-5)));
    // Each loop is brought to its end and restarted, even when one frame spans several, so
    // callbacks run once a loop and relative moves add up. The last loop is not restarted, which
    // would read a new start for nothing.
    while (done_count_ < k) {
      inner_->update(1.0f);
      if (!target_) return;
      inner_->stop();
      ++done_count_;
      if (done_count_ < times_) inner_->startWithTarget(target_);
    }
    if (done_count_ < times_) inner_->update(clamp01(pos - done_count_));
  }
  void stop() override {
    if (done_count_ < times_ && inner_->getTarget()) inner_->stop();
    Action::stop();
  }

 private:
  ActionPtr inner_;
  unsigned times_;
  unsigned done_count_ = 0;
};

class RepeatForever : public Action {
 public:
  explicit RepeatForever(ActionPtr inner) : inner_(std::move(inner)) {}
  ActionPtr clone() const override { return makeRef<RepeatForever>(inner_->clone()); }
  ActionPtr reverse() const override { return makeRef<RepeatForever>(inner_->reverse()); }
  bool isForever() const override { return true; }
  void startWithTarget(Node* t) override {
    Action::startWithTarget(t);
    inner_->startWithTarget(t);
  }
  void step(float dt) override {
    if (!target_) return;
    // An endless child has no end to detect, so it just receives the time.
    if (inner_->isForever()) return inner_->step(dt);
    if (inner_->getDuration() <= 0.0f) {
      // A loop of instants runs once a frame rather than forever within one.
      inner_->update(1.0f);
      if (!target_) return;
      inner_->stop();
      inner_->startWithTarget(target_);
      return;
    }
    inner_->step(dt);
    // Carry the time past the end into the next loop so the period stays exact.
    for (int guard = 0; target_ && inner_->isDone() && guard < 10000; ++guard) {
      // The excess must be read before the restart sets the clock back to 0. A 0.3 s loop at 0.35
      // restarts and is stepped by 0.05. The guard in the loop above caps one call at 10000
      // restarts, so a tiny duration with a huge dt cannot hang the frame.
      double over = elapsedOf(inner_) - inner_->getDuration();
      inner_->stop();
      inner_->startWithTarget(target_);
      if (over <= kTimeEps) break;
      inner_->step(float(over));
    }
  }
  // Endless, so no fraction of it exists; only step() moves it on.
  void update(float) override {}
  void stop() override {
    if (inner_->getTarget()) inner_->stop();
    Action::stop();
  }

 private:
  ActionPtr inner_;
};

enum class EaseKind { In, Out, InOut, Elastic, Back, Bounce };

class Ease : public Action {
 public:
  // param is the rate for In, Out and InOut and the period for Elastic; Back and Bounce ignore it.
  // The duration stays that of the inner action: only the progress within it is bent.
  Ease(ActionPtr inner, EaseKind kind, float param)
      : inner_(std::move(inner)), kind_(kind), param_(param) {
    duration_ = inner_->getDuration();
  }
  ActionPtr clone() const override { return makeRef<Ease>(inner_->clone(), kind_, param_); }
  ActionPtr reverse() const override {
    // In and Out invert the rate, so a slow start becomes a fast one: rate 2 turns into 0.5. The
    // other curves are symmetric about their middle and keep their parameter.
    float p = (kind_ == EaseKind::In || kind_ == EaseKind::Out) && param_ != 0.0f ? 1.0f / param_ : param_;
    return makeRef<Ease>(inner_->reverse(), kind_, p);
  }
  void startWithTarget(Node* t) override {
    Action::startWithTarget(t);
    inner_->startWithTarget(t);
  }
  void update(float t) override {
    if (!target_) return;
    float e = t;
    // Passes on exactly 1, since the inner action snaps to its end value only at that progress.
    // Before that, e may lie outside 0..1.
    if (t >= 1.0f) {
      e = 1.0f;
    } else {
      switch (kind_) {
        case EaseKind::In: e = ease::in(t, param_); break;
        case EaseKind::Out: e = ease::out(t, param_); break;
        case EaseKind::InOut: e = ease::inOut(t, param_); break;
        case EaseKind::Elastic: e = ease::elasticInOut(t, param_); break;
        case EaseKind::Back: e = ease::backInOut(t); break;
        case EaseKind::Bounce: e = ease::bounceInOut(t); break;
      }
    }
    inner_->update(e);
  }
  void stop() override {
    if (inner_->getTarget()) inner_->stop();
    Action::stop();
  }

 private:
  ActionPtr inner_;
  EaseKind kind_;
  float param_;
};

// Stands in for a null action so that Repeat, RepeatForever and Ease can use inner_ without
// checks. Sequence and Spawn skip nulls themselves.
ActionPtr orDelay(ActionPtr a) { return a ? a : ActionPtr(makeRef<Delay>(0.0f)); }

}  // namespace

// --- factories -----------------------------------------------------------------------------------

namespace act {
ActionPtr moveTo(float d, Vec2 p) { return makeRef<MoveTo>(d, p); }
ActionPtr moveBy(float d, Vec2 delta) { return makeRef<MoveBy>(d, delta); }
ActionPtr scaleTo(float d, float s) { return makeRef<ScaleTo>(d, s, s, false); }
ActionPtr scaleTo(float d, float sx, float sy) { return makeRef<ScaleTo>(d, sx, sy, false); }
// s is a factor: 1.5 on a node scaled to 2 ends at 3.
ActionPtr scaleBy(float d, float s) { return makeRef<ScaleTo>(d, s, s, true); }
ActionPtr rotateTo(float d, float deg) { return makeRef<RotateTo>(d, deg); }
ActionPtr rotateBy(float d, float deg) { return makeRef<RotateBy>(d, deg); }
ActionPtr fadeOut(float d) { return makeRef<FadeTo>(d, 0); }
ActionPtr fadeIn(float d) { return makeRef<FadeTo>(d, 255); }
ActionPtr fadeTo(float d, uint8_t o) { return makeRef<FadeTo>(d, o); }
ActionPtr tintTo(float d, Color3B c) { return makeRef<TintTo>(d, c); }
ActionPtr jumpTo(float d, Vec2 p, float h, int jumps) { return makeRef<Jump>(d, p, h, jumps, true); }
ActionPtr jumpBy(float d, Vec2 v, float h, int jumps) { return makeRef<Jump>(d, v, h, jumps, false); }
ActionPtr cardinalSplineTo(float d, const std::vector<Vec2>& pts, float tension) {
  return makeRef<CardinalSpline>(d, pts, tension, false);
}
ActionPtr cardinalSplineBy(float d, const std::vector<Vec2>& pts, float tension) {
  return makeRef<CardinalSpline>(d, pts, tension, true);
}
ActionPtr animate(Animation* animation) { return makeRef<Animate>(animation); }
ActionPtr delay(float d) { return makeRef<Delay>(d); }
ActionPtr call(std::function<void()> fn) {
  // Calling an empty std::function throws, and the wrapping lambda would hide its emptiness from
  // CallFunc's own check.
  if (!fn) return makeRef<CallFunc>(nullptr);
  return makeRef<CallFunc>([fn = std::move(fn)](Node*) { fn(); });
}
ActionPtr callN(std::function<void(Node*)> fn) { return makeRef<CallFunc>(std::move(fn)); }
ActionPtr show() { return makeRef<Visibility>(true); }
ActionPtr hide() { return makeRef<Visibility>(false); }
ActionPtr removeSelf() { return makeRef<RemoveSelf>(); }
ActionPtr sequence(std::initializer_list<ActionPtr> a) { return sequence(std::vector<ActionPtr>(a)); }
// The actions are held, not copied, and their progress and target live inside them. Use clone() to
// run the same action in two places.
ActionPtr sequence(const std::vector<ActionPtr>& a) { return makeRef<Sequence>(a); }
ActionPtr spawn(std::initializer_list<ActionPtr> a) { return spawn(std::vector<ActionPtr>(a)); }
ActionPtr spawn(const std::vector<ActionPtr>& a) { return makeRef<Spawn>(a); }
ActionPtr repeat(ActionPtr a, unsigned times) { return makeRef<Repeat>(orDelay(std::move(a)), times); }
ActionPtr repeatForever(ActionPtr a) { return makeRef<RepeatForever>(orDelay(std::move(a))); }
ActionPtr easeIn(ActionPtr a, float rate) { return makeRef<Ease>(orDelay(std::move(a)), EaseKind::In, rate); }
ActionPtr easeOut(ActionPtr a, float rate) {
  return makeRef<Ease>(orDelay(std::move(a)), EaseKind::Out, rate);
}
ActionPtr easeInOut(ActionPtr a, float rate) {
  return makeRef<Ease>(orDelay(std::move(a)), EaseKind::InOut, rate);
}
ActionPtr easeElasticInOut(ActionPtr a, float period) {
  return makeRef<Ease>(orDelay(std::move(a)), EaseKind::Elastic, period);
}
ActionPtr easeBackInOut(ActionPtr a) { return makeRef<Ease>(orDelay(std::move(a)), EaseKind::Back, 0.0f); }
ActionPtr easeBounceInOut(ActionPtr a) {
  return makeRef<Ease>(orDelay(std::move(a)), EaseKind::Bounce, 0.0f);
}
// Returns the same action, so it can wrap an argument in place; null passes through. clone() and
// reverse() build new actions from the constructor values and do not carry the tag over.
ActionPtr tagged(ActionPtr a, int tag) {
  if (a) a->setTag(tag);
  return a;
}
}  // namespace act

}  // namespace eng
