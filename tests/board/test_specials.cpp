// Special candies: where matches place them and what they look like, what each one clears when
// it goes off (alone, in chains and in swapped pairs), the refill timing after each effect, the
// beams, the bonus specials and the end-of-level sweep. Everything runs on the real game screen
// with the virtual clock; boards start from a match-free pattern with a few cells changed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Tiles.h"
#include "board/Utility.h"
#include "effects/MySprite.h"
#include "effects/SpriteExtend.h"
#include "engine/label.h"
#include "fixture.h"
#include "goals/GamePlayPanels.h"
#include "specials_util.h"

using namespace specials_test;

namespace {

using Cells = std::vector<std::pair<int, int>>;

// The tests name a cell as (row, col) with row 0 at the bottom, while board art and kinds() list
// the top row first, so kinds()[7] is row 0. The static helpers work out which cells an effect
// should empty; a test turns that list into a whole expected board with clearedAt and compares it
// with kinds(), so a candy cleared by mistake fails as surely as one left standing.
class Specials : public GameFixture {
 protected:
  // Returns false only when the level does not start, so callers wrap it in ASSERT_TRUE. A board
  // that differs from the art is recorded as a failure but does not stop the test. Sounds are
  // cleared last, so that later played() counts leave out whatever the start itself played.
  bool start(const std::vector<std::string>& art, std::vector<int> goals = {}) {
    TestLevel level;
    level.board = art;
    level.goals = std::move(goals);
    if (!startLevel(level)) return false;
    EXPECT_EQ(kinds(), art) << "the test board must start without a line of three";
    clearSounds();
    return true;
  }

  /// Steps frame by frame until `done` holds (true) or `maxSeconds` pass (false).
  bool advanceUntil(const std::function<bool()>& done, double maxSeconds = 2.0) {
    // The limit is counted in frames, 60 to the second: the default 2.0 gives 120 steps and 0.5
    // gives 30. The condition is tested before a step, so one that already holds costs no time.
    for (int i = 0; i < int(maxSeconds * 60.0); ++i) {
      if (done()) return true;
      frames(1);
    }
    // The loop ends on a step, so the state after the last frame still needs its own look.
    return done();
  }

