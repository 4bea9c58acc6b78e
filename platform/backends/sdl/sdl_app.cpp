// Desktop window, context, main loop and input: see the header.
#define SDL_MAIN_HANDLED
#include "sdl_app.h"

#include <cstring>

#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/director.h"
#include "engine/events.h"
#include "engine/files.h"
#include "driver_code.h"
#include "screenshot.h"

namespace eng::sdl {

namespace {
constexpr double kStep = 1.0 / 60.0;
// Catch-up cap: after a stall of more than this many frames the rest is dropped, so a slow
// machine runs the game slower instead of freezing in a spiral of catch-up steps.
constexpr int kMaxStepsPerLoop = 5;

// Big blocks (decoded pictures, the GL driver's storage of textures) get pages of their own,
// given back to the system the moment they are freed. glibc otherwise raises this threshold to
// the largest block freed so far, after which pictures land in the heap, whose holes it keeps:
// a window that has shown the level map and then a level would hold the memory of both.
void giveBigBlocksBack() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

int keyCodeFor(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE:
    case SDLK_AC_BACK:
      return kKeyBack;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return kKeyEnter;
    case SDLK_SPACE:
      return kKeySpace;
    case SDLK_LEFT:
      return kKeyLeft;
    case SDLK_RIGHT:
      return kKeyRight;
    case SDLK_UP:
      return kKeyUp;
    case SDLK_DOWN:
      return kKeyDown;
    case SDLK_PAGEUP:
      return kKeyPageUp;
    case SDLK_PAGEDOWN:
      return kKeyPageDown;
    default:
      return kKeyNone;
  }
}
}  // namespace

Viewport letterboxViewport(int drawW, int drawH) {
  if (drawW <= 0 || drawH <= 0) return {};
  // The narrowest frame the game fits: 768 x 1024 design units (HUD over the whole board).
  int64_t width = int64_t(drawH) * 768 / 1024;
  if (width >= drawW) return {0, 0, drawW, drawH};
  int w = int(std::max<int64_t>(width, 1));
  return {(drawW - w) / 2, 0, w, drawH};
}

Vec2 windowToDesign(float px, float py, Size window, Size drawable, Viewport vp, Vec2 origin,
                    Size vis, bool* inside) {
  if (window.width <= 0 || window.height <= 0 || drawable.width <= 0 || drawable.height <= 0 ||
      vp.width <= 0 || vp.height <= 0) {
    if (inside) *inside = false;
    return origin;
  }
  // Window units to drawable pixels, y still down from the top.
  float x = px * drawable.width / window.width, y = py * drawable.height / window.height;
  float top = drawable.height - float(vp.y + vp.height);
  float u = (x - float(vp.x)) / float(vp.width), v = (y - top) / float(vp.height);
  if (inside) *inside = u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f;
  u = std::clamp(u, 0.0f, 1.0f);
  v = std::clamp(v, 0.0f, 1.0f);
  return {origin.x + u * vis.width, origin.y + vis.height - v * vis.height};
}

int softwareRasterizerThreads(long long pixels, int cores) {
  const long long perThread = 3LL << 18;
  const int want = int(std::clamp((pixels + perThread - 1) / perThread, 2LL, 8LL));
  return std::max(1, std::min(want, cores));
}

SdlApp::SdlApp() = default;
SdlApp::~SdlApp() { shutdown(); }

