#include "engine/check.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace eng::check {
namespace {
#ifdef SWEETSWAP_CHECKS_ABORT
std::atomic<Mode> currentMode{Mode::Abort};
#else
std::atomic<Mode> currentMode{Mode::Report};
#endif
}  // namespace

Mode mode() { return currentMode.load(); }
void setMode(Mode m) { currentMode.store(m); }

void failed(bool& reported, const char* file, int line, const char* condition,
            const char* message) {
  const bool abortNow = mode() == Mode::Abort;
  if (reported && !abortNow) return;
  reported = true;
  // Straight to stderr, not through the log sink: the line must get out even when the process
  // is about to abort, and a test's captured log is no place to hide it.
  std::fprintf(stderr, "%s:%d: broken invariant (%s): %s\n", file, line, condition, message);
  std::fflush(stderr);
  if (abortNow) std::abort();
}

}  // namespace eng::check