  // A cleared cell keeps its Candy record; kind -1 marks it as empty, which is why the record can
  // be read without a null check on its picture.
  static bool emptied(int row, int col) { return cell(row, col)->kind == -1; }
  static bool rowEmptied(int row) {
    for (int c = 0; c < 8; ++c)
      if (!emptied(row, c)) return false;
    return true;
  }
  static bool columnEmptied(int col) {
    for (int r = 0; r < 8; ++r)
      if (!emptied(r, col)) return false;
    return true;
  }
  // The result runs from row 0 upwards and from left to right. The art is indexed from the top,
  // hence 7 - r: row 0 is read from art[7].
  static Cells cellsOfKind(const std::vector<std::string>& art, char kind) {
    Cells found;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        if (art[7 - r][c] == kind) found.push_back({r, c});
    return found;
  }
  // Both ends are inclusive and ranges are cut at the board edge. A blast round the corner (0,0)
  // can be asked for as block(-1, 1, -1, 1) and yields the four cells of rows 0 to 1 and columns 0
  // to 1.
  static Cells block(int r0, int r1, int c0, int c1) {
    Cells out;
    for (int r = std::max(r0, 0); r <= std::min(r1, 7); ++r)
      for (int c = std::max(c0, 0); c <= std::min(c1, 7); ++c) out.push_back({r, c});
    return out;
  }
  /// Cells of the base colour `kind` once (3,3) and (3,4) have been swapped: the partner
  /// special from (3,4) now stands in (3,3).
  static Cells colourCellsAfterSwap(int kind) {
    Cells out;
    // baseBoard() shows the position before the swipe. The candy drawn at (3,4) has moved one cell
    // left by the time the effect looks for its colour, so that one entry is rewritten and the
    // others stay.
    for (auto rc : cellsOfKind(baseBoard(), char('0' + kind)))
      out.push_back(rc == std::make_pair(3, 4) ? std::make_pair(3, 3) : rc);
    return out;
  }
  static Cells rowsAndColumns(std::initializer_list<int> rows, std::initializer_list<int> cols) {
    // The set keeps a crossing cell from being listed twice. Row 3 with column 4 gives 8 + 8 - 1 =
    // 15 cells; three rows with three columns give 24 + 24 - 9 = 39.
    std::set<std::pair<int, int>> s;
    for (int r : rows)
      for (int c = 0; c < 8; ++c) s.insert({r, c});
    for (int c : cols)
      for (int r = 0; r < 8; ++r) s.insert({r, c});
    return Cells(s.begin(), s.end());
  }
};

// ---- creation --------------------------------------------------------------------------------

struct PlacementCase {
  const char* name;
  std::vector<std::string> art;
  // These cells are written after the start because start() reports a board that does not match
  // its art, and a line already in the art would not stand still. With no swipe involved, the run
  // has no swapped cell and the special must choose its place by the run's shape.
  std::vector<std::tuple<int, int, int>> setKinds;  // changed after the start: a cascade
  bool swipeDown12;                                 // the player swipes (1, 2) down
  // Where the special must stand, its colour and its type: 1 clears a row, 2 clears a column, 3 is
  // an area bomb and 4 a colour bomb, which has kind 12 instead of a colour.
  int row, col, kind, type;
  const char* frame;
  // The other members of the run. The special's own cell is left out, since it must not be empty.
  Cells cleared;
};

TEST_F(Specials, MatchesPlaceTheirSpecialOnTheSwappedCellOrTheRunStart) {
  // In the first case row 0 starts 2 2 4 2 with a 2 above the 4. The swipe brings that 2 down to
  // (0,2) and makes four in a row, so the special belongs at (0,2) and not at (0,0). The cascade
  // cases write three cells and rely on the base board for the last member: a 4 at (0,3), a 4 at
  // (3,7) and a 5 at (0,4).
  const std::vector<PlacementCase> cases = {
      {"swapped four: special on the swapped cell, not the first member",
       with(baseBoard(), {{0, 0, '2'}, {0, 1, '2'}, {0, 2, '4'}, {0, 3, '2'}, {1, 2, '2'}}),
       {}, true, 0, 2, 2, 2, "column2.png", {{0, 0}, {0, 1}, {0, 3}}},
      {"cascade four in a row: leftmost member, column-clearing", baseBoard(),
       {{0, 0, 4}, {0, 1, 4}, {0, 2, 4}}, false, 0, 0, 4, 2, "column4.png",
       {{0, 1}, {0, 2}, {0, 3}}},
      {"cascade four in a column: lowest member, row-clearing", baseBoard(),
       {{0, 7, 4}, {1, 7, 4}, {2, 7, 4}}, false, 0, 7, 4, 1, "row4.png",
       {{1, 7}, {2, 7}, {3, 7}}},
      {"swapped five: colour bomb on the swapped cell",
       with(baseBoard(), {{0, 0, '3'}, {0, 1, '3'}, {0, 2, '1'}, {0, 3, '3'}, {0, 4, '3'},
                          {0, 5, '4'}, {0, 6, '1'}, {0, 7, '2'}, {1, 2, '3'}}),
       {}, true, 0, 2, 12, 4, "12.png", {{0, 0}, {0, 1}, {0, 3}, {0, 4}}},
      {"L shape: area bomb on the crossing cell, not the first member", baseBoard(),
       {{0, 2, 5}, {0, 3, 5}, {1, 4, 5}, {2, 4, 5}}, false, 0, 4, 5, 3, "tandl_5.png",
       {{0, 2}, {0, 3}, {1, 4}, {2, 4}}},
  };
  for (const PlacementCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    // A fresh game for each case, so that no score, special or running action carries over. The
    // framework has already run SetUp once before the body, hence TearDown first.
    TearDown();
    SetUp();
    ASSERT_TRUE(start(tc.art));
    for (auto [r, c, k] : tc.setKinds) setCandy(r, c, k);
    if (tc.swipeDown12) swipe(1, 2, Dir::Down);
    // The moment matters: the run has to be cleared by now, but the refill must not yet have put
    // candies into the emptied cells.
    advance(0.3);

    Candy* s = cell(tc.row, tc.col);
    EXPECT_EQ(s->kind, tc.kind);
    EXPECT_EQ(s->specialType, tc.type);
    EXPECT_TRUE(shows(s->sprite, tc.frame)) << "expected picture " << tc.frame;
    for (auto [r, c] : tc.cleared) EXPECT_TRUE(emptied(r, c)) << "(" << r << "," << c << ")";
  }
}

// The same L is formed twice round (0,4), which already holds a 5. On a tile with code 3 the
// crossing candy becomes a bomb and the tile keeps its code. Under ice, code -1, no bomb is made:
// the ice breaks to code 1 and counter 15 drops from 2 to 1. The four other members are cleared
// either way.
TEST_F(Specials, AreaBombNeedsAnUncoveredCrossingCell) {
  struct Case {
    int code;
    bool bomb;
  };
  for (Case tc : {Case{3, true}, Case{-1, false}}) {
    SCOPED_TRACE("crossing cell code " + std::to_string(tc.code));
    TearDown();
    SetUp();
    TestLevel level;
    level.board = baseBoard();
    level.codes = codes({{0, 4, tc.code}});
    level.goals = goalsOf({{15, 2}});
    // The level is started directly because the start() helper has no way to pass tile codes.
    ASSERT_TRUE(startLevel(level));
    for (auto [r, c] : Cells{{0, 2}, {0, 3}, {1, 4}, {2, 4}}) setCandy(r, c, 5);
    advance(0.3);

    Candy* corner = cell(0, 4);
    EXPECT_EQ(corner->kind, 5);
    EXPECT_EQ(corner->specialType, tc.bomb ? 3 : 0);
    ASSERT_NE(corner->sprite, nullptr) << "the crossing candy stays in both cases";
    for (auto [r, c] : Cells{{0, 2}, {0, 3}, {1, 4}, {2, 4}}) EXPECT_TRUE(emptied(r, c));
    if (tc.bomb) {
      EXPECT_EQ(GameScene::tile_Array[0][4]->code, 3) << "the new bomb is not hit";
    } else {
      EXPECT_EQ(GameScene::tile_Array[0][4]->code, 1) << "the ice broke instead";
      EXPECT_EQ(remaining(game(), 15), 1);
    }
  }
}

TEST_F(Specials, SpecialInAPlainRunGoesOffInsteadOfBeingHit) {
  ASSERT_TRUE(start(baseBoard()));
  setCandy(0, 0, 3, 1);  // a row-clearing special in (0,0)..(0,2), all colour 3
  setCandy(0, 1, 3);
  advance(0.3);
  // Clearing just the run of three would leave the candies at columns 3 to 7 in place.
  EXPECT_EQ(kinds()[7], "--------") << "the whole row goes, not just the three";
}

TEST_F(Specials, NewSpecialOnAnOldOneSetsTheOldOneOffFirst) {
  ASSERT_TRUE(start(baseBoard()));
  setCandy(0, 3, 4, 1);
  // Called directly on a cell that already holds a special. No frame runs before the next checks,
  // so the old special's row clear has to happen inside this call. The order is visible in the
  // result: if the old one went off after the new one was placed, the new candy would be cleared
  // along with the row.
  game()->generateSpecialCandy(cell(0, 3), "column", 2, 4);

  EXPECT_EQ(kinds()[7], "---4----") << "the old row-clearing special went off";
  Candy* s = cell(0, 3);
  EXPECT_EQ(s->specialType, 2);
  EXPECT_TRUE(shows(s->sprite, "column4.png"));
  EXPECT_EQ(s->sprite->getParent(), GameScene::gamePlayLayer);
  EXPECT_EQ(s->sprite->getLocalZOrder(), 5);
  // The pulse is sampled at its peak, 0.4 s in, and at its end, 0.8 s in; the tolerance of 0.03
  // allows for the frame step.
  advance(0.4);
  EXPECT_NEAR(s->sprite->getScale(), 1.5f, 0.03f) << "creation pulse";
  advance(0.4);
  EXPECT_NEAR(s->sprite->getScale(), 1.0f, 0.03f);
}

// The 800 points are given in all three cases, even when the cell already holds a special. A move
// is taken only while finalBonusRunning is set, and the sound needs both the final bonus and a
// plain candy. An existing area bomb must not be downgraded to the row special that was asked for.
TEST_F(Specials, BonusSpecialsCountMovesOnlyInTheFinalBonus) {
  struct Case {
    const char* name;
    bool finalBonus;
    bool alreadySpecial;
    int movesAfter;
    int sounds;
    int typeAfter;
  };
  const Case cases[] = {
      {"during play (colour-bomb combination)", false, false, 5, 0, 1},
      {"final bonus on a plain candy", true, false, 4, 1, 1},
      {"final bonus on a special keeps it as it is", true, true, 4, 0, 3},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    TearDown();
    SetUp();
    ASSERT_TRUE(start(baseBoard()));
    GameScene* g = game();
    if (tc.alreadySpecial) setCandy(4, 4, 3, 3);
    g->finalBonusRunning = tc.finalBonus;
    LevelReadFromJson::moves = 5;
    const int scoreBefore = g->score;

    g->generateSpecial(cell(4, 4), "row", 1, 3);
    EXPECT_EQ(g->score, scoreBefore + 800);
    EXPECT_EQ(g->scoreLabel->getString(), std::to_string(scoreBefore + 800));
    EXPECT_EQ(LevelReadFromJson::moves, tc.movesAfter);
    if (tc.finalBonus) {
      // The test writes moves directly, which does not touch the label, so the text is compared
      // only where generateSpecial is expected to rewrite it.
      EXPECT_EQ(g->movesLabel->getString(), std::to_string(tc.movesAfter));
    }
    EXPECT_EQ(played("sound/specialgenrate.ogg"), tc.sounds);
    EXPECT_EQ(cell(4, 4)->specialType, tc.typeAfter);
    EXPECT_EQ(cell(4, 4)->kind, 3);
    EXPECT_TRUE(shows(cell(4, 4)->sprite, tc.typeAfter == 1 ? "row3.png" : "tandl_3.png"));
  }
}

// ---- activation ------------------------------------------------------------------------------

TEST_F(Specials, EachSpecialClearsItsPattern) {
  struct Case {
    const char* name;
    int type, row, col;
    Cells cleared;
    int explosions;
  };
  const std::vector<Case> cases = {
      {"row", 1, 3, 4, block(3, 3, 0, 7), 0},
      {"column", 2, 3, 4, block(0, 7, 4, 4), 0},
      {"area bomb", 3, 3, 4, block(2, 4, 3, 5), 2},
      {"area bomb in the corner", 3, 0, 0, block(0, 1, 0, 1), 2},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    TearDown();
    SetUp();
    ASSERT_TRUE(start(baseBoard()));
    // The candy keeps its own colour, so turning it into a special cannot create a line that would
    // clear further cells.
    setCandy(tc.row, tc.col, cell(tc.row, tc.col)->kind, tc.type);
    game()->_handleSpecialCandy(tc.type, tc.row, tc.col);
    // Read with no frame in between: these three types empty their cells within the call itself.
    EXPECT_EQ(kinds(), clearedAt(baseBoard(), tc.cleared));
    // The bomb's own cell is blasted again after the bomb is hit: the sound plays twice.
    EXPECT_EQ(played("sound/bombexplode.ogg"), tc.explosions);
  }
}

TEST_F(Specials, ColourBombReachedByARowClearTakesTheLastSwapColour) {
  ASSERT_TRUE(start(baseBoard()));
  GameScene* g = game();
  setCandy(3, 4, 12, 4);
  // No swap is made here, so the colour a swap would have left behind is set by hand. The row
  // clear starts at (3,0) and meets the bomb at (3,4) on its way.
  g->matchColour = 2;
  g->_handleSpecialCandy(1, 3, 0);
  // The row goes at once, while the colour-2 candies elsewhere follow later, so the full board is
  // awaited separately.
  EXPECT_TRUE(rowEmptied(3));

  Cells expected = block(3, 3, 0, 7);
  for (auto rc : cellsOfKind(baseBoard(), '2')) expected.push_back(rc);
  ASSERT_TRUE(advanceUntil([&] { return kinds() == clearedAt(baseBoard(), expected); }, 1.0))
      << "every colour-2 candy goes within the 0.8 s pulse";
  EXPECT_EQ(played("sound/match5.ogg"), 1);
}

TEST_F(Specials, ChainReactionsRunDepthFirst) {
  ASSERT_TRUE(start(baseBoard()));
  setCandy(0, 0, 1, 1);  // row-clearing special
  setCandy(0, 3, 4, 2);  // column-clearing special in its row
  eng::Layer* board = GameScene::gamePlayLayer;
  // Held, so no new picture can take the address of one removed meanwhile.
  const std::vector<eng::RefPtr<eng::Node>> kept = board->getChildren();
  const std::set<eng::Node*> before(kept.begin(), kept.end());

  game()->_handleSpecialCandy(1, 0, 0);
  EXPECT_EQ(kinds(), clearedAt(baseBoard(), rowsAndColumns({0}, {3})));

  // The floating points of each cleared candy appear in clearing order.
  std::vector<std::pair<int, int>> order;
  // The points are recognised as new children at z-order 200 and traced back to a cell by their
  // exact position.
  for (const auto& child : board->getChildren()) {
    if (before.count(child.get()) || child->getLocalZOrder() != 200) continue;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        if (child->getPosition() == Utility::get_X_and_Y(r, c)) order.push_back({r, c});
  }
  Cells expected = {{0, 0}, {0, 1}, {0, 2}, {0, 3}};
  // Starts at row 1 because (0,3) was listed with the row. The total is 4 + 7 + 4 = 15 entries, so
  // a candy that gave points twice would also fail the comparison.
  for (int r = 1; r < 8; ++r) expected.push_back({r, 3});  // the column, before the row goes on
  for (int c = 4; c < 8; ++c) expected.push_back({0, c});
  EXPECT_EQ(order, expected);
}

TEST_F(Specials, EachEffectHoldsTheRefillForItsOwnTime) {
  struct Case {
    const char* name;
    int type;
    float delay;
  };
  for (Case tc : {Case{"row", 1, 0.54f}, Case{"column", 2, 0.4f}, Case{"area bomb", 3, 0.4f},
                  Case{"colour bomb", 4, 0.4f}}) {
    SCOPED_TRACE(tc.name);
    TearDown();
    SetUp();
    ASSERT_TRUE(start(baseBoard()));
    // The colour bomb case needs a colour to clear, and no swap has supplied one.
    game()->matchColour = 1;
    setCandy(3, 4, tc.type == 4 ? 12 : 1, tc.type);
    // Raised first, so that the check after the call proves the effect lowered it.
    Utility::fill_Matrix = true;
    game()->_handleSpecialCandy(tc.type, 3, 4);
    EXPECT_FALSE(Utility::fill_Matrix) << "lowered at once";
    // The flag is checked 0.04 s before and 0.04 s after the expected time. For the row that is
    // 0.50 s, still down, and 0.58 s, up again.
    advance(tc.delay - 0.04);
    EXPECT_FALSE(Utility::fill_Matrix);
    advance(0.08);
    EXPECT_TRUE(Utility::fill_Matrix);
  }
}

TEST_F(Specials, LineClearBeamsFlyOutOnTheHeadsUpLayer) {
  struct Case {
    int type;
    int z;
    float rotations[2];
  };
  for (Case tc : {Case{1, 0, {0.0f, 180.0f}}, Case{2, 200, {270.0f, 90.0f}}}) {
    SCOPED_TRACE("type " + std::to_string(tc.type));
    TearDown();
    SetUp();
    ASSERT_TRUE(start(baseBoard()));
    // The beams are found by comparing the layer's children before and after the call. The old
    // children are held, so a new beam cannot reuse the address of a removed one and be missed.
    eng::Layer* hud = game()->panels->panelLayer;
    const std::vector<eng::RefPtr<eng::Node>> kept = hud->getChildren();
    const std::set<eng::Node*> before(kept.begin(), kept.end());

    game()->_handleSpecialCandy(tc.type, 3, 4);
    std::vector<eng::RefPtr<eng::Node>> beams;
    for (const auto& child : hud->getChildren())
      if (!before.count(child.get())) beams.push_back(child);
    ASSERT_EQ(beams.size(), 2u);
    const eng::Vec2 at = Utility::get_X_and_Y(3, 4);
    // The order of the pair counts: the first beam flies left or down, the second right or up, and
    // the rotations are listed to match.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(beams[i]->getPosition(), at);
      EXPECT_FLOAT_EQ(beams[i]->getScaleX(), 2.8f);
      EXPECT_FLOAT_EQ(beams[i]->getRotation(), tc.rotations[i]);
      EXPECT_EQ(beams[i]->getLocalZOrder(), tc.z);
    }
    advance(0.3);
    if (tc.type == 1) {
      EXPECT_LT(beams[0]->getPositionX(), at.x);
      EXPECT_GT(beams[1]->getPositionX(), at.x);
    } else {
      EXPECT_LT(beams[0]->getPositionY(), at.y);
      EXPECT_GT(beams[1]->getPositionY(), at.y);
    }
    // 0.65 s in all. The beams are still held by the test, so a removed one can be asked for its
    // parent, which is then null.
    advance(0.35);
    EXPECT_EQ(beams[0]->getParent(), nullptr) << "gone after 0.6 s";
    EXPECT_EQ(beams[1]->getParent(), nullptr);
  }
}

