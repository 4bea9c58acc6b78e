// Hints and shuffle: which swap the scan suggests, the wiggle and its end on a touch, and the
// shuffle of a board without a swap (colours kept, blockers and specials untouched, a swap
// guaranteed, or the level ended when no order of the colours can give one).
//
// The pattern board (rules_boards.h) has no swap at all; each test plants the swaps it wants
// with colour 5, which the pattern leaves free.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/HintCandy.h"
#include "board/LevelReadFromJson.h"
#include "board/Tiles.h"
#include "board/Utility.h"
#include "engine/director.h"
#include "fixture.h"
#include "rules_boards.h"

namespace {

using rules_test::patternLevel;
using rules_test::put;

Candy* cell(int r, int c) { return GameScene::candy_List[r][c]; }

std::map<int, int> colourCounts() {
  std::map<int, int> n;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) ++n[cell(r, c)->kind];
  return n;
}

class Hints : public GameFixture {
 protected:
  // Starts the level with the end check held back, so the test decides when the scan runs.
  bool start(TestLevel level) {
    if (!startLevel(level)) return false;
    game()->endCheckArmed = false;
    return true;
  }
  std::pair<int, int> at(Candy* c) { return {c->row, c->column}; }

 public:
  void special(int r, int c, int kind, int type) { setCandy(r, c, kind, type); }
};

TEST_F(Hints, HelloWorld) {
  // A 5 5 _ 5 row: sliding the last 5 left lines up three.
  TestLevel level = patternLevel();
  put(level.board, 4, 0, '5');
  put(level.board, 4, 1, '5');
  put(level.board, 4, 3, '5');
  ASSERT_TRUE(start(level));
  HintCandy* hint = game()->hints();
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint, game()->currentHint.get());
  EXPECT_EQ(at(hint->first), std::make_pair(4, 2));
  EXPECT_EQ(at(hint->second), std::make_pair(4, 3));
}

TEST_F(Hints, TheHighestOuterIndexWins) {
  // Swaps at outer index 2 (columns 2-3 of row 4) and 5 (columns 5-6 of row 1).
  TestLevel level = patternLevel();
  for (int c : {0, 1, 3}) put(level.board, 4, c, '5');
  for (int c : {3, 4, 6}) put(level.board, 1, c, '5');
  ASSERT_TRUE(start(level));
  HintCandy* hint = game()->hints();
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(at(hint->first), std::make_pair(1, 5));
  EXPECT_EQ(at(hint->second), std::make_pair(1, 6));
}

