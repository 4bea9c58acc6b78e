// The Director runs the game: it owns the running scene, the scheduler, the action manager and
// the event dispatcher, steps time in fixed frames of exactly 1/60 s, and draws through the
// renderer a backend gives it (none in headless runs: nothing is drawn).
//
// Screen: the design width is 768 and fills the window width (fixed-width policy). For a frame
// (window) of w x h pixels the scale factor is w / 768 and the visible size is
// 768 x ceil(h * 768 / w); the visible origin is (0, 0).
//
// Scene changes: replaceScene() takes effect at the start of the next frame: the old scene
// exits, the new one enters and gets onEnterTransitionDidFinish at once. replaceScene(s, t)
// fades: for t/2 the old scene is drawn darkening to black, then the old scene exits and the new
// one enters, for t/2 it is drawn brightening from black, and at t dispatching is switched back
// on (it is off during the fade) and the new scene gets onEnterTransitionDidFinish.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "events.h"
#include "frame_recorder.h"
#include "geometry.h"
#include "node.h"

namespace eng {

class Renderer;
class Scheduler;
class ActionManager;

class Director {
 public:
  /// The one director (created on first use).
  static Director* get();
  /// Tears everything down (tests call it between cases to start clean).
  static void reset();

  /// Frame (window) size in pixels; recomputes the visible size with the fixed-width policy.
  void setFrameSize(float widthPx, float heightPx);
  Size getFrameSize() const { return frameSize_; }
  /// Design width (768) by the fixed-width policy.
  void setDesignWidth(float w);
  /// Visible size in design units (768 x height).
  Size getVisibleSize() const { return visibleSize_; }
  Vec2 getVisibleOrigin() const { return visibleOrigin_; }
  /// Same as the visible size (the design canvas).
  Size getWinSize() const { return visibleSize_; }
  /// Pixels per design unit.
  float getContentScale() const { return frameSize_.width / designWidth_; }

  void runWithScene(Scene* scene);
  void replaceScene(Scene* scene);
  /// Replace through a fade to black and back lasting `seconds` in all.
  void replaceScene(Scene* scene, float fadeSeconds);
  Scene* getRunningScene() const;
  /// True while a fade transition is playing.
  bool isInTransition() const;

  /// Advances the game by one fixed frame (1/60 s): scene changes, actions, updates, timers.
  void step();
  /// Advances n frames.
  void stepFrames(int n);
  /// Draws the current frame with the renderer, if any, and says whether it drew. With
  /// `onlyIfChanged` a frame that would look exactly like the last one drawn is not drawn at all
  /// (see frame_recorder.h): the window keeps its picture and need not present anything. Every
  /// frame goes through the recorder first, so it always knows the picture last drawn.
  bool drawFrame(bool onlyIfChanged = false);
  /// The next drawFrame(true) draws, whatever the frame holds: the window's picture was lost
  /// (an expose, a new GL context) or is mapped differently (a new size).
  void invalidateFrame() { recorder_.forget(); }
  /// Frames stepped since start.
  uint64_t getFrameCount() const { return frames_; }
  /// Game time in seconds: frames of game played / 60. A running scene fast-forwarded at a
  /// whole-number speed (Node::setTimeScale) plays several frames in one step, each counted.
  double getTime() const { return gameFrames_ / 60.0; }
  static constexpr float kFrameSeconds = 1.0f / 60.0f;

  void setRenderer(Renderer* r) { renderer_ = r; }
  Renderer* getRenderer() const { return renderer_; }
  Scheduler* getScheduler() const { return scheduler_.get(); }
  ActionManager* getActionManager() const { return actions_.get(); }
  EventDispatcher* getEventDispatcher() const { return events_.get(); }

  /// Drops the textures no picture uses any more (texture cache purge).
  void purgeUnusedTextures();
  /// Pause / resume drawing and stepping (background / foreground).
  void stopAnimation() { paused_ = true; }
  void startAnimation() { paused_ = false; }
  bool isAnimationStopped() const { return paused_; }
  /// Ends the program's main loop at the end of this frame.
  void end() { ending_ = true; }
  bool isEnding() const { return ending_; }

  Director();
  ~Director();

 private:
  Size frameSize_{768.0f, 1136.0f};
  float designWidth_ = 768.0f;
  Size visibleSize_{768.0f, 1136.0f};
  Vec2 visibleOrigin_;
  RefPtr<Scene> running_, next_;
  // Seconds, in double: float sums of 1/60 drift by a frame over a two-second fade.
  double fadeTotal_ = 0.0, fadeElapsed_ = 0.0;
  bool fading_ = false, swapped_ = false, replacePending_ = false;
  bool fadeTurnedDispatchOff_ = false;
  void teardown();
  void swapScenes();
  uint64_t frames_ = 0;
  uint64_t gameFrames_ = 0;  // frames of game played (several per step when fast-forwarded)
  bool paused_ = false, ending_ = false;
  Renderer* renderer_ = nullptr;
  FrameRecorder recorder_;
  void drawScene(Renderer& r);
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<ActionManager> actions_;
  std::unique_ptr<EventDispatcher> events_;
};

}  // namespace eng