TEST_F(Specials, ColourBombBeamsReachEachTarget) {
  ASSERT_TRUE(start(baseBoard()));
  setCandy(3, 4, 12, 4);
  game()->_colorEliminatorAction(3, 4, 2, 0);

  std::vector<SpriteExtend*> beams;
  for (const auto& child : GameScene::gamePlayLayer->getChildren())
    if (auto* b = dynamic_cast<SpriteExtend*>(child.get())) beams.push_back(b);
  EXPECT_EQ(beams.size(), cellsOfKind(baseBoard(), '2').size());
  auto hasBeam = [&](float rotation, float scaleX) {
    for (SpriteExtend* b : beams)
      if (std::abs(b->getRotation() - rotation) < 0.01f && std::abs(b->getScaleX() - scaleX) < 1e-4f)
        return true;
    return false;
  };
  for (SpriteExtend* b : beams) {
    EXPECT_EQ(b->getPosition(), Utility::get_X_and_Y(3, 4));
    // The beam is pinned by the middle of its right edge, so it stretches away from the bomb: to
    // the left at rotation 0, and up when turned clockwise by 90.
    EXPECT_EQ(b->getAnchorPoint(), eng::Vec2(1.0f, 0.5f));
    EXPECT_EQ(b->getLocalZOrder(), 400);
  }
  // The length grows by 84 for each cell of distance: four columns give 336, two rows 168 and
  // three rows 252. Each is divided by 408 to get the scale.
  EXPECT_TRUE(hasBeam(0.0f, 336.0f / 408.0f)) << "to (3,0), straight left";
  EXPECT_TRUE(hasBeam(-90.0f, 168.0f / 408.0f)) << "to (1,4), straight down";
  EXPECT_TRUE(hasBeam(90.0f, 252.0f / 408.0f)) << "to (6,4), straight up";
}

