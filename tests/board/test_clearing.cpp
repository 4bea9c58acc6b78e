// Clearing and scoring: points for swap-made and cascade lines, where the clearing pass puts the
// specials that runs earn, the goal events of one cleared candy, and the area bomb's explosion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Utility.h"
#include "fixture.h"
#include "goals/SpecialTargetSprite.h"
#include "rules_boards.h"

using namespace rules_test;

class Clearing : public GameFixture {
 protected:
  TestLevel level() { return patternLevel(); }
  // Steps frames until the score differs from `from` (at most 3 s).
  void untilScoreChanges(int from) {
    for (int i = 0; i < 180 && game()->score == from; ++i) frames(1);
  }
};

// Row 0 reads 5 5 3 5 and the 3 is swapped right: a line of three made by the swap. Each of its
// candies scores 70 and floats a "70" picture at scale 0.8. The falls make nothing more.
TEST_F(Clearing, SwapMadeThreeScores210) {
  TestLevel l = level();
  l.board[7] = "55351234";
  ASSERT_TRUE(startLevel(l));
  swipe(0, 2, Dir::Right);
  untilScoreChanges(0);
  EXPECT_EQ(game()->score, 210);
  EXPECT_EQ(game()->cascadePoints, 210);
  EXPECT_EQ(boardChildrenAt(200, 0.8f), 3);
  EXPECT_EQ(kinds()[7].substr(0, 3), "---");
  EXPECT_TRUE(settle());
  EXPECT_EQ(game()->score, 210);
}

// Row 0 reads 5 5 1 5 1: the swap makes 5 5 5 1 1, and once the three 5s are gone the candy
// falling into (0, 2) is a 1, completing 1 1 1 — a cascade, 120 points a candy, "120" at 0.6.
TEST_F(Clearing, CascadeThreeScores360) {
  TestLevel l = level();
  l.board[7] = "55151234";
  ASSERT_TRUE(startLevel(l));
  swipe(0, 2, Dir::Right);
  untilScoreChanges(0);
  ASSERT_EQ(game()->score, 210);
  untilScoreChanges(210);
  EXPECT_EQ(game()->score, 210 + 360);
  EXPECT_EQ(boardChildrenAt(200, 0.6f), 3);
  EXPECT_EQ(kinds()[7].substr(2, 3), "---");
  EXPECT_TRUE(settle());
  EXPECT_EQ(game()->score, 570);
}

// Where the clearing pass puts the special a run earns: on a swapped cell in the pass right
// after the player's swap, on the run's first cell in a cascade, always on an L's corner.
struct Cell {
  int row, col;
};
struct PlacementCase {
  const char* what;
  std::vector<Cell> run;  // cells set to colour 5
  bool swapMade;
  Cell to, from;          // the swap's cells
  Cell special;           // {-1, -1}: none
  int type;
  char kind;
};

class SpecialPlacement : public Clearing, public testing::WithParamInterface<PlacementCase> {};

TEST_P(SpecialPlacement, OnSwappedCellOrFirstCell) {
  const PlacementCase& c = GetParam();
  ASSERT_TRUE(startLevel(level()));
  for (const Cell& m : c.run) setCandy(m.row, m.col, 5);
  Utility::detectHorz_VertMatches();
  game()->swapMade = c.swapMade;
  GameScene::swapToRow = c.to.row;
  GameScene::swapToCol = c.to.col;
  GameScene::swapFromRow = c.from.row;
  GameScene::swapFromCol = c.from.col;
  game()->removeMatchedCandy();

  const std::vector<std::string> k = kinds(), s = specials();
  for (const Cell& m : c.run) {
    SCOPED_TRACE(testing::Message() << "cell " << m.row << "," << m.col);
    const bool isSpecial = m.row == c.special.row && m.col == c.special.col;
    EXPECT_EQ(k[7 - m.row][m.col], isSpecial ? c.kind : '-');
    EXPECT_EQ(s[7 - m.row][m.col], isSpecial ? char('0' + c.type) : '0');
  }
  EXPECT_FALSE(game()->swapMade);
}

const std::vector<Cell> kRow4 = {{3, 2}, {3, 3}, {3, 4}, {3, 5}};
const std::vector<Cell> kRow5 = {{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}};

