// Desktop backend: an SDL2 window with an OpenGL ES 2.0 context, the fixed-step main loop, input
// and background / foreground handling.
//
// Checklist:
//  [x] portrait window, default 432 x 640, resizable, high-DPI aware, title "Sweetswap"
//  [x] GLES 2.0 context: RGBA 8 bits each, depth 24, stencil 8; vsync where available (without
//      it the loop sleeps to about 60 loops a second)
//  [x] Director::setFrameSize(viewport size) at start and on every resize: the viewport is the
//      whole drawable while it is at least 4:3 portrait (height / width >= 1024 / 768; the
//      design width 768 fills the window width); a wider drawable is letterboxed into a centred
//      full-height column floor(h * 768 / 1024) wide, so the game always sees at least
//      768 x 1024 design units (the HUD and the whole board) and the side bars show the scene's surround (black without one)
//  [x] fixed-step loop: real time accumulates, Director::step() runs once per whole 1/60 s (at
//      most 5 per loop, the rest of a long stall is dropped), then one drawFrame and a swap, but
//      only when the game stepped and the frame differs from the last one drawn, or the window
//      needs its picture again (exposed, resized, shown, restored); then the loop sleeps until
//      the next step is due or an event comes, so a window at rest draws nothing and a moving
//      one presents at most 60 frames a second whatever the display's rate
//  [x] minimized / hidden / app in background: no stepping and no drawing until restored
//  [x] window close -> the loop ends (Director::end() does too)
//  [x] mouse left button and touch fingers -> the engine's one touch, in design coordinates
//      through the viewport (window units scaled to drawable pixels on high-DPI screens); a
//      press in a letterbox bar is ignored, a touch already down that moves or lifts there is
//      clamped to the viewport's edge;
//      a second finger is ignored while the first is down; a touch still down when the window
//      is hidden or loses focus is cancelled; a source pressing again ends its lost touch first
//  [x] Escape, Backspace, AC_BACK -> key 6 (pressed and released); Enter -> 35, Space -> 59,
//      the arrows -> 26-29, Page Up / Page Down -> 22 / 25 (these six repeat while held, as
//      more presses; other keys do not); the mouse wheel -> dispatchScroll
//  [x] F11 and Alt+Enter switch full screen (the desktop's own mode, no mode change) and back;
//      they never reach the game. The windowed size is kept for coming back and remembering
//  [x] one-iteration API for tests and scripts: stepAndDraw(n) steps exactly n frames, draws
//  [x] screenshots of the current frame, the whole drawable with the bars (see screenshot.h)
//  [ ] text input, game controllers, multi-touch gestures (the game uses none)
//
// Use: SdlApp app; if (!app.init()) { ...say how to run headless... } app.run();
#pragma once

#ifdef SWEETSWAP_GAME_CODE
#error "game code reaches the platform through engine/ only and never includes a backend"
#endif

#include <cstdint>
#include <memory>
#include <string>

#include "backends/gles2/gles2_renderer.h"

struct SDL_Window;
union SDL_Event;

namespace eng::sdl {

struct SdlAppConfig {
  std::string title = "Sweetswap";
  int width = 432;   ///< window width in screen coordinates
  int height = 640;  ///< window height in screen coordinates
  bool vsync = true;
  bool hidden = false;  ///< create the window hidden (never shown; tests that need no pixels)
  bool fullscreen = false;  ///< start full screen (width x height is the size to come back to)
  Gles2Renderer::Options renderer;
};

/// Where the game draws in a drawable of drawW x drawH pixels: all of it when it is at least
/// 1024 / 768 as tall as wide, else a centred column of the full height and
/// floor(drawH * 768 / 1024) pixels wide (letterboxed).
Viewport letterboxViewport(int drawW, int drawH);

/// Converts a point in window coordinates (screen units from the top-left of a window of
/// `window` size whose drawable has `drawable` pixels, more than the window's units on a
/// high-DPI screen) to design coordinates (y up), for the visible rectangle (origin, size)
/// drawn into `viewport` of the drawable. A point outside the viewport is clamped to its edge;
/// `inside`, when given, says whether it was in the viewport (edges included).
Vec2 windowToDesign(float px, float py, Size window, Size drawable, Viewport viewport,
                    Vec2 visibleOrigin, Size visibleSize, bool* inside = nullptr);

/// Rasterizer threads for Mesa's software rasterizer (llvmpipe) drawing up to `pixels` pixels
/// (the larger of the window and the screen) on a machine of `cores` cores: one each 0.75
/// megapixel, 2 at least, 8 at most, and no more than the cores. Its default, one a core,
/// costs more in waking the threads every frame than they save on a game-sized window (at
/// 432 x 640 and 15 cores the idle game screen took 0.84 cores with 15 threads, 0.45 with 2 to
/// 4), while two threads drew a 1900 x 1150 window at about 50 frames a second, 1.1 megapixel
/// a thread: 0.75 leaves room for 60.
int softwareRasterizerThreads(long long pixels, int cores);

class SdlApp {
 public:
  SdlApp();
  ~SdlApp();
  SdlApp(const SdlApp&) = delete;
  SdlApp& operator=(const SdlApp&) = delete;

