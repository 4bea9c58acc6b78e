// Linked into every test program: a broken invariant ends the test run where it happens instead
// of being reported once and stepped over, as a release build does.
#include "engine/check.h"

namespace {
const bool checksAbort = [] {
  eng::check::setMode(eng::check::Mode::Abort);
  return true;
}();
}  // namespace
