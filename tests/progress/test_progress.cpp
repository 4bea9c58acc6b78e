// Saved progress: the number-list text both ways, the save rule on a win, and progress that
// survives closing and reopening the settings store.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "engine/settings.h"
#include "screens/LevelPage.h"

namespace {

namespace fs = std::filesystem;

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("sweetswap-progress-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "settings.json").string();
    eng::Settings::open(path_);
    clearMemory();
  }
  void TearDown() override {
    clearMemory();
    fs::remove_all(dir_);
  }
  static void clearMemory() {
    for (int i = 0; i < 192; ++i) CandyChain::no_of_stars[i] = CandyChain::bestScores[i] = 0;
    LevelPage::unlockLevelNumber = 0;
    LevelPage::progressLoaded = false;
  }
  eng::Settings* store() { return eng::Settings::get(); }

  fs::path dir_;
  std::string path_;
};

std::string zeros(int n) {
  std::string s = "0";
  for (int i = 1; i < n; ++i) s += ",0";
  return s;
}

TEST(NumberList, WritesCommaSeparatedDecimals) {
  int values[192] = {3, 2, 1, -5, 1234567};
  EXPECT_EQ(GameScene::starValueToString(values, 5), "3,2,1,-5,1234567");
  EXPECT_EQ(GameScene::starValueToString(values, 0), "");
  int none[192] = {};
  const std::string all = GameScene::starValueToString(none, 192);
  EXPECT_EQ(all, zeros(192));
  EXPECT_EQ(all.size(), 383u);
  int extremes[2] = {INT_MIN, INT_MAX};
  EXPECT_EQ(GameScene::starValueToString(extremes, 2), "-2147483648,2147483647");
}

TEST(NumberList, ReadsFieldsForgivingly) {
  struct Case {
    const char* text;
    std::vector<int> expected;  // the first entries after reading into an array of 9s
  };
  const Case cases[] = {
      {"10,abc,5", {10, 0, 5, 9}},
      {"1,2,", {1, 2, 9}},                  // a trailing comma adds no field
      {"", {9, 9}},                         // no field at all
      {",", {0, 9}},                        // one empty field
      {" 7x, -3,+4,  ", {7, -3, 4, 0, 9}},  // space, sign, trailing junk, blank field
      {"3,,2", {3, 0, 2, 9}},
      {"2147483647,-2147483648", {INT_MAX, INT_MIN, 9}},
      {"2147483648,-2147483649,5", {0, 0, 5, 9}},  // past 32 bits: read as damaged
      {"99999999999999999999999999,1", {0, 1, 9}},
      {"- 4,--4", {0, 0, 9}},
  };
  for (const Case& c : cases) {
    std::vector<int> out(12, 9);
    LevelPage::readNumberList(c.text, out.data(), 10);
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(out[i], c.expected[i]) << "text \"" << c.text << "\", entry " << i;
  }
}

TEST(NumberList, NeverWritesPastTheLastLevel) {
  std::string text;
  for (int i = 0; i < 193; ++i) text += (i ? "," : "") + std::to_string(i + 1);
  std::vector<int> out(195, -7);
  LevelPage::readNumberList(text, out.data(), 192);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[191], 192);
  EXPECT_EQ(out[192], -7);  // the 193rd field is dropped
  EXPECT_EQ(out[193], -7);

  // The real readers fill the two progress arrays the same way.
  LevelPage::stringtoarrayforstars(text);
  LevelPage::stringtoarrayforscores("5,6");
  EXPECT_EQ(CandyChain::no_of_stars[191], 3);  // a star count past 3 reads as 3
  EXPECT_EQ(CandyChain::bestScores[0], 5);
  EXPECT_EQ(CandyChain::bestScores[1], 6);
  for (int i = 0; i < 192; ++i) CandyChain::no_of_stars[i] = CandyChain::bestScores[i] = 0;
}

TEST(NumberList, RoundTrips) {
  int values[192];
  for (int i = 0; i < 192; ++i) values[i] = (i * 7919) % 5000 - 1000;
  int back[192] = {};
  LevelPage::readNumberList(GameScene::starValueToString(values, 192), back, 192);
  for (int i = 0; i < 192; ++i) ASSERT_EQ(back[i], values[i]) << i;
}