// ---- swapped pairs ---------------------------------------------------------------------------

TEST_F(Specials, ColourBombSwappedWithAPlainCandyClearsItsColour) {
  ASSERT_TRUE(start(baseBoard(), goalsOf({{22, 1}})));
  setCandy(3, 3, 12, 4);
  const int moves = LevelReadFromJson::moves;
  swipe(3, 3, Dir::Right);  // onto (3,4), colour 1

  Cells expected = cellsOfKind(baseBoard(), '1');
  // The base list already has (3,4), where the bomb lands. Adding (3,3), where the swapped
  // colour-1 candy now stands, covers both swapped cells.
  expected.push_back({3, 3});
  ASSERT_TRUE(advanceUntil([&] { return kinds() == clearedAt(baseBoard(), expected); }));
  EXPECT_EQ(LevelReadFromJson::moves, moves - 1);
  EXPECT_EQ(game()->matchColour, 1);
}

TEST_F(Specials, ColourBombWithALineSpecialFiresALineFromEveryCandyOfItsColour) {
  ASSERT_TRUE(start(baseBoard(), goalsOf({{19, 1}})));
  setCandy(3, 3, 12, 4);
  setCandy(3, 4, 1, 1);
  const int scoreBefore = game()->score;
  // The positions are taken from the base board, before the effect empties the cells that would
  // show them.
  const Cells ones = colourCellsAfterSwap(1);
  swipe(3, 3, Dir::Right);

  ASSERT_TRUE(advanceUntil([&] {
    // Either direction is accepted for a candy, but all the lines have to be empty in the same
    // frame, before a refill closes them.
    for (auto [r, c] : ones)
      if (!rowEmptied(r) && !columnEmptied(c)) return false;
    return true;
  })) << "each colour-1 candy became a row or column clear";
  // This is a lower bound: generateSpecial gives 800 for a special it makes, and the lines that
  // are then cleared add points of their own.
  EXPECT_GE(game()->score, scoreBefore + 800 * int(ones.size()));
  EXPECT_EQ(remaining(game(), 19), 0);
}

