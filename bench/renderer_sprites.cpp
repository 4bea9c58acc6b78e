// Timed command: N textured, alpha-blended, moving and spinning sprites from one atlas, drawn by
// our GLES2 renderer and by SDL2's own SDL_Renderer (its GLES2 driver, batching on) in windows
// of the same size. Prints the median frame time of each and their ratio for every N.
//
// A frame is: move the sprites, build and submit every sprite, present, glFinish. Timed three
// ways: CPU time of the submitting thread (building and submitting, the driver's vertex work
// included), CPU time of the whole process (on a software GL such as llvmpipe this adds the
// rasterizer threads, the same pixels for both) and wall time.
// "ours" submits one drawQuads() per sprite, as SDL gets one SDL_RenderCopyExF() per sprite;
// "scene" is the same through the engine's scene graph (N Sprite nodes, Director::drawFrame).
// Two ways to run them: in turn (the default), each renderer alone in the process, ours, SDL's,
// SDL's, ours, every figure the mean of its two runs; or side by side (--side-by-side), both
// windows open and the renderers drawing alternate frames, so a slow spell of the machine falls
// on both alike. On llvmpipe SDL's frames come out faster side by side (50k sprites: about 21-28
// ms against 33), ours about the same, so the ratio is higher that way.
//
// Run: xvfb-run -a build/bench_renderer_sprites [--side-by-side] [frames] [N ...]
//      (default 60 frames; 1000 10000 50000 sprites)
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <GLES2/gl2.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "backends/sdl/sdl_app.h"
#include "engine/director.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/texture.h"

namespace {

constexpr int kWinW = 432, kWinH = 640;
constexpr int kAtlas = 256, kCells = 4;  // 4 x 4 cells of 64 x 64 pixels
constexpr float kHalf = 16.0f;           // sprites are 32 x 32 design units

struct Mover {
  float x, y, vx, vy, angle, spin;
  int cell;
};

std::vector<uint8_t> atlasPixels() {
  // Soft-edged discs in 16 colours, premultiplied.
  std::vector<uint8_t> px(kAtlas * kAtlas * 4, 0);
  const int cell = kAtlas / kCells;
  for (int y = 0; y < kAtlas; ++y)
    for (int x = 0; x < kAtlas; ++x) {
      int c = (y / cell) * kCells + x / cell;
      float dx = float(x % cell) - cell / 2.0f + 0.5f, dy = float(y % cell) - cell / 2.0f + 0.5f;
      float a = std::clamp((cell / 2.0f - std::sqrt(dx * dx + dy * dy)) / 4.0f, 0.0f, 1.0f);
      uint8_t* p = &px[size_t(y * kAtlas + x) * 4];
      p[0] = uint8_t(((c * 53) % 256) * a);
      p[1] = uint8_t(((c * 97 + 60) % 256) * a);
      p[2] = uint8_t(((c * 31 + 120) % 256) * a);
      p[3] = uint8_t(255 * a);
    }
  return px;
}

std::vector<Mover> makeMovers(int n, float w, float h) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> ux(0, w), uy(0, h), uv(-3, 3), ua(0, 360);
  std::uniform_int_distribution<int> uc(0, kCells * kCells - 1);
  std::vector<Mover> m(static_cast<size_t>(n));
  for (auto& s : m) s = {ux(rng), uy(rng), uv(rng), uv(rng), ua(rng), uv(rng), uc(rng)};
  return m;
}

void move(std::vector<Mover>& ms, float w, float h) {
  for (auto& s : ms) {
    s.x += s.vx;
    s.y += s.vy;
    if (s.x < 0 || s.x > w) s.vx = -s.vx;
    if (s.y < 0 || s.y > h) s.vy = -s.vy;
    s.angle += s.spin;
  }
}

