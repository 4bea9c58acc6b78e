// Browser canvas, WebGL context, animation-frame loop and input: see the header.
#include "web_app.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/director.h"
#include "engine/events.h"
#include "engine/files.h"

namespace eng::web {

namespace {
constexpr double kStepMs = 1000.0 / 60.0;
// After a stall of more than this many frames the rest is dropped (as on the desktop).
constexpr int kMaxStepsPerFrame = 5;
constexpr int kMouse = -1;
const char* const kCanvas = "#canvas";

// The canvas's top-left corner in CSS pixels from the viewport's (it is centred by the page).
EM_JS(void, sweetswap_canvas_origin, (double* out), {
  var r = document.getElementById('canvas').getBoundingClientRect();
  HEAPF64[out >> 3] = r.left;
  HEAPF64[(out >> 3) + 1] = r.top;
});

EM_JS(double, sweetswap_window_width, (), { return window.innerWidth; });
EM_JS(double, sweetswap_window_height, (), { return window.innerHeight; });

WebApp* self(void* userData) { return static_cast<WebApp*>(userData); }

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* ud) {
  if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
  double x = double(e->clientX), y = double(e->clientY);
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN: self(ud)->touchBegan(kMouse, x, y); return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEMOVE: self(ud)->touchMoved(kMouse, x, y); return EM_FALSE;
    case EMSCRIPTEN_EVENT_MOUSEUP: self(ud)->touchEnded(kMouse, x, y); return EM_FALSE;
    default: return EM_FALSE;
  }
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* ud) {
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    int id = int(t.identifier) & 0x7fffffff;
    double x = double(t.clientX), y = double(t.clientY);
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART: self(ud)->touchBegan(id, x, y); break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE: self(ud)->touchMoved(id, x, y); break;
      case EMSCRIPTEN_EVENT_TOUCHEND: self(ud)->touchEnded(id, x, y); break;
      default: self(ud)->cancelTouch(); break;
    }
  }
  // Handled here: no scrolling or zooming of the page, no mouse events made up from the touch.
  return EM_TRUE;
}

int keyCodeFor(const char* key) {
  std::string k = key;
  if (k == "Escape" || k == "Backspace" || k == "GoBack" || k == "BrowserBack") return kKeyBack;
  if (k == "Enter") return kKeyEnter;
  if (k == " ") return kKeySpace;
  if (k == "ArrowLeft") return kKeyLeft;
  if (k == "ArrowRight") return kKeyRight;
  if (k == "ArrowUp") return kKeyUp;
  if (k == "ArrowDown") return kKeyDown;
  if (k == "PageUp") return kKeyPageUp;
  if (k == "PageDown") return kKeyPageDown;
  return kKeyNone;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* ud) {
  int code = keyCodeFor(e->key);
  if (code == kKeyNone || self(ud)->paused) return EM_FALSE;
  // A held arrow or page key repeats (scrolling the map, moving the cursor); others do not.
  const bool repeats = (code >= kKeyLeft && code <= kKeyDown) || code == kKeyPageUp ||
                       code == kKeyPageDown;
  if (!e->repeat || (repeats && type == EMSCRIPTEN_EVENT_KEYDOWN))
    self(ud)->key(code, type == EMSCRIPTEN_EVENT_KEYDOWN);
  return EM_TRUE;  // Backspace must not navigate, Space must not scroll
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void* ud) {
  self(ud)->updateSizes();
  return EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* ud) {
  self(ud)->setHidden(e->hidden);
  return EM_FALSE;
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* ud) {
  self(ud)->cancelTouch();  // its release would go to another window
  return EM_FALSE;
}

EM_BOOL onFrame(double nowMs, void* ud) { return self(ud)->frame(nowMs) ? EM_TRUE : EM_FALSE; }

// The app the page's own listeners reach (index.html: the wheel over the canvas, the loss and
// return of the WebGL context), through the exported functions at the end of this file.
WebApp* gPageApp = nullptr;

}  // namespace

void canvasCssSize(double winW, double winH, double aspect, double& cssW, double& cssH) {
  cssW = std::max(winW, 1.0);
  cssH = std::max(winH, 1.0);
  if (aspect > 0) {
    // Keep the shape: full width if that fits, else full height.
    if (cssW * aspect > cssH) cssW = std::max(std::floor(cssH / aspect), 1.0);
    else cssH = std::max(std::floor(cssW * aspect), 1.0);
    return;
  }
  // The narrowest frame the game fits: 768 x 1024 design units (HUD over the whole board).
  double column = std::floor(cssH * 768.0 / 1024.0);
  if (column < cssW) cssW = std::max(column, 1.0);
}

