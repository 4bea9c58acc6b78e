// Swipes and swaps on a real game screen: which neighbour a swipe picks, what the board
// refuses, the swap-back of a swap that makes no line, and the combination moves of specials.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "backends/headless/headless.h"
#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "fixture.h"
#include "goals/SpecialTargetSprite.h"
#include "host/host.h"
#include "rules_boards.h"
#include <tuple>
#include <vector>
#include "board/Utility.h"
#include "engine/director.h"

using namespace rules_test;

namespace {

int countCalls(const std::vector<std::string>& calls, const std::string& what) {
  return int(std::count(calls.begin(), calls.end(), what));
}

const char* kNoMatch = "effect sound/no_match.ogg";

}  // namespace

class Swipe : public GameFixture {
 protected:
  // Pattern board; colour 5 placed by the test.
  TestLevel level() { return patternLevel(); }
  MySprite* spriteAt(int row, int col) { return GameScene::candy_List[row][col]->sprite; }
};

// A matching swap: row 0 reads 5 5 3 5; the 3 and the last 5 trade places.
TEST_F(Swipe, MatchingSwapTradesRecordsAtOnceAndUsesOneMove) {
  TestLevel l = level();
  l.board[7] = "55351234";
  ASSERT_TRUE(startLevel(l));
  Candy* three = GameScene::candy_List[0][2];
  Candy* five = GameScene::candy_List[0][3];

  swipe(0, 2, Dir::Right);
  EXPECT_EQ(kinds()[7], "55531234");
  EXPECT_EQ(GameScene::candy_List[0][3], three);
  EXPECT_EQ(three->column, 3);
  EXPECT_EQ(three->sprite->cellColumn, 3);
  EXPECT_EQ(GameScene::candy_List[0][2], five);
  EXPECT_EQ(LevelReadFromJson::moves, 19);
  EXPECT_EQ(game()->movesLabel->getString(), "19");
  EXPECT_FALSE(inputEnabled());

  // The pictures take 0.15 s to change places (the line is cleared right after).
  frames(4);
  EXPECT_NEAR(five->sprite->getPositionX(), (cellCentre(0, 2).x + cellCentre(0, 3).x) / 2, 5.0f);
  frames(4);
  EXPECT_NEAR(three->sprite->getPositionX(), cellCentre(0, 3).x, 1.0f);
  EXPECT_EQ(countCalls(eng::Audio::recorder()->calls(), kNoMatch), 0);
}

// Where the touched candy's picture is halfway through the swap-back, for a finger moved by
// (dx, dy) from the centre of cell (3, 3). The pattern board makes no line with any neighbour
// (its one swap, in the corner, keeps the shuffle away).
TEST_F(Swipe, DirectionAndThreshold) {
  ASSERT_TRUE(startLevel(patternLevelWithASwap()));
  struct Case {
    float dx, dy;
    int row, col;  // expected neighbour; (3, 3) = no swap attempt
  } cases[] = {
      {-30, 0, 3, 3},  {30, 0, 3, 3},   {0, 30, 3, 3},   {0, -30, 3, 3},  // exactly 30: nothing
      {-31, 0, 3, 2},  {31, 0, 3, 4},   {0, 31, 4, 3},   {0, -31, 2, 3},
      {-40, -40, 3, 2},  // diagonal: horizontal wins
      {35, 60, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "finger moved by (" << c.dx << ", " << c.dy << ")");
    eng::Audio::recorder()->takeCalls();
    const eng::Vec2 start = cellCentre(3, 3);
    eng::headless::touchDown(start);
    frames(1);
    eng::headless::touchMove(start + eng::Vec2(c.dx, c.dy));
    advance(0.15);
    const eng::Vec2 at = spriteAt(3, 3)->getPosition();
    EXPECT_NEAR(at.x, cellCentre(c.row, c.col).x, 3.0f);
    EXPECT_NEAR(at.y, cellCentre(c.row, c.col).y, 3.0f);
    eng::headless::touchUp(start + eng::Vec2(c.dx, c.dy));
    advance(0.3);
    const bool attempted = c.row != 3 || c.col != 3;
    EXPECT_EQ(countCalls(eng::Audio::recorder()->calls(), kNoMatch), attempted ? 1 : 0);
    EXPECT_EQ(LevelReadFromJson::moves, 20);
  }
  EXPECT_EQ(kinds(), patternLevelWithASwap().board);
}

