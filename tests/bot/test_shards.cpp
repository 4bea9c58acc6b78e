// The bot spread over many processes: shards of one set of runs merge into exactly the report a
// single run writes, the shard comes from a batch engine's own variables, and a set that does
// not fit together is refused naming the shard.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/run_command.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

using Result = test_support::CommandResult;

// Tests write files through one call and look for them through another, so each call within a run
// has to name the same folder.
fs::path scratch() { return test_support::scratchFolder("sweetswap-shard-test"); }

// The variables in env stand before the program's name as NAME=value pairs, so they hold for this
// one command and do not leak into the next case. No --data is added here: merge is called through
// this function and works from the shard files alone.
Result bot(const std::string& args, const std::string& env = "") {
  return test_support::runCommand(env + " " + std::string(SWEETSWAP_BOT_BINARY) + " " +
                                  args);
}

Result play(const std::string& args, const std::string& env = "") {
  return bot("--data " + std::string(SWEETSWAP_DATA_ROOT) + " " + args, env);
}

using test_support::slurp;

// A pinch level, a broken draft and an ordinary level: the broken one is part of the report.
const char* kSet = "--levels 3,7,30 --runs 9 --seed 11 --quick-end";

// The JSON stops before its outer array and object are closed, so level 7 cannot be parsed. Only
// sets that pass this folder as --overlay and include level 7 meet it.
fs::path overlayWithBrokenSeven() {
  const fs::path overlay = scratch() / "overlay";
  fs::create_directories(overlay / "Level");
  std::ofstream(overlay / "Level" / "7.json") << "{\"move\": 10, \"a\": [[1,2,3]";
  return overlay;
}

// Plays shards 0/n to (n-1)/n one after another and returns their paths in that order, so files[k]
// is shard k. The tag keeps the files of different sets apart in the shared folder: tag "s" with n
// = 3 gives s0of3.json, s1of3.json and s2of3.json.
std::vector<std::string> writeShards(int n, const std::string& set, const std::string& tag) {
  std::vector<std::string> files;
  for (int k = 0; k < n; ++k) {
    const fs::path f = scratch() / (tag + std::to_string(k) + "of" + std::to_string(n) + ".json");
    Result r = play(set + " --shard " + std::to_string(k) + "/" + std::to_string(n) +
                    " --report " + f.string());
    // Status 0 is expected even when the set holds the broken level: the single run and the merge
    // answer that with status 2, a shard does not. EXPECT is used because ASSERT cannot return
    // from a function that has a value.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty()) << "a shard prints no table";
    files.push_back(f.string());
  }
  return files;
}

// Each path is followed by a space, the last one too, so the caller can append "--report"
// directly.
std::string joined(const std::vector<std::string>& files) {
  std::string out;
  for (const auto& f : files) out += f + " ";
  return out;
}

}  // namespace

TEST(BotShards, MergedShardsEqualTheSingleRunByteForByte) {
  const std::string set = std::string(kSet) + " --overlay " + overlayWithBrokenSeven().string();
  const fs::path single = scratch() / "single.json", singlePlot = scratch() / "single.png";
  Result whole = play(set + " --report " + single.string() + " --plot " + singlePlot.string());
  ASSERT_EQ(whole.status, 2) << "a level that cannot be played makes the run's status 2";
  // 3 divides the 9 runs of a level evenly and 7 does not, so both equal and unequal shares are
  // merged; 1 is the set in a single shard.
  for (int n : {1, 3, 7}) {
    // Shards given in any order.
    std::vector<std::string> files = writeShards(n, set, "s");
    // The merge has to order the shards by what the files say, since their place on the command
    // line is now backwards.
    std::reverse(files.begin(), files.end());
    const fs::path merged = scratch() / ("merged" + std::to_string(n) + ".json");
    const fs::path plot = scratch() / ("merged" + std::to_string(n) + ".png");
    Result m = bot("merge " + joined(files) + "--report " + merged.string() + " --plot " +
                   plot.string());
    EXPECT_EQ(m.status, 2) << m.err;
    EXPECT_EQ(slurp(merged), slurp(single)) << n << " shards";
    EXPECT_EQ(m.out, whole.out) << n << " shards: the table";
    EXPECT_EQ(slurp(plot), slurp(singlePlot)) << n << " shards: the plot";
  }
}