double clockNow(clockid_t id) {
  timespec t;
  clock_gettime(id, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
double wallNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Timing {
  double threadMs = 0, processMs = 0, wallMs = 0;
};

// Per-frame samples of one way of drawing.
struct Samples {
  std::vector<double> th, pr, wall;
  template <class F>
  void time(F&& frame) {
    double t0 = clockNow(CLOCK_THREAD_CPUTIME_ID), p0 = clockNow(CLOCK_PROCESS_CPUTIME_ID),
           w0 = wallNow();
    frame();
    th.push_back((clockNow(CLOCK_THREAD_CPUTIME_ID) - t0) * 1e3);
    pr.push_back((clockNow(CLOCK_PROCESS_CPUTIME_ID) - p0) * 1e3);
    wall.push_back((wallNow() - w0) * 1e3);
  }
  Timing median() {
    auto mid = [](std::vector<double>& v) {
      std::sort(v.begin(), v.end());
      return v.empty() ? 0.0 : v[v.size() / 2];
    };
    return {mid(th), mid(pr), mid(wall)};
  }
};

struct Result {
  Timing direct, scene, sdl;
  int drawCalls = 0, sceneDrawCalls = 0;
};

// Our renderer in a window of its own: N sprites drawn directly (one drawQuads() per sprite) and
// N sprite nodes drawn through the scene graph.
class Ours {
 public:
  explicit Ours(int n) {
    eng::Director::reset();
    eng::sdl::SdlAppConfig cfg;
    cfg.width = kWinW;
    cfg.height = kWinH;
    cfg.vsync = false;
    ok_ = app_.init(cfg);
    if (!ok_) return;
    eng::Director* d = eng::Director::get();
    w_ = d->getVisibleSize().width;
    h_ = d->getVisibleSize().height;
    tex_ = eng::Texture::createFromPixels(kAtlas, kAtlas, atlasPixels());
    movers_ = makeMovers(n, w_, h_);
    for (int c = 0; c < kCells * kCells; ++c)
      cells_.push_back(eng::SpriteFrame::create(
          tex_, eng::Rect(float(c % kCells * 64), float(c / kCells * 64), 64, 64), false,
          eng::Vec2(), eng::Size(64, 64)));
    scene_ = eng::Scene::create();
    sceneMovers_ = makeMovers(n, w_, h_);
    for (const Mover& s : sceneMovers_) {
      auto sp = eng::Sprite::createWithSpriteFrame(cells_[size_t(s.cell)]);
      sp->setScale(0.5f);
      scene_->addChild(sp);
      sprites_.push_back(sp);
    }
    d->runWithScene(scene_);
    d->step();
  }
  ~Ours() {
    app_.makeCurrent();
    scene_ = nullptr;
    eng::Director::reset();
    app_.shutdown();
  }
  bool ok() const { return ok_; }
  void makeCurrent() { app_.makeCurrent(); }
  int lastDrawCalls() { return app_.renderer().lastFrameDrawCalls(); }

  void directFrame() {
    eng::Renderer& r = app_.renderer();
    const uint32_t white = eng::packColor({255, 255, 255}, 255);
    const float cellUv = 1.0f / kCells;
    move(movers_, w_, h_);
    r.beginFrame(eng::Color4F{0.1f, 0.1f, 0.1f, 1});
    for (const Mover& s : movers_) {
      float rad = -s.angle * 3.14159265f / 180.0f, c = std::cos(rad) * kHalf,
            sn = std::sin(rad) * kHalf;
      float u0 = (s.cell % kCells) * cellUv, v0 = (s.cell / kCells) * cellUv;
      float u1 = u0 + cellUv, v1 = v0 + cellUv;
      eng::Quad q;
      q.bl = {s.x - c + sn, s.y - sn - c, u0, v1, white};
      q.br = {s.x + c + sn, s.y + sn - c, u1, v1, white};
      q.tl = {s.x - c - sn, s.y - sn + c, u0, v0, white};
      q.tr = {s.x + c - sn, s.y + sn + c, u1, v0, white};
      r.drawQuads(tex_, eng::BlendFunc::normal(), &q, 1);
    }
    r.endFrame();
    app_.present();
    glFinish();
  }

  void sceneFrame() {
    move(sceneMovers_, w_, h_);
    for (size_t i = 0; i < sceneMovers_.size(); ++i) {
      sprites_[i]->setPosition(sceneMovers_[i].x, sceneMovers_[i].y);
      sprites_[i]->setRotation(sceneMovers_[i].angle);
    }
    app_.drawFrame();
    app_.present();
    glFinish();
  }

 private:
  eng::sdl::SdlApp app_;
  bool ok_ = false;
  float w_ = 0, h_ = 0;
  eng::RefPtr<eng::Texture> tex_;
  std::vector<Mover> movers_, sceneMovers_;
  std::vector<eng::RefPtr<eng::SpriteFrame>> cells_;
  eng::RefPtr<eng::Scene> scene_;
  std::vector<eng::Sprite*> sprites_;
};

// SDL_Renderer, its GLES2 driver with batching on, in a window of its own: one
// SDL_RenderCopyExF() per sprite.
class Sdl {
 public:
  explicit Sdl(int n) {
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    win_ = SDL_CreateWindow("SDL_Renderer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWinW,
                            kWinH, SDL_WINDOW_ALLOW_HIGHDPI);
    ren_ = win_ ? SDL_CreateRenderer(win_, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!ren_) return;
    // Its context, current now: made current again before each of its frames when another
    // window draws in between (outside the timing, as ours is).
    context_ = SDL_GL_GetCurrentContext();
    SDL_RendererInfo info;
    SDL_GetRendererInfo(ren_, &info);
    driver_ = info.name;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(ren_, &ow, &oh);
    // The same design canvas: 768 wide, the height following the window.
    const float scale = float(ow) / 768.0f;
    w_ = 768.0f;
    h_ = std::ceil(float(oh) / scale);
    SDL_RenderSetScale(ren_, scale, scale);
    auto px = atlasPixels();
    tex_ = SDL_CreateTexture(ren_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kAtlas,
                             kAtlas);
    SDL_UpdateTexture(tex_, nullptr, px.data(), kAtlas * 4);
    // Premultiplied pixels: the same blending as ours (one, one minus source alpha).
    SDL_SetTextureBlendMode(
        tex_, SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                         SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                         SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                         SDL_BLENDOPERATION_ADD));
    SDL_SetTextureScaleMode(tex_, SDL_ScaleModeLinear);
    movers_ = makeMovers(n, w_, h_);
  }
  ~Sdl() {
    if (tex_) SDL_DestroyTexture(tex_);
    if (ren_) SDL_DestroyRenderer(ren_);
    if (win_) SDL_DestroyWindow(win_);
  }
  bool ok() const { return ren_ != nullptr; }
  const std::string& driver() const { return driver_; }
  void makeCurrent() { SDL_GL_MakeCurrent(win_, context_); }

  void frame() {
    const int cell = kAtlas / kCells;
    move(movers_, w_, h_);
    SDL_SetRenderDrawColor(ren_, 25, 25, 25, 255);
    SDL_RenderClear(ren_);
    for (const Mover& s : movers_) {
      SDL_Rect src{(s.cell % kCells) * cell, (s.cell / kCells) * cell, cell, cell};
      SDL_FRect dst{s.x - kHalf, s.y - kHalf, 2 * kHalf, 2 * kHalf};
      SDL_RenderCopyExF(ren_, tex_, &src, &dst, s.angle, nullptr, SDL_FLIP_NONE);
    }
    SDL_RenderPresent(ren_);
    glFinish();  // the renderer's GLES2 context is the current one
  }

 private:
  SDL_Window* win_ = nullptr;
  SDL_Renderer* ren_ = nullptr;
  SDL_GLContext context_ = nullptr;
  SDL_Texture* tex_ = nullptr;
  std::string driver_;
  float w_ = 0, h_ = 0;
  std::vector<Mover> movers_;
};

void meanInto(Timing& a, const Timing& b) {
  a.threadMs = (a.threadMs + b.threadMs) / 2;
  a.processMs = (a.processMs + b.processMs) / 2;
  a.wallMs = (a.wallMs + b.wallMs) / 2;
}

// In turn: each renderer alone in the process, ours, SDL's, SDL's, ours, and each figure the
// mean of its two runs (whichever goes second finds the driver, the caches and the CPU clock
// warmed up).
bool runInTurn(int n, int frames, Result& out, std::string& driver) {
  Result runs[2];
  Timing sdl[2];
  auto runOurs = [&](Result& r) {
    Ours ours(n);
    if (!ours.ok()) return false;
    Samples direct, scene;
    for (int i = 0; i < 3; ++i) ours.directFrame();  // warm-up: uploads, buffer growth
    for (int i = 0; i < frames; ++i) direct.time([&] { ours.directFrame(); });
    r.drawCalls = ours.lastDrawCalls();
    for (int i = 0; i < 3; ++i) ours.sceneFrame();
    for (int i = 0; i < frames; ++i) scene.time([&] { ours.sceneFrame(); });
    r.sceneDrawCalls = ours.lastDrawCalls();
    r.direct = direct.median();
    r.scene = scene.median();
    return true;
  };
  auto runSdl = [&](Timing& t) {
    Sdl sdlSide(n);
    if (!sdlSide.ok()) return false;
    driver = sdlSide.driver();
    Samples samples;
    for (int i = 0; i < 3; ++i) sdlSide.frame();
    for (int i = 0; i < frames; ++i) samples.time([&] { sdlSide.frame(); });
    t = samples.median();
    return true;
  };
  if (!runOurs(runs[0]) || !runSdl(sdl[0]) || !runSdl(sdl[1]) || !runOurs(runs[1])) return false;
  out = runs[0];
  meanInto(out.direct, runs[1].direct);
  meanInto(out.scene, runs[1].scene);
  out.sdl = sdl[0];
  meanInto(out.sdl, sdl[1]);
  return true;
}

// Side by side: both windows open at once and the renderers drawing in turns, a frame of ours,
// a frame of SDL's, a frame of ours through the scene graph, the next round in the opposite
// order. A slow spell of the machine (another process, a busy neighbour on a shared host) then
// falls on all three alike, where separate runs can each land in a different one.
bool runSideBySide(int n, int frames, Result& out, std::string& driver) {
  Ours ours(n);
  if (!ours.ok()) return false;
  Sdl sdlSide(n);
  if (!sdlSide.ok()) return false;
  driver = sdlSide.driver();
  Samples direct, scene, sdl;
  auto oneRound = [&](bool timed, bool reversed) {
    for (int k = 0; k < 3; ++k) {
      const int which = reversed ? 2 - k : k;
      if (which == 1) {
        sdlSide.makeCurrent();
        if (timed) sdl.time([&] { sdlSide.frame(); }); else sdlSide.frame();
        continue;
      }
      ours.makeCurrent();
      if (which == 0) {
        if (timed) direct.time([&] { ours.directFrame(); }); else ours.directFrame();
        out.drawCalls = ours.lastDrawCalls();
      } else {
        if (timed) scene.time([&] { ours.sceneFrame(); }); else ours.sceneFrame();
        out.sceneDrawCalls = ours.lastDrawCalls();
      }
    }
  };
  for (int i = 0; i < 3; ++i) oneRound(false, i % 2 == 1);  // warm-up: uploads, buffer growth
  for (int i = 0; i < frames; ++i) oneRound(true, i % 2 == 1);
  out.direct = direct.median();
  out.scene = scene.median();
  out.sdl = sdl.median();
  sdlSide.makeCurrent();  // SDL's renderer goes first, in its own context
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // [--side-by-side] [frames] [N ...]
  bool sideBySide = false;
  std::vector<int> numbers;
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    const long v = std::strtol(argv[i], &end, 10);
    if (std::string(argv[i]) == "--side-by-side") {
      sideBySide = true;
    } else if (end != argv[i] && *end == '\0' && v >= 1 && v <= 1000000) {
      numbers.push_back(int(v));
    } else {
      std::fprintf(stderr,
                   "renderer_sprites: '%s' is not a count from 1 to 1000000\n"
                   "usage: bench_renderer_sprites [--side-by-side] [frames] [N ...]\n",
                   argv[i]);
      return 2;
    }
  }
  const int frames = numbers.empty() ? 60 : numbers[0];
  std::vector<int> counts(numbers.size() > 1 ? numbers.begin() + 1 : numbers.end(), numbers.end());
  if (counts.empty()) counts = {1000, 10000, 50000};

  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "renderer_sprites: no display (%s); run under xvfb-run\n", SDL_GetError());
    return 1;
  }
  std::printf("renderer_sprites: %d x %d window, median of %d frames, times in ms per frame (%s)\n",
              kWinW, kWinH, frames,
              sideBySide ? "both windows open, the renderers drawing alternate frames"
                         : "each renderer alone, ours, SDL, SDL, ours: the mean of its two runs");
  std::printf("%7s | %-23s %5s | %-23s | %-17s | %-23s %5s\n", "N", "ours thread/process/wall",
              "draws", "SDL thread/process/wall", "ratio ours / SDL", "scene thread/proc/wall",
              "draws");
  std::string driver;
  int rc = 0;
  for (int n : counts) {
    Result res;
    if (!(sideBySide ? runSideBySide(n, frames, res, driver) : runInTurn(n, frames, res, driver))) {
      std::fprintf(stderr, "renderer_sprites: cannot open a GLES2 window or SDL_Renderer: %s\n",
                   SDL_GetError());
      rc = 1;
      break;
    }
    auto triple = [](const Timing& t) {
      static char buf[4][64];
      static int k = 0;
      char* b = buf[k++ % 4];
      std::snprintf(b, 64, "%7.2f/%7.2f/%7.2f", t.threadMs, t.processMs, t.wallMs);
      return b;
    };
    std::printf("%7d | %-23s %5d | %-23s | %5.2f/%5.2f/%5.2f | %-23s %5d\n", n,
                triple(res.direct), res.drawCalls, triple(res.sdl),
                res.direct.threadMs / res.sdl.threadMs, res.direct.processMs / res.sdl.processMs,
                res.direct.wallMs / res.sdl.wallMs, triple(res.scene), res.sceneDrawCalls);
    std::fflush(stdout);
  }
  if (!driver.empty()) std::printf("SDL_Renderer driver: %s (batching on)\n", driver.c_str());
  SDL_Quit();
  return rc;
}
