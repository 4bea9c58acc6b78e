// Whether a level's goals are met.
#include <gtest/gtest.h>

#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "fixture.h"
#include "goals/SpecialTargetSprite.h"
#include "rules_boards.h"

// Every goal counter present must be at 0.
TEST_F(GameFixture, GoalsMetWhenEveryCounterIsZero) {
  TestLevel l;
  l.board = rules_test::patternBoard();
  l.goals = {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};  // kinds 1 and 14
  ASSERT_TRUE(startLevel(l));
  GameScene* g = game();
  ASSERT_TRUE(g->hudTargets[0] && g->hudTargets[1]);
  EXPECT_FALSE(g->levelComplete());
  g->hudTargets[0]->remaining = 0;
  EXPECT_FALSE(g->levelComplete());
  g->hudTargets[1]->remaining = 0;
  EXPECT_TRUE(g->levelComplete());
}

// A level without goal counters shows its score target instead; reaching it completes the level.
TEST_F(GameFixture, LevelWithoutGoalsIsCompleteAtItsScoreTarget) {
  TestLevel l;
  l.board = rules_test::patternBoard();
  l.target = 3000;
  ASSERT_TRUE(startLevel(l));
  GameScene* g = game();
  EXPECT_FALSE(g->levelComplete());
  g->score = 2999;
  EXPECT_FALSE(g->levelComplete());
  g->score = 3000;
  EXPECT_TRUE(g->levelComplete());
}
