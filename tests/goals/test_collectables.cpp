// Collectable objects: placement from the level's tile codes, collection in the bottom row, the
// refill armed 1 s later, replacements in the top row (and the fallback when the top row has no
// candy to replace), and the end of replacements once the goal is met.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/Tiles.h"
#include "board/Utility.h"
#include "effects/MySprite.h"
#include "fixture.h"
#include "goals/SpecialTargetSprite.h"

namespace {

std::vector<int> objectGoal(int count) {
  std::vector<int> goals(22, 0);
  goals[5] = count;  // goal kind 6
  return goals;
}

// A level with one object of kind 6 at the bottom of column 3.
TestLevel objectLevel(int goalCount, const std::string& topRow = "????????") {
  TestLevel level;
  level.goals = objectGoal(goalCount);
  level.board = {topRow,     "????????", "????????", "????????",
                 "????????", "????????", "????????", "???6????"};
  return level;
}

int countIn(const std::vector<std::string>& rows, char c) {
  int n = 0;
  for (const std::string& r : rows) n += int(std::count(r.begin(), r.end(), c));
  return n;
}

class CollectablesTest : public GameFixture {
 protected:
  // Empties rows 1-7 in the records only (kinds -1, sprites kept), so no cell can take an
  // object; restore() puts the kinds back.
  void blankUpperRows() {
    saved_.clear();
    for (int r = 1; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        saved_.push_back(GameScene::candy_List[r][c]->kind);
        GameScene::candy_List[r][c]->kind = -1;
      }
  }
  void restore() {
    size_t i = 0;
    for (int r = 1; r < 8; ++r)
      for (int c = 0; c < 8; ++c) GameScene::candy_List[r][c]->kind = saved_[i++];
  }
  std::vector<int> saved_;
};

TEST_F(CollectablesTest, ObjectIsPlacedFromItsTileCodeWithExitArrows) {
  ASSERT_TRUE(startLevel(objectLevel(2)));
  GameScene* g = game();
  EXPECT_TRUE(g->hasCollectables);
  EXPECT_EQ(kinds()[7][3], '6');
  Candy* object = GameScene::candy_List[0][3];
  EXPECT_EQ(object->kind, 6);
  EXPECT_EQ(object->sprite->getTag(), 6);
  EXPECT_EQ(GameScene::tile_Array[0][3]->code, 1);
  int arrows = 0;
  for (const auto& child : GameScene::gamePlayLayer->getChildren())
    if (child->getActionByTag(3000)) ++arrows;
  EXPECT_EQ(arrows, 8);
  EXPECT_FALSE(boardBusy()) << "the bobbing arrows leave the board idle";
}

TEST_F(CollectablesTest, CollectionCountsArmsTheRefillAndReplaces) {
  ASSERT_TRUE(startLevel(objectLevel(2)));
  GameScene* g = game();
  for (int c = 0; c < 8; ++c) setCandy(7, c, GameScene::candy_List[7][c]->kind, 1);
  Candy* object = GameScene::candy_List[0][3];
  GameScene::touchedRow = &object->sprite->cellRow;  // the finger rests on the object
  GameScene::touchedColumn = &object->sprite->cellColumn;

  g->specialcollect();
  EXPECT_EQ(kinds()[7][3], '-');
  EXPECT_EQ(object->sprite, nullptr);
  EXPECT_EQ(GameScene::touchedRow, nullptr);
  EXPECT_EQ(g->hudTargets[0]->remaining, 1);
  // The replacement: one object in the top row, on a former special, as a fresh picture.
  const std::string top = kinds()[0];
  ASSERT_EQ(countIn({top}, '6'), 1) << top;
  const int col = int(top.find('6'));
  Candy* replacement = GameScene::candy_List[7][col];
  EXPECT_EQ(replacement->specialType, 0);
  ASSERT_NE(replacement->sprite, nullptr);
  EXPECT_EQ(replacement->sprite->getParent(), GameScene::gamePlayLayer);
  EXPECT_EQ(replacement->sprite->getLocalZOrder(), 10);
  EXPECT_EQ(replacement->sprite->getTag(), 6);
  EXPECT_EQ(replacement->sprite->cellRow, 7);
  EXPECT_EQ(replacement->sprite->cellColumn, col);

  // The refill is requested 1 s later; then gravity fills the cell.
  advance(0.9);
  EXPECT_FALSE(Utility::fill_Matrix);
  EXPECT_EQ(kinds()[7][3], '-');
  EXPECT_FALSE(boardBusy());
  advance(0.15);
  EXPECT_TRUE(Utility::fill_Matrix || boardBusy()) << "the refill starts 1 s after collection";
  ASSERT_TRUE(settle());
  EXPECT_NE(kinds()[7][3], '-');
}

TEST_F(CollectablesTest, NoReplacementOnceTheGoalIsMet) {
  ASSERT_TRUE(startLevel(objectLevel(1)));
  game()->specialcollect();
  EXPECT_EQ(game()->hudTargets[0]->remaining, 0);
  EXPECT_EQ(countIn(kinds(), '6'), 0);
  EXPECT_TRUE(game()->pendingReplacements.empty());
}

TEST_F(CollectablesTest, ReplacementFallsBackBelowAnEmptyTopRowAndWaitsWhenNothingFits) {
  ASSERT_TRUE(startLevel(objectLevel(3, "........")));
  GameScene* g = game();

  // Top row all holes: the object goes into the highest row that has a candy.
  g->specialcollect();
  EXPECT_EQ(g->hudTargets[0]->remaining, 2);
  EXPECT_EQ(countIn({kinds()[1]}, '6'), 1) << kinds()[1];

  // Nothing above the bottom row can take an object: it is owed, not lost, and not looped for.
  setCandy(0, 5, 6);
  blankUpperRows();
  g->specialcollect();
  EXPECT_EQ(g->hudTargets[0]->remaining, 1);
  EXPECT_EQ(g->pendingReplacements, std::vector<int>{6});
  restore();
  const int before = countIn(kinds(), '6');
  g->specialcollect();  // the next pass, after a refill, places it
  EXPECT_TRUE(g->pendingReplacements.empty());
  EXPECT_EQ(countIn(kinds(), '6'), before + 1);
  EXPECT_EQ(countIn({kinds()[0]}, '6'), 0) << "row 7 is holes";
}

TEST_F(CollectablesTest, OwedReplacementIsDroppedWhenTheGoalIsMetMeanwhile) {
  ASSERT_TRUE(startLevel(objectLevel(2)));
  GameScene* g = game();
  blankUpperRows();
  g->specialcollect();
  ASSERT_EQ(g->pendingReplacements.size(), 1u);
  g->setTargetCandylabel(6, 0, 0);  // the last object counted some other way
  EXPECT_EQ(g->hudTargets[0]->remaining, 0);
  restore();
  g->specialcollect();
  EXPECT_TRUE(g->pendingReplacements.empty());
  EXPECT_EQ(countIn(kinds(), '6'), 0);
}

TEST_F(CollectablesTest, ObjectBroughtDownBySwipeIsCollected) {
  TestLevel level;
  level.goals = objectGoal(2);
  level.board = {"43215435", "21452314", "15324152", "52143523",
                 "34531241", "23425315", "46352134", "11213452"};
  ASSERT_TRUE(startLevel(level));
  swipe(0, 3, Dir::Left);  // 1 1 1 in the bottom row, under the object at (1, 1)
  ASSERT_TRUE(settle());
  advance(1.5);  // the counter's icon lands
  ASSERT_TRUE(settle());
  SpecialTargetSprite* counter = game()->hudTargets[0];
  EXPECT_EQ(counter->remaining, 1);
  EXPECT_EQ(counter->countLabel->getString(), "1");
  EXPECT_EQ(countIn(kinds(), '6'), 1) << "the collected object was replaced";
}

TEST_F(CollectablesTest, StartCodeWithoutPictureLeavesAPlainCell) {
  ASSERT_TRUE(startLevel(objectLevel(2)));
  Candy* candy = GameScene::candy_List[4][4];
  const int kind = candy->kind;
  candy->sprite->removeFromParent();
  candy->sprite = nullptr;
  GameScene::tile_Array[4][4]->code = 7;
  game()->bombAndSpecial();
  EXPECT_EQ(GameScene::tile_Array[4][4]->code, 1);
  EXPECT_EQ(candy->kind, kind);
}

}  // namespace
