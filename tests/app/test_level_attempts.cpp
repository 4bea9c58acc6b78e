// Several level attempts in one process: each starts from its own seed and plays exactly like a
// fresh run of that level with that seed, and nothing of an attempt outlives the next one.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/dump.h"
#include "app/game_app.h"
#include "app/script.h"
#include "backends/headless/headless.h"
#include "board/BoardState.h"
#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/Tiles.h"
#include "engine/director.h"
#include "engine/sprite.h"
#include "screens/Controller.h"
#include "screens/Navigation.h"
#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

fs::path scratch() { return test_support::scratchFolder("sweetswap-attempts"); }

// The part of a dump that a level's start decides: board, goals, moves and score.
std::string levelState(const std::string& dumpLine) {
  rapidjson::Document d;
  d.Parse(dumpLine.c_str());
  if (d.HasParseError() || !d.IsObject()) return "unreadable dump: " + dumpLine;
  rapidjson::StringBuffer buf;
  rapidjson::Writer<rapidjson::StringBuffer> w(buf);
  w.StartObject();
  for (const char* key : {"level", "moves", "score", "target", "goals", "kinds", "specials",
                          "codes", "stones", "sprites", "markers", "input", "busy"}) {
    if (!d.HasMember(key)) return std::string("dump without ") + key;
    w.Key(key);
    d[key].Accept(w);
  }
  w.EndObject();
  return buf.GetString();
}

// Level 11 as shipped but with a single move, so that one swap ends it (tried first through
// --overlay, in this process and in the fresh runs alike).
fs::path oneMoveOverlay() {
  fs::path dir = scratch() / "overlay";
  fs::create_directories(dir / "Level");
  std::ifstream in(fs::path(SWEETSWAP_DATA_ROOT) / "Level" / "11.json");
  std::stringstream text;
  text << in.rdbuf();
  rapidjson::Document d;
  d.Parse(text.str().c_str());
  d["move"].SetInt(1);
  rapidjson::StringBuffer buf;
  rapidjson::Writer<rapidjson::StringBuffer> w(buf);
  d.Accept(w);
  std::ofstream(dir / "Level" / "11.json") << buf.GetString();
  return dir;
}

// A swipe that makes a line of three on the board of a dump ("" when there is none).
std::string legalSwipe(const std::string& dumpLine) {
  rapidjson::Document d;
  d.Parse(dumpLine.c_str());
  auto kind = [&](int r, int c) { return d["kinds"][r][c].GetInt(); };
  auto movable = [&](int r, int c) {
    return kind(r, c) >= 1 && kind(r, c) <= 5 && d["stones"][r][c].GetInt() == 0 &&
           d["codes"][r][c].GetInt() >= 1;
  };
  auto lineAt = [&](int k[8][8], int r, int c) {
    int across = 1, up = 1;
    for (int x = c - 1; x >= 0 && k[r][x] == k[r][c]; --x) ++across;
    for (int x = c + 1; x < 8 && k[r][x] == k[r][c]; ++x) ++across;
    for (int y = r - 1; y >= 0 && k[y][c] == k[r][c]; --y) ++up;
    for (int y = r + 1; y < 8 && k[y][c] == k[r][c]; ++y) ++up;
    return across >= 3 || up >= 3;
  };
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const int steps[2][2] = {{0, 1}, {1, 0}};
      for (const auto& st : steps) {
        const int r2 = r + st[0], c2 = c + st[1];
        if (r2 > 7 || c2 > 7 || !movable(r, c) || !movable(r2, c2)) continue;
        int k[8][8];
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) k[y][x] = movable(y, x) ? kind(y, x) : -10 - y * 8 - x;
        std::swap(k[r][c], k[r2][c2]);
        if (lineAt(k, r, c) || lineAt(k, r2, c2))
          return "swipe " + std::to_string(r) + " " + std::to_string(c) +
                 (st[0] ? " up\n" : " right\n");
      }
    }
  return "";
}

bool hasButton(const std::string& dumpLine, const std::string& name) {
  rapidjson::Document d;
  d.Parse(dumpLine.c_str());
  if (!d.IsObject() || !d.HasMember("buttons")) return false;
  for (const auto& b : d["buttons"].GetArray())
    if (name == b["name"].GetString()) return true;
  return false;
}

// The first dump line of a fresh `sweetswap --headless` run of the given script.
std::string freshRun(uint32_t seed, int level, const std::string& script) {
  fs::path dir = scratch();
  fs::path in = dir / "script.txt", out = dir / "out.txt", settings = dir / "fresh.json";
  fs::remove(settings);
  std::ofstream(in) << script;
  std::string cmd = std::string(SWEETSWAP_BINARY) + " --headless --data " + SWEETSWAP_DATA_ROOT +
                    " --settings " + settings.string() + " --seed " + std::to_string(seed) +
                    " --level " + std::to_string(level) + " --overlay " + oneMoveOverlay().string() +
                    " --script " + in.string() + " > " +
                    out.string() + " 2> /dev/null";
  int raw = std::system(cmd.c_str());
  if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) return "fresh run failed: " + cmd;
  std::ifstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] == '{') return line;
  return "no dump from: " + cmd;
}

