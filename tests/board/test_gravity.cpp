// Gravity and refill on small boards: straight falls, diagonal slides past blockers, jumps across
// holes, the timing of the closing callbacks, and the refill of the reservoir.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "engine/director.h"
#include "fixture.h"
#include "goals/SpecialTargetSprite.h"
#include "rules_boards.h"
#include "backends/headless/headless.h"

using namespace rules_test;

namespace {

void inputOff() { eng::Director::get()->getEventDispatcher()->setEnabled(false); }

// Tile codes for an art board: 0 under holes, 1 elsewhere.
std::vector<std::vector<int>> codesFor(const std::vector<std::string>& art) {
  std::vector<std::vector<int>> codes(8, std::vector<int>(8, 1));
  for (int i = 0; i < 8; ++i)
    for (int c = 0; c < 8; ++c)
      if (art[i][c] == '.') codes[i][c] = 0;
  return codes;
}

}  // namespace

// A tiny board of holes ('.') with a few candies and no reservoir. `empty` cells are cleared
// after the start; `stone` and `ice` cells get a stone (strength 1) and an ice cover.
struct FallCase {
  const char* what;
  std::vector<std::string> board;  // rows 7..0
  std::vector<std::pair<int, int>> empty, stone, ice;
  std::vector<std::string> after;  // rows 7..0 after one gravity run
};

class Gravity : public GameFixture, public testing::WithParamInterface<FallCase> {};

TEST_P(Gravity, OneRun) {
  const FallCase& f = GetParam();
  TestLevel l;
  l.board = f.board;
  l.reservoir.assign(8, "........");
  l.codes = codesFor(f.board);
  l.stones.assign(8, std::vector<int>(8, 0));
  for (auto [r, c] : f.stone) l.stones[7 - r][c] = 1;
  for (auto [r, c] : f.ice) l.codes[7 - r][c] = -1;
  ASSERT_TRUE(startLevel(l));
  for (auto [r, c] : f.empty) clearCell(r, c);

  game()->objectFilling(GameScene::gamePlayLayer);
  EXPECT_EQ(kinds(), f.after);
  EXPECT_TRUE(settle());
  EXPECT_EQ(kinds(), f.after);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, Gravity,
    testing::Values(
        // The candy beside a stone slides down-right past it: nothing can fall through N.
        FallCase{"SlideRightPastStone",
                 {"........", "........", "..51....", "..12....", "..23....", "........",
                  "........", "........"},
                 {{4, 3}}, {{5, 3}}, {},
                 {"........", "........", "..-#....", "..15....", "..23....", "........",
                  "........", "........"}},
        // The cell beside is empty and nothing blocks its column: the slide is refused.
        FallCase{"NoSlideBesideAnEmptyCell",
                 {"........", "........", "..51....", "..12....", "..23....", "........",
                  "........", "........"},
                 {{4, 3}, {5, 3}}, {}, {},
                 {"........", "........", "..5-....", "..1-....", "..23....", "........",
                  "........", "........"}},
        // ... unless a stone stands above the candy in its own column.
        FallCase{"SlideUnderAStoneAbove",
                 {"..4.....", "..3.....", "..51....", "..12....", "..23....", "........",
                  "........", "........"},
                 {{4, 3}, {5, 3}}, {{7, 2}}, {},
                 {"..#.....", "..-.....", "..3-....", "..15....", "..23....", "........",
                  "........", "........"}},
        // A band of holes two wide in row 4: the candy at (5, 3) drops through to (3, 3).
        FallCase{"JumpAcrossHoles",
                 {"........", "........", "...5....", "........", "...2....", "...1....",
                  "........", "........"},
                 {{3, 3}}, {}, {},
                 {"........", "........", "...-....", "........", "...5....", "...1....",
                  "........", "........"}},
        // A candy under ice never falls, and the one above it stays above it.
        FallCase{"IceHoldsItsCandy",
                 {"........", "........", "...2....", "...3....", "...4....", "...1....",
                  "........", "........"},
                 {{3, 3}}, {}, {{4, 3}},
                 {"........", "........", "...2....", "...3....", "...-....", "...1....",
                  "........", "........"}}),
    [](const testing::TestParamInfo<FallCase>& info) { return std::string(info.param.what); });

// The hole jump is a 0.01 s hidden drop to the row above the target, then a 0.1 s fall into it,
// then the landing.
TEST_F(GameFixture, HoleJumpSteps) {
  TestLevel l;
  l.board = {"........", "........", "...5....", "........",
             "...2....", "...1....", "........", "........"};
  l.reservoir.assign(8, "........");
  l.codes = codesFor(l.board);
  ASSERT_TRUE(startLevel(l));
  clearCell(3, 3);
  game()->objectFilling(GameScene::gamePlayLayer);
  const auto& steps = GameScene::candy_List[3][3]->pendingMoves;
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_FLOAT_EQ(steps[0]->getDuration(), 0.01f);
  EXPECT_FLOAT_EQ(steps[1]->getDuration(), 0.1f);
  EXPECT_FLOAT_EQ(steps[2]->getDuration(), 0.16f);
  advance(0.3);
  EXPECT_EQ(GameScene::candy_List[3][3]->sprite->getPosition(), cellCentre(3, 3));
}