bool SdlApp::init(const SdlAppConfig& config) {
  shutdown();
  giveBigBlocksBack();
  // What was loaded before the video system and the GL driver came (see driver_code.h).
  const std::set<std::string> librariesBefore = loadedLibraries();
  SDL_SetMainReady();
  // The mouse is our finger already; SDL must not also turn it into touch events.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Without a display SDL quietly falls back to a driver that shows nothing; a player would be
  // left with a game running where nobody can see it. Only take such a driver when asked for.
  // A display that is named but does not answer at once (a busy X server still closing this
  // process's last connection) is asked again a few times before giving up.
  auto showsNothing = [](const char* d) {
    return d && (std::strcmp(d, "offscreen") == 0 || std::strcmp(d, "dummy") == 0) &&
           !SDL_getenv("SDL_VIDEODRIVER");
  };
  const bool displayNamed = SDL_getenv("DISPLAY") || SDL_getenv("WAYLAND_DISPLAY");
  const char* driver = nullptr;
  for (int attempt = 0;; ++attempt) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      logError(std::string("window: cannot start the video system: ") + SDL_GetError());
      return false;
    }
    driver = SDL_GetCurrentVideoDriver();
    if (!showsNothing(driver) || !displayNamed || attempt == 4) break;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_Delay(100);
  }
  videoInit_ = true;
  if (showsNothing(driver)) {
    logError("window: no display found (SDL could only offer its '" + std::string(driver) +
             "' driver)");
    shutdown();
    return false;
  }

  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

  // Mesa's software rasterizer reads its thread count when the GL library first opens (with the
  // window): a player's own setting stands; other drivers ignore the variable.
  // The count stays for the whole run, so it is sized for the larger of the window and the
  // screen: a window made full-screen later must still keep up.
  if (!SDL_getenv("LP_NUM_THREADS")) {
    long long pixels = (long long)std::max(config.width, 1) * std::max(config.height, 1);
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0)
      pixels = std::max(pixels, (long long)std::max(mode.w, 1) * std::max(mode.h, 1));
    const int threads = softwareRasterizerThreads(pixels, SDL_GetCPUCount());
    SDL_setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
  }
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                 (config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN) |
                 (config.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             config.width, config.height, flags);
  if (!window_) {
    logError(std::string("window: cannot open a window: ") + SDL_GetError());
    shutdown();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    logError(std::string("window: cannot create an OpenGL ES 2.0 context: ") + SDL_GetError());
    shutdown();
    return false;
  }
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
  if (config.vsync)
    vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
  else
    SDL_GL_SetSwapInterval(0);
  int stencil = 0;
  SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
  if (stencil < 8) logError("window: the context has no 8-bit stencil; clipping will not show");

  Gles2Renderer::Options rendererOptions = config.renderer;
  if (!rendererOptions.procAddress) rendererOptions.procAddress = SDL_GL_GetProcAddress;
  if (!renderer_.init(rendererOptions)) {
    logError("window: the OpenGL ES 2.0 context cannot run our shaders");
    shutdown();
    return false;
  }
  Director::get()->setRenderer(&renderer_);
  // The driver's start-up has run: its code need not stay resident.
  releaseCodeLoadedSince(librariesBefore);
  // Full screen from the start, when asked, is the window manager's to give (so the window
  // never shows small first); SDL reports the screen's size either way.
  fullscreen_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  windowedW_ = config.width;
  windowedH_ = config.height;
  swallowedKey_ = 0;
  updateSizes();
  quit_ = false;
  minimized_ = hidden_ = background_ = suspended_ = false;
  touchDown_ = false;
  accumulator_ = 0.0;
  lastCounter_ = SDL_GetPerformanceCounter();
  needsRedraw_ = true;
  return true;
}

void SdlApp::shutdown() {
  if (Director::get()->getRenderer() == &renderer_) Director::get()->setRenderer(nullptr);
  if (context_) {
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    renderer_.shutdown();
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
  }
  if (window_) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (videoInit_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    videoInit_ = false;
  }
  touchDown_ = false;
}

void SdlApp::setFullscreen(bool on) {
  if (!window_ || on == fullscreen_) return;
  if (on) {
    windowedW_ = winW_;
    windowedH_ = winH_;
  }
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    logError(std::string("window: cannot switch full screen: ") + SDL_GetError());
    return;
  }
  fullscreen_ = on;
  // Without a window manager (or with some) the window keeps the screen's size: give it back
  // the size it had.
  if (!on && windowedW_ > 0 && windowedH_ > 0) SDL_SetWindowSize(window_, windowedW_, windowedH_);
  cancelTouch();  // the picture moves under the finger
  updateSizes();
  needsRedraw_ = true;
}

void SdlApp::updateSizes() {
  if (!window_) return;
  SDL_GetWindowSize(window_, &winW_, &winH_);
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  // A minimized window may report 0 x 0: keep the last real size.
  if (w > 0 && h > 0) {
    drawW_ = w;
    drawH_ = h;
    viewport_ = letterboxViewport(w, h);
    renderer_.setViewport(w, h, viewport_);
    Director::get()->setFrameSize(float(viewport_.width), float(viewport_.height));
  }
}

Vec2 SdlApp::toDesign(float px, float py, bool* inside) const {
  Director* d = Director::get();
  return windowToDesign(px, py, Size(float(winW_), float(winH_)),
                        Size(float(drawW_), float(drawH_)), viewport_, d->getVisibleOrigin(),
                        d->getVisibleSize(), inside);
}

