// The invariant check: aborts with its message in Abort mode; in Report mode reports each site
// once and returns the given value.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/check.h"

namespace {

int halve(int n) {
  SWEETSWAP_FAIL_IF_V(n % 2 != 0, -1, "only even counts are halved");
  return n / 2;
}

int visits = 0;
void visit(bool broken) {
  SWEETSWAP_FAIL_IF(broken, "a visit on a broken state");
  ++visits;
}

struct ModeGuard {
  eng::check::Mode saved = eng::check::mode();
  ~ModeGuard() { eng::check::setMode(saved); }
};

TEST(Check, TestProgramsAbort) { EXPECT_EQ(eng::check::mode(), eng::check::Mode::Abort); }

TEST(Check, ReportModeReportsEachSiteOnceAndReturnsItsValue) {
  ModeGuard guard;
  eng::check::setMode(eng::check::Mode::Report);
  testing::internal::CaptureStderr();
  EXPECT_EQ(halve(4), 2);
  EXPECT_EQ(halve(3), -1);
  EXPECT_EQ(halve(5), -1);
  visits = 0;
  visit(true);
  visit(false);
  visit(true);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(visits, 1);
  // One line per site, with its file, condition and message.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  EXPECT_NE(err.find("test_check.cpp:"), std::string::npos) << err;
  EXPECT_NE(err.find("(n % 2 != 0): only even counts are halved"), std::string::npos) << err;
  EXPECT_NE(err.find("(broken): a visit on a broken state"), std::string::npos) << err;
}

TEST(CheckDeathTest, AbortModeAbortsWithTheMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ModeGuard guard;
  eng::check::setMode(eng::check::Mode::Abort);
  EXPECT_EQ(halve(8), 4);
  EXPECT_DEATH(halve(7), "test_check.cpp:[0-9]+: broken invariant \\(n % 2 != 0\\): only even");
}

}  // namespace
