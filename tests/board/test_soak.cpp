// Soak: a bot plays every shipped level on the real game screen, for several seeds, and checks
// the board's invariants after every move has settled.
//
// The bot waits out the goal introduction, then keeps making a legal swap (one that lines up
// three, involves a colour bomb, or pairs two specials), until the moves run out, the goals are
// met or 25 moves are made; then a few random swipes. Now and then it also makes a random swipe
// that the game will often refuse, or plays a hurried player who touches the board again
// before it has settled. The game's random generator gets the seed; the bot's own choices come
// from a separate generator seeded the same way, so a run is reproducible from (level, seed)
// alone. A failure prints the level, the seed, every swipe so far and the board.
//
// SWEETSWAP_SOAK_SEEDS=n in the environment plays n seeds per level instead of the default 6.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Utility.h"
#include "fixture.h"
#include "rules_boards.h"
#include "soak_bot.h"

namespace {

using namespace soak;

// Faults the soak ran into, each pinned on a small board.
class SoakFaults : public SoakBot {
 protected:
  bool start(const TestLevel& l) {
    level_ = l.number;
    seed_ = l.seed;
    return startLevel(l);
  }
  // First frame (at most 5 s) with input on and the board layer still running its own steps.
  bool waitForInputOverSteps() {
    for (int i = 0; i < 300; ++i) {
      frames(1);
      if (inputEnabled() && GameScene::gamePlayLayer->getNumberOfRunningActions() > 0) return true;
    }
    return false;
  }
  void tap(int row, int col) {
    eng::headless::touchDown(cellCentre(row, col));
    frames(1);
    eng::headless::touchUp(cellCentre(row, col));
  }
};

// Column 1 emptied from top to bottom beside an ice cover at (4, 2), and the cell under the ice
// emptied too: on the way down one of column 1's eight reservoir candies slides under the ice
// into (3, 2), so column 1 is one candy short until a later refill makes up for it.
TEST_F(SoakFaults, ColumnDrainedBySlideIsRefilled) {
  TestLevel l = rules_test::patternLevel();
  l.codes.assign(8, std::vector<int>(8, 1));
  l.codes[7 - 4][2] = l.codes[7 - 4][3] = -1;  // ice: (4, 3) cannot slide into (3, 2) first
  ASSERT_TRUE(start(l));
  for (int r = 0; r < 8; ++r) rules_test::clearCell(r, 1);
  rules_test::clearCell(3, 2);
  Utility::fill_Matrix = true;
  ASSERT_TRUE(settleBoard());
  EXPECT_EQ(brokenInvariant(), "") << context();
}

// A tap just after the candies have landed, while the board layer still waits to collect the
// object that reached the bottom row, or then to refill the cell it left.
TEST_F(SoakFaults, TapAfterTheFallsKeepsCollectionAndRefill) {
  struct Case {
    const char* name;
    double tapAfter;  // seconds after input came back on
  } cases[] = {{"before the collection", 0.0}, {"before the refill", 0.6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    TestLevel l;
    l.number = 12;
    l.goals = {0, 0, 0, 0, 0, 2};
    l.board = rules_test::patternBoard();
    l.reservoir = rules_test::patternReservoir();
    rules_test::put(l.board, 0, 0, '5');
    rules_test::put(l.board, 0, 1, '5');
    rules_test::put(l.board, 1, 1, '6');
    rules_test::put(l.board, 1, 2, '5');
    ASSERT_TRUE(start(l));
    swipe(1, 2, Dir::Down);  // 5 5 5 in the bottom row; the object falls into (0, 1)
    ASSERT_TRUE(waitForInputOverSteps());
    advance(c.tapAfter);
    tap(5, 5);
    ASSERT_TRUE(settleBoard());
    EXPECT_EQ(brokenInvariant(), "") << context();
    EXPECT_EQ(game()->hudTargets[0]->remaining, 1);
  }
}

// Two row specials swapped, and a second finger down at once: the combination still plays and
// input comes back.
TEST_F(SoakFaults, TouchRightAfterACombinationMove) {
  TestLevel l = rules_test::patternLevel();
  ASSERT_TRUE(start(l));
  setCandy(3, 3, 5, 1);
  setCandy(3, 4, 5, 1);
  const int moves = LevelReadFromJson::moves;
  swipe(3, 3, Dir::Right);
  tap(6, 6);
  ASSERT_TRUE(settleBoard()) << unsettledWhy() << "\n" << context();
  EXPECT_EQ(LevelReadFromJson::moves, moves - 1);
  EXPECT_EQ(brokenInvariant(), "") << context();
}

struct Run {
  int level;
  unsigned seed;
};

std::vector<Run> runs() {
  std::vector<Run> all;
  for (int level = 1; level <= 12; ++level)
    for (int i = 1; i <= seedsPerLevel(); ++i)
      all.push_back({level, 1000u * unsigned(level) + unsigned(i)});
  // The designed levels after them: one seed each (the level bot plays them all, many times,
  // through the same rules; here the board's invariants are checked after every move).
  for (int level = 13; level <= 192; ++level) all.push_back({level, 1000u * unsigned(level) + 1u});
  return all;
}

class Soak : public SoakBot, public ::testing::WithParamInterface<Run> {};

TEST_P(Soak, BoardStaysIntact) { playLevel(GetParam().level, GetParam().seed); }

INSTANTIATE_TEST_SUITE_P(ShippedLevels, Soak, ::testing::ValuesIn(runs()),
                         [](const ::testing::TestParamInfo<Run>& info) {
                           return "Level" + std::to_string(info.param.level) + "Seed" +
                                  std::to_string(info.param.seed);
                         });

}  // namespace