TEST_F(Specials, ColourBombWithAnAreaBombBlastsAroundEveryCandyOfItsColour) {
  ASSERT_TRUE(start(baseBoard(), goalsOf({{21, 1}})));
  setCandy(3, 3, 12, 4);
  setCandy(3, 4, 1, 3);
  const Cells ones = colourCellsAfterSwap(1);
  swipe(3, 3, Dir::Right);

  ASSERT_TRUE(advanceUntil([&] {
    for (auto [r, c] : ones)
      for (auto [br, bc] : block(r - 1, r + 1, c - 1, c + 1))
        if (!emptied(br, bc)) return false;
    return true;
  }));
  EXPECT_EQ(remaining(game(), 21), 0);
}

TEST_F(Specials, TwoColourBombsClearEverythingWithoutSettingSpecialsOff) {
  ASSERT_TRUE(start(baseBoard(), goalsOf({{22, 1}})));
  setCandy(3, 3, 12, 4);
  setCandy(3, 4, 12, 4);
  setCandy(6, 1, 4, 3);  // an area bomb elsewhere: cleared, not blasted
  swipe(3, 3, Dir::Right);

  const std::vector<std::string> allEmpty(8, "--------");
  ASSERT_TRUE(advanceUntil([&] { return kinds() == allEmpty; }));
  // An area bomb that goes off plays this sound, so silence shows that the one at (6,1) was simply
  // removed.
  EXPECT_EQ(played("sound/bombexplode.ogg"), 0);
  EXPECT_EQ(remaining(game(), 22), 0);
}

