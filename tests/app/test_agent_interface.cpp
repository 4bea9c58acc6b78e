// What an outside agent relies on: `play` starts an attempt exactly as a fresh process would,
// and the dump tells it the latest swipe's fate and the outcome.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "support/level_overlay.h"
#include "support/run_command.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

fs::path scratch() { return test_support::scratchFolder("sweetswap-agent"); }

struct AgentRun {
  int status = -1;
  std::string err;
  std::vector<rapidjson::Document> dumps;
};

// An interactive headless run (its own save) fed `lines`.
AgentRun interactive(const std::string& args, const std::string& lines, const std::string& save) {
  auto ran = test_support::runCommand(std::string(SWEETSWAP_BINARY) +
                                          " --headless --interactive --data " + SWEETSWAP_DATA_ROOT +
                                          " --settings " + (scratch() / save).string() + " " + args,
                                      lines);
  return {ran.status, ran.err, test_support::dumpLines(ran.out)};
}

std::string text(const rapidjson::Value& v) {
  rapidjson::StringBuffer b;
  rapidjson::Writer<rapidjson::StringBuffer> w(b);
  v.Accept(w);
  return b.GetString();
}

// A shipped level file changed by `edit`, in an overlay folder of its own.
fs::path overlayWithLevel(const std::string& name, int number,
                          const std::function<void(rapidjson::Document&)>& edit) {
  return test_support::overlayWithLevel(scratch() / name, number, edit);
}

}  // namespace

// The first settled dump after `play N 42` equals that of `--level N --seed 42` in a fresh
// process, whatever screen the play came from; only the clock ("time") runs on. Level 7 shows
// a first-appearance card on a fresh save (it is kept in the save: a retry shows none).
TEST(Play, StartsTheAttemptAFreshProcessWould) {
  struct Case {
    const char* from;
    const char* args;
    const char* before;  // ends with a dump, so the play's dump holds only its own calls
    int level;
  } cases[] = {
      {"the loading screen", "", "dump\n", 7},
      {"the level map", "", "wait 3\nsettle\ndump\n", 7},
      {"a swap under way on another level", "--level 5 --seed 1", "settle\nswipe 3 3 right\ndump\n", 7},
      {"the same level, mid game", "--level 5 --seed 9", "settle\nswipe 4 4 up\nwait 2\ndump\n", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const std::string level = std::to_string(c.level);
    fs::remove(scratch() / "fresh.json");
    AgentRun fresh = interactive("--level " + level + " --seed 42", "settle\ndump\n", "fresh.json");
    ASSERT_EQ(fresh.dumps.size(), 1u) << fresh.err;
    // A save of its own, as fresh as the fresh run's.
    const std::string save = std::string("from-") + std::to_string(&c - cases) + ".json";
    fs::remove(scratch() / save);
    AgentRun r = interactive(c.args, std::string(c.before) + "play " + level + " 42\nsettle\ndump\n",
                             save);
    ASSERT_EQ(r.dumps.size(), 2u) << r.err;
    rapidjson::Document& after = r.dumps[1];
    for (auto& m : fresh.dumps[0].GetObject()) {
      if (std::string(m.name.GetString()) == "time") continue;
      ASSERT_TRUE(after.HasMember(m.name)) << m.name.GetString();
      EXPECT_EQ(text(after[m.name]), text(m.value)) << m.name.GetString();
    }
  }
}

TEST(Play, BadArgumentsAndUnplayableLevelsAreAnsweredAndPlayGoesOn) {
  const fs::path overlay = overlayWithLevel("broken", 8, [](rapidjson::Document& level) {
    level["move"].SetString("many");
  });
  AgentRun r = interactive("--overlay " + overlay.string(),
                      "play 0\nplay 7 -1\nplay 7 1.5\nplay\nplay 8\nplay 7 3\nsettle\ndump\n",
                      "bad.json");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 6u);
  const char* errors[] = {"line 1: play wants a level from 1 to 192",
                          "line 2: play wants a seed", "line 3: play wants a seed",
                          "line 4: play needs at least 1", "line 5: level 8 cannot be played"};
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(r.dumps[i].HasMember("error")) << i;
    EXPECT_THAT(r.dumps[i]["error"].GetString(), HasSubstr(errors[i]));
  }
  EXPECT_EQ(r.dumps[5]["level"].GetInt(), 7);
  EXPECT_EQ(r.dumps[5]["attemptSeed"].GetUint(), 3u);

  // A script run stops there, as a refused --level does.
  auto script = test_support::runCommand(
      std::string(SWEETSWAP_BINARY) + " --headless --data " + SWEETSWAP_DATA_ROOT + " --overlay " +
          overlay.string() + " --settings " + (scratch() / "bad.json").string() + " --script -",
      "play 8\ndump\n");
  EXPECT_EQ(script.status, 4);
  EXPECT_THAT(script.err, HasSubstr("level 8 cannot be played"));
}

