// The Director: screen metrics, the running scene and scene changes, the fixed-step frame and
// the drawing walk.
//
// One frame (step): (1) a pending scene change, or the fade's progress; (2) actions; (3) per-frame
// updates; (4) keyed timers. Drawing is separate (drawFrame) and changes no state but the nodes'
// draw order.
#include "director.h"

#include <cmath>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine_internal.h"
#include "files.h"
#include "renderer.h"
#include "scheduler.h"
#include "texture.h"

namespace eng {

namespace {
// Never destroyed: nodes' destructors reach the director, whatever order statics go in at exit.
Director* g_director = nullptr;
constexpr double kTimeEps = 1e-6;
}  // namespace

Director* Director::get() {
  if (!g_director) g_director = new Director();
  return g_director;
}

Director::Director()
    : scheduler_(std::make_unique<Scheduler>()),
      actions_(std::make_unique<ActionManager>()),
      events_(std::make_unique<EventDispatcher>()) {}

Director::~Director() { teardown(); }

void Director::reset() { get()->teardown(); }

void Director::teardown() {
  // Scenes first, while every service is still there for their exit handlers.
  RefPtr<Scene> old = std::move(running_);
  RefPtr<Scene> next = std::move(next_);
  running_.reset();
  next_.reset();
  if (old) {
    if (old->isRunning()) old->onExit();
    old->cleanup();
  }
  if (next && next != old) next->cleanup();
  old.reset();
  next.reset();
  // Swap in fresh services before dropping the old ones: destructors of what they held (nodes
  // kept by actions or captured by timer callbacks) call into the current ones.
  auto oldActions = std::move(actions_);
  actions_ = std::make_unique<ActionManager>();
  oldActions.reset();
  auto oldScheduler = std::move(scheduler_);
  scheduler_ = std::make_unique<Scheduler>();
  oldScheduler.reset();
  auto oldEvents = std::move(events_);
  events_ = std::make_unique<EventDispatcher>();
  oldEvents.reset();

  frameSize_ = Size(768.0f, 1136.0f);
  designWidth_ = 768.0f;
  visibleSize_ = Size(768.0f, 1136.0f);
  visibleOrigin_ = Vec2();
  fadeTotal_ = fadeElapsed_ = 0.0f;
  fading_ = swapped_ = replacePending_ = fadeTurnedDispatchOff_ = false;
  frames_ = 0;
  gameFrames_ = 0;
  paused_ = ending_ = false;
  renderer_ = nullptr;
}

void Director::setFrameSize(float widthPx, float heightPx) {
  if (!(widthPx > 0.0f) || !(heightPx > 0.0f)) {
    logError("Director::setFrameSize: ignoring a frame size that is not positive");
    return;
  }
  frameSize_ = Size(widthPx, heightPx);
  recorder_.forget();  // the same quads map to other pixels now
  // Fixed width: the design width spans the window; the height follows its aspect ratio.
  double h = std::ceil(double(heightPx) * designWidth_ / double(widthPx) - kTimeEps);
  visibleSize_ = Size(designWidth_, float(h));
  visibleOrigin_ = Vec2();
}

void Director::setDesignWidth(float w) {
  if (!(w > 0.0f)) return;
  designWidth_ = w;
  setFrameSize(frameSize_.width, frameSize_.height);
}

void Director::runWithScene(Scene* scene) {
  if (!scene) {
    logError("Director::runWithScene: null scene");
    return;
  }
  if (running_) {
    logError("Director::runWithScene: a scene is already running; replacing it");
    replaceScene(scene);
    return;
  }
  running_ = scene;
  scene->onEnter();
  if (running_ == scene) scene->onEnterTransitionDidFinish();
}

void Director::replaceScene(Scene* scene) { replaceScene(scene, 0.0f); }

void Director::replaceScene(Scene* scene, float fadeSeconds) {
  if (!scene) {
    logError("Director::replaceScene: null scene");
    return;
  }
  if (!running_) {
    runWithScene(scene);
    return;
  }
  if (scene == running_) {
    // Exiting and re-entering one scene object would wipe its actions and timers for nothing.
    // Asked for while another change is pending, it cancels that change.
    if (next_ && replacePending_) {
      if (!next_->isRunning()) next_->cleanup();
      next_.reset();
      replacePending_ = false;
      if (fading_ && !swapped_) {
        fading_ = false;
        if (fadeTurnedDispatchOff_) events_->setEnabled(true);
        fadeTurnedDispatchOff_ = false;
      }
    }
    return;
  }
  if (next_ && next_ != scene && !next_->isRunning()) next_->cleanup();  // superseded
  if (fading_ && swapped_) {
    // A second change during the fade's second half: finish the first one properly.
    fading_ = false;
    running_->onEnterTransitionDidFinish();
  }
  next_ = scene;
  replacePending_ = true;
  swapped_ = false;
  if (fadeSeconds > 0.0f) {
    fading_ = true;
    fadeTotal_ = fadeSeconds;
    fadeElapsed_ = 0.0f;
    // No touches reach either scene while the screen fades; at its end dispatch is switched on
    // whatever state the old scene left it in, so the new screen always starts with input.
    events_->setEnabled(false);
    fadeTurnedDispatchOff_ = true;
  } else {
    fading_ = false;
  }
}

Scene* Director::getRunningScene() const { return running_; }

bool Director::isInTransition() const { return fading_; }

void Director::swapScenes() {
  RefPtr<Scene> old = running_;
  RefPtr<Scene> incoming = next_;
  next_.reset();
  replacePending_ = false;
  if (old) {
    if (old->isRunning()) old->onExit();
    old->cleanup();
  }
  running_ = incoming;
  old.reset();
  // Pictures only the old screen showed go with it (a renderer frees their GPU copies); what
  // the new screen shows is held by its nodes and stays.
  TextureCache::get()->removeUnusedTextures();
#if defined(__GLIBC__)
  // The old screen's memory goes back to the system before the new one's pictures load.
  malloc_trim(0);
#endif
  if (incoming) incoming->onEnter();
}

void Director::step() {
  if (paused_) return;
  ++frames_;
  ++gameFrames_;
  // (1) Scene changes.
  if (fading_) {
    fadeElapsed_ += 1.0 / 60.0;
    if (!swapped_ && fadeElapsed_ + kTimeEps >= fadeTotal_ * 0.5f) {
      swapped_ = true;
      swapScenes();
    }
    if (swapped_ && fadeElapsed_ + kTimeEps >= fadeTotal_) {
      fading_ = false;
      if (fadeTurnedDispatchOff_) {
        events_->setEnabled(true);
        fadeTurnedDispatchOff_ = false;
      }
      if (running_) running_->onEnterTransitionDidFinish();
    }
  } else if (replacePending_) {
    swapScenes();
    if (fadeTurnedDispatchOff_) {  // a plain replace cut a fade short
      events_->setEnabled(true);
      fadeTurnedDispatchOff_ = false;
    }
    if (running_) running_->onEnterTransitionDidFinish();
  }
  // (2) Actions, (3) per-frame updates, (4) keyed timers. Timers asked for from here on
  // start next frame.
  // A running scene at a whole-number speed k plays k whole frames, each exactly as a frame at
  // normal speed would (a fast-forward ends where the same play at speed 1 would); the speed is
  // read again before each, so a scene slowed back to 1 mid-frame plays no extra frame fast. A
  // scene change asked for meanwhile waits for the next step. Any other speed scales one frame.
  const Scene* scene = running_.get();
  for (int played = 0;; ++played) {
    const float speed = scene ? scene->getTimeScale() : 1.0f;
    const float whole = std::floor(speed);
    const bool wholeFrames = speed >= 1.0f && whole == speed;
    if (played > 0 && (!wholeFrames || played >= int(whole) || replacePending_ || fading_ ||
                       running_.get() != scene))
      break;
    if (speed <= 0.0f) break;  // the whole scene stands still
    if (played > 0) ++gameFrames_;
    const float dt = wholeFrames ? kFrameSeconds : kFrameSeconds * speed;
    scheduler_->beginFrame();
    actions_->update(dt);
    scheduler_->update(dt);
  }
}

void Director::stepFrames(int n) {
  for (int i = 0; i < n; ++i) step();
}

bool Director::drawFrame(bool onlyIfChanged) {
  if (!renderer_ || paused_) return false;
  // Every frame is gathered first, also one drawn whatever it holds, so the recorder always
  // knows what the window shows now.
  recorder_.setTarget(renderer_);
  drawScene(recorder_);
  if (onlyIfChanged && !recorder_.changed()) return false;
  recorder_.replay(*renderer_);
  return true;
}

void Director::drawScene(Renderer& renderer) {
  renderer.beginFrame(Color4F{0.0f, 0.0f, 0.0f, 1.0f});
  internal::resetDrawCounter();
  // Black over the scene during a fade: darkening in the first half, brightening in the second.
  uint8_t fadeAlpha = 0;
  if (fading_ && fadeTotal_ > 0.0f) {
    double half = fadeTotal_ * 0.5;
    float k = float(fadeElapsed_ < half ? fadeElapsed_ / half : 1.0 - (fadeElapsed_ - half) / half);
    k = std::fmin(1.0f, std::fmax(0.0f, k));
    fadeAlpha = uint8_t(std::lround(k * 255.0f));
  }
  auto fadeQuad = [&](float x0, float y0, float x1, float y1) {
    uint32_t rgba = packColor(Color3B{0, 0, 0}, fadeAlpha);
    Quad q{{x0, y0, 0, 0, rgba}, {x1, y0, 0, 0, rgba}, {x0, y1, 0, 0, rgba}, {x1, y1, 0, 0, rgba}};
    renderer.drawQuads(nullptr, BlendFunc::normal(), &q, 1);
  };
  Node* surround = running_ ? running_->surroundIfAny() : nullptr;
  if (surround && renderer.beginSurround()) {
    surround->visit(renderer, Affine::identity());
    // The fade darkens the surround with the scene; a rectangle far larger than any window.
    if (fadeAlpha > 0) {
      const float far = 64.0f * std::fmax(visibleSize_.width, visibleSize_.height);
      fadeQuad(visibleOrigin_.x - far, visibleOrigin_.y - far, visibleOrigin_.x + far,
               visibleOrigin_.y + far);
    }
    renderer.endSurround();
  }
  if (running_) running_->visit(renderer, Affine::identity());
  if (fadeAlpha > 0)
    fadeQuad(visibleOrigin_.x, visibleOrigin_.y, visibleOrigin_.x + visibleSize_.width,
             visibleOrigin_.y + visibleSize_.height);
  renderer.endFrame();
}

void Director::purgeUnusedTextures() { TextureCache::get()->removeUnusedTextures(); }

}  // namespace eng