// Plays the game in this process the way the headless runner does.
class InProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::headless::install(768.0f, 1136.0f);
    app::Options o;
    o.headless = true;
    o.seed = 4242;
    o.level = 5;
    o.dataDir = SWEETSWAP_DATA_ROOT;
    o.settingsFile = (scratch() / "inprocess.json").string();
    o.overlayDir = oneMoveOverlay().string();
    fs::remove(o.settingsFile);
    ASSERT_TRUE(app::startGame(o));
    Controller::firstAppearanceCards = false;  // these scripts tap no card
  }
  void TearDown() override { app::stopGame(); }

  // Runs a script; returns the dump lines it printed.
  std::vector<std::string> play(const std::string& text) {
    std::istringstream in(text);
    std::vector<app::ScriptCommand> commands;
    std::string error;
    EXPECT_TRUE(app::parseScript(in, commands, error)) << error;
    std::vector<std::string> dumps;
    app::ScriptHooks hooks;
    hooks.frame = [] { eng::Director::get()->step(); };
    hooks.dump = [&] { dumps.push_back(app::stateDump()); };
    hooks.settled = GameScene::isBoardSettled;
    // Leaving a level ends a real run; here the next level opens in the same process.
    hooks.quitting = [] { return false; };
    app::runScript(commands, hooks);
    return dumps;
  }

  // What the level map will do: open the game screen of another level.
  void openLevel(int level) {
    Controller::levelNo = level;
    eng::Director::get()->replaceScene(Controller::createScene());
  }

  // Plays `wait` steps until a dump lists the button; false after a minute of game time.
  bool waitForButton(const std::string& name) {
    for (int i = 0; i < 120; ++i)
      if (hasButton(play("wait 0.5\ndump\n").back(), name)) return true;
    return false;
  }
};

// Settle, look, make a move and leave by the back key.
const char* const kAttemptScript =
    "settle\ndump\nswipe 3 3 up\nsettle\nswipe 4 2 right\nsettle\nkey back\nwait 1\n";

}  // namespace

TEST_F(InProcess, EachAttemptStartsLikeAFreshRunWithItsSeed) {
  struct Attempt {
    int level;
    uint32_t seed;
    std::string state;
  };
  std::vector<Attempt> attempts;
  // Level 11 has one move here: it is left through its result panel, the others by the back key.
  const int levels[] = {5, 11, 9};
  for (int level : levels) {
    if (level != levels[0]) openLevel(level);
    std::vector<std::string> dumps = play(level == 11 ? "settle\ndump\n" : kAttemptScript);
    ASSERT_FALSE(dumps.empty());
    if (level == 11) {
      const std::string swipe = legalSwipe(dumps[0]);
      ASSERT_FALSE(swipe.empty()) << "no legal swap on " << dumps[0];
      play(swipe + "settle\n");
      // The extra-moves offer first, then the loss panel; its home button opens the map.
      ASSERT_TRUE(waitForButton("close")) << "no offer after the last move";
      play("press close\n");
      ASSERT_TRUE(waitForButton("home")) << "no result panel after the offer";
      EXPECT_FALSE(screens::leftGameScreen());
      play("press home\nwait 3\n");
    }
    EXPECT_TRUE(screens::leftGameScreen()) << "level " << level << " was not left";
    rapidjson::Document d;
    d.Parse(dumps[0].c_str());
    ASSERT_TRUE(d.IsObject() && d.HasMember("attemptSeed"));
    attempts.push_back({level, d["attemptSeed"].GetUint(), levelState(dumps[0])});
  }
  // --seed gives the first attempt its seed; each later one has a seed of its own.
  EXPECT_EQ(attempts[0].seed, 4242u);
  EXPECT_NE(attempts[1].seed, attempts[0].seed);
  EXPECT_NE(attempts[2].seed, attempts[1].seed);

  for (const Attempt& a : attempts)
    EXPECT_EQ(levelState(freshRun(a.seed, a.level, "settle\ndump\n")), a.state)
        << "level " << a.level << ", seed " << a.seed;
}

TEST_F(InProcess, FiftyAttemptsKeepOneLevelsRecords) {
  // Level 5 is on show: its pictures are one level's worth.
  const size_t oneLevelsSprites = eng::Sprite::liveCount();
  const int levels[] = {5, 6, 7, 8, 10, 11, 12};
  for (int i = 0; i < 50; ++i) {
    if (i > 0) openLevel(levels[i % 7]);
    play(i % 2 ? "settle\nswipe 3 3 up\nsettle\nkey back\nwait 0.5\n" : "settle\nkey back\n");
  }
  // One more attempt, settled: every screen before it is gone and its records with it.
  openLevel(5);
  play("settle\n");
  EXPECT_LE(Candy::liveCount(), size_t(board::kCells));
  EXPECT_LE(Tiles::liveCount(), size_t(board::kCells));
  EXPECT_LE(BoardState::current().ownedCandyCount(), size_t(board::kCells));
  // Level 5 again, with other colours: about as many pictures as the first time (a level left
  // behind would add some three hundred).
  EXPECT_LE(eng::Sprite::liveCount(), oneLevelsSprites + 32);
  EXPECT_GE(BoardState::current().attemptNumber, 51);
}