// A swap that makes no line plays the no-match sound, goes there and back in 0.3 s with input
// off, and leaves the board and the moves as they were.
TEST_F(Swipe, SwapWithoutLineSwapsBack) {
  ASSERT_TRUE(startLevel(level()));
  Candy* a = GameScene::candy_List[3][3];
  Candy* b = GameScene::candy_List[3][4];
  eng::Audio::recorder()->takeCalls();

  swipe(3, 3, Dir::Right);
  EXPECT_EQ(countCalls(eng::Audio::recorder()->calls(), kNoMatch), 1);
  EXPECT_FALSE(inputEnabled());
  // The fixture's swipe spends one frame after the finger moved: 0.15 s is 8 frames on.
  frames(8);
  EXPECT_NEAR(a->sprite->getPositionX(), cellCentre(3, 4).x, 1.0f);
  EXPECT_NEAR(b->sprite->getPositionX(), cellCentre(3, 3).x, 1.0f);
  frames(8);
  EXPECT_FALSE(inputEnabled());
  frames(2);
  EXPECT_TRUE(inputEnabled());
  EXPECT_EQ(a->sprite->getPosition(), cellCentre(3, 3));
  EXPECT_EQ(b->sprite->getPosition(), cellCentre(3, 4));
  EXPECT_EQ(GameScene::candy_List[3][3], a);
  EXPECT_EQ(GameScene::candy_List[3][4], b);
  EXPECT_EQ(kinds(), patternBoard());
  EXPECT_EQ(LevelReadFromJson::moves, 20);
}

// Every refusal is silent, moves nothing and uses no move; the rest of the touch does nothing.
TEST_F(Swipe, RefusedSwapsUseNoMove) {
  TestLevel l = level();
  l.codes = std::vector<std::vector<int>>(8, std::vector<int>(8, 1));
  l.stones = std::vector<std::vector<int>>(8, std::vector<int>(8, 0));
  put(l.board, 3, 5, '.');         // a hole
  l.codes[7 - 3][5] = 0;
  l.stones[7 - 5][5] = 2;          // a stone at (5, 5)
  l.codes[7 - 1][1] = -1;          // ice at (1, 1)
  l.codes[7 - 1][5] = -2;          // a chain at (1, 5)
  put(l.board, 6, 1, '*');         // a colour bomb beside an object
  put(l.board, 6, 2, '6');
  l.codes[7 - 6][2] = 6;
  l.goals = {0, 0, 0, 0, 0, 9};
  // An empty cell that nothing can fall into (a hole above it): the game would otherwise fill it.
  put(l.board, 3, 6, '.');
  l.codes[7 - 3][6] = 0;
  ASSERT_TRUE(startLevel(l));
  clearCell(2, 6);  // an empty cell
  const std::vector<std::string> before = kinds();

  struct Case {
    const char* what;
    int row, col;
    Dir dir;
  } cases[] = {
      {"toward the left edge", 4, 0, Dir::Left},    {"toward the top edge", 7, 3, Dir::Up},
      {"toward a hole", 3, 4, Dir::Right},          {"toward an empty cell", 2, 5, Dir::Right},
      {"toward a stone", 5, 4, Dir::Right},         {"from a stone", 5, 5, Dir::Down},
      {"toward ice", 1, 0, Dir::Right},             {"from under ice", 1, 1, Dir::Up},
      {"toward a chain", 1, 4, Dir::Right},         {"from under a chain", 1, 5, Dir::Left},
      {"colour bomb to object", 6, 1, Dir::Right},  {"object to colour bomb", 6, 2, Dir::Left},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::Audio::recorder()->takeCalls();
    const eng::Vec2 start = cellCentre(c.row, c.col);
    eng::headless::touchDown(start);
    frames(1);
    const eng::Vec2 step = c.dir == Dir::Left    ? eng::Vec2(-40, 0)
                           : c.dir == Dir::Right ? eng::Vec2(40, 0)
                           : c.dir == Dir::Up    ? eng::Vec2(0, 40)
                                                 : eng::Vec2(0, -40);
    eng::headless::touchMove(start + step);
    frames(1);
    EXPECT_FALSE(boardBusy());
    // Further movement in the same touch, toward a neighbour that could swap, does nothing.
    eng::headless::touchMove(start - step * 2.0f);
    frames(1);
    eng::headless::touchUp(start - step * 2.0f);
    frames(2);
    EXPECT_FALSE(boardBusy());
    EXPECT_TRUE(eng::Audio::recorder()->calls().empty());
    EXPECT_EQ(LevelReadFromJson::moves, 20);
    EXPECT_EQ(kinds(), before);
  }
}

