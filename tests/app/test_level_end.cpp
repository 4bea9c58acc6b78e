// The two end-to-end scripts of tests/app/end_to_end: a level won with moves left through to a
// pressed "home" (and the save on disk), and a level lost through the extra-moves offer and the
// loss panel. Each plays the real program headless on a level of end_to_end/levels.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

struct Played {
  int status = -1;
  std::string err;
  std::vector<rapidjson::Document> dumps;
};

const fs::path kDir = fs::path(SWEETSWAP_SOURCE_DIR) / "tests" / "app" / "end_to_end";

// Level 0 starts on the loading screen (no --level).
Played play(const std::string& script, int level, const fs::path& settings) {
  auto ran = test_support::runCommand(
      std::string(SWEETSWAP_BINARY) + " --headless --seed 3 --data " + SWEETSWAP_DATA_ROOT +
      " --overlay " + (kDir / "levels").string() + " --settings " + settings.string() +
      (level > 0 ? " --level " + std::to_string(level) : std::string()) +
      " --rewarded-video available --script " + (kDir / script).string());
  Played r;
  r.status = ran.status;
  r.err = std::move(ran.err);
  r.dumps = test_support::dumpLines(ran.out);
  return r;
}

fs::path scratch(const char* name) {
  const fs::path dir = fs::temp_directory_path() /
                       ("sweetswap-end-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::vector<std::string> buttonNames(const rapidjson::Value& dump) {
  std::vector<std::string> names;
  for (const auto& b : dump["buttons"].GetArray()) names.push_back(b["name"].GetString());
  return names;
}

std::vector<std::string> texts(const rapidjson::Value& dump) {
  std::vector<std::string> out;
  for (const auto& l : dump["labels"].GetArray()) out.push_back(l["text"].GetString());
  return out;
}

bool has(const rapidjson::Value& list, const char* text) {
  for (const auto& v : list.GetArray())
    if (std::string(v.GetString()) == text) return true;
  return false;
}

}  // namespace

TEST(EndToEnd, AWinWithMovesLeftThroughToHome) {
  const fs::path settings = scratch("win") / "settings.json";
  Played r = play("win_to_home.txt", 3, settings);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 3u) << r.err;
  const auto& bonus = r.dumps[0];
  EXPECT_TRUE(has(bonus["popups"], "movebonus.png"));
  EXPECT_EQ(bonus["moves"].GetInt(), 4);

  const auto& panel = r.dumps[1];
  EXPECT_STREQ(panel["panel"].GetString(), "win");
  EXPECT_TRUE(panel["panelReady"].GetBool());
  EXPECT_TRUE(panel["resultShown"].GetBool());
  EXPECT_EQ(panel["moves"].GetInt(), 0) << "every move left became a bonus special";
  EXPECT_EQ(buttonNames(panel), (std::vector<std::string>{"home", "next"}));
  EXPECT_EQ(panel["stars"].GetInt(), 3);
  const int score = panel["score"].GetInt();

  const auto& map = r.dumps[2];
  EXPECT_STREQ(map["scene"].GetString(), "levelmap");
  EXPECT_TRUE(has(map["host"], "showIntestial"));

  // The save on disk: three stars and the score for level 3.
  std::stringstream text;
  text << std::ifstream(settings).rdbuf();
  rapidjson::Document saved;
  saved.Parse(text.str().c_str());
  ASSERT_FALSE(saved.HasParseError()) << text.str();
  const std::string stars = saved["StarValues"].GetString();
  const std::string best = saved["BestScores"].GetString();
  EXPECT_EQ(stars.substr(0, 6), "0,0,3,");
  EXPECT_EQ(best.substr(0, 5 + std::to_string(score).size()), "0,0," + std::to_string(score) + ",");
}

// The same win played with the keys alone (the cursor, Space, an arrow) is the same game: every
// dump but the cursor's own field equals the swiped game's, and keys on the win panel do nothing.
TEST(EndToEnd, TheSameWinWithTheKeysAlone) {
  Played swiped = play("win_to_home.txt", 3, scratch("swiped") / "settings.json");
  Played keyed = play("win_by_keys.txt", 3, scratch("keyed") / "settings.json");
  ASSERT_EQ(swiped.status, 0) << swiped.err;
  ASSERT_EQ(keyed.status, 0) << keyed.err;
  ASSERT_EQ(swiped.dumps.size(), 3u);
  ASSERT_EQ(keyed.dumps.size(), 4u) << keyed.err;
  const auto& cursor = keyed.dumps[1]["cursor"];
  EXPECT_EQ(cursor["row"].GetInt(), 0);
  EXPECT_EQ(cursor["column"].GetInt(), 3);
  EXPECT_FALSE(cursor["picked"].GetBool());
  EXPECT_TRUE(keyed.dumps[2]["cursor"] == cursor) << "keys after the win moved the cursor";
  EXPECT_STREQ(keyed.dumps[2]["panel"].GetString(), "win");
  for (auto& d : keyed.dumps)
    if (d.HasMember("cursor")) d.RemoveMember("cursor");
  const rapidjson::Document* match[3] = {&keyed.dumps[0], &keyed.dumps[1], &keyed.dumps[3]};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(swiped.dumps[i].HasMember("cursor")) << "a game without keys has no cursor";
    EXPECT_TRUE(swiped.dumps[i] == *match[i]) << "dump " << i;
  }
}

