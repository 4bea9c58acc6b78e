// Blockers: covers (ice, chain, thick covers) and floor layers with their pictures, stones worn
// down by hits beside them or on them, and collectable markers. Hits are made the way the board
// makes them (checkRemovingCandy on a cell), on the real game screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/Tiles.h"
#include "board/Utility.h"
#include "fixture.h"
#include "specials_util.h"

using namespace specials_test;

namespace {

// Drives one running level per test: start() builds it from the shared base board plus the test's
// own codes, stones and goals, hit() clears a single cell, and the checks then read the tile
// codes, the stone strengths, the sprites and what remains of each goal.
class Blockers : public GameFixture {
 protected:
  // Gives false when the level does not start, so callers wrap it in ASSERT_TRUE before touching
  // any cell. The sound log is cleared only after the start, which lets a later played() count
  // just the sounds caused by hits.
  bool start(std::vector<std::vector<int>> tileCodes, std::vector<std::vector<int>> stoneGrid,
             std::vector<int> goals) {
    TestLevel level;
    level.board = baseBoard();
    level.codes = std::move(tileCodes);
    level.stones = std::move(stoneGrid);
    level.goals = std::move(goals);
    if (!startLevel(level)) return false;
    clearSounds();
    return true;
  }
  void hit(int row, int col) { game()->checkRemovingCandy(cell(row, col)); }
  static Tiles* tile(int row, int col) { return GameScene::tile_Array[row][col]; }
};

// Each entry is {row, column, value}, with 0 for no stone. A value of 30 yields a marker on the
// candy instead of a stone.
std::vector<std::vector<int>> stonesAt(std::initializer_list<std::tuple<int, int, int>> cells) {
  return codes(cells, 0);
}

// ---- covers and floor layers -----------------------------------------------------------------

struct HitStep {
  // 1 is the code of a bare cell, with neither a cover nor a picture.
  int codeAfter;
  const char* overlayAfter;  // "" = no picture left
  // True expects the kind the candy had before the first hit; false expects -1, the cleared cell.
  bool candyStays;
};

// The hits run in order on one cell, so each step starts from the state the previous step left.
// Sound and goal are checked once, after the last hit.
struct CoverCase {
  const char* name;
  int code;
  const char* overlayAtStart;
  int overlayZ;
  std::vector<HitStep> hits;
  const char* sound;  // played once over all hits ("" = none)
  // The goal starts at 5 and must end at 5 - goalEvents: one event leaves 4, none leaves 5.
  int goalKind, goalEvents;
};

// The last hit of each case lands on a cell already free of its cover and must clear the candy.
// For code -3 the tile goes -3, -2, 1, 1, and the candy goes only on the third hit.
TEST_F(Blockers, CoversTakeHitsInsteadOfTheirCandy) {
  const std::vector<CoverCase> cases = {
      {"ice breaks on one hit and frees the candy", -1, "ice-1.png", 100,
       {{1, "", true}, {1, "", false}}, "sound/icebreak.ogg", 15, 1},
      {"chain breaks on one hit, no goal", -2, "ice-2.png", 100,
       {{1, "", true}, {1, "", false}}, "sound/chainbreak.ogg", 15, 0},
      {"thick cover: -3 shows the chain, then breaks, then the candy goes", -3, "ice-3.png",
       100, {{-2, "ice-2.png", true}, {1, "", true}, {1, "", false}}, "sound/chainbreak.ogg",
       15, 0},
  };
  for (const CoverCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The test framework runs these once per test, so the loop calls them itself to give each case
    // a fresh game. TearDown comes first because a game is already set up on entry; the last SetUp
    // is matched by the framework's own TearDown.
    TearDown();
    SetUp();
    ASSERT_TRUE(start(codes({{4, 4, tc.code}}), {}, goalsOf({{tc.goalKind, 5}})));
    Tiles* t = tile(4, 4);
    ASSERT_NE(t->overlaySprite, nullptr);
    EXPECT_TRUE(shows(t->overlaySprite, tc.overlayAtStart));
    EXPECT_EQ(t->overlaySprite->getLocalZOrder(), tc.overlayZ) << "covers lie over the candies";
    const int kind = cell(4, 4)->kind;

    for (size_t i = 0; i < tc.hits.size(); ++i) {
      SCOPED_TRACE("hit " + std::to_string(i + 1));
      const HitStep& step = tc.hits[i];
      hit(4, 4);
      EXPECT_EQ(t->code, step.codeAfter);
      // An empty string has the terminator as its first character, so this picks the branch where
      // the overlay must be gone.
      if (*step.overlayAfter) {
        EXPECT_TRUE(shows(t->overlaySprite, step.overlayAfter));
        EXPECT_EQ(t->overlaySprite->getLocalZOrder(), tc.overlayZ) << "same picture, new frame";
      } else {
        EXPECT_EQ(t->overlaySprite, nullptr);
      }
      EXPECT_EQ(cell(4, 4)->kind, step.candyStays ? kind : -1);
    }
    // Exactly one play over the whole run: the first hit on the -3 cover must not sound the break,
    // nor may the final hit on the bare candy.
    EXPECT_EQ(played(tc.sound), 1);
    EXPECT_EQ(remaining(game(), tc.goalKind), 5 - tc.goalEvents);
  }
}

TEST_F(Blockers, IceBreakShowsItsEffectOnTheCell) {
  ASSERT_TRUE(start(codes({{4, 4, -1}}), {}, {}));
  eng::Layer* board = GameScene::gamePlayLayer;
  hit(4, 4);
  // The counted reference keeps the effect alive after it leaves the layer, so its parent can
  // still be read at the end.
  eng::RefPtr<eng::Node> crack;
  for (const auto& child : board->getChildren())
    if (child->getLocalZOrder() == 5 && child->getPosition() == Utility::get_X_and_Y(4, 4))
      crack = child;
  ASSERT_NE(crack, nullptr) << "break effect at z-order 5 on the cell";
  advance(2.0);
  EXPECT_EQ(crack->getParent(), nullptr) << "the effect removes itself";
}

// Unlike a cover, a floor layer does not shield the candy: both hits clear it while the code goes
// 3, 2, 1. The goal moves only on the step from 2 to 1.
TEST_F(Blockers, FloorLayerOfCodeThreeNeedsTwoClearings) {
  ASSERT_TRUE(start(codes({{4, 4, 3}}), {}, goalsOf({{16, 3}})));
  Tiles* t = tile(4, 4);
  ASSERT_NE(t->overlaySprite, nullptr);
  EXPECT_TRUE(shows(t->overlaySprite, "ice_3.png"));
  EXPECT_EQ(t->overlaySprite->getLocalZOrder(), 0) << "floor layers lie under the candies";

  hit(4, 4);
  EXPECT_EQ(t->code, 2);
  EXPECT_TRUE(shows(t->overlaySprite, "ice_2.png"));
  EXPECT_EQ(cell(4, 4)->kind, -1) << "the candy is cleared as usual";
  EXPECT_EQ(remaining(game(), 16), 3);

  Utility::fill_Matrix = true;  // as after any effect: the refill may run
  // The first hit emptied the cell, so the refill must finish before a second candy can be cleared
  // there.
  ASSERT_TRUE(settle());
  ASSERT_NE(cell(4, 4)->sprite, nullptr) << "refilled";
  ASSERT_EQ(t->code, 2) << "no cascade may touch the cell in this test";
  hit(4, 4);
  EXPECT_EQ(t->code, 1);
  EXPECT_EQ(t->overlaySprite, nullptr);
  EXPECT_EQ(cell(4, 4)->kind, -1);
  EXPECT_EQ(remaining(game(), 16), 2) << "one event, when the last layer goes";
}

// ---- stones ----------------------------------------------------------------------------------

TEST_F(Blockers, StoneOfStrengthTwoBreaksAfterHitsOnTwoSides) {
  ASSERT_TRUE(start({}, stonesAt({{3, 3, 2}}), goalsOf({{14, 4}})));
  Candy* stoneCell = cell(3, 3);
  // Kind -2 marks a stone whatever its strength; the strength itself is in GameScene::stones. A
  // stone of strength 1 also reads -2.
  EXPECT_EQ(stoneCell->kind, -2);
  EXPECT_TRUE(shows(stoneCell->sprite, "stone_2.png"));

  hit(3, 2);  // left
  EXPECT_EQ(GameScene::stones[3][3], 1);
  EXPECT_TRUE(shows(stoneCell->sprite, "stone_1.png"));
  hit(2, 3);  // below
  EXPECT_EQ(GameScene::stones[3][3], 0);
  EXPECT_EQ(stoneCell->kind, -1);
  EXPECT_EQ(stoneCell->sprite, nullptr);
  EXPECT_EQ(remaining(game(), 14), 3) << "one goal event";

  Utility::fill_Matrix = true;
  ASSERT_TRUE(settle());
  EXPECT_GE(cell(3, 3)->kind, 1) << "the emptied cell is refilled";
}

// The two column 7 and column 0 cases guard against neighbours taken from a flat index: in rows of
// 8, cell (0,7) is number 7 and (1,0) is number 8, adjacent as numbers but not on the board. The
// stones have strength 1, so a single wear shows as a break.
TEST_F(Blockers, OnlyTrueNeighboursWearAStone) {
  struct Case {
    const char* name;
    int stoneRow, stoneCol, hitRow, hitCol;
    bool breaks;
  };
  const Case cases[] = {
      {"left neighbour of a stone in column 7", 0, 7, 0, 6, true},
      {"upper neighbour of a corner stone", 0, 7, 1, 7, true},
      {"lower neighbour of a stone in the top row", 7, 3, 6, 3, true},
      {"column 7 does not reach column 0 of the next row", 1, 0, 0, 7, false},
      {"column 0 does not reach column 7 of the row below", 0, 7, 1, 0, false},
      {"a diagonal cell is no neighbour", 4, 4, 5, 5, false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    TearDown();
    SetUp();
    ASSERT_TRUE(start({}, stonesAt({{tc.stoneRow, tc.stoneCol, 1}}), {}));
    hit(tc.hitRow, tc.hitCol);
    EXPECT_EQ(GameScene::stones[tc.stoneRow][tc.stoneCol], tc.breaks ? 0 : 1);
    EXPECT_EQ(cell(tc.stoneRow, tc.stoneCol)->kind, tc.breaks ? -1 : -2);
  }
}

TEST_F(Blockers, RowBlastThroughAStoneBreaksItAndWearsItsNeighbours) {
  // (0,2) is cleared first and wears the row stone to 1; the blast then hits it directly.
  ASSERT_TRUE(start({}, stonesAt({{0, 3, 2}, {1, 3, 1}, {2, 3, 2}}), goalsOf({{14, 5}})));
  // The stone at (0,3) goes 2, 1, 0, and its break wears (1,3) from 1 to 0. That second stone
  // broke by wear, and its break must not spread on to (2,3). Two breaks take the goal from 5 to
  // 3.
  game()->_handleSpecialCandy(1, 0, 0);
  EXPECT_EQ(cell(0, 3)->kind, -1) << "broken by the blast";
  EXPECT_EQ(cell(1, 3)->kind, -1) << "worn by the broken stone below it";
  EXPECT_EQ(GameScene::stones[2][3], 2) << "two cells away: untouched";
  EXPECT_EQ(remaining(game(), 14), 3);
}

TEST_F(Blockers, MarkerValueGivesTheCandyAMarkerAndNoStone) {
  ASSERT_TRUE(start({}, stonesAt({{2, 2, 30}}), goalsOf({{13, 2}})));
  Candy* c = cell(2, 2);
  EXPECT_EQ(GameScene::stones[2][2], 0);
  // The board text lists the top row first while row 0 is the bottom one, so row 2 is string 7 - 2
  // = 5.
  EXPECT_EQ(c->kind, baseBoard()[5][2] - '0') << "keeps its colour";
  ASSERT_NE(c->marker, nullptr);
  EXPECT_EQ(c->marker->getParent(), c->sprite.get()) << "rides on the candy";
  EXPECT_TRUE(shows(c->marker, "collect.png"));
  EXPECT_FLOAT_EQ(c->marker->getScale(), 0.8f);
  const eng::Size size = c->sprite->getContentSize();
  // The position is in the candy sprite's own coordinates: its centre, moved 5 units right.
  EXPECT_EQ(c->marker->getPosition(), eng::Vec2(size.width * 0.5f + 5.0f, size.height * 0.5f));

  hit(2, 2);
  EXPECT_EQ(remaining(game(), 13), 1);
}

TEST_F(Blockers, StoneValueOnAHoleIsDropped) {
  TestLevel level;
  level.board = with(baseBoard(), {{5, 5, '.'}});
  level.stones = stonesAt({{5, 5, 2}});
  level.goals = goalsOf({{14, 1}});
  ASSERT_TRUE(startLevel(level));
  EXPECT_EQ(GameScene::stones[5][5], 0) << "no invisible stone to count towards the goal";
  // Two hits beside the hole would use up a stone of strength 2 and bring the goal to 0, so a goal
  // still at 1 shows that none was kept.
  hit(5, 4);
  hit(5, 6);
  EXPECT_EQ(remaining(game(), 14), 1);
}

}  // namespace
