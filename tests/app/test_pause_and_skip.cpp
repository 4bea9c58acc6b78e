// The loop around the board, played by the real program: the end-of-level show skipped by a tap
// (the panel it reaches is the unskipped one, field for field), the pause with its restart, and
// the way back to the level map through "Leave the level?".
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

const fs::path kDir = fs::path(SWEETSWAP_SOURCE_DIR) / "tests" / "app" / "end_to_end";

struct Played {
  int status = -1;
  std::string err;
  std::vector<rapidjson::Document> dumps;
  std::string saved;  // the save file after the run
};

// One headless run of the script file `script` with `args`, on a fresh save.
Played play(const std::string& args, const std::string& script) {
  const fs::path settings = fs::temp_directory_path() /
                            ("sweetswap-loop-" + std::to_string(::getpid()) + ".json");
  fs::remove(settings);
  auto ran = test_support::runCommand(std::string(SWEETSWAP_BINARY) + " --headless --data " +
                                      SWEETSWAP_DATA_ROOT + " --settings " + settings.string() +
                                      " " + args + " --script " + script);
  Played r;
  std::ifstream saved(settings);
  r.saved.assign(std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>());
  saved.close();
  r.status = ran.status;
  r.err = std::move(ran.err);
  r.dumps = test_support::dumpLines(ran.out);
  fs::remove(settings);
  return r;
}

Played playLevel3(const char* script) {
  return play("--seed 3 --overlay " + (kDir / "levels").string() + " --level 3",
              (kDir / script).string());
}

std::string text(const rapidjson::Value& v) {
  rapidjson::StringBuffer buf;
  rapidjson::Writer<rapidjson::StringBuffer> w(buf);
  v.Accept(w);
  return buf.GetString();
}

std::vector<std::string> buttonNames(const rapidjson::Value& dump) {
  std::vector<std::string> names;
  for (const auto& b : dump["buttons"].GetArray()) names.push_back(b["name"].GetString());
  return names;
}

bool shows(const rapidjson::Value& dump, const std::string& words) {
  for (const auto& l : dump["labels"].GetArray())
    if (l["text"].GetString() == words) return true;
  return false;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(SkipTheShow, ATapReachesTheSamePanelFieldForField) {
  Played watched = playLevel3("win_unskipped.txt");
  Played skipped = playLevel3("win_skipped.txt");
  ASSERT_EQ(watched.status, 0) << watched.err;
  ASSERT_EQ(skipped.status, 0) << skipped.err;
  ASSERT_EQ(watched.dumps.size(), 2u) << watched.err;
  ASSERT_EQ(skipped.dumps.size(), 2u) << skipped.err;
  const auto& panel = watched.dumps[1];
  ASSERT_STREQ(panel["panel"].GetString(), "win");
  ASSERT_TRUE(panel["panelReady"].GetBool());
  EXPECT_EQ(panel["timeScale"].GetDouble(), 1.0);
  // Score, stars, the board, the sounds and host calls since the show began, game time: all.
  EXPECT_EQ(text(skipped.dumps[1]), text(panel));
  EXPECT_NE(watched.saved.find("StarValues"), std::string::npos) << watched.saved;
  EXPECT_EQ(skipped.saved, watched.saved) << "the same progress saved";

  // The tap runs the show at eight times its speed; seconds later (of the player's clock) the
  // unskipped show would still be playing.
  const std::string midShow = "wait 3.5\nswipe 0 3 left\nwait 3.2\ntap 384 200\nwait 1\ndump\n";
  const fs::path file = fs::temp_directory_path() / ("sweetswap-skip-" + std::to_string(::getpid()));
  { std::ofstream(file) << midShow; }
  Played fast = play("--seed 3 --overlay " + (kDir / "levels").string() + " --level 3", file.string());
  fs::remove(file);
  ASSERT_EQ(fast.dumps.size(), 1u) << fast.err;
  EXPECT_EQ(fast.dumps[0]["timeScale"].GetDouble(), 8.0);
  EXPECT_GT(fast.dumps[0]["time"].GetDouble(), 6.7 + 7.0) << "a second of eight";
}

TEST(Pause, TheGameStandsStillAndRestartIsAFreshAttempt) {
  Played r = play("--seed 1 --level 5", (kDir / "pause_restart.txt").string());
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 4u) << r.err;
  const auto& start = r.dumps[0];
  EXPECT_EQ(buttonNames(start), Names{"pause"});
  EXPECT_FALSE(start["paused"].GetBool());

  const auto& paused = r.dumps[1];
  EXPECT_TRUE(paused["paused"].GetBool());
  EXPECT_STREQ(paused["panel"].GetString(), "pause");
  EXPECT_EQ(paused["timeScale"].GetDouble(), 0.0);
  EXPECT_EQ(paused["moves"].GetInt(), start["moves"].GetInt() - 1);
  EXPECT_EQ(buttonNames(paused), (Names{"resume", "restart", "map", "music", "sound"}));
  EXPECT_TRUE(shows(paused, "Paused"));

  // Ten seconds later nothing has moved: no hint, no idle count, the same board.
  rapidjson::Document later;
  later.CopyFrom(r.dumps[2], later.GetAllocator());
  EXPECT_DOUBLE_EQ(later["time"].GetDouble(), paused["time"].GetDouble() + 10.0);
  later["time"].SetDouble(paused["time"].GetDouble());
  EXPECT_EQ(later["host"].Size() + later["audio"].Size(), 0u) << "nothing played, nothing asked";
  for (const char* calls : {"host", "audio"}) later[calls].CopyFrom(paused[calls], later.GetAllocator());
  EXPECT_EQ(text(later), text(paused));

  // Restart: the level from its start under the next attempt's seed, full moves, no score.
  const auto& fresh = r.dumps[3];
  EXPECT_FALSE(fresh["paused"].GetBool());
  EXPECT_EQ(fresh["moves"].GetInt(), start["moves"].GetInt());
  EXPECT_EQ(fresh["score"].GetInt(), 0);
  EXPECT_NE(fresh["attemptSeed"].GetUint(), start["attemptSeed"].GetUint());
  EXPECT_EQ(buttonNames(fresh), Names{"pause"});
  // That attempt replays alone from its seed: the same board.
  const fs::path file = fs::temp_directory_path() / ("sweetswap-seed-" + std::to_string(::getpid()));
  { std::ofstream(file) << "settle\ndump\n"; }
  Played alone = play("--seed " + std::to_string(fresh["attemptSeed"].GetUint()) + " --level 5",
                      file.string());
  fs::remove(file);
  ASSERT_EQ(alone.dumps.size(), 1u) << alone.err;
  EXPECT_EQ(text(alone.dumps[0]["kinds"]), text(fresh["kinds"]));
}