TEST_F(Specials, SwappedPairsClearTheirCombinedPatterns) {
  struct Case {
    const char* name;
    int typeA, typeB;  // at (3,3), the swiped candy, and at (3,4)
    int goal;
    Cells cleared;
    double within;
  };
  // The clears follow the cells, not the specials. In the first case the column special has moved
  // to (3,3), yet column 4 is the one that goes. Two area bombs cover rows 1 to 5 and columns 1 to
  // 6, 30 cells. The third pair is centred on (3,3) and gets more time, because its candies are
  // gathered before anything is cleared.
  const std::vector<Case> cases = {
      {"two line specials: row through the selected cell, column through the other", 1, 2, 17,
       rowsAndColumns({3}, {4}), 0.5},
      {"two area bombs: 5 x 5 around each", 3, 3, 20, block(1, 5, 1, 6), 0.5},
      {"area bomb and line special: three rows and three columns", 3, 1, 18,
       rowsAndColumns({2, 3, 4}, {2, 3, 4}), 1.5},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    TearDown();
    SetUp();
    ASSERT_TRUE(start(baseBoard(), goalsOf({{tc.goal, 1}})));
    setCandy(3, 3, 5, tc.typeA);
    setCandy(3, 4, 1, tc.typeB);
    swipe(3, 3, Dir::Right);
    const auto expected = clearedAt(baseBoard(), tc.cleared);
    ASSERT_TRUE(advanceUntil([&] { return kinds() == expected; }, tc.within));
    EXPECT_EQ(remaining(game(), tc.goal), 0);
  }
}