TEST(EndToEnd, ALossThroughTheOfferAndTheLossPanel) {
  const fs::path settings = scratch("loss") / "settings.json";
  Played r = play("loss_through_offer.txt", 4, settings);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 4u) << r.err;
  const auto& offer = r.dumps[0];
  EXPECT_STREQ(offer["panel"].GetString(), "offer");
  EXPECT_EQ(buttonNames(offer), (std::vector<std::string>{"watch", "close"}));
  EXPECT_TRUE(has(offer["host"], "WatchRewardVideo"));
  // The desktop host has no videos: the offer promises none.
  const std::vector<std::string> offered = texts(offer);
  EXPECT_TRUE(std::count(offered.begin(), offered.end(), "Get 5 extra moves?")) << offered.size();
  for (const std::string& t : offered) EXPECT_EQ(t.find("video"), std::string::npos) << t;

  const auto& watched = r.dumps[1];
  EXPECT_STREQ(watched["panel"].GetString(), "none");
  EXPECT_EQ(watched["moves"].GetInt(), 5);
  EXPECT_FALSE(has(watched["host"], "showRewardVideo")) << "no video to show";
  EXPECT_TRUE(watched["sound"].GetBool()) << "nothing played over the game's sound";
  EXPECT_TRUE(watched["input"].GetBool());

  const auto& loss = r.dumps[2];
  EXPECT_STREQ(loss["panel"].GetString(), "loss") << "no second offer";
  EXPECT_TRUE(loss["panelReady"].GetBool());
  EXPECT_EQ(loss["moves"].GetInt(), 0);
  EXPECT_EQ(buttonNames(loss), (std::vector<std::string>{"home", "retry"}));
  EXPECT_TRUE(has(loss["host"], "loadIntestial"));
  // The card tells the story: the level, the score under its label, the best score, and the
  // goal still unmet with the count that was missing (its icon beside it).
  ASSERT_EQ(loss["goals"].Size(), 1u);
  const std::string missing = std::to_string(loss["goals"][0]["remaining"].GetInt());
  const std::vector<std::string> told = texts(loss);
  for (const std::string& t : {std::string("Level 4"), std::string("Score"),
                               std::to_string(loss["score"].GetInt()), std::string("No best score yet"),
                               std::string("Still needed"), missing})
    EXPECT_TRUE(std::count(told.begin(), told.end(), t)) << t;

  EXPECT_STREQ(r.dumps[3]["scene"].GetString(), "levelmap");
}

// A win whose progress cannot be written (here the save's lock cannot be made) says so, and the
// level map it opens still shows the next level unlocked and the stars earned: the progress is
// lost only when the program ends, not as soon as the map reads it back.
TEST(EndToEnd, AWinThatCannotBeSavedStillUnlocksTheNextLevelOnTheMap) {
  const fs::path dir = scratch("unsaved"), settings = dir / "settings.json";
  std::string zeros = "0";
  for (int i = 1; i < 192; ++i) zeros += ",0";
  std::ofstream(settings) << "{\"BestScores\": \"" << zeros << "\", \"StarValues\": \"" << zeros
                          << "\", \"unlockValue\": 3}\n";
  fs::create_directory(dir / "settings.json.lock");  // no lock, so no save
  std::stringstream win;
  win << std::ifstream(kDir / "win_to_home.txt").rdbuf();
  std::ofstream(dir / "from_map.txt") << "settle\npress level 3\n" << win.str();
  Played r = play((dir / "from_map.txt").string(), 0, settings);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 3u) << r.err;
  EXPECT_NE(r.err.find("could not be saved"), std::string::npos) << r.err;
  const auto& map = r.dumps[2];
  EXPECT_STREQ(map["scene"].GetString(), "levelmap");
  EXPECT_EQ(map["unlock"].GetInt(), 4);
  EXPECT_EQ(map["stars"].GetInt(), 3);
}
