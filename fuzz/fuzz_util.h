// Shared set-up of the fuzz targets: a scratch folder of this process's own (in memory where
// the system has one) as the data root, the headless engine, a quiet log that counts its lines,
// and a check that stops the run with a message when a loader breaks one of its promises.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "engine/files.h"
#include "engine/texture.h"

namespace fuzz {

/// Stops the run (libFuzzer saves the input) when a promise does not hold.
#define FUZZ_CHECK(cond, what)                                                      \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "promise broken: %s (%s:%d: %s)\n", what, __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

inline std::vector<std::string>& logLines() {
  static std::vector<std::string> lines;
  return lines;
}

inline void quietSink(int stream, const std::string& line) {
  if (stream == 2 && logLines().size() < 1000) logLines().push_back(line);
}

inline const std::string& scratch() {
  static std::string dir;
  if (dir.empty()) {
    std::error_code ec;
    std::string base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    if (const char* t = std::getenv("SWEETSWAP_FUZZ_TMP")) base = t;
    dir = base + "/sweetswap-fuzz-" + std::to_string(::getpid());
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    std::atexit([] {
      std::error_code e;
      std::filesystem::remove_all(dir, e);
    });
  }
  return dir;
}

/// The headless engine with the scratch folder as its data root, once per process.
inline void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  eng::headless::install();
  eng::FileUtils::get()->setDataRoot(scratch());
  eng::FileUtils::get()->setOverlay("");
  eng::FileUtils::get()->clearSearchPaths();
  eng::setLogSink(&quietSink);
}

inline std::string path(const std::string& rel) { return scratch() + "/" + rel; }

inline void write(const std::string& rel, const uint8_t* data, size_t size) {
  std::filesystem::path p(path(rel));
  std::error_code ec;
  std::filesystem::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

inline void write(const std::string& rel, const std::string& text) {
  write(rel, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

inline std::string read(const std::string& rel) {
  std::ifstream in(path(rel), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// A plain opaque picture of w x h pixels written as a PNG (a sheet's or a font's page).
inline void writePage(const std::string& rel, int w, int h) {
  std::vector<uint8_t> px(size_t(w) * h * 4, 255);
  eng::writePng(path(rel), w, h, px.data());
}

}  // namespace fuzz