TEST(Pause, MapAsksFirstAndTheBackKeyResumes) {
  Played r = play("--seed 1 --level 5", (kDir / "pause_leave.txt").string());
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 5u) << r.err;
  EXPECT_EQ(buttonNames(r.dumps[0]), (Names{"yes", "no"}));
  EXPECT_TRUE(shows(r.dumps[0], "Leave the level?"));
  EXPECT_EQ(buttonNames(r.dumps[1]), (Names{"resume", "restart", "map", "music", "sound"}));
  EXPECT_FALSE(shows(r.dumps[1], "Leave the level?"));
  for (int i : {2, 3}) {
    SCOPED_TRACE(i == 2 ? "resume" : "back key");
    EXPECT_STREQ(r.dumps[i]["scene"].GetString(), "game");
    EXPECT_FALSE(r.dumps[i]["paused"].GetBool());
    EXPECT_EQ(r.dumps[i]["timeScale"].GetDouble(), 1.0);
    EXPECT_EQ(buttonNames(r.dumps[i]), Names{"pause"});
  }
  EXPECT_STREQ(r.dumps[4]["scene"].GetString(), "levelmap");
}

TEST(FirstAppearance, TheFirstChainLevelShowsItsCardOnce) {
  const fs::path settings = fs::temp_directory_path() /
                            ("sweetswap-card-" + std::to_string(::getpid()) + ".json");
  fs::remove(settings);
  auto run = [&](const std::string& script) {
    auto ran = test_support::runCommand(
        std::string(SWEETSWAP_BINARY) + " --headless --seed 1 --level 7 --data " +
        SWEETSWAP_DATA_ROOT + " --settings " + settings.string() + " --script " + script);
    EXPECT_EQ(ran.status, 0) << ran.err;
    return test_support::dumpLines(ran.out);
  };
  std::vector<rapidjson::Document> first = run((kDir / "first_chain_card.txt").string());
  ASSERT_EQ(first.size(), 3u);
  const auto& card = first[0];
  EXPECT_TRUE(shows(card, "Chains hold a candy in place:\nmake a line through it\nto break the chain"));
  EXPECT_EQ(buttonNames(card), Names{"ok"}) << "the card alone answers";
  EXPECT_EQ(card["timeScale"].GetDouble(), 0.0) << "the introduction waits for the card";
  EXPECT_STREQ(card["panel"].GetString(), "card") << "a driver of the dump sees a panel to answer";
  EXPECT_EQ(buttonNames(first[1]), Names{"pause"});
  EXPECT_STREQ(first[1]["panel"].GetString(), "none");
  // The restarted level shows no card; nor does the next run on the same save.
  const auto& again = first[2];
  EXPECT_EQ(again["level"].GetInt(), 7);
  EXPECT_EQ(again["timeScale"].GetDouble(), 1.0);
  EXPECT_FALSE(shows(again, "Something new!"));
  const fs::path look = settings.string() + ".txt";
  { std::ofstream(look) << "wait 1\ndump\n"; }
  std::vector<rapidjson::Document> second = run(look.string());
  fs::remove(look);
  ASSERT_FALSE(second.empty());
  EXPECT_FALSE(shows(second[0], "Something new!"));
  EXPECT_EQ(second[0]["timeScale"].GetDouble(), 1.0);
  fs::remove(settings);
}