// Slurm job arrays (also with a first index and a step) and Kubernetes Indexed Jobs name the
// shard when --shard is not given.
TEST(BotShards, BatchEnginesNameTheShard) {
  const std::string set = "--levels 3,5 --runs 4 --seed 2 --quick-end";
  // The reference files, made with an explicit --shard; direct[k] is what shard k must write
  // however it was named.
  const std::vector<std::string> direct = writeShards(2, set, "direct");
  // The shard expected is the task's distance from the first index divided by the step: (13 - 3) /
  // 10 = 1 in the third case, 5 - 5 = 0 in the second. JOB_COMPLETION_INDEX comes without a count,
  // so that case adds --shards 2.
  struct Case {
    std::string env, extra;
    int shard;
  } cases[] = {
      {"SLURM_ARRAY_TASK_ID=1 SLURM_ARRAY_TASK_COUNT=2", "", 1},
      {"SLURM_ARRAY_TASK_ID=5 SLURM_ARRAY_TASK_COUNT=2 SLURM_ARRAY_TASK_MIN=5", "", 0},
      {"SLURM_ARRAY_TASK_ID=13 SLURM_ARRAY_TASK_COUNT=2 SLURM_ARRAY_TASK_MIN=3 "
       "SLURM_ARRAY_TASK_STEP=10", "", 1},
      {"JOB_COMPLETION_INDEX=0", "--shards 2", 0},
  };
  for (const Case& c : cases) {
    const fs::path f = scratch() / "env.json";
    Result r = play(set + " " + c.extra + " --report " + f.string(), c.env);
    // Every case writes the same env.json, so a failed run must stop here, or the comparison below
    // could read the file of the case before.
    ASSERT_EQ(r.status, 0) << c.env << ": " << r.err;
    EXPECT_THAT(r.err, HasSubstr("playing shard " + std::to_string(c.shard) + "/2")) << c.env;
    EXPECT_EQ(slurp(f), slurp(direct[size_t(c.shard)])) << c.env;
  }
  // --shard wins over the variables.
  const fs::path f = scratch() / "explicit.json";
  // The variables name shard 1 and the option names shard 0, so only a run that follows the option
  // matches direct[0].
  Result r = play(set + " --shard 0/2 --report " + f.string(), "SLURM_ARRAY_TASK_ID=1 SLURM_ARRAY_TASK_COUNT=2");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(f), slurp(direct[0]));
}

