// The sweetswap program as a user, a bot or a test drives it: command line, scripts, dumps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/buttons.h"
#include "app/script.h"
#include "app/window_size.h"
#include "backends/headless/headless.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/texture.h"
#include "engine/widgets.h"
#include "support/level_overlay.h"
#include "support/run_command.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

struct Result {
  int status = -1;
  std::string out, err;
  std::vector<rapidjson::Document> dumps;
};

fs::path scratch() { return test_support::scratchFolder("sweetswap-app"); }

// Runs the program with arguments and an optional script given on standard input.
Result run(const std::string& args, const std::string& script = "",
           const std::string& env = "") {
  auto ran = test_support::runCommand(env + std::string(SWEETSWAP_BINARY) + " " + args, script);
  Result r;
  r.status = ran.status;
  r.out = std::move(ran.out);
  r.err = std::move(ran.err);
  r.dumps = test_support::dumpLines(r.out);
  return r;
}

std::string headless(const std::string& extra = "") {
  return "--headless --seed 5 --data " + std::string(SWEETSWAP_DATA_ROOT) + " --settings " +
         (scratch() / "settings.json").string() + " " + extra;
}

// An overlay folder of this test's own holding a shipped level file changed by `edit`.
fs::path overlayWithLevel(const std::string& name, int number,
                          const std::function<void(rapidjson::Document&)>& edit) {
  return test_support::overlayWithLevel(scratch() / name, number, edit);
}

}  // namespace

// A pid comes round again: a scratch folder left by an earlier test process with this pid (its
// save, its window size) is emptied when this process first asks for it, and kept after that.
TEST(ScratchFolder, WhatAnEarlierProcessWithThisPidLeftIsGone) {
  const fs::path left =
      fs::temp_directory_path() / ("sweetswap-left-behind-" + std::to_string(::getpid()));
  fs::create_directories(left);
  std::ofstream(left / "settings.json") << "{\"seenCards\": \"ice\"}\n";
  const fs::path dir = test_support::scratchFolder("sweetswap-left-behind");
  EXPECT_EQ(dir, left);
  EXPECT_TRUE(fs::is_empty(dir));
  std::ofstream(dir / "window.txt") << "432 640\n";
  EXPECT_TRUE(fs::exists(test_support::scratchFolder("sweetswap-left-behind") / "window.txt"));
  fs::remove_all(dir);
}

TEST(ScriptParser, HelloWorld) {
  std::istringstream in("# a comment\nwait 1.5\nswipe 2 1 up  # trailing comment\ndump\n");
  std::vector<app::ScriptCommand> cmds;
  std::string error;
  ASSERT_TRUE(app::parseScript(in, cmds, error)) << error;
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(cmds[0].name, "wait");
  EXPECT_EQ(cmds[0].numbers[0], 1.5);
  EXPECT_EQ(cmds[1].text, "up");
  EXPECT_EQ(cmds[2].line, 4);
}

TEST(ScriptParser, ErrorsNameTheLine) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"wait 1\nfly 2\n", "line 2: unknown command 'fly'"},
      {"wait\n", "line 1: wait needs 1 numbers"},
      {"wait x\n", "line 1: 'x' is not a number"},
      {"wait -1\n", "line 1: wait wants"},
      {"swipe 8 0 up\n", "line 1: swipe wants a row and a column"},
      {"swipe 1 1 sideways\n", "line 1: swipe direction"},
      {"\n\ntap 1 2 3\n", "line 3: unexpected '3'"},
      {"key home\n", "line 1: unknown key 'home'"},
      {"wheel 2000\n", "line 1: wheel wants"},
      {"screenshot\n", "line 1: screenshot needs a file name"},
      {"settle 0\n", "line 1: settle wants a positive"},
      {"press  \n", "line 1: press needs a button name"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.script);
    std::vector<app::ScriptCommand> cmds;
    std::string error;
    EXPECT_FALSE(app::parseScript(in, cmds, error)) << c.script;
    EXPECT_THAT(error, HasSubstr(c.error)) << c.script;
  }
}

