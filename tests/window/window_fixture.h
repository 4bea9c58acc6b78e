// Shared set-up for the window tests: a real SDL window with a GLES2 context, or a skipped test
// when no display can be opened (run them under xvfb-run).
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "backends/sdl/screenshot.h"
#include "backends/sdl/sdl_app.h"
#include "engine/director.h"

// 384 x 568 pixels shows the 768 x 1136 design screen at exactly half size, so a design point
// (x, y) lands on pixel (x / 2, (1136 - y) / 2) counted from the top-left.
constexpr int kWinW = 384, kWinH = 568;

struct Rgb {
  int r, g, b;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director::reset();
    if (!openWindow()) GTEST_SKIP() << "no display for a GLES2 window (run under xvfb-run)";
  }
  void TearDown() override {
    app.shutdown();
    eng::Director::reset();
  }
  bool openWindow(eng::sdl::Gles2Renderer::Options renderer = {}) {
    eng::sdl::SdlAppConfig c;
    c.width = kWinW;
    c.height = kWinH;
    c.vsync = false;
    c.renderer = renderer;
    return app.init(c);
  }

  /// Resizes the window and waits for the change to arrive (the X server answers
  /// asynchronously). False when the display keeps the old size.
  bool resizeTo(int w, int h) {
    SDL_SetWindowSize(app.window(), w, h);
    for (int i = 0; i < 100 && (app.windowWidth() != w || app.windowHeight() != h); ++i) {
      SDL_Delay(10);
      app.pumpEvents();
    }
    return app.windowWidth() == w && app.windowHeight() == h;
  }

  /// The colour of drawable pixel (x, y), counted from the top-left, of a frame read back.
  Rgb pixel(const std::vector<uint8_t>& px, int x, int y) const {
    size_t i = (size_t(y) * size_t(app.drawableWidth()) + size_t(x)) * 4;
    return {px[i], px[i + 1], px[i + 2]};
  }
  /// The colour at a design point of a frame read back with readFramePixels (full-width
  /// frames only).
  Rgb at(const std::vector<uint8_t>& px, float x, float y) const {
    float scale = float(app.drawableWidth()) / 768.0f;
    int h = app.drawableHeight();
    int ix = int(x * scale), iy = int(float(h) - y * scale);
    size_t i = (size_t(iy) * size_t(app.drawableWidth()) + size_t(ix)) * 4;
    return {px[i], px[i + 1], px[i + 2]};
  }
  /// Draws the current frame and reads it back (before the swap).
  std::vector<uint8_t> drawAndRead() {
    app.drawFrame();
    auto px = eng::sdl::readFramePixels(app.drawableWidth(), app.drawableHeight());
    app.present();
    return px;
  }

  eng::sdl::SdlApp app;
};

inline bool near(const Rgb& c, int r, int g, int b, int tolerance = 3) {
  return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance &&
         std::abs(c.b - b) <= tolerance;
}

#define EXPECT_RGB(c, R, G, B)                                                            \
  EXPECT_TRUE(near(c, R, G, B)) << #c << " is (" << (c).r << ", " << (c).g << ", " << (c).b \
                                << "), expected (" << (R) << ", " << (G) << ", " << (B) << ")"