// Three cleared candies in column 2 of a full board: everything above them, reservoir included,
// falls three cells in four steps; no other column moves; the top three reservoir cells empty
// and are refilled by the next idle tick. Input comes back 0.6 s after gravity started (0.15 s
// per step) and the objects in row 0 are collected 0.4 s after that.
TEST_F(GameFixture, StraightFallInOneColumn) {
  TestLevel l = patternLevel();
  put(l.board, 0, 5, '6');
  l.goals = {0, 0, 0, 0, 0, 5};
  ASSERT_TRUE(startLevel(l));
  SpecialTargetSprite* objects = game()->hudTargets[0];
  ASSERT_TRUE(objects);

  int before[16][8];
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 8; ++c) before[r][c] = GameScene::candy_List[r][c]->kind;
  for (int r = 0; r < 3; ++r) clearCell(r, 2);
  inputOff();
  game()->objectFilling(GameScene::gamePlayLayer);

  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 8; ++c) {
      SCOPED_TRACE(testing::Message() << "cell " << r << "," << c);
      const int expected = c != 2 ? before[r][c] : r < 13 ? before[r + 3][c] : -1;
      EXPECT_EQ(GameScene::candy_List[r][c]->kind, expected);
      const size_t steps = GameScene::candy_List[r][c]->pendingMoves.size();
      EXPECT_EQ(steps, c == 2 && r < 13 ? 4u : 0u);
    }

  frames(35);
  EXPECT_FALSE(inputEnabled());
  for (int r = 13; r < 16; ++r) {
    const int kind = GameScene::candy_List[r][2]->kind;
    EXPECT_TRUE(kind >= 1 && kind <= 5) << "reservoir row " << r << " not refilled";
  }
  frames(3);
  EXPECT_TRUE(inputEnabled());
  EXPECT_EQ(objects->remaining, 5);
  frames(21);
  EXPECT_EQ(objects->remaining, 5);
  frames(3);
  EXPECT_EQ(objects->remaining, 4);
}

// The end of the falls switches input on while moves are left; once the goals are met it keeps
// input off, except for the win panel's buttons when no move is left.
TEST_F(GameFixture, EndOfFallsAndGoals) {
  TestLevel l = patternLevel();
  l.goals = {5};
  ASSERT_TRUE(startLevel(l));
  GameScene* g = game();
  struct Case {
    const char* what;
    int remaining, moves;
    bool resultShown, inputAfter;
  } cases[] = {
      {"goals open", 5, 20, false, true},
      {"goals met", 0, 20, false, false},
      {"goals met, no move, win panel up", 0, 0, true, true},
      {"goals met, no move, panel not up", 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g->hudTargets[0]->remaining = c.remaining;
    LevelReadFromJson::moves = c.moves;
    g->resultShown = c.resultShown;
    inputOff();
    g->objectFilling(GameScene::gamePlayLayer);  // nothing falls: the callback comes at once
    frames(3);
    EXPECT_EQ(inputEnabled(), c.inputAfter);
  }
}

// ===== Input across a cascade ============================================================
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

// Two refills overlap: a fall of three steps in column 6, then at once a refill with nothing to
// move, whose closing step comes straight away. Input must stay off until the fall has closed
// too, and a swipe made as soon as input is back must not be forgotten by that closing step.
TEST_F(GameFixture, OverlappingRefillsKeepTheNextSwipe) {
  TestLevel l;
  l.board = {"........",  //
             "........",  //
             "......3.",  //
             "......2.",  //
             "......5.",  //
             "......4.",  //
             "......3.",  //
             "1121..2."};
  l.codes = codesFor(l.board);
  ASSERT_TRUE(startLevel(l));
  for (int r = 1; r <= 3; ++r) clearCell(r, 6);
  inputOff();
  game()->objectFilling(GameScene::gamePlayLayer);
  frames(1);
  game()->objectFilling(GameScene::gamePlayLayer);  // nothing left to move

  int inputWhileFalling = -1;
  bool swiped = false;
  const int movesBefore = LevelReadFromJson::moves;
  for (int i = 0; i < 120 && !swiped; ++i) {
    frames(1);
    if (inputEnabled() && boardBusy() && inputWhileFalling < 0) inputWhileFalling = i;
    if (inputEnabled() && !boardBusy()) {
      swipe(0, 2, Dir::Right);  // 1 1 2 1 -> 1 1 1 2
      swiped = true;
    }
  }
  EXPECT_EQ(inputWhileFalling, -1) << "input came back while column 6 was still falling";
  ASSERT_TRUE(swiped);
  ASSERT_TRUE(settle());
  EXPECT_EQ(LevelReadFromJson::moves, movesBefore - 1) << "the swipe was lost";
}
