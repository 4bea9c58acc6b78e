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

namespace fs = std::filesystem;

namespace {

fs::path scratch() {
  auto dir = fs::temp_directory_path() / ("sweetswap-attempts-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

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

// The first dump line of a fresh `sweetswap --headless` run of the given script.
std::string freshRun(uint32_t seed, int level, const std::string& script) {
  fs::path dir = scratch();
  fs::path in = dir / "script.txt", out = dir / "out.txt", settings = dir / "fresh.json";
  fs::remove(settings);
  std::ofstream(in) << script;
  std::string cmd = std::string(SWEETSWAP_BINARY) + " --headless --data " + SWEETSWAP_DATA_ROOT +
                    " --settings " + settings.string() + " --seed " + std::to_string(seed) +
                    " --level " + std::to_string(level) + " --script " + in.string() + " > " +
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
    fs::remove(o.settingsFile);
    ASSERT_TRUE(app::startGame(o));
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
  const int levels[] = {5, 9, 12};
  for (int level : levels) {
    if (level != levels[0]) openLevel(level);
    std::vector<std::string> dumps = play(kAttemptScript);
    ASSERT_FALSE(dumps.empty());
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
  const size_t baseSprites = eng::Sprite::liveCount();
  size_t firstSprites = 0;
  const int levels[] = {5, 6, 7, 8, 10, 11, 12};
  for (int i = 0; i < 50; ++i) {
    if (i > 0) openLevel(levels[i % 7]);
    play(i % 2 ? "settle\nswipe 3 3 up\nsettle\nkey back\nwait 0.5\n" : "settle\nkey back\n");
    if (i == 0) firstSprites = eng::Sprite::liveCount();
  }
  // One more attempt, settled: the last screen is gone and its records with it.
  openLevel(5);
  play("settle\n");
  EXPECT_LE(Candy::liveCount(), size_t(board::kCells));
  EXPECT_LE(Tiles::liveCount(), size_t(board::kCells));
  EXPECT_LE(BoardState::current().ownedCandyCount(), size_t(board::kCells));
  // Level 5 again: no more pictures than the first time it was on show (the frame cache's own
  // sprites were there before the first level).
  EXPECT_LE(eng::Sprite::liveCount(), firstSprites) << "before any level: " << baseSprites;
  EXPECT_GE(BoardState::current().attemptNumber, 51);
}
