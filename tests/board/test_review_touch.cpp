// A tap at an awkward moment must not lose the board's own bookkeeping, and a broken stone must
// not hand a leftover special on to the candy that falls into its cell.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/Utility.h"
#include "engine/director.h"
#include "fixture.h"
#include "goals/SpecialTargetSprite.h"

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