Vec2 canvasToDesign(double x, double y, double cssW, double cssH, Vec2 origin, Size vis,
                    bool* inside) {
  if (cssW <= 0 || cssH <= 0) {
    if (inside) *inside = false;
    return origin;
  }
  double u = x / cssW, v = y / cssH;
  if (inside) *inside = u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0;
  u = std::clamp(u, 0.0, 1.0);
  v = std::clamp(v, 0.0, 1.0);
  return {origin.x + float(u) * vis.width, origin.y + vis.height - float(v) * vis.height};
}

bool WebApp::init() {
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_TRUE;
  attrs.stencil = EM_TRUE;
  attrs.antialias = EM_FALSE;
  attrs.premultipliedAlpha = EM_TRUE;
  attrs.preserveDrawingBuffer = EM_FALSE;
  attrs.majorVersion = 1;
  attrs.minorVersion = 0;
  attrs.enableExtensionsByDefault = EM_TRUE;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(kCanvas, &attrs);
  if (ctx <= 0) {
    logError("web: this browser cannot give the page a WebGL context");
    return false;
  }
  context_ = int(ctx);
  emscripten_webgl_make_context_current(ctx);
  emscripten_webgl_get_context_attributes(ctx, &attrs);
  if (!attrs.stencil) logError("web: the WebGL context has no stencil; clipping will not show");
  if (!renderer_.init()) {
    logError("web: the WebGL context cannot run our shaders");
    return false;
  }
  Director::get()->setRenderer(&renderer_);
  updateSizes();
  return true;
}

void WebApp::start() {
  emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, onMouse);
  // Moves and releases are followed over the whole page, so a drag that leaves the canvas
  // still ends (held at the canvas's edge).
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, onMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, onMouse);
  emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, onTouch);
  emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, onTouch);
  emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, onTouch);
  emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, onTouch);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onKey);
  gPageApp = this;
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onResize);
  emscripten_set_visibilitychange_callback(this, EM_FALSE, onVisibility);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onBlur);
  EmscriptenVisibilityChangeEvent v;
  if (emscripten_get_visibility_status(&v) == EMSCRIPTEN_RESULT_SUCCESS) setHidden(v.hidden);
  emscripten_request_animation_frame_loop(onFrame, this);
}

void WebApp::contextLost() {
  if (contextLost_) return;
  contextLost_ = true;
  // Every GL object went with the context: forget them (no GL call can reach them now).
  renderer_.abandonContext();
  logError("web: the browser took the WebGL context away; the game waits for it back");
}

void WebApp::contextRestored() {
  if (!contextLost_) return;
  emscripten_webgl_make_context_current(context_);
  if (!renderer_.init()) {
    logError("web: the restored WebGL context cannot run our shaders");
    if (onGraphicsFailed) onGraphicsFailed();
    return;
  }
  contextLost_ = false;
  renderer_.setViewport(drawW_, drawH_, Viewport{0, 0, drawW_, drawH_});
  Director::get()->setRenderer(&renderer_);
  Director::get()->invalidateFrame();  // the canvas is blank: the next frame draws whatever it holds
  ++contextsRestored_;
  log("web: the WebGL context is back; shaders, buffers and pictures are made again");
}

void WebApp::updateSizes() {
  double cssW = 0, cssH = 0;
  canvasCssSize(sweetswap_window_width(), sweetswap_window_height(), aspect_, cssW, cssH);
  if (aspect_ <= 0) aspect_ = cssH / cssW;
  double ratio = emscripten_get_device_pixel_ratio();
  if (!(ratio > 0)) ratio = 1.0;
  int w = std::max(1, int(std::lround(cssW * ratio)));
  int h = std::max(1, int(std::lround(cssH * ratio)));
  cssW_ = cssW;
  cssH_ = cssH;
  emscripten_set_element_css_size(kCanvas, cssW, cssH);
  if (w == drawW_ && h == drawH_) return;
  drawW_ = w;
  drawH_ = h;
  emscripten_set_canvas_element_size(kCanvas, w, h);
  renderer_.setViewport(w, h, Viewport{0, 0, w, h});
  // The game's frame keeps the first shape exactly (the canvas's shape can only follow it to
  // the nearest pixel), so the visible size the screens were laid out for never changes.
  if (frameAspect_ <= 0) frameAspect_ = double(h) / double(w);
  Director::get()->setFrameSize(float(w), float(double(w) * frameAspect_));
}