TEST(BotShards, SetsThatDoNotFitAreRefusedNamingTheShard) {
  const std::string set = "--levels 3,5 --runs 4 --seed 2 --quick-end";
  const std::vector<std::string> s = writeShards(3, set, "fit");
  // Plays one shard that departs from the set in a single respect and returns its path. Most
  // variants are shard 1/3, so they fill the gap between s[0] and s[2] and nothing but that
  // difference can be the reason for the refusal.
  auto variant = [&](const std::string& args, const std::string& name) {
    const fs::path f = scratch() / name;
    Result r = play(args + " --report " + f.string());
    EXPECT_EQ(r.status, 0) << r.err;
    return f.string();
  };
  const std::string otherSeed = variant("--levels 3,5 --runs 4 --seed 3 --quick-end --shard 1/3", "seed.json");
  const std::string otherPolicy = variant(set + " --policy random --shard 1/3", "policy.json");
  const std::string otherLevels = variant("--levels 3,6 --runs 4 --seed 2 --quick-end --shard 1/3", "levels.json");
  const std::string otherCount = variant(set + " --shard 1/2", "count.json");
  // Another build of the program: the same shard with the program's digest changed.
  std::string text = slurp(s[1]);
  // The searched text is 10 characters long, so at is the first character of the digest. The
  // search depends on the report having exactly one space after the colon.
  const auto at = text.find("\"build\": \"") + 10;
  // A '0' becomes '1' and any other character becomes '0', so the digest always changes while its
  // length stays the same.
  text[at] = text[at] == '0' ? '1' : '0';
  const fs::path otherBuild = scratch() / "build.json";
  std::ofstream(otherBuild, std::ios::binary) << text;
  const fs::path notShard = scratch() / "report.json";
  std::ofstream(notShard) << "{\"policy\": \"greedy\", \"levels\": []}";

  // Where says begins with a path, the message must blame the file that departs from s[0]. The
  // duplicate case still holds all three shards, so the repeat is its only fault.
  struct Case {
    std::string files, says;
  } cases[] = {
      {s[0] + " " + s[2], "shard 1/3 is missing"},
      {s[0] + " " + s[1] + " " + s[1] + " " + s[2], "is given twice"},
      {s[0] + " " + otherSeed + " " + s[2], otherSeed + ": the seed differs"},
      {s[0] + " " + otherPolicy + " " + s[2], otherPolicy + ": the policy differs"},
      {s[0] + " " + otherLevels + " " + s[2], otherLevels + ": the levels differ"},
      {s[0] + " " + otherCount, otherCount + ": the number of shards differs"},
      {s[0] + " " + otherBuild.string() + " " + s[2], "the build of sweetswap-bot differs"},
      {s[0] + " " + notShard.string(), notShard.string() + ": not a shard"},
      {s[0] + " " + scratch().string(), "not a readable file"},
      {s[0] + " /nonexistent/shard.json", "not a readable file"},
  };
  for (const Case& c : cases) {
    Result r = bot("merge " + c.files + " --report " + (scratch() / "never.json").string());
    EXPECT_EQ(r.status, 2) << c.files;
    EXPECT_THAT(r.err, HasSubstr(c.says)) << c.files;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // All cases share this report name, so a refusal must come before anything is written.
    EXPECT_FALSE(fs::exists(scratch() / "never.json")) << c.files;
  }
}

TEST(BotShards, BadShardRequestsSayWhatIsWrong) {
  // K counts from 0 to N - 1, which puts 3/3 out of range, and likewise task 4 of 4 and completion
  // index 2 of 2. An index without a count, or --shards without an index, is refused too.
  struct Case {
    std::string args, env, says;
  } cases[] = {
      {"--shard 3/3 --report x.json", "", "--shard wants K/N"},
      {"--shard 1 --report x.json", "", "--shard wants K/N"},
      {"--shard -1/3 --report x.json", "", "--shard wants K/N"},
      {"--shard 0/3", "", "a shard writes its runs to --report"},
      {"--shard 0/3 --report x.json --plot x.png", "", "--plot goes with merge"},
      {"--report x.json", "SLURM_ARRAY_TASK_ID=4 SLURM_ARRAY_TASK_COUNT=4", "SLURM_ARRAY_TASK_ID"},
      {"--report x.json", "JOB_COMPLETION_INDEX=1", "--shards N"},
      {"--shards 2 --report x.json", "JOB_COMPLETION_INDEX=2", "JOB_COMPLETION_INDEX"},
      {"--shards 2 --report x.json", "", "--shards N goes with"},
  };
  for (const Case& c : cases) {
    Result r = play("--levels 3 --runs 2 " + c.args, c.env);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_THAT(r.err, HasSubstr(c.says)) << c.args << " " << c.env;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // With no shard files to merge, the request itself is wrong and gets the same status 2.
  Result noFiles = bot("merge --report x.json");
  EXPECT_EQ(noFiles.status, 2);
}
