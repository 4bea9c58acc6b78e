// The game tick: nothing happens while a board picture animates (except the exempt tags), idle
// ticks are counted to 80, and the first-play guide keeps the board busy until the first move.
#include <gtest/gtest.h>

#include <string>

#include "backends/headless/headless.h"
#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "engine/actions.h"
#include "fixture.h"
#include "rules_boards.h"

using namespace rules_test;

class Tick : public GameFixture {
 protected:
  TestLevel level() { return patternLevel(); }
  // Frames until the idle counter changes from `from` (at most 2 s); returns its new value.
  int nextCount(int from) {
    for (int i = 0; i < 120 && GameScene::hintcounter == from; ++i) frames(1);
    return GameScene::hintcounter;
  }
};

// While a candy moves nothing is detected or cleared and the idle count stands still.
TEST_F(Tick, MovingCandyHoldsTheBoard) {
  ASSERT_TRUE(startLevel(level()));
  GameScene::candy_List[7][7]->sprite->runAction(eng::act::moveBy(0.5f, {0.0f, 0.0f}));
  for (int col = 2; col <= 4; ++col) setCandy(3, col, 5);
  const int count = GameScene::hintcounter;
  advance(0.45);
  EXPECT_EQ(kinds()[7 - 3].substr(2, 3), "555");
  EXPECT_EQ(GameScene::hintcounter, count);
  advance(0.1);
  EXPECT_EQ(kinds()[7 - 3].substr(2, 3), "---");
}

// Endless actions tagged 2000 or 3000 leave the board idle; hint wiggles (100, 200) and untagged
// actions keep it busy.
TEST_F(Tick, ExemptTags) {
  ASSERT_TRUE(startLevel(level()));
  MySprite* sprite = GameScene::candy_List[6][6]->sprite;
  struct Case {
    int tag;
    bool idle;
  } cases[] = {{2000, true}, {3000, true}, {100, false}, {200, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tag " << c.tag);
    sprite->runAction(eng::act::tagged(
        eng::act::repeatForever(eng::act::moveBy(1.0f, {0.0f, 0.0f})), c.tag));
    frames(1);
    GameScene::hintcounter = 0;
    advance(0.2);
    if (c.idle) {
      EXPECT_GE(GameScene::hintcounter, 9);
    } else {
      EXPECT_EQ(GameScene::hintcounter, 0);
    }
    sprite->stopAllActions();
  }
}

// The 80th idle tick runs the end check and restarts the count; unarmed, the count runs on; a
// touch sets it back to 0.
TEST_F(Tick, IdleCount) {
  ASSERT_TRUE(startLevel(level()));
  GameScene::hintcounter = 0;
  int n = 0;
  while (n < 79) {
    const int next = nextCount(n);
    ASSERT_EQ(next, n + 1);
    n = next;
  }
  EXPECT_EQ(nextCount(79), 0);

  game()->endCheckArmed = false;
  GameScene::hintcounter = 79;
  EXPECT_EQ(nextCount(79), 80);
  EXPECT_EQ(nextCount(80), 81);

  eng::headless::touchDown(cellCentre(3, 3));
  EXPECT_EQ(GameScene::hintcounter, 0);
  eng::headless::touchUp(cellCentre(3, 3));
}

// First play of level 1: the guide's arrows move for ever without a tag, so the board is busy
// and the tick does nothing until the first accepted move takes the guide away.
TEST_F(Tick, FirstPlayGuideHoldsTheBoardUntilTheFirstMove) {
  TestLevel l = level();
  l.number = 1;
  l.playedBefore = false;
  l.skipIntro = false;
  put(l.board, 2, 0, '5');  // 5 2 5 in row 2 and a 5 above the 2: the guided swap
  put(l.board, 2, 2, '5');
  put(l.board, 3, 1, '5');
  ASSERT_TRUE(startLevel(l));
  advance(3.0);  // the goal introduction
  GameScene* g = game();
  ASSERT_TRUE(g->guideArrowA && g->guideArrowB && g->guideShade && g->guidePicture);
  EXPECT_TRUE(inputEnabled());
  GameScene::hintcounter = 0;
  advance(1.0);
  EXPECT_EQ(GameScene::hintcounter, 0);

  swipe(2, 1, Dir::Up);
  EXPECT_EQ(LevelReadFromJson::moves, 19);
  EXPECT_FALSE(g->guideArrowA || g->guideArrowB || g->guideShade || g->guidePicture);
  EXPECT_EQ(boardChildrenAt(102), 0);
  EXPECT_EQ(boardChildrenAt(99), 0);
  for (const auto& child : g->effectsLayer->getChildren())
    EXPECT_NE(child->getLocalZOrder(), 100) << "the guide's picture is still shown";
  EXPECT_TRUE(settle());
  EXPECT_EQ(kinds()[7 - 2].substr(0, 3).find('5'), std::string::npos);
  EXPECT_GT(GameScene::hintcounter, 0);
}