TEST(CommandLine, BadOptionsExitWithStatusTwoAndOneLine) {
  for (const char* args : {"--level 0", "--level 193", "--level abc", "--rewarded-video maybe",
                           "--screen 10x10", "--screen wide", "--frobnicate", "--data /no/such/dir",
                           "--seed -3", "--window 159x640", "--window 432x", "--window 4e2x640",
                           "--window 99999x640"}) {
    Result r = run(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
  }
}

// A settings name the system refuses outright (a component longer than a file name may be) is
// no crash: the game runs with defaults and saves nothing, saying so once.
TEST(CommandLine, ASettingsNameTheSystemRefusesStillPlays) {
  const std::string name = (scratch() / std::string(300, 'x')).string();
  Result r = run("--headless --seed 5 --data " + std::string(SWEETSWAP_DATA_ROOT) + " --level 5 " +
                     "--settings " + name + " --script -",
                 "settle\ndump\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("cannot be read"));
  EXPECT_EQ(r.dumps.size(), 1u);
}

TEST(CommandLine, HelpListsEveryOption) {
  Result r = run("--help");
  EXPECT_EQ(r.status, 0);
  for (const char* opt : {"--headless", "--script", "--seed", "--data", "--overlay", "--settings",
                          "--rewarded-video", "--level", "--screen", "--window"})
    EXPECT_THAT(r.out, HasSubstr(opt));
}

TEST(CommandLine, WithoutADisplayTheWindowBuildSaysHowToRunInOneLine) {
  Result r = run("--settings " + (scratch() / "settings.json").string(), "",
                 "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
#ifdef SWEETSWAP_HAVE_SDL
  EXPECT_THAT(r.err, HasSubstr("xvfb-run"));
#endif
  EXPECT_THAT(r.err, HasSubstr("--headless"));
}

TEST(CommandLine, ScriptErrorStopsBeforePlaying) {
  Result r = run(headless("--script -"), "wait 1\ndump\nswipe 1 1 nowhere\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("line 3"));
  EXPECT_TRUE(r.dumps.empty());
}

TEST(Headless, DumpHasEveryField) {
  Result r = run(headless("--level 5 --script -"), "settle\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 1u) << r.out;
  const auto& d = r.dumps[0];
  for (const char* key :
       {"time", "scene", "visible", "input", "busy", "level", "moves", "score", "target",
        "starBarPercent", "swapMade", "fillMatrix", "hintcounter", "endCheckArmed", "goals", "kinds",
        "specials", "codes", "stones", "sprites", "markers", "stars", "unlock", "sound", "host",
        "audio", "buttons"})
    EXPECT_TRUE(d.HasMember(key)) << key;
  EXPECT_STREQ(d["scene"].GetString(), "game");
  EXPECT_EQ(d["level"].GetInt(), 5);
  EXPECT_EQ(d["visible"]["width"].GetDouble(), 768.0);
  EXPECT_EQ(d["visible"]["height"].GetDouble(), 1136.0);
  EXPECT_EQ(d["kinds"].Size(), 16u);
  EXPECT_EQ(d["kinds"][0].Size(), 8u);
  EXPECT_EQ(d["stones"].Size(), 8u);
  EXPECT_TRUE(d["input"].GetBool());
  EXPECT_FALSE(d["busy"].GetBool());
  // The level's music started with the screen.
  bool music = false;
  for (const auto& call : d["audio"].GetArray())
    music |= std::string(call.GetString()).find("menu.ogg") != std::string::npos;
  EXPECT_TRUE(music);
}

TEST(Headless, ScreenOptionChangesTheVisibleSize) {
  Result r = run(headless("--screen 1080x2340 --script -"), "dump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_EQ(r.dumps[0]["visible"]["width"].GetDouble(), 768.0);
  EXPECT_EQ(r.dumps[0]["visible"]["height"].GetDouble(), 1664.0);
}

TEST(Headless, SameSeedSameGame) {
  std::string script = "settle\nswipe 0 0 up\nsettle\nswipe 3 3 right\nsettle\ndump\n";
  // A save that has met every first-appearance card: the swipes play the board.
  auto seenEverything = [] {
    std::ofstream(scratch() / "settings.json")
        << "{\"seenCards\": \"ice,chain,cover,floor,stone,marker,object6,object7,object8,row,"
           "column,areabomb,colourbomb\"}\n";
  };
  seenEverything();
  Result a = run(headless("--level 6 --script -"), script);
  seenEverything();
  Result b = run(headless("--level 6 --script -"), script);
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
}

// Level 1 plays its guided move: the candy at (2, 1) goes up and makes a line of three.
TEST(Headless, PlaysTheFirstLevel) {
  Result r = run(headless("--level 1 --script -"),
              "wait 3.5\ndump\nswipe 2 1 up\nsettle\ndump\nkey back\nwait 1\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_GE(r.dumps.size(), 2u) << r.out << r.err;
  const auto& before = r.dumps[0];
  const auto& after = r.dumps[1];
  EXPECT_EQ(before["moves"].GetInt(), 20);
  EXPECT_EQ(after["moves"].GetInt(), 19);
  EXPECT_GE(after["score"].GetInt(), 210);
  // Every playing cell holds a candy again after the refill.
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      int kind = after["kinds"][row][col].GetInt();
      EXPECT_TRUE((kind >= 1 && kind <= 5) || kind == 12) << row << "," << col << " " << kind;
    }
  // The back key leaves the game screen for the level map (after its 0.5 s fade).
  ASSERT_EQ(r.dumps.size(), 3u);
  EXPECT_STREQ(r.dumps[2]["scene"].GetString(), "levelmap");
}

// The dump's star bar reads as the bar shows it, 0 to 100, even when the score is many times
// the target (here 210 points against a target of 1: 10500 % unclamped).
TEST(Headless, StarBarPercentStaysWithinTheBar) {
  fs::path overlay = overlayWithLevel("overlay-stars", 1,
                                      [](rapidjson::Document& level) { level["target"].SetInt(1); });
  Result r = run(headless("--level 1 --overlay " + overlay.string() + " --script -"),
                 "wait 3.5\nswipe 2 1 up\nsettle\ndump\n");
  ASSERT_GE(r.dumps.size(), 1u) << r.err;
  ASSERT_GE(r.dumps[0]["score"].GetInt(), 210);
  EXPECT_EQ(r.dumps[0]["starBarPercent"].GetDouble(), 100.0);
}

// A start without --level: the loading screen, the map once the bar is full, and the back key
// on the map ends the program.
TEST(Headless, StartsOnTheLoadingScreenThenTheMap) {
  fs::remove(scratch() / "settings.json");
  Result r = run(headless("--script -"),
                 "dump\nwait 1\ndump\nsettle\ndump\nkey back\nwait 1\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 3u) << r.out << r.err;
  EXPECT_STREQ(r.dumps[0]["scene"].GetString(), "loading");
  EXPECT_EQ(r.dumps[0]["loadingPercent"].GetInt(), 0);
  EXPECT_STREQ(r.dumps[1]["scene"].GetString(), "loading");
  EXPECT_GT(r.dumps[1]["loadingPercent"].GetInt(), 50);
  const auto& map = r.dumps[2];
  EXPECT_STREQ(map["scene"].GetString(), "levelmap");
  EXPECT_TRUE(map["input"].GetBool());
  EXPECT_EQ(map["map"]["unlocked"].GetInt(), 1);
  EXPECT_GT(map["map"]["scrollPercent"].GetDouble(), 99.0);  // the bottom: level 1
  EXPECT_EQ(map["map"]["starTotal"].GetInt(), 0);
  EXPECT_EQ(map["map"]["marker"].GetInt(), 1);
  EXPECT_FALSE(map["map"]["menuOpen"].GetBool());
  EXPECT_FALSE(map.HasMember("loadingPercent"));
  // The back key's "closeApp" ended the run before the last dump.
  EXPECT_THAT(r.err, ::testing::Not(HasSubstr("warning")));
}

// A level named on the command line that cannot be opened shows its message, then the run ends
// with status 4, so a script or bot can tell it from a level that played.
TEST(Headless, UnplayableLevelIsRefusedWithAMessageAndStatusFour) {
  fs::path overlay = scratch() / "overlay";
  fs::create_directories(overlay / "Level");
  std::ofstream(overlay / "Level" / "3.json") << "{\"move\": 10, \"a\": [[1,2,3]";
  std::ofstream(overlay / "Level" / "4.json") << "[1, 2]";
  std::ofstream(overlay / "Level" / "5.json") << "{\"move\": -5}";
  struct Case {
    int level;
    const char* says;
  } cases[] = {{3, "not valid JSON"}, {4, "JSON object"}, {5, "\"move\" is -5"}, {99, "not found"}};
  // Every level ships: the missing one comes from an asset root without level files (the rest
  // of the pack linked in).
  const fs::path noLevels = scratch() / "no-levels";
  fs::remove_all(noLevels);
  fs::create_directories(noLevels / "Level");
  for (const auto& e : fs::directory_iterator(SWEETSWAP_DATA_ROOT))
    if (e.path().filename() != "Level") fs::create_symlink(e.path(), noLevels / e.path().filename());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    std::string args = headless("--level " + std::to_string(c.level) + " --overlay " +
                                overlay.string() + " --script -");
    if (c.level == 99)
      args.replace(args.find(SWEETSWAP_DATA_ROOT), std::string(SWEETSWAP_DATA_ROOT).size(),
                   noLevels.string());
    Result r = run(args, "dump\nwait 10\ndump\n");
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_THAT(r.err, HasSubstr("Level/" + std::to_string(c.level) + ".json"));
    EXPECT_THAT(r.err, HasSubstr(c.says));
    ASSERT_EQ(r.dumps.size(), 1u) << "the run ends once the message has been shown";
    EXPECT_STREQ(r.dumps[0]["scene"].GetString(), "game");
    EXPECT_EQ(r.dumps[0]["kinds"][0][0].GetInt(), 0);
  }
}

// The desktop host answers "privacy" in the game: a notice saying where the progress is kept, closed by
// its button or the back key (which then does not end the program).
TEST(Headless, PrivacyShowsWhereTheProgressIsKept) {
  fs::path settings = scratch() / "privacy-settings.json";
  Result r = run("--headless --seed 5 --data " + std::string(SWEETSWAP_DATA_ROOT) +
                     " --settings " + settings.string() + " --script -",
                 "settle\npress privacy\nwait 0.1\ndump\nkey back\nwait 0.1\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 2u) << r.out << r.err;
  auto names = [](const rapidjson::Document& d) {
    std::vector<std::string> out;
    for (const auto& b : d["buttons"].GetArray()) out.push_back(b["name"].GetString());
    return out;
  };
  EXPECT_EQ(r.dumps[0]["host"][0].GetString(), std::string("privacy"));
  // The notice takes every touch: the map's buttons under it are not listed, as none answers.
  EXPECT_EQ(names(r.dumps[0]), std::vector<std::string>{"close"});
  EXPECT_THAT(names(r.dumps[1]), ::testing::Not(::testing::Contains("close")));
  EXPECT_THAT(names(r.dumps[1]), ::testing::Contains("level 1"));
  EXPECT_STREQ(r.dumps[1]["scene"].GetString(), "levelmap");
  EXPECT_EQ(r.dumps[1]["host"].Size(), 0u);
}

// A whole first session from a fresh settings file: loading screen, map, level 1 (a one-move
// version of it in an overlay), the win panel's home button, and the map again with level 2 open
// and level 1's stars kept.
TEST(Headless, FirstSessionFromLoadingToAWinAndBackToTheMap) {
  fs::path overlay = overlayWithLevel("overlay-win", 1, [](rapidjson::Document& level) {
    // The guide's swap (2,1) up lines up three candies of colour 1: that is the whole level.
    level["move"].SetInt(1);
    level["target"].SetInt(100);
    for (auto& v : level["target_2"].GetArray()) v.SetInt(0);
    level["target_2"][0].SetInt(3);
  });
  fs::path settings = scratch() / "first-session.json";
  fs::remove(settings);
  Result r = run("--headless --seed 5 --data " + std::string(SWEETSWAP_DATA_ROOT) + " --settings " +
                     settings.string() + " --overlay " + overlay.string() + " --script -",
                 "dump\nsettle\ndump\npress level 1\nwait 4\nswipe 2 1 up\nwait 12\ndump\n"
                 "press home\nwait 2\nsettle\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 4u) << r.out << r.err;
  auto names = [](const rapidjson::Value& d) {
    std::vector<std::string> out;
    for (const auto& b : d["buttons"].GetArray()) out.push_back(b["name"].GetString());
    return out;
  };
  EXPECT_STREQ(r.dumps[0]["scene"].GetString(), "loading");
  const auto& map = r.dumps[1];
  EXPECT_STREQ(map["scene"].GetString(), "levelmap");
  EXPECT_EQ(map["map"]["unlocked"].GetInt(), 1);
  EXPECT_THAT(names(map), ::testing::IsSupersetOf({"level 1", "level 2", "settings", "privacy"}));
  const auto& won = r.dumps[2];
  EXPECT_STREQ(won["scene"].GetString(), "game");
  EXPECT_EQ(won["level"].GetInt(), 1);
  EXPECT_GE(won["stars"].GetInt(), 1);
  EXPECT_THAT(names(won), ::testing::Contains("home"));
  const auto& back = r.dumps[3];
  EXPECT_STREQ(back["scene"].GetString(), "levelmap");
  EXPECT_EQ(back["map"]["unlocked"].GetInt(), 2);
  EXPECT_EQ(back["stars"].GetInt(), won["stars"].GetInt());  // level 1's, as the map read them
  EXPECT_THAT(names(back), ::testing::Contains("level 2"));
  // The progress is on disk for the next start.
  std::stringstream saved;
  saved << std::ifstream(settings).rdbuf();
  EXPECT_THAT(saved.str(), HasSubstr("\"unlockValue\": 2"));
}

// The same script and seed give the same game in a window as headless (the window's 432 x 640
// frame is given to the headless run as its screen).
TEST(Replay, WindowReplayMatchesHeadless) {
#ifndef SWEETSWAP_HAVE_SDL
  GTEST_SKIP() << "this build has no window support";
#else
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run the tests under xvfb-run)";
  const std::string script =
      "settle\ndump\nswipe 2 3 right\nsettle\ndump\nswipe 4 4 up\nsettle\ndump\nquit\n";
  Result h = run(headless("--level 6 --screen 432x640 --script -"), script);
  Result w = run("--seed 5 --level 6 --data " + std::string(SWEETSWAP_DATA_ROOT) + " --settings " +
                     (scratch() / "window-settings.json").string() + " --script -",
                 script);
  ASSERT_EQ(h.status, 0) << h.err;
  if (w.status != 0 && w.err.find("no display") != std::string::npos)
    GTEST_SKIP() << "the window could not open: " << w.err;
  ASSERT_EQ(w.status, 0) << w.err;
  ASSERT_EQ(h.dumps.size(), 3u);
  ASSERT_EQ(w.dumps.size(), 3u) << w.out;
  for (size_t i = 0; i < h.dumps.size(); ++i) {
    // What the renderer did differs by design: nothing headless, a drawn frame in the window.
    EXPECT_EQ(h.dumps[i]["drawCalls"].GetInt(), 0);
    EXPECT_EQ(h.dumps[i]["quads"].GetInt(), 0);
    EXPECT_GE(w.dumps[i]["drawCalls"].GetInt(), 1) << "dump " << i;
    EXPECT_GT(w.dumps[i]["quads"].GetInt(), 64) << "dump " << i;  // the board's candies at least
    for (auto* d : {&h.dumps[i], &w.dumps[i]}) {
      d->RemoveMember("drawCalls");
      d->RemoveMember("quads");
    }
    rapidjson::StringBuffer a, b;
    rapidjson::Writer<rapidjson::StringBuffer> wa(a), wb(b);
    h.dumps[i].Accept(wa);
    w.dumps[i].Accept(wb);
    EXPECT_STREQ(a.GetString(), b.GetString()) << "dump " << i;
  }
#endif
}

// A wide window (1000 x 700: a 525-pixel column from x 237) shows every screen's picture
// carried on across its bars: on the loading screen, the map, a notice, the goal introduction
// and the game, the bars hold no black and no seam (the pixels either side of each edge of the
// column are alike, row by row), and what darkens the column darkens the bars with it.
TEST(Window, WideWindowBarsCarryEveryScreenOn) {
#ifndef SWEETSWAP_HAVE_SDL
  GTEST_SKIP() << "this build has no window support";
#else
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run the tests under xvfb-run)";
  fs::path dir = scratch() / "wide-bars";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path settings = dir / "settings.json";
  std::ofstream(settings) << R"({"unlockValue": 13, "StarValues": "3,2,1,3,2,1,3,2,1,3,2,1"})";
  const char* screens[] = {"loading", "map", "notice", "introduction", "game"};
  auto shot = [&](const char* name) { return (dir / (std::string(name) + ".png")).string(); };
  const std::string script = "wait 0.5\nscreenshot " + shot("loading") +
                             "\nwait 2.5\nsettle\nscreenshot " + shot("map") +
                             "\npress privacy\nwait 0.3\nscreenshot " + shot("notice") +
                             "\npress close\npress level 12\nwait 0.8\nscreenshot " +
                             shot("introduction") + "\nsettle\nscreenshot " + shot("game") +
                             "\nquit\n";
  Result w = run("--seed 5 --window 1000x700 --data " + std::string(SWEETSWAP_DATA_ROOT) +
                     " --settings " + settings.string() + " --script -",
                 script);
  if (w.status != 0 && w.err.find("no display") != std::string::npos)
    GTEST_SKIP() << "the window could not open: " << w.err;
  ASSERT_EQ(w.status, 0) << w.err;
  for (const char* name : screens) {
    SCOPED_TRACE(name);
    std::ifstream in(shot(name), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int width = 0, height = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(eng::decodeImage(bytes, width, height, px));
    if (width != 1000 || height != 700) GTEST_SKIP() << "the display gave another size";
    auto at = [&](int x, int y, int c) { return int(px[(size_t(y) * 1000 + size_t(x)) * 4 + c]); };
    for (int edge : {237, 237 + 525}) {
      double difference = 0.0, light = 0.0;
      int rows = 0;
      for (int y = 2; y < 698; y += 3, ++rows)
        for (int c = 0; c < 3; ++c) {
          difference += std::abs(at(edge - 3, y, c) - at(edge + 2, y, c));
          light += at(edge - 40, y, c) + at(edge + 40 >= 1000 ? 999 : edge + 40, y, c);
        }
      EXPECT_LT(difference / (rows * 3), 14.0) << "a seam at x " << edge;
      EXPECT_GT(light / (rows * 6), 12.0) << "black bars by x " << edge;  // under two shades: 22
    }
  }
#endif
}

// The window starts at --window's size, else at the size the last window run ended with (kept
// in window.txt beside the save, never in the save), else at 432 x 640; a damaged window.txt
// is named once on stderr and the default is used.
TEST(Window, StartSizeIsGivenOrRemembered) {
#ifndef SWEETSWAP_HAVE_SDL
  GTEST_SKIP() << "this build has no window support";
#else
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run the tests under xvfb-run)";
  fs::path dir = scratch() / "window-size";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string settings = (dir / "settings.json").string();
  const fs::path shot = dir / "shot.png", remembered = dir / "window.txt";
  // The size of the window's picture: the PNG header holds it.
  auto shotSize = [&] {
    std::ifstream in(shot, std::ios::binary);
    unsigned char b[24] = {};
    in.read(reinterpret_cast<char*>(b), 24);
    auto be = [&](int i) { return (b[i] << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3]; };
    fs::remove(shot);
    return std::to_string(be(16)) + "x" + std::to_string(be(20));
  };
  auto windowRun = [&](const std::string& extra) {
    return run("--seed 5 --data " + std::string(SWEETSWAP_DATA_ROOT) + " --settings " + settings +
                   " " + extra + " --script -",
               "wait 0.1\nscreenshot " + shot.string() + "\nquit\n");
  };
  auto readRemembered = [&] {
    std::ifstream in(remembered);
    std::string line;
    std::getline(in, line);
    return line;
  };

  Result first = windowRun("--window 500x720");
  if (first.status != 0 && first.err.find("no display") != std::string::npos)
    GTEST_SKIP() << "the window could not open: " << first.err;
  ASSERT_EQ(first.status, 0) << first.err;
  if (shotSize() != "500x720") GTEST_SKIP() << "this display does not give windows their size";
  EXPECT_EQ(readRemembered(), "500x720");

  Result second = windowRun("");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(shotSize(), "500x720") << "the remembered size";

  std::ofstream(remembered) << "huge\n";
  Result damaged = windowRun("");
  ASSERT_EQ(damaged.status, 0) << damaged.err;
  EXPECT_THAT(damaged.err, HasSubstr("window.txt"));
  EXPECT_EQ(shotSize(), "432x640");
  EXPECT_EQ(readRemembered(), "432x640") << "the next run writes a good one";
#endif
}

// Without --settings the window file is the user's state ($XDG_STATE_HOME/sweetswap/): one an
// earlier version left beside the save is moved there once and read, full screen included; the
// run ends by writing it back, still full screen, with the size to come back to.
TEST(Window, WindowFileMovesToTheStateFolderAndKeepsFullScreen) {
#ifndef SWEETSWAP_HAVE_SDL
  GTEST_SKIP() << "this build has no window support";
#else
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run the tests under xvfb-run)";
  fs::path dir = scratch() / "window-state";
  fs::remove_all(dir);
  const fs::path old = dir / "data/sweetswap/window.txt", moved = dir / "state/sweetswap/window.txt";
  const fs::path shot = dir / "shot.png";
  fs::create_directories(old.parent_path());
  std::ofstream(old) << "500x720\nfullscreen\n";
  Result r = run("--seed 5 --data " + std::string(SWEETSWAP_DATA_ROOT) + " --script -",
                 "wait 2\nscreenshot " + shot.string() + "\nquit\n",  // time for the X server
                 "XDG_DATA_HOME=" + (dir / "data").string() + " XDG_STATE_HOME=" +
                     (dir / "state").string() + " ");
  if (r.status != 0 && r.err.find("no display") != std::string::npos)
    GTEST_SKIP() << "the window could not open: " << r.err;
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(old)) << "the old file is moved, not copied";
  std::ifstream in(moved);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "500x720\nfullscreen\n");
  std::ifstream png(shot, std::ios::binary);
  unsigned char b[24] = {};
  png.read(reinterpret_cast<char*>(b), 24);
  auto be = [&](int i) { return (b[i] << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3]; };
  EXPECT_GT(be(16), 500) << "a full-screen window is the screen's size";
  EXPECT_GT(be(20), 720);

  // A file already in the state folder wins: the old one is left alone.
  std::ofstream(old) << "300x400\n";
  EXPECT_TRUE(app::moveOldWindowFile(old.string(), moved.string()));
  EXPECT_TRUE(fs::exists(old));
  EXPECT_EQ(app::loadWindowSize(moved.string())->width, 500);
#endif
}

// The buttons a script can press: named, enabled, visible and on screen; `press` taps the centre.
TEST(Buttons, PressTapsTheNamedButtonAndListsOnlyReachableOnes) {
  eng::headless::install();
  auto scene = eng::Scene::create();
  int clicks = 0;
  auto add = [&](const char* name, eng::Vec2 at, eng::Node* parent) {
    auto b = eng::ImageButton::create("no/such/picture.png");
    b->setContentSize({120, 60});
    b->setPosition(at);
    b->setName(name);
    b->addClickEventListener([&](eng::Node*) { ++clicks; });
    parent->addChild(b.get());
    return b;
  };
  add("home", {200, 300}, scene.get());
  add("", {400, 300}, scene.get());                              // no name: not listed
  add("off screen", {2000, 300}, scene.get());                   // centre outside the screen
  add("disabled", {200, 500}, scene.get())->setEnabled(false);   // cannot answer now
  auto hidden = eng::Node::create();
  hidden->setVisible(false);
  scene->addChild(hidden.get());
  add("hidden", {200, 700}, hidden.get());                       // an ancestor is hidden
  eng::Director::get()->runWithScene(scene);
  eng::Director::get()->step();

  auto buttons = app::reachableButtons();
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].name, "home");
  EXPECT_FLOAT_EQ(buttons[0].centre.x, 200);  // anchor (0.5, 0.5): the position is the centre
  EXPECT_FLOAT_EQ(buttons[0].centre.y, 300);

  std::istringstream in("press home\npress level 7\npress home\n");
  std::vector<app::ScriptCommand> cmds;
  std::string error;
  ASSERT_TRUE(app::parseScript(in, cmds, error)) << error;
  EXPECT_EQ(cmds[1].text, "level 7");  // names may hold spaces
  app::ScriptHooks hooks;
  hooks.frame = [] { eng::Director::get()->step(); };
  hooks.dump = [] {};
  hooks.settled = [] { return true; };
  hooks.quitting = [] { return false; };
  int status = 0;
  EXPECT_FALSE(app::runScript(cmds, hooks, &status));
  EXPECT_EQ(clicks, 1);  // the first press clicked; the missing one stopped the run
  EXPECT_EQ(status, app::kExitMissingButton);

  // With input off no touch reaches any button.
  eng::Director::get()->getEventDispatcher()->setEnabled(false);
  EXPECT_TRUE(app::reachableButtons().empty());
}

TEST(Headless, PressOfAMissingButtonExitsWithStatusThree) {
  Result r = run(headless("--level 5 --script -"), "settle\ndump\npress nowhere\ndump\n");
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.dumps.size(), 1u);
  EXPECT_TRUE(r.dumps[0].HasMember("buttons"));
  EXPECT_THAT(r.err, HasSubstr("no button 'nowhere'"));
}

