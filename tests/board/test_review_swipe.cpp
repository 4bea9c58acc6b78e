// One swipe from the finger to the settled board: where the special a swap-made run earns ends
// up, two moves one after the other, and a level played after another was left mid-clear.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "fixture.h"
#include "rules_boards.h"

using namespace rules_test;

class SwipeToSettle : public GameFixture {
 protected:
  TestLevel level() { return patternLevel(); }
};

struct SwipeCase {
  const char* what;
  std::vector<std::tuple<int, int>> fives;  // cells of the pattern board set to colour 5
  int row, col;                             // the swiped candy
  Dir dir;
  int specialRow, specialCol;  // where the special stands once the board has settled
  char special, kind;
  int score;
};

class SwipeMadeSpecial : public SwipeToSettle, public testing::WithParamInterface<SwipeCase> {};

TEST_P(SwipeMadeSpecial, LandsOnASwappedCell) {
  const SwipeCase& c = GetParam();
  TestLevel l = level();
  for (auto [r, col] : c.fives) put(l.board, r, col, '5');
  ASSERT_TRUE(startLevel(l));
  swipe(c.row, c.col, c.dir);
  ASSERT_TRUE(settle());
  EXPECT_EQ(specials()[7 - c.specialRow][c.specialCol], c.special);
  EXPECT_EQ(kinds()[7 - c.specialRow][c.specialCol], c.kind);
  EXPECT_EQ(game()->score, c.score);  // 70 for each cleared candy, nothing for the special
  EXPECT_EQ(LevelReadFromJson::moves, 19);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SwipeMadeSpecial,
    testing::Values(
        // The swiped candy drops into the gap of 5 5 _ 5 5: a colour bomb where it lands.
        SwipeCase{"FiveAtTheNeighbourCell", {{3, 0}, {3, 1}, {3, 3}, {3, 4}, {4, 2}}, 4, 2,
                  Dir::Down, 3, 2, '4', '*', 280},
        // The swiped candy moves away and the 5 above takes its cell: the special stays there.
        SwipeCase{"FourAtTheSelectedCell", {{3, 0}, {3, 1}, {3, 3}, {4, 2}}, 3, 2, Dir::Up, 3, 2,
                  '2', '5', 210},
        // A vertical four: the row-clearing special falls to the bottom with the column.
        SwipeCase{"VerticalFour", {{0, 2}, {1, 2}, {3, 2}, {2, 3}}, 2, 3, Dir::Left, 0, 2, '1',
                  '5', 210},
        // An L whose corner arrives by the swap: the area bomb stays on the corner.
        SwipeCase{"LCorner", {{0, 0}, {0, 1}, {1, 2}, {2, 2}, {0, 3}}, 0, 3, Dir::Left, 0, 2, '3',
                  '5', 280}),
    [](const testing::TestParamInfo<SwipeCase>& info) { return std::string(info.param.what); });

// Two swap-made threes in a row: each scores 210 and uses one move.
TEST_F(SwipeToSettle, TwoMovesInARow) {
  TestLevel l = level();
  l.board[7] = "55351234";
  put(l.board, 5, 4, '5');
  put(l.board, 5, 5, '5');
  put(l.board, 5, 7, '5');
  ASSERT_TRUE(startLevel(l));
  swipe(0, 2, Dir::Right);
  ASSERT_TRUE(settle());
  EXPECT_EQ(game()->score, 210);
  swipe(5, 6, Dir::Right);
  ASSERT_TRUE(settle());
  EXPECT_EQ(game()->score, 420);
  EXPECT_EQ(LevelReadFromJson::moves, 18);
}

// A level left in the middle of a clear does not leak into the next one: its score, its moves
// and the first swipe of the new level behave as on a fresh start.
TEST_F(SwipeToSettle, NextLevelAfterLeavingMidClear) {
  TestLevel l = level();
  l.board[7] = "55351234";
  ASSERT_TRUE(startLevel(l));
  swipe(0, 2, Dir::Right);
  frames(12);
  l.number = 6;
  ASSERT_TRUE(startLevel(l));
  EXPECT_EQ(game()->score, 0);
  EXPECT_EQ(LevelReadFromJson::moves, 20);
  swipe(0, 2, Dir::Right);
  ASSERT_TRUE(settle());
  EXPECT_EQ(game()->score, 210);
  EXPECT_EQ(LevelReadFromJson::moves, 19);
}