Vec2 WebApp::toDesign(double clientX, double clientY, bool* inside) {
  double origin[2] = {0, 0};
  sweetswap_canvas_origin(origin);
  Director* d = Director::get();
  return canvasToDesign(clientX - origin[0], clientY - origin[1], cssW_, cssH_,
                        d->getVisibleOrigin(), d->getVisibleSize(), inside);
}

void WebApp::touchBegan(int source, double x, double y) {
  // The same source pressing again means its release was lost: end the old touch first.
  if (touchDown_ && touchSource_ == source) touchEnded(source, x, y);
  if (touchDown_ || hidden_ || paused) return;  // one touch at a time
  bool inside = false;
  Vec2 p = toDesign(x, y, &inside);
  if (!inside) return;
  touchDown_ = true;
  touchSource_ = source;
  lastTouch_ = p;
  Director::get()->getEventDispatcher()->dispatchTouchBegan(0, p);
}

void WebApp::touchMoved(int source, double x, double y) {
  if (!touchDown_ || touchSource_ != source) return;
  lastTouch_ = toDesign(x, y, nullptr);
  Director::get()->getEventDispatcher()->dispatchTouchMoved(0, lastTouch_);
}

void WebApp::touchEnded(int source, double x, double y) {
  if (!touchDown_ || touchSource_ != source) return;
  touchDown_ = false;
  lastTouch_ = toDesign(x, y, nullptr);
  Director::get()->getEventDispatcher()->dispatchTouchEnded(0, lastTouch_);
}

void WebApp::cancelTouch() {
  if (!touchDown_) return;
  touchDown_ = false;
  Director::get()->getEventDispatcher()->dispatchTouchCancelled(0, lastTouch_);
}

void WebApp::wheel(float lines) {
  if (!hidden_) Director::get()->getEventDispatcher()->dispatchScroll(lines);
}

void WebApp::key(int code, bool down) {
  if (!hidden_) Director::get()->getEventDispatcher()->dispatchKey(code, down);
}

void WebApp::setHidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  if (hidden) {
    cancelTouch();
    Director::get()->stopAnimation();
  } else {
    Director::get()->startAnimation();
    lastMs_ = -1.0;  // the time spent away is not game time
    accumulator_ = 0.0;
    updateSizes();
  }
}

bool WebApp::frame(double nowMs) {
  Director* d = Director::get();
  if (ended_) return false;
  if (d->isEnding()) {
    ended_ = true;
    if (onEnd) onEnd();
    return false;
  }
  if (hidden_ || paused || d->isAnimationStopped() || manualClock) {
    lastMs_ = -1.0;
    if (manualClock && !hidden_ && !contextLost_) {
      emscripten_webgl_make_context_current(context_);
      d->drawFrame();
    }
    return true;
  }
  if (lastMs_ < 0) lastMs_ = nowMs - kStepMs;  // the first frame steps once
  accumulator_ += std::clamp(nowMs - lastMs_, 0.0, 1000.0);
  lastMs_ = nowMs;
  int steps = 0;
  while (accumulator_ >= kStepMs && steps < kMaxStepsPerFrame && !d->isEnding()) {
    d->step();
    accumulator_ -= kStepMs;
    ++steps;
  }
  if (accumulator_ >= kStepMs) accumulator_ = std::fmod(accumulator_, kStepMs);
  // Only a frame that differs from the last one is drawn: a canvas that is not drawn on keeps
  // showing its picture, and the browser composites nothing new. While the browser has taken
  // the context away the game goes on and drawing waits.
  if (!contextLost_) {
    emscripten_webgl_make_context_current(context_);
    d->drawFrame(true);
  }
  if (afterFrame && steps > 0) afterFrame();
  return true;
}

void WebApp::stepFrames(int frames) {
  Director* d = Director::get();
  for (int i = 0; i < frames && !d->isEnding(); ++i) d->step();
  if (afterFrame && frames > 0) afterFrame();
}

}  // namespace eng::web

// Called by the page (index.html); nothing happens before the game has started.
extern "C" {
EMSCRIPTEN_KEEPALIVE void sweetswap_wheel(double notches) {
  if (eng::web::gPageApp) eng::web::gPageApp->wheel(float(notches));
}
EMSCRIPTEN_KEEPALIVE void sweetswap_context_lost() {
  if (eng::web::gPageApp) eng::web::gPageApp->contextLost();
}
EMSCRIPTEN_KEEPALIVE void sweetswap_context_restored() {
  if (eng::web::gPageApp) eng::web::gPageApp->contextRestored();
}
}