// "lastSwipe" and "outcome" over a level's life: a refused swipe, an accepted one, a win as
// soon as the score target is reached (a score-only level), a loss once the loss panel is up.
TEST(Dump, LastSwipeAndOutcome) {
  const fs::path overlay = overlayWithLevel("ends", 5, [](rapidjson::Document& level) {
    for (auto& goal : level["target_2"].GetArray()) goal.SetInt(0);
    level["target"].SetInt(1);  // any clear wins
    level["move"].SetInt(1);
  });
  const std::string args = "--overlay " + overlay.string() + " --rewarded-video unavailable";
  AgentRun first = interactive(args, "play 5 1\nsettle\ndump\n", "ends.json");
  ASSERT_EQ(first.dumps.size(), 1u) << first.err;
  const rapidjson::Value& start = first.dumps[0];
  EXPECT_STREQ(start["lastSwipe"].GetString(), "none");
  EXPECT_STREQ(start["outcome"].GetString(), "playing");
  EXPECT_EQ(start["board"]["kinds"].Size(), 8u);
  EXPECT_EQ(text(start["board"]["kinds"][7]), text(start["kinds"][7]));
  ASSERT_GT(start["swaps"].Size(), 0u);
  const rapidjson::Value& s = start["swaps"][0];
  const std::string swipe = "swipe " + std::to_string(s[0].GetInt()) + " " +
                            std::to_string(s[1].GetInt()) + " " + s[2].GetString() + "\n";

  // A swipe off the board's edge (row 7 up) is refused.
  AgentRun r = interactive(args, "play 5 1\nsettle\nswipe 7 0 up\nsettle\ndump\n" + swipe +
                                     "dump\nawait\ndump\n",
                           "ends.json");
  ASSERT_EQ(r.dumps.size(), 3u) << r.err;
  EXPECT_STREQ(r.dumps[0]["lastSwipe"].GetString(), "refused");
  EXPECT_STREQ(r.dumps[1]["lastSwipe"].GetString(), "accepted");
  EXPECT_EQ(r.dumps[1]["swaps"].Size(), 0u);  // the swap animates: input is off
  EXPECT_STREQ(r.dumps[2]["outcome"].GetString(), "won");
  EXPECT_STREQ(r.dumps[2]["panel"].GetString(), "none");  // won before the end-of-level show
  // await stopped there: settle would have waited its 30 s (input stays off once won).
  EXPECT_LT(r.dumps[2]["time"].GetDouble() - r.dumps[1]["time"].GetDouble(), 3.0);

  // The same level with an unreachable target: the one move is used, then the loss panel.
  const fs::path hard = overlayWithLevel("hard", 5, [](rapidjson::Document& level) {
    for (auto& goal : level["target_2"].GetArray()) goal.SetInt(0);
    level["target"].SetInt(100000000);
    level["move"].SetInt(1);
  });
  AgentRun lost = interactive("--overlay " + hard.string() + " --rewarded-video unavailable",
                         "play 5 1\nsettle\n" + swipe + "dump\nawait\ndump\n",
                         "ends.json");
  ASSERT_EQ(lost.dumps.size(), 2u) << lost.err;
  EXPECT_STREQ(lost.dumps[0]["outcome"].GetString(), "playing");
  EXPECT_STREQ(lost.dumps[1]["panel"].GetString(), "loss");
  EXPECT_STREQ(lost.dumps[1]["outcome"].GetString(), "lost");
  EXPECT_LT(lost.dumps[1]["time"].GetDouble() - lost.dumps[0]["time"].GetDouble(), 10.0);
}

// The first-play guide keeps the board animating until the first move: await hands the turn
// to the player at once instead of waiting for a still board.
TEST(Await, HandsTheFirstPlayGuideToThePlayer) {
  AgentRun r = interactive("", "play 1 1\nawait\ndump\n", "guide.json");
  ASSERT_EQ(r.dumps.size(), 1u) << r.err;
  EXPECT_TRUE(r.dumps[0]["input"].GetBool());
  EXPECT_GT(r.dumps[0]["swaps"].Size(), 0u);
  EXPECT_LT(r.dumps[0]["time"].GetDouble(), 10.0);
  EXPECT_THAT(r.err, ::testing::Not(HasSubstr("did not settle")));
}

// A headless run that names no --settings file keeps the progress in memory: a won level
// keeps its stars for the run, and no file appears in the user's data folder.
TEST(Headless, WithoutASettingsFileNothingIsWritten) {
  const fs::path home = scratch() / "home";
  fs::remove_all(home);
  fs::create_directories(home);
  const fs::path overlay = overlayWithLevel("easy", 5, [](rapidjson::Document& level) {
    for (auto& goal : level["target_2"].GetArray()) goal.SetInt(0);
    level["target"].SetInt(1);
    level["move"].SetInt(1);
  });
  // The first listed swap of this start makes a line (the level's one move).
  AgentRun first = interactive("--overlay " + overlay.string(), "play 5 1\nsettle\ndump\n", "x.json");
  ASSERT_EQ(first.dumps.size(), 1u);
  const rapidjson::Value& s = first.dumps[0]["swaps"][0];
  const std::string swipe = "swipe " + std::to_string(s[0].GetInt()) + " " +
                            std::to_string(s[1].GetInt()) + " " + s[2].GetString() + "\n";
  auto ran = test_support::runCommand(
      "env HOME=" + home.string() + " XDG_DATA_HOME=" + (home / "data").string() + " " +
          SWEETSWAP_BINARY + " --headless --interactive --data " + SWEETSWAP_DATA_ROOT +
          " --overlay " + overlay.string(),
      "play 5 1\nsettle\n" + swipe + "wait 30\ndump\nplay 5 1\nsettle\ndump\n");
  auto dumps = test_support::dumpLines(ran.out);
  ASSERT_EQ(dumps.size(), 2u) << ran.err;
  EXPECT_STREQ(dumps[0]["panel"].GetString(), "win");
  // The next attempt reads the progress back from the store: the stars are there.
  EXPECT_GT(dumps[1]["stars"].GetInt(), 0);
  EXPECT_TRUE(fs::is_empty(home)) << fs::begin(fs::recursive_directory_iterator(home))->path();
}

