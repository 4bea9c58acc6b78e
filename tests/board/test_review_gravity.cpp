// Gravity and input across a cascade: the end of a fall must not hand the board back to the
// player while the lines that fall formed are still being cleared.
#include <gtest/gtest.h>

#include <string>

#include "backends/headless/headless.h"
#include "board/GameScene.h"
#include "engine/director.h"
#include "fixture.h"
#include "rules_boards.h"

using namespace rules_test;

// The candy at (1, 0) falls into the emptied (0, 0) and completes 5 5 5 in row 0. The fall's
// closing step runs while that line is being cleared: input must stay off until the candies
// above have filled row 0 again, and a tap in that time must not leave holes behind.
TEST_F(GameFixture, CascadeKeepsInputOffUntilItsFallEnds) {
  TestLevel l = patternLevel();
  put(l.board, 0, 1, '5');
  put(l.board, 0, 2, '5');
  put(l.board, 1, 0, '5');
  ASSERT_TRUE(startLevel(l));
  clearCell(0, 0);
  eng::Director::get()->getEventDispatcher()->setEnabled(false);
  game()->objectFilling(GameScene::gamePlayLayer);

  bool clearedLine = false;
  int inputWithHoles = -1;  // first frame with input on while row 0 has holes
  for (int i = 0; i < 180; ++i) {
    frames(1);
    const bool holes = kinds()[7].find('-') != std::string::npos;
    clearedLine |= holes;
    if (holes && inputEnabled() && inputWithHoles < 0) inputWithHoles = i;
    if (i == 25) eng::headless::touchDown(cellCentre(5, 5));
    if (i == 26) eng::headless::touchUp(cellCentre(5, 5));
  }
  EXPECT_TRUE(clearedLine) << "the fall did not form the line";
  EXPECT_EQ(inputWithHoles, -1) << "input came back while row 0 was being cleared";
  ASSERT_TRUE(settle());
  EXPECT_EQ(kinds()[7].find('-'), std::string::npos) << kinds()[7];
}