void SdlApp::touchBegan(Source s, Vec2 p, bool inViewport) {
  // The same source pressing again means its release was lost (it happened outside our
  // window): end the old touch where it was last seen, so input never stays stuck.
  if (touchDown_ && touchSource_ == s) touchEnded(s, lastTouch_);
  if (touchDown_) return;  // one touch at a time: later fingers wait for the first to lift
  if (!inViewport) return;  // a press on a letterbox bar is not a press on the game
  touchDown_ = true;
  touchSource_ = s;
  lastTouch_ = p;
  Director::get()->getEventDispatcher()->dispatchTouchBegan(0, p);
}

void SdlApp::touchMoved(Source s, Vec2 p) {
  if (!touchDown_ || !(touchSource_ == s)) return;
  lastTouch_ = p;
  Director::get()->getEventDispatcher()->dispatchTouchMoved(0, p);
}

void SdlApp::touchEnded(Source s, Vec2 p) {
  if (!touchDown_ || !(touchSource_ == s)) return;
  touchDown_ = false;
  Director::get()->getEventDispatcher()->dispatchTouchEnded(0, p);
}

void SdlApp::cancelTouch() {
  if (!touchDown_) return;
  touchDown_ = false;
  Director::get()->getEventDispatcher()->dispatchTouchCancelled(0, lastTouch_);
}

void SdlApp::suspend() {
  suspended_ = true;
  cancelTouch();
  Director::get()->stopAnimation();
}

void SdlApp::resume() {
  suspended_ = false;
  Director::get()->startAnimation();
  // The time spent away is not game time.
  accumulator_ = 0.0;
  lastCounter_ = SDL_GetPerformanceCounter();
  updateSizes();
  needsRedraw_ = true;
}

void SdlApp::handleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      quit_ = true;
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      background_ = true;
      break;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
      background_ = false;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          updateSizes();
          needsRedraw_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          needsRedraw_ = true;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          minimized_ = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          minimized_ = false;
          updateSizes();
          needsRedraw_ = true;
          break;
        case SDL_WINDOWEVENT_HIDDEN:
          hidden_ = true;
          break;
        case SDL_WINDOWEVENT_SHOWN:
          hidden_ = false;
          needsRedraw_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          cancelTouch();  // its release would go to another window
          break;
        case SDL_WINDOWEVENT_CLOSE:
          quit_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      // Touches that SDL also reports as mouse clicks come through the finger events.
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
        bool inside = false;
        Vec2 p = toDesign(float(e.button.x), float(e.button.y), &inside);
        touchBegan(Source{}, p, inside);
      }
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID)
        touchMoved(Source{}, toDesign(float(e.motion.x), float(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        touchEnded(Source{}, toDesign(float(e.button.x), float(e.button.y)));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions are 0..1 across the window.
      bool inside = false;
      Vec2 p = toDesign(e.tfinger.x * float(winW_), e.tfinger.y * float(winH_), &inside);
      Source s{false, int64_t(e.tfinger.fingerId)};
      if (e.type == SDL_FINGERDOWN) touchBegan(s, p, inside);
      else if (e.type == SDL_FINGERMOTION) touchMoved(s, p);
      else touchEnded(s, p);
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      float lines = e.wheel.preciseY;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) lines = -lines;
      Director::get()->getEventDispatcher()->dispatchScroll(lines);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Keycode sym = e.key.keysym.sym;
      // A held arrow or page key goes on scrolling the map or moving the cursor; any other
      // held key is one press.
      const bool repeats = sym == SDLK_LEFT || sym == SDLK_RIGHT || sym == SDLK_UP ||
                           sym == SDLK_DOWN || sym == SDLK_PAGEUP || sym == SDLK_PAGEDOWN;
      if (e.key.repeat && !(repeats && e.type == SDL_KEYDOWN)) break;
      const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
      if (e.type == SDL_KEYDOWN &&
          (sym == SDLK_F11 || (enter && (e.key.keysym.mod & KMOD_ALT) != 0))) {
        swallowedKey_ = sym;
        toggleFullscreen();
        break;
      }
      if (e.type == SDL_KEYUP && swallowedKey_ != SDLK_UNKNOWN && sym == swallowedKey_) {
        swallowedKey_ = 0;
        break;
      }
      int code = keyCodeFor(e.key.keysym.sym);
      if (code == kKeyNone && e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) code = kKeyBack;
      if (code != kKeyNone)
        Director::get()->getEventDispatcher()->dispatchKey(code, e.type == SDL_KEYDOWN);
      break;
    }
    default:
      break;
  }
  bool away = minimized_ || hidden_ || background_;
  if (away && !suspended_) suspend();
  else if (!away && suspended_) resume();
}