TEST_F(Specials, GatherPullsTheBlockIntoTheCentreBeforeClearing) {
  ASSERT_TRUE(start(baseBoard()));
  setCandy(3, 3, 5, 3);
  setCandy(3, 4, 1, 1);
  MySprite* corner = cell(2, 2)->sprite;  // a block cell, gathered to (3,3)
  // Keeps the picture alive after the board drops it, so that its parent can still be read at the
  // end.
  eng::RefPtr<MySprite> keep = corner;
  swipe(3, 3, Dir::Right);
  // The raised z-order marks the start of the gather, and the waits below are counted from there,
  // not from the swipe.
  ASSERT_TRUE(advanceUntil([] { return cell(3, 3)->sprite->getLocalZOrder() == 200; }, 0.5))
      << "the centre candy is raised when the gather starts";
  MySprite* centre = cell(3, 3)->sprite;
  const eng::Vec2 from = Utility::get_X_and_Y(2, 2), to = Utility::get_X_and_Y(3, 3);

  advance(0.4);
  EXPECT_GT(corner->getPositionX(), from.x);
  EXPECT_LT(corner->getPositionX(), to.x);
  EXPECT_GT(centre->getScale(), 1.2f) << "the centre grows towards 2.0";
  EXPECT_FALSE(rowEmptied(2)) << "nothing goes before the candies arrive";
  advance(0.45);
  EXPECT_TRUE(rowEmptied(2));
  EXPECT_TRUE(columnEmptied(2));
  EXPECT_EQ(corner->getParent(), nullptr);
  // Row 2 was still standing at 0.4 s, so a row clear's own 0.54 s hold could not have ended
  // before 0.94 s. Finding the flag up at 0.85 s shows that something else raised it.
  EXPECT_TRUE(Utility::fill_Matrix) << "raised by the last step, not after the row delay";
}

