// Helpers for the content tests (textures, sheets, fonts, particles, maps, widgets, settings):
// a scratch data folder, tiny PNGs written on the spot, captured log lines and a renderer that
// keeps what it is given.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "engine/files.h"
#include "engine/label.h"
#include "engine/renderer.h"
#include "engine/sprite.h"
#include "engine/texture.h"

namespace content_test {

/// A scratch folder removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/sweetswap-content-XXXXXX";
    const char* made = mkdtemp(tmpl);
    path_ = made ? made : "/tmp";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& rel) const { return path_ + "/" + rel; }
  /// Writes a text file (folders made as needed); returns its full path.
  std::string write(const std::string& rel, const std::string& text) const {
    std::string full = file(rel);
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream(full, std::ios::binary) << text;
    return full;
  }
  /// Copies a committed fixture from tests/engine/fixtures.
  std::string copyFixture(const std::string& name, const std::string& rel = "") const {
    std::ifstream in(std::string(SWEETSWAP_SOURCE_DIR) + "/tests/engine/fixtures/" + name,
                     std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return write(rel.empty() ? name : rel, ss.str());
  }
  /// Writes a w x h PNG whose pixel (x, y) (y = 0 at the top) is px(x, y) as RGBA.
  template <class F>
  std::string png(const std::string& rel, int w, int h, F px) const {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t c = px(x, y);
        uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
        p[0] = uint8_t(c >> 24);
        p[1] = uint8_t(c >> 16);
        p[2] = uint8_t(c >> 8);
        p[3] = uint8_t(c);
      }
    std::string full = file(rel);
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    EXPECT_TRUE(eng::writePng(full, w, h, rgba.data()));
    return full;
  }
  std::string png(const std::string& rel, int w, int h) const {
    return png(rel, w, h, [](int, int) { return 0xffffffffu; });
  }

 private:
  std::string path_;
};

/// Collects eng::log / eng::logError lines while alive.
class LogCapture {
 public:
  LogCapture() {
    lines().clear();
    eng::setLogSink(&sink);
  }
  ~LogCapture() { eng::setLogSink(nullptr); }
  /// The stderr lines so far.
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (auto& [stream, line] : lines())
      if (stream == 2) out.push_back(line);
    return out;
  }
  /// True when exactly one stderr line was written and it holds every fragment.
  ::testing::AssertionResult oneErrorWith(std::initializer_list<std::string> fragments) const {
    auto errs = errors();
    if (errs.size() != 1) {
      auto r = ::testing::AssertionFailure() << errs.size() << " error lines:";
      for (auto& e : errs) r << "\n  " << e;
      return r;
    }
    for (const std::string& f : fragments)
      if (errs[0].find(f) == std::string::npos)
        return ::testing::AssertionFailure() << "'" << errs[0] << "' lacks '" << f << "'";
    return ::testing::AssertionSuccess();
  }
  void clear() { lines().clear(); }

 private:
  static std::vector<std::pair<int, std::string>>& lines() {
    static std::vector<std::pair<int, std::string>> l;
    return l;
  }
  static void sink(int stream, const std::string& line) { lines().emplace_back(stream, line); }
};

/// A renderer that keeps every draw and stencil step of a frame.
class CaptureRenderer : public eng::Renderer {
 public:
  struct Draw {
    eng::Texture* texture;
    eng::BlendFunc blend;
    std::vector<eng::Quad> quads;
  };
  void beginFrame(eng::Color4F) override { clear(); }
  void drawQuads(eng::Texture* t, eng::BlendFunc b, const eng::Quad* q, int n) override {
    draws.push_back({t, b, std::vector<eng::Quad>(q, q + n)});
    steps.push_back("draw " + std::to_string(n));
  }
  void beginStencil(bool inverted, float threshold) override {
    std::ostringstream s;
    s << "stencil" << (inverted ? " inverted" : "") << " " << threshold;
    steps.push_back(s.str());
  }
  void beginClippedContent() override { steps.push_back("content"); }
  void endStencil() override { steps.push_back("end"); }
  void endFrame() override {}
  void clear() {
    draws.clear();
    steps.clear();
  }
  /// Every quad drawn, in order.
  std::vector<eng::Quad> allQuads() const {
    std::vector<eng::Quad> out;
    for (auto& d : draws) out.insert(out.end(), d.quads.begin(), d.quads.end());
    return out;
  }
  std::vector<Draw> draws;
  std::vector<std::string> steps;
};

/// A clean engine whose data root is `root`, with empty content caches.
inline void freshEngine(const std::string& root) {
  eng::headless::install();
  eng::FileUtils::get()->setDataRoot(root);
  eng::FileUtils::get()->setOverlay("");
  eng::FileUtils::get()->clearSearchPaths();
  eng::SpriteFrameCache::get()->removeAll();
  eng::AnimationCache::get()->removeAll();
  eng::TextureCache::get()->removeAllTextures();
}

/// Bytes of a packed QuadVertex colour.
inline std::vector<int> rgbaBytes(uint32_t packed) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&packed);
  return {b[0], b[1], b[2], b[3]};
}

}  // namespace content_test