// A colour bomb swapped with a colour-3 candy uses one move and clears every colour-3 candy,
// no line needed. Input stays off from the swap until the falls after the clear.
TEST_F(Swipe, ColourBombSwapClearsThePartnersColour) {
  TestLevel l = level();
  put(l.board, 3, 1, '*');  // beside the 3 at (3, 0)
  ASSERT_TRUE(startLevel(l));

  swipe(3, 1, Dir::Left);
  EXPECT_EQ(LevelReadFromJson::moves, 19);
  bool inputDuringClear = false, cleared = false;
  for (int i = 0; i < 180 && !cleared; ++i) {
    frames(1);
    inputDuringClear |= inputEnabled();
    std::string all;
    for (const std::string& row : kinds()) all += row;
    cleared = all.find('3') == std::string::npos && all.find('*') == std::string::npos;
  }
  EXPECT_TRUE(cleared) << "colour 3 and the bomb are still on the board";
  EXPECT_FALSE(inputDuringClear);
  EXPECT_EQ(game()->matchColour, 3);
  EXPECT_TRUE(settle());
}

// Two specials swapped fire their combination at once: one move, one goal event of the pair.
struct PairCase {
  const char* what;
  // A at (4, 3) is swiped right onto B at (4, 4); colours 4 and 1 are the pattern's there.
  int kindA, typeA, kindB, typeB;
  int goalKind;
};

class SpecialPairSwap : public Swipe, public testing::WithParamInterface<PairCase> {};

TEST_P(SpecialPairSwap, UsesOneMoveAndReportsThePair) {
  const PairCase& p = GetParam();
  TestLevel l = level();
  l.goals.assign(22, 0);
  l.goals[p.goalKind - 1] = 2;  // not met by one move, so input comes back after the falls
  ASSERT_TRUE(startLevel(l));
  setCandy(4, 3, p.kindA, p.typeA);
  setCandy(4, 4, p.kindB, p.typeB);
  ASSERT_TRUE(game()->hudTargets[0]);

  swipe(4, 3, Dir::Right);
  EXPECT_EQ(LevelReadFromJson::moves, 19);
  // The combination goes off once the 0.15 s swap has played.
  frames(6);
  EXPECT_EQ(game()->hudTargets[0]->remaining, 2);
  frames(4);
  EXPECT_EQ(game()->hudTargets[0]->remaining, 1);
  EXPECT_FALSE(inputEnabled());
  EXPECT_TRUE(settle());
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, SpecialPairSwap,
    testing::Values(PairCase{"RowAndColumn", 4, 1, 1, 2, 17},
                    PairCase{"ColumnAndColumn", 4, 2, 1, 2, 17},
                    PairCase{"AreaAndRow", 4, 3, 1, 1, 18},
                    PairCase{"BombAndRow", 12, 4, 1, 1, 19},
                    PairCase{"AreaAndArea", 4, 3, 1, 3, 20},
                    PairCase{"BombAndArea", 4, 3, 12, 4, 21},
                    PairCase{"BombAndBomb", 12, 4, 12, 4, 22}),
    [](const testing::TestParamInfo<PairCase>& info) { return std::string(info.param.what); });

// The line pair clears the row through the selected cell and the column through the neighbour.
TEST_F(Swipe, LinePairClearsRowAndColumn) {
  ASSERT_TRUE(startLevel(level()));
  setCandy(4, 3, 4, 1);
  setCandy(4, 4, 1, 1);
  swipe(4, 3, Dir::Right);
  for (int i = 0; i < 30 && kinds()[7 - 4] != "--------"; ++i) frames(1);
  const std::vector<std::string> k = kinds();
  EXPECT_EQ(k[7 - 4], "--------");
  for (int row = 0; row < 8; ++row) EXPECT_EQ(k[7 - row][4], '-') << "row " << row;
  EXPECT_EQ(k[7 - 3][3], patternAt(3, 3));
}

// A special swapped with an ordinary candy follows the ordinary rule: no line, no move.
TEST_F(Swipe, SpecialWithOrdinaryCandyNeedsALine) {
  ASSERT_TRUE(startLevel(level()));
  setCandy(3, 3, patternAt(3, 3) - '0', 1);
  eng::Audio::recorder()->takeCalls();
  swipe(3, 3, Dir::Right);
  EXPECT_EQ(countCalls(eng::Audio::recorder()->calls(), kNoMatch), 1);
  advance(0.4);
  EXPECT_EQ(LevelReadFromJson::moves, 20);
  EXPECT_EQ(kinds(), patternBoard());
}