TEST_F(ProgressTest, FirstRunUnlocksLevelOneOnly) {
  LevelPage::loadProgress();
  EXPECT_EQ(LevelPage::unlockLevelNumber, 1);
  for (int i = 0; i < 192; ++i) ASSERT_EQ(CandyChain::no_of_stars[i], 0);
}

TEST_F(ProgressTest, SaveRuleOnWin) {
  struct Case {
    int unlocked;      // stored and in memory before the win
    int level, score;  // the level won and its score
    int memoryUnlock;  // LevelPage::unlockLevelNumber afterwards
    int storedUnlock;  // "unlockValue" afterwards
  };
  const Case cases[] = {
      {5, 3, 900, 5, 5},          // a lower level: nothing unlocked
      {5, 5, 900, 6, 6},          // the highest unlocked one: the next opens
      {192, 192, 900, 193, 192},  // the last level never moves the stored value
      {1, 1, 100, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("win level " + std::to_string(c.level) + " with " + std::to_string(c.unlocked) +
                 " unlocked");
    store()->setIntegerForKey("unlockValue", c.unlocked);
    store()->setStringForKey("BestScores", "");
    clearMemory();
    LevelPage::loadProgress();
    CandyChain::bestScores[c.level - 1] = 500;
    CandyChain::no_of_stars[c.level - 1] = 2;  // raised by the star bar during play

    LevelPage::saveWonLevel(c.level, c.score);
    EXPECT_EQ(LevelPage::unlockLevelNumber, c.memoryUnlock);
    EXPECT_EQ(store()->getIntegerForKey("unlockValue", -1), c.storedUnlock);
    int stars[192] = {}, scores[192] = {};
    LevelPage::readNumberList(store()->getStringForKey("StarValues"), stars, 192);
    LevelPage::readNumberList(store()->getStringForKey("BestScores"), scores, 192);
    EXPECT_EQ(stars[c.level - 1], 2);
    EXPECT_EQ(scores[c.level - 1], c.score > 500 ? c.score : 500);
  }
}

TEST_F(ProgressTest, LowerScoreKeepsTheBestAndListsHaveAllLevels) {
  LevelPage::loadProgress();
  CandyChain::bestScores[0] = 5000;
  LevelPage::saveWonLevel(1, 1200);
  EXPECT_EQ(CandyChain::bestScores[0], 5000);
  const std::string stars = store()->getStringForKey("StarValues");
  EXPECT_EQ(std::count(stars.begin(), stars.end(), ','), 191);
  EXPECT_EQ(store()->getStringForKey("BestScores").rfind("5000,0,0", 0), 0u);
}

TEST_F(ProgressTest, SurvivesClosingAndReopeningTheStore) {
  LevelPage::loadProgress();
  CandyChain::no_of_stars[0] = 3;
  CandyChain::no_of_stars[1] = 2;
  LevelPage::saveWonLevel(1, 4000);
  LevelPage::saveWonLevel(2, 2500);

  clearMemory();
  eng::Settings::open(path_);  // as after a restart of the game
  LevelPage::loadProgress();
  EXPECT_EQ(LevelPage::unlockLevelNumber, 3);
  EXPECT_EQ(CandyChain::no_of_stars[0], 3);
  EXPECT_EQ(CandyChain::no_of_stars[1], 2);
  EXPECT_EQ(CandyChain::bestScores[0], 4000);
  EXPECT_EQ(CandyChain::bestScores[1], 2500);
  EXPECT_EQ(CandyChain::bestScores[2], 0);
}

TEST_F(ProgressTest, WinBeforeTheMapWasLoadedKeepsStoredProgress) {
  // A level opened straight from the command line: the arrays were never loaded.
  store()->setIntegerForKey("unlockValue", 7);
  store()->setStringForKey("StarValues", "3,3,3,3,3,2");
  store()->setStringForKey("BestScores", "9000,9000");
  CandyChain::no_of_stars[2] = 1;  // this attempt's star bar on level 3
  LevelPage::saveWonLevel(3, 100);
  EXPECT_EQ(store()->getIntegerForKey("unlockValue"), 7);
  EXPECT_EQ(store()->getStringForKey("StarValues").rfind("3,3,3,3,3,2,0", 0), 0u);
  EXPECT_EQ(store()->getStringForKey("BestScores").rfind("9000,9000,100,0", 0), 0u);
}

TEST_F(ProgressTest, DamagedSaveReadsAsZerosWithoutCrashing) {
  store()->setStringForKey("StarValues", "3,x,99999999999,,2,");
  store()->setIntegerForKey("unlockValue", 4);
  LevelPage::loadProgress();
  EXPECT_EQ(LevelPage::unlockLevelNumber, 4);
  EXPECT_EQ(CandyChain::no_of_stars[0], 3);
  EXPECT_EQ(CandyChain::no_of_stars[1], 0);
  EXPECT_EQ(CandyChain::no_of_stars[2], 0);
  EXPECT_EQ(CandyChain::no_of_stars[4], 2);
}

// Stars outside 0-3 (a hand-edited or damaged save) read as the nearest end, and are saved back
// so; the scores beside them stay as they are.
TEST_F(ProgressTest, StarsOutsideZeroToThreeReadAsTheNearestEnd) {
  store()->setStringForKey("StarValues", "-5,99,-2147483648,2,3,4");
  store()->setStringForKey("BestScores", "-5,99,-2147483648");
  LevelPage::loadProgress();
  const int want[] = {0, 3, 0, 2, 3, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(CandyChain::no_of_stars[i], want[i]) << i;
  EXPECT_EQ(CandyChain::bestScores[0], -5);
  EXPECT_EQ(CandyChain::bestScores[2], INT_MIN);
  LevelPage::saveWonLevel(7, 10);
  EXPECT_EQ(store()->getStringForKey("StarValues").rfind("0,3,0,2,3,3,0,0", 0), 0u);
  EXPECT_EQ(store()->getStringForKey("BestScores").rfind("-5,99,-2147483648,0,0,0,10,0", 0), 0u);
  // Merged from the file under the lock (another copy's save) goes through the same reading.
  store()->setStringForKey("StarValues", "0,0,0,0,0,0,0,0,77");
  LevelPage::saveWonLevel(7, 10);
  EXPECT_EQ(store()->getStringForKey("StarValues").rfind("0,3,0,2,3,3,0,0,3,0", 0), 0u);
}

}  // namespace

namespace {

// Two copies of the game, started on the same save, each winning its own levels at the same
// time: every win of both is kept (each save merges with what the other saved), and a failed
// save answers false without touching the file.
TEST_F(ProgressTest, TwoCopiesWinningAtOnceKeepEveryWin) {
  constexpr int kWins = 40;
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    kids[k] = ::fork();
    ASSERT_GE(kids[k], 0);
    if (kids[k] == 0) {
      eng::Settings::open(path_);
      LevelPage::loadProgress();
      int failed = 0;
      for (int i = 0; i < kWins; ++i) {
        const int level = 1 + k * kWins + i;  // copy 0: levels 1..40, copy 1: 41..80
        CandyChain::no_of_stars[level - 1] = 1 + (i % 3);
        failed += !LevelPage::saveWonLevel(level, 1000 + level);
      }
      ::_exit(failed == 0 ? 0 : 1);
    }
  }
  for (pid_t kid : kids) {
    int status = -1;
    ::waitpid(kid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
  }
  eng::Settings::open(path_);
  LevelPage::loadProgress();
  for (int level = 1; level <= 2 * kWins; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(CandyChain::no_of_stars[level - 1], 1 + ((level - 1) % kWins) % 3);
    EXPECT_EQ(CandyChain::bestScores[level - 1], 1000 + level);
  }
  EXPECT_GE(LevelPage::unlockLevelNumber, kWins + 1);  // copy 0 alone opened up to level 41

  // A save that cannot be made (the store refused the file it found: too large for a save)
  // answers false, and the file stays as it was.
  const std::string huge = "{\"pad\": \"" + std::string(2 << 20, 'x') + "\"}";
  std::ofstream(path_, std::ios::trunc) << huge;
  eng::Settings::open(path_);
  LevelPage::progressLoaded = true;
  EXPECT_FALSE(LevelPage::saveWonLevel(3, 500));
  std::ifstream in(path_);
  EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) ==
              huge);
}

}  // namespace