// A still board without a swap is not the player's turn: await waits for the game's shuffle
// (settle stops on the still board, with nothing to swap).
TEST(Await, WaitsForTheShuffleOfABoardWithoutASwap) {
  const fs::path overlay = overlayWithLevel("stuck", 2, [](rapidjson::Document& level) {
    // Level 2 takes its colours from the file: a pattern with no swap anywhere.
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) level["a"][r][c].SetInt((c + 2 * r) % 4 + 1);
  });
  // Level 2 played before: no first-play guide.
  std::string stars = "0,1";
  for (int i = 2; i < 192; ++i) stars += ",0";
  const fs::path save = scratch() / "stuck.json";
  std::ofstream(save) << "{\"StarValues\": \"" << stars << "\", \"unlockValue\": 3}";
  const std::string args = "--overlay " + overlay.string();
  AgentRun r = interactive(args, "play 2 1\nsettle\ndump\nawait\ndump\n", "stuck.json");
  ASSERT_EQ(r.dumps.size(), 2u) << r.err;
  EXPECT_EQ(r.dumps[0]["swaps"].Size(), 0u);
  EXPECT_GT(r.dumps[1]["swaps"].Size(), 0u);
  EXPECT_TRUE(r.dumps[1]["input"].GetBool());
}

#if defined(SWEETSWAP_BOT_BINARY) && defined(SWEETSWAP_ASSETS_TOOL)
// Every program answers --version with the build's one version number, and --help names what
// a user needs beside the options.
TEST(Programs, VersionAndHelp) {
  struct Case {
    const char* name;
    const char* binary;
    std::vector<std::string> help;
  } cases[] = {
      {"sweetswap", SWEETSWAP_BINARY,
       {"Escape, Backspace", "mouse", "Exit statuses", "4 the level", "/home/someone/.local/share/sweetswap/settings.json",
        "memory only"}},
      {"sweetswap-bot", SWEETSWAP_BOT_BINARY, {"Exit statuses", "2 a bad option"}},
      {"sweetswap-assets", SWEETSWAP_ASSETS_TOOL, {"exit statuses", "1 check found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto version = test_support::runCommand(std::string(c.binary) + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string(c.name) + " " + SWEETSWAP_VERSION + "\n");
    auto help = test_support::runCommand("env -u XDG_DATA_HOME HOME=/home/someone " +
                                         std::string(c.binary) + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("--version"));
    for (const std::string& text : c.help) EXPECT_THAT(help.out, HasSubstr(text));
  }
}
#endif

// Nothing is listed while something over the board takes every touch (a first-appearance card,
// the pause panel), and a swipe of a swap listed before is refused there; accepted once the
// board is the player's again.
TEST(Dump, NoSwapsUnderACardOrThePausePanel) {
  fs::remove(scratch() / "card.json");
  AgentRun first = interactive("", "play 7 1\nwait 1\npress ok\nsettle\ndump\n", "card.json");
  ASSERT_EQ(first.dumps.size(), 1u) << first.err;
  ASSERT_GT(first.dumps[0]["swaps"].Size(), 0u);
  const rapidjson::Value& s = first.dumps[0]["swaps"][0];
  const std::string swipe = "swipe " + std::to_string(s[0].GetInt()) + " " +
                            std::to_string(s[1].GetInt()) + " " + s[2].GetString() + "\n";
  fs::remove(scratch() / "card.json");
  AgentRun r = interactive("",
                           "play 7 1\nwait 1\n" + swipe + "dump\npress ok\nsettle\npress pause\nwait 1\n" +
                               swipe + "dump\npress resume\nsettle\n" + swipe + "dump\n",
                           "card.json");
  ASSERT_EQ(r.dumps.size(), 3u) << r.err;
  const int moves = first.dumps[0]["moves"].GetInt();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "the card" : "the pause panel");
    EXPECT_EQ(r.dumps[i]["swaps"].Size(), 0u);
    EXPECT_STREQ(r.dumps[i]["lastSwipe"].GetString(), "refused");
    EXPECT_EQ(r.dumps[i]["moves"].GetInt(), moves);
  }
  EXPECT_STREQ(r.dumps[2]["lastSwipe"].GetString(), "accepted");
  EXPECT_EQ(r.dumps[2]["moves"].GetInt(), moves - 1);
}