bool SdlApp::pumpEvents() {
  if (!window_) return false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) handleEvent(e);
  return !(quit_ || Director::get()->isEnding());
}

namespace {
// Scripts run on the virtual clock: a minimized window must not stall or change a replay. While
// the window (not the game) has stopped the Director, this lifts the stop for one scripted call.
class ScriptedRun {
 public:
  explicit ScriptedRun(bool suspendedByWindow)
      : lifted_(suspendedByWindow && Director::get()->isAnimationStopped()) {
    if (lifted_) Director::get()->startAnimation();
  }
  ~ScriptedRun() {
    if (lifted_) Director::get()->stopAnimation();
  }

 private:
  bool lifted_;
};
}  // namespace

void SdlApp::makeCurrent() {
  if (context_ && SDL_GL_GetCurrentContext() != static_cast<SDL_GLContext>(context_))
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

bool SdlApp::drawFrame(bool onlyIfChanged) {
  if (!context_) return false;
  makeCurrent();
  Director* d = Director::get();
  // Director::reset() forgets the renderer and the frame size: give them back.
  if (!d->getRenderer()) {
    d->setRenderer(&renderer_);
    updateSizes();
  }
  ScriptedRun run(suspended_);
  return d->drawFrame(onlyIfChanged);
}

void SdlApp::present() {
  if (!window_) return;
  SDL_GL_SwapWindow(window_);
  ++framesPresented_;
}

bool SdlApp::saveScreenshot(const std::string& path) {
  if (!context_) return false;
  return saveFramePng(path, drawW_, drawH_);
}

bool SdlApp::runOnce() {
  if (!pumpEvents()) return false;
  Director* d = Director::get();
  if (suspended_ || d->isAnimationStopped()) {
    // Nothing to draw: sleep until something happens (or a short while passes).
    SDL_WaitEventTimeout(nullptr, 100);
    lastCounter_ = SDL_GetPerformanceCounter();
    accumulator_ = 0.0;
    return !quit_;
  }
  uint64_t now = SDL_GetPerformanceCounter();
  accumulator_ += double(now - lastCounter_) / double(SDL_GetPerformanceFrequency());
  lastCounter_ = now;
  int steps = 0;
  while (accumulator_ >= kStep && steps < kMaxStepsPerLoop && !d->isEnding()) {
    d->step();
    accumulator_ -= kStep;
    ++steps;
  }
  if (accumulator_ >= kStep) accumulator_ = std::fmod(accumulator_, kStep);
  // A frame is drawn and presented only when it differs from the last one: the game stepped and
  // something on screen changed, or the window lost its picture (exposed, resized, restored).
  // A game at rest (a settled board, the map standing still) draws and presents nothing.
  if (steps > 0 || needsRedraw_) {
    if (needsRedraw_) {
      ++windowRedraws_;
      drawFrame(false);
      present();
    } else if (drawFrame(true)) {
      present();
    }
    needsRedraw_ = false;
  }
  // Sleep until the next step is due, waking at once for input. Vsync alone does not pace a loop
  // that has nothing new to present, and some drivers accept a swap interval without keeping it.
  if (!(quit_ || d->isEnding())) {
    double spent = double(SDL_GetPerformanceCounter() - lastCounter_) /
                   double(SDL_GetPerformanceFrequency());
    double wait = kStep - accumulator_ - spent;
    if (wait > 0.0) SDL_WaitEventTimeout(nullptr, int(std::ceil(wait * 1000.0)));
  }
  return !(quit_ || d->isEnding());
}

bool SdlApp::stepAndDraw(int frames) {
  pumpEvents();
  Director* d = Director::get();
  {
    ScriptedRun run(suspended_);
    for (int i = 0; i < frames && !d->isEnding(); ++i) d->step();
  }
  drawFrame();
  present();
  accumulator_ = 0.0;
  lastCounter_ = SDL_GetPerformanceCounter();
  return !(quit_ || d->isEnding());
}

void SdlApp::run() {
  while (runOnce()) {
  }
}

}  // namespace eng::sdl
