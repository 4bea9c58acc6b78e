// The difficulty plot drawn again from a report: the same picture as the run's own --plot, and
// a report that cannot be read is refused with its fault named.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/run_command.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

fs::path scratch() { return test_support::scratchFolder("sweetswap-plot-test"); }

using test_support::slurp;

// Width and height from a PNG's header.
std::pair<int, int> pngSize(const std::string& png) {
  // Reads four bytes as a big-endian number: 00 00 02 58 gives 2 * 256 + 88 = 600. The cast to
  // unsigned char comes before the widening, since a byte of 0x80 or more could otherwise turn
  // negative and spoil the sum.
  auto be = [&](size_t at) {
    return int((unsigned char)png[at]) << 24 | int((unsigned char)png[at + 1]) << 16 |
           int((unsigned char)png[at + 2]) << 8 | int((unsigned char)png[at + 3]);
  };
  // The width sits at bytes 16-19 and the height at 20-23, after the 8-byte signature and the
  // first chunk's length and type. Text too short or without the mark gives 0 x 0, which fails the
  // caller's minimum size.
  return png.size() > 24 && png.substr(1, 3) == "PNG" ? std::make_pair(be(16), be(20))
                                                       : std::make_pair(0, 0);
}

}  // namespace

TEST(Plot, DrawnFromAReportAsTheRunDrewIt) {
  const fs::path report = scratch() / "r.json", direct = scratch() / "direct.png",
                 again = scratch() / "again.png";
  // One run writes both the report and the picture, so the two drawings compared below rest on the
  // same games.
  auto run = test_support::runCommand(std::string(SWEETSWAP_BOT_BINARY) + " --data " +
                                      SWEETSWAP_DATA_ROOT + " --levels 29-31 --runs 4 --report " +
                                      report.string() + " --plot " + direct.string());
  ASSERT_EQ(run.status, 0) << run.err;
  auto plot = test_support::runCommand(std::string(SWEETSWAP_BOT_BINARY) + " plot " +
                                       report.string() + " " + again.string());
  ASSERT_EQ(plot.status, 0) << plot.err;
  const std::string png = slurp(again);
  EXPECT_EQ(png, slurp(direct));
  // Equality alone would also hold for two empty strings; the size check rules that out.
  const auto [w, h] = pngSize(png);
  EXPECT_GE(w, 600);
  EXPECT_GE(h, 400);
}

TEST(Plot, AReportThatCannotBeReadIsRefused) {
  // Each text breaks one rule, and `says` is a piece of the error output that must name it.
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {"not json", "not a JSON object"},
      {"{\"policy\": \"greedy\"}", "no \"levels\" list"},
      {"{\"levels\": [{\"level\": 0, \"winRate\": 0.5}]}", "\"level\" from 1 to 192"},
      {"{\"levels\": [{\"level\": 3, \"winRate\": 1.5}]}", "\"winRate\" must lie within 0-1"},
      {"{\"levels\": [{\"level\": 3, \"winRate\": 0.5, \"band\": [0.6, 0.2]}]}", "\"band\""},
      {"{\"levels\": [{\"level\": 3, \"winRate\": 0.5}, {\"level\": 2, \"winRate\": 0.5}]}",
       "rising order"},
  };
  const fs::path png = scratch() / "refused.png";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const fs::path report = scratch() / "bad.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // command starts.
    std::ofstream(report) << c.text;
    // A picture left by an earlier case or run would make the exists check below fail wrongly;
    // removing an absent file is no error.
    fs::remove(png);
    auto r = test_support::runCommand(std::string(SWEETSWAP_BOT_BINARY) + " plot " +
                                      report.string() + " " + png.string());
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr(c.says));
    EXPECT_FALSE(fs::exists(png));
  }
  auto missing = test_support::runCommand(std::string(SWEETSWAP_BOT_BINARY) + " plot " +
                                          (scratch() / "none.json").string() + " " + png.string());
  EXPECT_EQ(missing.status, 2);
  // Here the report is a real one and the picture's folder does not exist, so the failure comes
  // from the writing.
  auto unwritable = test_support::runCommand(
      std::string(SWEETSWAP_BOT_BINARY) + " plot " + std::string(SWEETSWAP_SOURCE_DIR) +
      "/docs/level-report.json " + (scratch() / "no" / "such" / "dir.png").string());
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_THAT(unwritable.err, HasSubstr("cannot write the plot"));
}
