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
// The three draw in turns, frame by frame, in an order that reverses every round, so a slower
// spell of the machine or the driver falls on all of them alike.
//
// Run: xvfb-run -a build/bench_renderer_sprites [frames] [N ...]   (default 60; 1000 10000 50000)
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

// Both renderers live side by side, each with its own window and GL context, and draw in turns:
// a frame of ours, a frame of SDL's, a frame of ours through the scene graph, then the next
// round in the opposite order. Whatever else the machine does (another process, a busy
// neighbour on a shared host, a slower phase of the driver) falls on all three alike, where
// runs one after the other could each land in a different phase.
bool runSideBySide(int n, int frames, Result& out, std::string& driver) {
  eng::Director::reset();
  eng::sdl::SdlApp app;
  eng::sdl::SdlAppConfig cfg;
  cfg.width = kWinW;
  cfg.height = kWinH;
  cfg.vsync = false;
  if (!app.init(cfg)) return false;
  eng::Director* d = eng::Director::get();
  const float w = d->getVisibleSize().width, h = d->getVisibleSize().height;
  auto tex = eng::Texture::createFromPixels(kAtlas, kAtlas, atlasPixels());
  eng::Renderer& r = app.renderer();
  const uint32_t white = eng::packColor({255, 255, 255}, 255);
  const float cellUv = 1.0f / kCells;

  // Ours, direct: one drawQuads per sprite.
  auto movers = makeMovers(n, w, h);
  auto oursFrame = [&] {
    move(movers, w, h);
    r.beginFrame(eng::Color4F{0.1f, 0.1f, 0.1f, 1});
    for (const Mover& s : movers) {
      float rad = -s.angle * 3.14159265f / 180.0f, c = std::cos(rad) * kHalf,
            sn = std::sin(rad) * kHalf;
      float u0 = (s.cell % kCells) * cellUv, v0 = (s.cell / kCells) * cellUv;
      float u1 = u0 + cellUv, v1 = v0 + cellUv;
      eng::Quad q;
      q.bl = {s.x - c + sn, s.y - sn - c, u0, v1, white};
      q.br = {s.x + c + sn, s.y + sn - c, u1, v1, white};
      q.tl = {s.x - c - sn, s.y - sn + c, u0, v0, white};
      q.tr = {s.x + c - sn, s.y + sn + c, u1, v0, white};
      r.drawQuads(tex, eng::BlendFunc::normal(), &q, 1);
    }
    r.endFrame();
    app.present();
    glFinish();
  };

  // Ours through the scene graph: N sprite nodes moved by setPosition / setRotation.
  std::vector<eng::RefPtr<eng::SpriteFrame>> cells;
  for (int c = 0; c < kCells * kCells; ++c)
    cells.push_back(eng::SpriteFrame::create(
        tex, eng::Rect(float(c % kCells * 64), float(c / kCells * 64), 64, 64), false,
        eng::Vec2(), eng::Size(64, 64)));
  auto scene = eng::Scene::create();
  std::vector<eng::Sprite*> sprites;
  auto sceneMovers = makeMovers(n, w, h);
  for (const Mover& s : sceneMovers) {
    auto sp = eng::Sprite::createWithSpriteFrame(cells[size_t(s.cell)]);
    sp->setScale(0.5f);
    scene->addChild(sp);
    sprites.push_back(sp);
  }
  d->runWithScene(scene);
  d->step();
  auto sceneFrame = [&] {
    move(sceneMovers, w, h);
    for (size_t i = 0; i < sceneMovers.size(); ++i) {
      sprites[i]->setPosition(sceneMovers[i].x, sceneMovers[i].y);
      sprites[i]->setRotation(sceneMovers[i].angle);
    }
    app.drawFrame();
    app.present();
    glFinish();
  };

  // SDL_Renderer, its GLES2 driver with batching on, in a window of its own.
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
  SDL_Window* win = SDL_CreateWindow("SDL_Renderer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     kWinW, kWinH, SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* ren = win ? SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (!ren) {
    if (win) SDL_DestroyWindow(win);
    scene = nullptr;
    eng::Director::reset();
    app.shutdown();
    return false;
  }
  // Its context, current now: made current again before each of its frames (outside the timing,
  // as ours is), so neither pays for the switch.
  SDL_GLContext sdlContext = SDL_GL_GetCurrentContext();
  SDL_RendererInfo info;
  SDL_GetRendererInfo(ren, &info);
  driver = info.name;
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(ren, &ow, &oh);
  // The same design canvas: 768 wide, the height following the window.
  const float scale = float(ow) / 768.0f, sw = 768.0f, sh = std::ceil(float(oh) / scale);
  SDL_RenderSetScale(ren, scale, scale);
  auto px = atlasPixels();
  SDL_Texture* sdlTex = SDL_CreateTexture(ren, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                          kAtlas, kAtlas);
  SDL_UpdateTexture(sdlTex, nullptr, px.data(), kAtlas * 4);
  // Premultiplied pixels: the same blending as ours (one, one minus source alpha).
  SDL_SetTextureBlendMode(
      sdlTex, SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                         SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                         SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                         SDL_BLENDOPERATION_ADD));
  SDL_SetTextureScaleMode(sdlTex, SDL_ScaleModeLinear);
  auto sdlMovers = makeMovers(n, sw, sh);
  const int cell = kAtlas / kCells;
  auto sdlFrame = [&] {
    move(sdlMovers, sw, sh);
    SDL_SetRenderDrawColor(ren, 25, 25, 25, 255);
    SDL_RenderClear(ren);
    for (const Mover& s : sdlMovers) {
      SDL_Rect src{(s.cell % kCells) * cell, (s.cell / kCells) * cell, cell, cell};
      SDL_FRect dst{s.x - kHalf, s.y - kHalf, 2 * kHalf, 2 * kHalf};
      SDL_RenderCopyExF(ren, sdlTex, &src, &dst, s.angle, nullptr, SDL_FLIP_NONE);
    }
    SDL_RenderPresent(ren);
    glFinish();  // the renderer's GLES2 context is the current one
  };

  Samples direct, viaScene, sdl;
  auto oneRound = [&](bool timed, bool reversed) {
    for (int k = 0; k < 3; ++k) {
      const int which = reversed ? 2 - k : k;
      if (which == 1) {
        SDL_GL_MakeCurrent(win, sdlContext);
        if (timed) sdl.time(sdlFrame); else sdlFrame();
      } else {
        app.makeCurrent();
        if (which == 0) {
          if (timed) direct.time(oursFrame); else oursFrame();
          out.drawCalls = r.lastFrameDrawCalls();
        } else {
          if (timed) viaScene.time(sceneFrame); else sceneFrame();
          out.sceneDrawCalls = r.lastFrameDrawCalls();
        }
      }
    }
  };
  for (int i = 0; i < 3; ++i) oneRound(false, i % 2 == 1);  // warm-up: uploads, buffer growth
  for (int i = 0; i < frames; ++i) oneRound(true, i % 2 == 1);
  out.direct = direct.median();
  out.scene = viaScene.median();
  out.sdl = sdl.median();

  SDL_DestroyTexture(sdlTex);
  SDL_DestroyRenderer(ren);
  SDL_DestroyWindow(win);
  app.makeCurrent();
  scene = nullptr;
  eng::Director::reset();
  app.shutdown();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::max(1, std::atoi(argv[i])));
  if (counts.empty()) counts = {1000, 10000, 50000};

  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "renderer_sprites: no display (%s); run under xvfb-run\n", SDL_GetError());
    return 1;
  }
  std::printf("renderer_sprites: %d x %d windows, median of %d frames each, times in ms per frame "
              "(the renderers' frames interleaved)\n",
              kWinW, kWinH, frames);
  std::printf("%7s | %-23s %5s | %-23s | %-17s | %-23s %5s\n", "N", "ours thread/process/wall",
              "draws", "SDL thread/process/wall", "ratio ours / SDL", "scene thread/proc/wall",
              "draws");
  std::string driver;
  int rc = 0;
  for (int n : counts) {
    Result res;
    if (!runSideBySide(n, frames, res, driver)) {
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