// ---- the end-of-level sweep ------------------------------------------------------------------

TEST_F(Specials, SweepFiresTheLowestSpecialEveryThreeSeconds) {
  ASSERT_TRUE(start(baseBoard()));
  setCandy(4, 1, 5, 1);
  setCandy(0, 6, 2, 2);
  auto countSpecials = [] {
    int n = 0;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) n += cell(r, c)->specialType > 0;
    return n;
  };
  game()->specialCandiesRemove();
  EXPECT_TRUE(columnEmptied(6)) << "row 0 first";
  EXPECT_EQ(cell(4, 1)->specialType, 1);
  advance(2.9);
  EXPECT_EQ(countSpecials(), 1);
  advance(0.2);
  EXPECT_EQ(countSpecials(), 0);
}

// A type left on something that cannot go off (a collectable object, or a cell already emptied)
// is passed over: the sweep ends at once instead of firing it every 3 s for ever.
TEST_F(Specials, SweepPassesOverWhatCannotGoOff) {
  struct Case {
    const char* name;
    bool object;
  };
  for (Case tc : {Case{"collectable object", true}, Case{"emptied cell", false}}) {
    SCOPED_TRACE(tc.name);
    TearDown();
    SetUp();
    TestLevel level;
    level.board = with(baseBoard(), {{3, 3, tc.object ? '6' : '1'}});
    level.goals = goalsOf({{6, 3}});
    ASSERT_TRUE(startLevel(level));
    game()->endCheckArmed = false;  // no hint or shuffle in the middle of the sweep
    Candy* c = cell(3, 3);
    if (tc.object) {
      ASSERT_EQ(c->kind, 6);
    } else {
      // Puts the cell in the state a clear leaves behind. The picture is taken off the layer
      // before the pointer is dropped, since afterwards the record no longer leads to it.
      c->kind = -1;
      c->sprite->removeFromParent();
      c->sprite = nullptr;
    }
    // Set last, so that both cases end with a row-clearing type on something that has no special
    // to fire.
    c->specialType = 1;
    const int score = game()->score;

    game()->specialCandiesRemove();
    EXPECT_EQ(GameScene::gamePlayLayer->getActionByTag(GameScene::kBoardBookkeepingTag), nullptr)
        << "the sweep is still waiting to fire again";
    // Longer than the 3 s between two rounds, so a delayed firing would show up in the score as
    // well.
    advance(3.5);
    EXPECT_EQ(game()->score, score) << "row 3 was cleared";
  }
}

}  // namespace