TEST_F(Hints, WhatCountsAsAHint) {
  struct Case {
    const char* name;
    bool hint;
    void (*prepare)(Hints&);
  } cases[] = {
      {"a colour bomb beside any plain candy", true,
       [](Hints& t) { t.special(3, 3, 12, 4); }},
      {"two specials side by side", true,
       [](Hints& t) {
         t.special(3, 3, 1, 1);
         t.special(3, 4, 2, 3);
       }},
      {"the only match needs a candy on a floor layer (it swaps like a plain cell)", true,
       [](Hints&) {
         for (int c : {0, 1, 3}) cell(4, c)->kind = 5;
         GameScene::tile_Array[4][3]->code = 2;
       }},
      {"the only match needs a candy under ice", false,
       [](Hints&) {
         for (int c : {0, 1, 3}) cell(4, c)->kind = 5;
         GameScene::tile_Array[4][2]->code = -1;
       }},
      {"the only match needs a stone to move", false,
       [](Hints&) {
         for (int c : {0, 1, 3}) cell(4, c)->kind = 5;
         GameScene::stones[4][3] = 2;
       }},
      {"the plain board", false, [](Hints&) {}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    TearDown();
    SetUp();
    ASSERT_TRUE(start(patternLevel()));
    tc.prepare(*this);
    EXPECT_EQ(game()->hints() != nullptr, tc.hint);
  }
}

TEST_F(Hints, TheEndCheckWiggleAndATouchEndIt) {
  TestLevel level = patternLevel();
  for (int c : {0, 1, 3}) put(level.board, 4, c, '5');
  ASSERT_TRUE(startLevel(level));
  // A touch asks for a scan: the end check comes 80 idle ticks (1.6 s) later, the hint 4 s
  // after it.
  eng::headless::touchDown(cellCentre(6, 6));
  frames(1);
  eng::headless::touchUp(cellCentre(6, 6));
  advance(5.5);
  MySprite* a = cell(4, 2)->sprite;
  MySprite* b = cell(4, 3)->sprite;
  EXPECT_EQ(a->getActionByTag(GameScene::kHintTagA), nullptr) << "not before the 4 s wait";
  advance(0.2);
  ASSERT_NE(a->getActionByTag(GameScene::kHintTagA), nullptr);
  ASSERT_NE(b->getActionByTag(GameScene::kHintTagB), nullptr);
  advance(0.4);
  EXPECT_GT(a->getRotation(), 0.0f) << "the two candies swing in opposite directions";
  EXPECT_LT(b->getRotation(), 0.0f);
  EXPECT_FALSE(GameScene::hintCheck);

  eng::headless::touchDown(cellCentre(6, 6));
  frames(1);
  eng::headless::touchUp(cellCentre(6, 6));
  EXPECT_EQ(a->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(a->getRotation(), 0.0f);
  EXPECT_EQ(a->getScale(), 1.0f);
  EXPECT_EQ(b->getRotation(), 0.0f);
  EXPECT_TRUE(GameScene::hintCheck);
}

TEST_F(Hints, ATouchDuringTheWaitCancelsTheHint) {
  TestLevel level = patternLevel();
  for (int c : {0, 1, 3}) put(level.board, 4, c, '5');
  ASSERT_TRUE(startLevel(level));
  advance(3.0);  // the end check has run; the display waits
  eng::headless::touchDown(cellCentre(6, 6));
  frames(1);
  eng::headless::touchUp(cellCentre(6, 6));
  advance(3.5);
  EXPECT_EQ(cell(4, 2)->sprite->getActionByTag(GameScene::kHintTagA), nullptr);
  // The next scan comes with the next end check, 80 idle ticks after the touch; its display
  // 4 s later.
  advance(4.0);
  EXPECT_NE(cell(4, 2)->sprite->getActionByTag(GameScene::kHintTagA), nullptr);
}

TEST_F(Hints, ABoardWithoutASwapIsShuffledIntoOneWithTheSameColours) {
  TestLevel level = patternLevel();
  level.number = 6;
  level.target = 1000000;  // the clears a lucky order makes never complete the level
  level.stones = std::vector<std::vector<int>>(8, std::vector<int>(8, 0));
  level.stones[7 - 5][5] = 2;
  ASSERT_TRUE(start(level));
  GameScene::tile_Array[2][2]->code = -1;  // a candy under ice stays where it is
  setCandy(6, 1, 2, 2);                     // so does a special
  const std::map<int, int> before = colourCounts();
  const int iced = cell(2, 2)->kind, stone = cell(5, 5)->kind;
  ASSERT_EQ(game()->hints(), nullptr);

  game()->hint_or_shuffle();
  advance(1.1);
  bool banner = false;
  for (const auto& child : game()->effectsLayer->getChildren())
    banner |= child->getName() == "nomorematch.png";
  EXPECT_TRUE(banner);
  EXPECT_FALSE(inputEnabled()) << "no swipe while the candies fly";
  EXPECT_EQ(colourCounts(), before);
  EXPECT_NE(game()->currentHint, nullptr) << "the shuffle leaves a swap";
  EXPECT_GE(game()->lastShuffleTries, 0);
  EXPECT_EQ(cell(2, 2)->kind, iced);
  EXPECT_EQ(cell(5, 5)->kind, stone);
  EXPECT_EQ(cell(6, 1)->kind, 2);
  EXPECT_EQ(cell(6, 1)->specialType, 2);

  GameScene::hintCheck = false;
  advance(1.45);  // landed; a line the new order made by chance has not started to clear
  EXPECT_TRUE(GameScene::hintCheck) << "a scan follows the landing";
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      MySprite* s = cell(r, c)->sprite;
      if (!s) continue;
      SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
      EXPECT_NEAR(s->getPosition().x, Utility::get_X_and_Y(r, c).x, 0.5f);
      EXPECT_NEAR(s->getPosition().y, Utility::get_X_and_Y(r, c).y, 0.5f);
      EXPECT_EQ(s->getRotation(), 0.0f);
    }
  EXPECT_TRUE(settle(10.0)) << "the player can move again";
}

// A player who keeps trying a board without a swap (one special on it, as on the level where
// this once stalled for good): every swipe is refused and swaps back, and the first touch starts
// the shuffle's wait, which the next ones do not cancel: the shuffle comes and uses no move.
// Left alone, the board is shuffled when it always was: the end check 80 idle ticks after the
// last touch, the shuffle 1 s later.
TEST_F(Hints, ABoardWithoutASwapIsShuffledEvenWhileThePlayerKeepsSwiping) {
  const Dir ways[] = {Dir::Left, Dir::Up, Dir::Right, Dir::Down};
  for (const bool swiping : {true, false}) {
    SCOPED_TRACE(swiping ? "swiping every 0.4 s" : "no touch");
    TestLevel level = patternLevel();
    level.moves = 10;
    level.target = 1000000;
    ASSERT_TRUE(startLevel(level));
    setCandy(4, 5, rules_test::patternAt(4, 5) - '0', 1);
    ASSERT_FALSE(game()->hasSwap());
    GameScene::hintcounter = 0;  // as if the move that left this board had just been made
    GameScene::hintCheck = true;
    double seconds = 0.0;
    while (!game()->hasSwap() && seconds < 20.0) {
      if (swiping) {
        const int i = int(seconds / 0.4);
        swipe(1 + i % 6, 1 + (3 * i) % 6, ways[i % 4]);
      }
      advance(0.4 - (swiping ? 2.0 / 60.0 : 0.0));
      seconds += 0.4;
    }
    EXPECT_TRUE(game()->hasSwap()) << "shuffled";
    if (swiping) {
      EXPECT_LE(seconds, 1.0 + 0.4 + 0.4);  // the wait, and a swipe swapping back
    } else {
      EXPECT_NEAR(seconds, 1.6 + 1.0, 0.41);
    }
    EXPECT_EQ(LevelReadFromJson::moves, 10);
    EXPECT_TRUE(settle(10.0)) << "the player can move again";
  }
}

TEST_F(Hints, WhenRandomOrdersRunOutTheShuffleArrangesASwap) {
  TestLevel level = patternLevel();
  level.number = 6;
  ASSERT_TRUE(start(level));
  game()->maxReshuffles = 0;
  const std::map<int, int> before = colourCounts();
  game()->shuffle(false);
  EXPECT_FALSE(game()->boardStuck);
  EXPECT_EQ(game()->lastShuffleTries, 0);
  EXPECT_NE(game()->currentHint, nullptr);
  EXPECT_EQ(colourCounts(), before);
}

TEST_F(Hints, ABoardNoOrderCanSaveEndsTheLevel) {
  // Only (0, 0) and (0, 1) can be swapped; everything else is under ice, and no pair of the
  // candies beside them shows one colour.
  TestLevel level = patternLevel();
  level.number = 6;
  level.codes.assign(8, std::vector<int>(8, -1));
  level.codes[7][0] = level.codes[7][1] = 1;
  ASSERT_TRUE(start(level));
  const std::map<int, int> before = colourCounts();
  game()->shuffle(false);
  EXPECT_TRUE(game()->boardStuck);
  EXPECT_EQ(game()->lastShuffleTries, -1);
  EXPECT_EQ(colourCounts(), before);
  EXPECT_EQ(game()->panelShown, "loss");
}

// A board all of floor layers (a level may have no plain cell at all) swaps like a plain one:
// its swaps are hints, so the end check neither shuffles it nor ends the level as lost.
TEST_F(Hints, ABoardOfFloorLayersKeepsItsSwaps) {
  TestLevel level = patternLevel();
  level.number = 6;
  level.codes.assign(8, std::vector<int>(8, 2));
  for (int c : {0, 1, 3}) put(level.board, 4, c, '5');
  ASSERT_TRUE(start(level));
  ASSERT_NE(game()->hints(), nullptr);
  EXPECT_EQ(at(game()->currentHint->first), std::make_pair(4, 2));
  game()->shuffle(false);
  EXPECT_FALSE(game()->boardStuck);
  EXPECT_EQ(game()->panelShown, "none");
}

}  // namespace