  /// Opens the window and the context, installs the renderer in the Director and sets the frame
  /// size. False, with one stderr line saying what failed, when there is no display or no GLES2.
  bool init(const SdlAppConfig& config);
  bool init() { return init(SdlAppConfig{}); }
  /// Closes everything init() opened (also done by the destructor).
  void shutdown();

  /// Runs the loop until the window is closed or Director::end() is called.
  void run();
  /// One real-time loop iteration: events, the due fixed steps, one draw and a swap when a step
  /// ran or the window needs a redraw, then a sleep until the next step is due (nothing but
  /// events while stopped). False once the program should quit.
  bool runOnce();
  /// Events, then exactly `frames` fixed steps, then one draw and a swap (the virtual clock of
  /// tests and scripts). Steps and draws even while the window is minimized, so a replay does
  /// not depend on the window. False once the program should quit.
  bool stepAndDraw(int frames);
  /// Handles the pending window and input events. False once the program should quit.
  bool pumpEvents();
  /// Draws the current frame into the back buffer without presenting it (read it back with
  /// readFramePixels / saveScreenshot, then present()).
  /// With `onlyIfChanged`, a frame that looks like the last one is not drawn (false returned;
  /// present nothing then).
  bool drawFrame(bool onlyIfChanged = false);
  void present();
  /// Makes the window's GL context the current one again, if another GL user of the process
  /// (a second window, SDL's own renderer) took it.
  void makeCurrent();
  /// Writes the current back buffer to a PNG file. Call after drawFrame(), before present().
  bool saveScreenshot(const std::string& path);

  bool quitRequested() const { return quit_; }
  /// Switches between a window and full screen (what F11 and Alt+Enter do).
  void setFullscreen(bool on);
  void toggleFullscreen() { setFullscreen(!fullscreen_); }
  bool isFullscreen() const { return fullscreen_; }
  /// The window's size out of full screen (its current size while windowed).
  int windowedWidth() const { return fullscreen_ ? windowedW_ : winW_; }
  int windowedHeight() const { return fullscreen_ ? windowedH_ : winH_; }
  /// True while the window is minimized or hidden (stepping and drawing stopped).
  bool isSuspended() const { return suspended_; }
  int drawableWidth() const { return drawW_; }
  int drawableHeight() const { return drawH_; }
  int windowWidth() const { return winW_; }
  int windowHeight() const { return winH_; }
  /// The part of the drawable the game is drawn in (all of it unless letterboxed).
  Viewport viewport() const { return viewport_; }
  SDL_Window* window() const { return window_; }
  Gles2Renderer& renderer() { return renderer_; }
  bool hasVsync() const { return vsync_; }
  /// Frames swapped to the screen since the window opened.
  uint64_t framesPresented() const { return framesPresented_; }
  /// How many presents were drawn because the window lost its picture (exposed, resized,
  /// restored), with or without a step in the same loop.
  uint64_t framesRedrawnForTheWindow() const { return windowRedraws_; }

  /// Handles one SDL event (public so tests can feed synthetic ones).
  void handleEvent(const SDL_Event& e);

 private:
  void updateSizes();
  void cancelTouch();
  void suspend();
  void resume();
  Vec2 toDesign(float px, float py, bool* inside = nullptr) const;
  // A touch source: the mouse, or one finger of a touch device.
  struct Source {
    bool mouse = true;
    int64_t finger = 0;
    bool operator==(const Source& o) const { return mouse == o.mouse && finger == o.finger; }
  };
  void touchBegan(Source s, Vec2 p, bool inViewport);
  void touchMoved(Source s, Vec2 p);
  void touchEnded(Source s, Vec2 p);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool videoInit_ = false;
  Gles2Renderer renderer_;
  bool vsync_ = false;
  bool needsRedraw_ = true;  // the window's picture is stale whether or not the game stepped
  uint64_t framesPresented_ = 0;
  uint64_t windowRedraws_ = 0;
  bool quit_ = false;
  bool suspended_ = false;
  bool fullscreen_ = false;
  int windowedW_ = 0, windowedH_ = 0;
  int swallowedKey_ = 0;  // the key that switched full screen: its release is not the game's
  bool minimized_ = false, hidden_ = false, background_ = false;
  int drawW_ = 0, drawH_ = 0, winW_ = 0, winH_ = 0;
  Viewport viewport_;
  uint64_t lastCounter_ = 0;
  double accumulator_ = 0.0;
  // The source holding the engine's one touch, while touchDown_.
  bool touchDown_ = false;
  Source touchSource_;
  Vec2 lastTouch_;
};

}  // namespace eng::sdl