// Interactive runs: each line is played as it comes, a bad line is answered and play goes on,
// and standard output holds nothing but JSON lines.
TEST(Interactive, BadLinesAreAnsweredAndPlayGoesOn) {
  Result r = run(headless("--level 5 --interactive"),
                 "settle\ndump\nswipe 9 9 up\nfly away\npress nowhere\ntouch 100 300\nwait 0.5\nrelease\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  for (const std::string& line : lines) EXPECT_EQ(line.front(), '{') << line;
  EXPECT_THAT(lines[1], HasSubstr("\"error\": \"line 3: swipe wants a row and a column"));
  EXPECT_THAT(lines[2], HasSubstr("\"error\": \"line 4: unknown command 'fly'\""));
  EXPECT_THAT(lines[3], HasSubstr("\"error\": \"line 5: no button 'nowhere' on screen\""));
  ASSERT_EQ(r.dumps.size(), 5u);
  EXPECT_EQ(r.dumps[0]["level"].GetInt(), 5);
  EXPECT_EQ(r.dumps[4]["moves"].GetInt(), r.dumps[0]["moves"].GetInt());
}

TEST(Interactive, NeedsHeadlessAndNoScript) {
  for (const char* args : {"--interactive", "--headless --interactive --script -"}) {
    Result r = run(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_THAT(r.err, HasSubstr("--interactive")) << args;
  }
}

// An outside agent waits for each answer before it writes the next line.
TEST(Interactive, EachDumpIsAnsweredBeforeTheNextLine) {
  int toGame[2], fromGame[2];
  ASSERT_EQ(pipe(toGame), 0);
  ASSERT_EQ(pipe(fromGame), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(toGame[0], 0);
    dup2(fromGame[1], 1);
    close(toGame[1]);
    close(fromGame[0]);
    std::string cmd = std::string(SWEETSWAP_BINARY) + " " + headless("--level 6 --interactive") +
                      " 2>/dev/null";
    execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
    _exit(127);
  }
  close(toGame[0]);
  close(fromGame[1]);
  FILE* in = fdopen(fromGame[0], "r");
  auto ask = [&](const std::string& line) {
    EXPECT_EQ(write(toGame[1], line.data(), line.size()), ssize_t(line.size()));
    pollfd p{fromGame[0], POLLIN, 0};
    if (poll(&p, 1, 20000) != 1) return std::string("(no answer)");
    char buf[1 << 16];
    return std::string(fgets(buf, sizeof buf, in) ? buf : "(closed)");
  };
  const std::string first = ask("settle\ndump\n");
  EXPECT_THAT(first, HasSubstr("\"moves\""));
  const std::string second = ask("wait 1\ndump\n");
  EXPECT_THAT(second, HasSubstr("\"time\""));
  EXPECT_NE(first, second);
  EXPECT_EQ(write(toGame[1], "quit\n", 5), 5);
  close(toGame[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  fclose(in);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
