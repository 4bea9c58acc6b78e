// Checks of internal invariants: states the code's own logic never makes, as opposed to bad
// input or a refused player action (those have their own clear handling and never come here).
//
//   SWEETSWAP_FAIL_IF(cond, message);               // in a function returning void
//   SWEETSWAP_FAIL_IF_V(cond, value, message);      // returns `value`
//
// When `cond` holds, the check reports "file:line: broken invariant (cond): message" on stderr.
// In the sanitizer, fuzz and test builds it then aborts, so the fault is found where it happens.
// In a release build it reports each site only once and returns from the function, so a player's
// game goes on (and their progress is kept) rather than ending on a state that would only cost
// a sprite or a sound.
#pragma once

namespace eng::check {

/// Abort: the sanitizer, fuzz and test builds (compiled with SWEETSWAP_CHECKS_ABORT, or set by a
/// test program). Report: release builds.
enum class Mode { Abort, Report };
Mode mode();
void setMode(Mode m);

/// Reports one broken invariant (once per site, given that site's flag) and aborts in Abort mode.
void failed(bool& reported, const char* file, int line, const char* condition,
            const char* message);

}  // namespace eng::check

#define SWEETSWAP_FAIL_IF_V(cond, value, message)                                  \
  do {                                                                             \
    if (cond) [[unlikely]] {                                                       \
      static bool sweetswapReported_ = false;                                      \
      ::eng::check::failed(sweetswapReported_, __FILE__, __LINE__, #cond, message); \
      return value;                                                                \
    }                                                                              \
  } while (false)

#define SWEETSWAP_FAIL_IF(cond, message) SWEETSWAP_FAIL_IF_V(cond, , message)