INSTANTIATE_TEST_SUITE_P(
    Runs, SpecialPlacement,
    testing::Values(
        PlacementCase{"HorizontalFourInCascade", kRow4, false, {6, 6}, {6, 7}, {3, 2}, 2, '5'},
        PlacementCase{"HorizontalFourSwapAtThirdCell", kRow4, true, {3, 4}, {4, 4}, {3, 4}, 2,
                      '5'},
        PlacementCase{"HorizontalFourSwapNeighbourInRun", kRow4, true, {2, 3}, {3, 3}, {3, 3}, 2,
                      '5'},
        PlacementCase{"FourInSwapPassSwapElsewhere", kRow4, true, {6, 6}, {6, 7}, {-1, -1}, 0,
                      '-'},
        PlacementCase{"VerticalFourInCascade", {{2, 6}, {3, 6}, {4, 6}, {5, 6}}, false, {0, 0},
                      {0, 1}, {2, 6}, 1, '5'},
        PlacementCase{"FiveBySwap", kRow5, true, {3, 3}, {2, 3}, {3, 3}, 4, '*'},
        PlacementCase{"FiveInCascade", kRow5, false, {0, 0}, {0, 1}, {3, 1}, 4, '*'},
        PlacementCase{"LInSwapPassElsewhere", {{3, 2}, {3, 3}, {3, 4}, {4, 2}, {5, 2}}, true,
                      {6, 6}, {6, 7}, {3, 2}, 3, '5'}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.what); });

// A special in a plain three goes off (here: its whole row clears) instead of a plain hit.
TEST_F(Clearing, SpecialInAPlainThreeGoesOff) {
  ASSERT_TRUE(startLevel(level()));
  for (int col = 2; col <= 4; ++col) setCandy(3, col, 5);
  setCandy(3, 3, 5, 1);
  Utility::detectHorz_VertMatches();
  game()->removeMatchedCandy();
  EXPECT_EQ(kinds()[7 - 3], "--------");
}

// One cleared candy: a colour bomb reports goal 12 twice and plays no clearing effect; a marked
// candy reports goal 13; a collectable object is never cleared here.
TEST_F(Clearing, SingleClearGoalEvents) {
  TestLevel l = level();
  l.goals.assign(22, 0);
  l.goals[6 - 1] = 5;
  l.goals[12 - 1] = 5;
  l.goals[13 - 1] = 5;
  l.stones = std::vector<std::vector<int>>(8, std::vector<int>(8, 0));
  l.stones[7 - 2][2] = 30;  // a marker on (2, 2)
  put(l.board, 5, 5, '6');
  ASSERT_TRUE(startLevel(l));
  GameScene* g = game();
  SpecialTargetSprite* objects = g->hudTargets[0];
  SpecialTargetSprite* bombs = g->hudTargets[1];
  SpecialTargetSprite* markers = g->hudTargets[2];
  ASSERT_TRUE(objects && bombs && markers);
  ASSERT_TRUE(GameScene::candy_List[2][2]->marker);

  setCandy(4, 4, 12, 4);
  const int effectsBefore = boardChildrenAt(200);
  g->_resetCandyProprty(GameScene::candy_List[4][4]);
  EXPECT_EQ(bombs->remaining, 3);
  EXPECT_EQ(boardChildrenAt(200), effectsBefore);
  EXPECT_EQ(g->score, 120);
  EXPECT_EQ(kinds()[7 - 4][4], '-');
  EXPECT_EQ(specials()[7 - 4][4], '0');

  g->_resetCandyProprty(GameScene::candy_List[2][2]);
  EXPECT_EQ(markers->remaining, 4);
  EXPECT_FALSE(GameScene::candy_List[2][2]->marker);
  EXPECT_EQ(boardChildrenAt(200), effectsBefore + 1);
  EXPECT_EQ(g->score, 240);

  g->_resetCandyProprty(GameScene::candy_List[5][5]);
  EXPECT_EQ(kinds()[7 - 5][5], '6');
  EXPECT_EQ(objects->remaining, 5);
  EXPECT_EQ(g->score, 240);
}

// Clearing an area bomb by any means plays three explosion flashes and shakes the effects and
// board layers for 0.36 s, leaving both where they were.
TEST_F(Clearing, AreaBombClearExplodesAndShakes) {
  ASSERT_TRUE(startLevel(level()));
  GameScene* g = game();
  setCandy(3, 3, 2, 3);
  g->_resetCandyProprty(GameScene::candy_List[3][3]);
  int flashes = 0;
  for (const auto& child : g->effectsLayer->getChildren())
    if (child->getLocalZOrder() == 100) ++flashes;
  EXPECT_EQ(flashes, 3);
  advance(0.1);
  EXPECT_GT(g->effectsLayer->getNumberOfRunningActions(), 0u);
  EXPECT_GT(GameScene::gamePlayLayer->getNumberOfRunningActions(), 0u);
  advance(0.35);
  EXPECT_EQ(g->effectsLayer->getNumberOfRunningActions(), 0u);
  EXPECT_NEAR(g->effectsLayer->getPositionX(), 0.0f, 0.01f);
  EXPECT_NEAR(GameScene::gamePlayLayer->getPositionY(), 0.0f, 0.01f);
  advance(1.0);
  EXPECT_TRUE(g->effectsLayer->getChildren().empty());
}