// A touch begins: a wiggling hint stops and stands upright again, a hint or shuffle still
// waiting on the board layer is cancelled, the idle count restarts and the host is asked to load
// a rewarded video.
TEST_F(Swipe, TouchBeginEndsTheHint) {
  ASSERT_TRUE(startLevel(level()));
  MySprite* first = spriteAt(2, 2);
  MySprite* second = spriteAt(2, 3);
  using namespace eng::act;
  first->runAction(tagged(repeatForever(spawn({rotateTo(1.0f, 60.0f), scaleTo(1.0f, 0.9f)})), 100));
  second->runAction(tagged(repeatForever(spawn({rotateTo(1.0f, -60.0f), scaleTo(1.0f, 0.7f)})), 200));
  bool shown = false;
  GameScene::gamePlayLayer->runAction(sequence({delay(0.5f), call([&] { shown = true; })}));
  advance(0.3);
  GameScene::hintCheck = false;
  host::recorder()->takeCalls();

  eng::headless::touchDown(cellCentre(5, 5));
  EXPECT_EQ(first->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(second->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(first->getRotation(), 0.0f);
  EXPECT_EQ(second->getScale(), 1.0f);
  EXPECT_EQ(GameScene::hintcounter, 0);
  EXPECT_TRUE(GameScene::hintCheck);
  EXPECT_EQ(host::recorder()->calls(), std::vector<std::string>{"loadRewardedVideoAd"});
  eng::headless::touchUp(cellCentre(5, 5));
  advance(0.5);
  EXPECT_FALSE(shown);
}

// ===== From the swipe to the settled board ===============================================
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

// ===== A touch during the board's bookkeeping ============================================
namespace {

int countIn(const std::vector<std::string>& rows, char c) {
  int n = 0;
  for (const std::string& r : rows) n += int(std::count(r.begin(), r.end(), c));
  return n;
}

}  // namespace

class TouchDuringBookkeeping : public GameFixture {};

// Input comes back when the falls end, 0.4 s before objects in the bottom row are collected:
// a tap in between used to cancel the collection.
TEST_F(TouchDuringBookkeeping, TapBeforeTheCollectionStillCollectsTheObject) {
  TestLevel level;
  level.goals = std::vector<int>(22, 0);
  level.goals[5] = 2;  // bring two objects of kind 6 down
  level.board = {"43215435", "21452314", "15324152", "52143523",
                 "34531241", "23425315", "46352134", "11213452"};
  ASSERT_TRUE(startLevel(level));
  swipe(0, 3, Dir::Left);  // 1 1 1 in the bottom row, under the object at (1, 1)
  // Wait for the object to land in row 0 and input to come back, then tap at once.
  bool tapped = false;
  for (int i = 0; i < 600 && !tapped; ++i) {
    frames(1);
    if (inputEnabled() && !boardBusy() && GameScene::candy_List[0][1]->kind == 6) {
      eng::Vec2 p = cellCentre(5, 5);
      eng::Director::get()->getEventDispatcher()->dispatchTouchBegan(0, p);
      eng::Director::get()->getEventDispatcher()->dispatchTouchEnded(0, p);
      tapped = true;
    }
  }
  ASSERT_TRUE(tapped) << "the object never stood in row 0 with input on";
  advance(2.0);
  ASSERT_TRUE(settle());
  EXPECT_EQ(game()->hudTargets[0]->remaining, 1) << "the object was not collected";
  EXPECT_EQ(countIn(kinds(), '-'), 0) << "cells left empty after the tap";
}

TEST_F(TouchDuringBookkeeping, BrokenStoneLeavesNoSpecialBehind) {
  TestLevel level;
  level.stones = std::vector<std::vector<int>>(8, std::vector<int>(8, 0));
  level.stones[7 - 3][3] = 1;
  ASSERT_TRUE(startLevel(level));
  Candy* stone = GameScene::candy_List[3][3];
  ASSERT_EQ(stone->kind, -2);
  stone->specialType = 1;  // as the final bonus may mark any cell
  game()->ice_remove(3, 4);  // a clear beside it breaks it
  EXPECT_EQ(stone->kind, -1);
  EXPECT_EQ(stone->specialType, 0);
}
