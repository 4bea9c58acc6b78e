// Browser backend: a canvas with a WebGL 1 context (the shared GLES2 renderer), the fixed-step
// loop on the browser's animation frames, pointer input and page visibility, all through
// Emscripten's own HTML5 API (no SDL).
//
// Checklist:
//  [x] WebGL 1 context on the page's "#canvas": no alpha, depth, stencil (the board cut-out),
//      no antialiasing, premultiplied alpha; every extension enabled (32-bit indices)
//  [x] the canvas fills the browser window while it is at least 4:3 portrait (the design width
//      768 fills the window width); a wider window gets a centred full-height column 3/4 as wide
//      as the window is tall, black bars beside it (the desktop window's letterbox rule)
//  [x] the screens are laid out once, for the shape the page opened with: later resizes (a phone
//      turned sideways, a window dragged) keep that shape, as large as fits and centred, so
//      nothing is cut off or left where the old shape put it; a reload lays out afresh
//  [x] the drawable is the canvas's CSS size times the device-pixel ratio (sharp on phones),
//      followed on every resize, rotation and zoom
//  [x] fixed-step loop on requestAnimationFrame: real time accumulates, Director::step() runs
//      once per whole 1/60 s (at most 5 per frame, the rest of a long stall is dropped)
//  [x] page hidden (another tab, the phone's home screen): no stepping, no drawing, the touch
//      is cancelled; it resumes where it was (no catch-up)
//  [x] mouse left button and touch -> the engine's one touch, in design coordinates; a press
//      beside the canvas is ignored, a drag that strays off it is held at its edge; a second
//      finger is ignored while the first is down; a window that loses focus cancels the touch
//  [x] Escape and Backspace -> key 6 (the back key); Enter -> 35, Space -> 59, the arrows ->
//      26-29, Page Up / Page Down -> 22 / 25; the wheel over the canvas (the page listens, see
//      index.html) -> dispatchScroll; the browser's own back button is the back key too (see
//      web_main.cpp)
//  [x] a lost WebGL context is rebuilt when the browser gives it back: the game steps on and
//      draws nothing meanwhile; then the shaders and buffers are made again and every picture
//      is uploaded again as it is next drawn (decoded again from the pack when its pixels were
//      let go); no reload. Only if the restored context cannot run our shaders does the page
//      ask for a reload
//
// Use: WebApp app; if (!app.init()) {...}; app.start();  (start() returns at once: the browser
// calls the loop from then on).
#pragma once

#include <functional>

#include "backends/gles2/gles2_renderer.h"

namespace eng::web {

// The GLES2 renderer is shared with the desktop backend, whose namespace it was born in.
using sdl::Gles2Renderer;
using sdl::Viewport;

/// The CSS size of the canvas for a browser window of winW x winH CSS pixels. With no shape yet
/// (aspect 0): the whole window while it is at least 1024 / 768 as tall as wide, else the full
/// height and 3/4 of it as width. With a shape (height / width): the largest canvas of that
/// shape that fits the window.
void canvasCssSize(double winW, double winH, double aspect, double& cssW, double& cssH);

/// A point in CSS pixels from the canvas's top-left corner to design coordinates (y up), for a
/// canvas of cssW x cssH showing the visible rectangle (origin, size). A point off the canvas is
/// held at its edge; `inside` says whether it was on it (edges included).
Vec2 canvasToDesign(double x, double y, double cssW, double cssH, Vec2 visibleOrigin,
                    Size visibleSize, bool* inside = nullptr);

class WebApp {
 public:
  WebApp() = default;
  WebApp(const WebApp&) = delete;
  WebApp& operator=(const WebApp&) = delete;

  /// Creates the WebGL context on "#canvas", installs the renderer and sizes the canvas. False
  /// (with one console line) when the browser has no WebGL or it cannot run our shaders.
  bool init();
  /// Registers the input, resize and visibility handlers and starts the animation-frame loop.
  void start();
  /// Called once per browser frame; false stops the loop.
  bool frame(double nowMs);
  /// The virtual clock of tests: while set, the loop only draws and the game advances only by
  /// stepFrames() (the desktop replay's frame-by-frame clock, so both reach the same moment).
  bool manualClock = false;
  /// The page has put the game aside (the level editor shows instead): no stepping, no drawing,
  /// no touches, and keys are left to the page.
  bool paused = false;
  /// Steps exactly `frames` fixed steps now (then the next browser frame draws them).
  void stepFrames(int frames);
  /// Called once when the Director ends the game (the loop has stopped).
  std::function<void()> onEnd;
  /// Called after every frame that stepped the game (the page polls its saves there).
  std::function<void()> afterFrame;
  /// Called when a restored WebGL context cannot run the shaders (the page asks for a reload).
  std::function<void()> onGraphicsFailed;

  // Event entry points (public for the C callbacks of the HTML5 API).
  void updateSizes();
  void touchBegan(int source, double clientX, double clientY);
  void touchMoved(int source, double clientX, double clientY);
  void touchEnded(int source, double clientX, double clientY);
  void cancelTouch();
  void setHidden(bool hidden);
  void key(int code, bool down);
  /// The wheel turned `lines` notches (positive: up, away from the player).
  void wheel(float lines);
  void contextLost();
  void contextRestored();
  /// How many times a lost context was rebuilt (the page's tests read it).
  int contextsRestored() const { return contextsRestored_; }

 private:
  Vec2 toDesign(double clientX, double clientY, bool* inside);

  Gles2Renderer renderer_;
  int context_ = 0;
  bool contextLost_ = false;
  int contextsRestored_ = 0;
  bool hidden_ = false;
  bool ended_ = false;
  double cssW_ = 0, cssH_ = 0;
  double aspect_ = 0;  // height / width the screens were laid out for (0 until the first size)
  double frameAspect_ = 0;  // the same in drawable pixels, as the game's frame first had it
  int drawW_ = 0, drawH_ = 0;
  double lastMs_ = -1.0;
  double accumulator_ = 0.0;
  // The source holding the engine's one touch: -1 the mouse, else a touch identifier.
  bool touchDown_ = false;
  int touchSource_ = 0;
  Vec2 lastTouch_;
};

}  // namespace eng::web
