// sweetswap-bot as a designer and CI run it: a sample of the shipped levels, the same report for
// any number of jobs, and its refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/run_command.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

using Result = test_support::CommandResult;

fs::path scratch() { return test_support::scratchFolder("sweetswap-bot-test"); }

Result bot(const std::string& args) {
  return test_support::runCommand(std::string(SWEETSWAP_BOT_BINARY) + " --data " +
                                  SWEETSWAP_DATA_ROOT + " " + args);
}

using test_support::slurp;

}  // namespace

// Every shipped level opens and is played to its end.
TEST(Bot, EveryShippedLevelLoads) {
  const fs::path report = scratch() / "all.json";
  Result r = bot("--levels 1-192 --runs 1 --jobs 4 --quick-end --report " + report.string());
  ASSERT_EQ(r.status, 0) << r.err;
  rapidjson::Document d;
  d.Parse(slurp(report).c_str());
  ASSERT_TRUE(d.IsObject());
  ASSERT_EQ(d["levels"].Size(), 192u);
  for (const auto& l : d["levels"].GetArray()) {
    EXPECT_FALSE(l.HasMember("error")) << "level " << l["level"].GetInt();
    EXPECT_EQ(l["stuck"].GetInt(), 0) << "level " << l["level"].GetInt();
  }
}

// A sample across the map lies in its designed bands (within the noise of 40 runs), and the
// report is the same for one job and for four.
TEST(Bot, SampleLiesInItsBandsAndJobsDoNotChangeTheReport) {
  const fs::path one = scratch() / "one.json", four = scratch() / "four.json",
                 specials = scratch() / "specials.json";
  const std::string sample = "--levels 3,17,25,30,58,96,130,190 --runs 40 --seed 1 --quick-end";
  Result a = bot(sample + " --jobs 1 --report " + one.string());
  Result b = bot(sample + " --jobs 4 --report " + four.string());
  Result c = bot(sample + " --jobs 4 --policy specials --report " + specials.string());
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(slurp(one), slurp(four));
  EXPECT_EQ(a.out, b.out);  // the table too
  // The band holds for the mean of the two policies the levels are tuned against.
  rapidjson::Document d, s;
  d.Parse(slurp(one).c_str());
  s.Parse(slurp(specials).c_str());
  ASSERT_TRUE(d.IsObject() && s.IsObject());
  ASSERT_EQ(d["levels"].Size(), s["levels"].Size());
  for (rapidjson::SizeType i = 0; i < d["levels"].Size(); ++i) {
    const auto& l = d["levels"][i];
    const double rate = (l["winRate"].GetDouble() + s["levels"][i]["winRate"].GetDouble()) / 2,
                 lo = l["band"][0].GetDouble(), hi = l["band"][1].GetDouble();
    // 2.5 standard errors of a rate of 2 x 40 runs at the band's edge.
    const double edge = rate < lo ? lo : hi;
    const double slack = 2.5 * std::sqrt(edge * (1 - edge) / 80.0) + 0.01;
    EXPECT_GE(rate, lo - slack) << "level " << l["level"].GetInt();
    EXPECT_LE(rate, hi + slack) << "level " << l["level"].GetInt();
    EXPECT_GT(l["wins"].GetInt(), 0) << "level " << l["level"].GetInt();
    EXPECT_GT(s["levels"][i]["wins"].GetInt(), 0) << "level " << l["level"].GetInt();
  }
}

TEST(Bot, BadRequestsSayWhatIsWrongWithStatusTwo) {
  struct Case {
    const char* args;
    const char* says;
  } cases[] = {
      {"--levels 0-3", "levels are 1 to 192"},
      {"--levels 193", "levels are 1 to 192"},
      {"--levels two", "--levels wants"},
      {"--policy clever", "--policy"},
      {"--runs 0", "--runs"},
      {"--jobs 0", "--jobs"},
      {"--frobnicate", "frobnicate"},
  };
  for (const Case& c : cases) {
    Result r = bot(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_THAT(r.err, HasSubstr(c.says)) << c.args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
}

// A damaged draft: alone it is refused in one line; in a batch it is a row of the table, the
// other levels are played, and the run still ends with status 2.
TEST(Bot, DamagedLevelIsReported) {
  const fs::path overlay = scratch() / "overlay";
  fs::create_directories(overlay / "Level");
  std::ofstream(overlay / "Level" / "7.json") << "{\"move\": 10, \"a\": [[1,2,3]";
  Result alone = bot("--levels 7 --runs 2 --overlay " + overlay.string());
  EXPECT_EQ(alone.status, 2);
  EXPECT_THAT(alone.err, HasSubstr("level 7 cannot be played"));
  EXPECT_TRUE(alone.out.empty());

  const fs::path report = scratch() / "batch.json", plot = scratch() / "batch.png";
  Result batch = bot("--levels 6-8 --runs 2 --overlay " + overlay.string() + " --report " +
                     report.string() + " --plot " + plot.string());
  EXPECT_EQ(batch.status, 2);
  EXPECT_THAT(batch.out, HasSubstr("    7  cannot be played"));
  rapidjson::Document d;
  d.Parse(slurp(report).c_str());
  ASSERT_TRUE(d.IsObject());
  ASSERT_EQ(d["levels"].Size(), 3u);
  EXPECT_TRUE(d["levels"][1].HasMember("error"));
  EXPECT_EQ(d["levels"][0]["runs"].GetInt(), 2);
  EXPECT_EQ(d["levels"][2]["runs"].GetInt(), 2);
  EXPECT_EQ(slurp(plot).substr(1, 3), "PNG");
}

// A draft in the overlay is played instead of the shipped level.
TEST(Bot, OverlayDraftsComeFirst) {
  const fs::path overlay = scratch() / "drafts";
  fs::create_directories(overlay / "Level");
  std::ifstream shipped(fs::path(SWEETSWAP_DATA_ROOT) / "Level" / "5.json");
  std::stringstream text;
  text << shipped.rdbuf();
  std::string draft = text.str();
  const auto at = draft.find("\"move\"");
  ASSERT_NE(at, std::string::npos);
  draft.replace(at, draft.find(',', at) - at, "\"move\": 1");  // one move: never won
  std::ofstream(overlay / "Level" / "5.json") << draft;
  const fs::path report = scratch() / "draft.json";
  Result r = bot("--levels 5 --runs 5 --overlay " + overlay.string() + " --report " +
                 report.string());
  ASSERT_EQ(r.status, 0) << r.err;
  rapidjson::Document d;
  d.Parse(slurp(report).c_str());
  EXPECT_EQ(d["levels"][0]["wins"].GetInt(), 0);
}
