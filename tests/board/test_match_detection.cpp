// Match detection: the runs found on small boards and how they are sorted into the match lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "board/Candy.h"
#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "board/Utility.h"
#include "board_ascii.h"
#include "engine/director.h"
#include "engine/node.h"

namespace {

using board_ascii::cells;
using board_ascii::setBoard;

// Group sizes of every list, then the recorded crossing cells, e.g. "h[3 3] v[] r[] c[] b[] t[5]
// s[(0,0)]".
std::string describeLists() {
  // An empty list prints as bare brackets, and sizes are separated by one space with none before
  // the first: groups of 5 and 3 under "t" give "t[5 3]".
  auto sizes = [](const char* name, const std::vector<CandyChain::MatchGroup>& list) {
    std::string s = std::string(name) + "[";
    for (size_t i = 0; i < list.size(); ++i) s += (i ? " " : "") + std::to_string(list[i].size());
    return s + "]";
  };
  // The order h, v, r, c, b, t, s and the spacing are part of the expected strings in the tests,
  // since they are compared as whole text. Changing either means rewriting each expectation.
  return sizes("h", CandyChain::candyhorizonatallist) + " " +
         sizes("v", CandyChain::candyverticalList) + " " + sizes("r", CandyChain::row_Eliminator) +
         " " + sizes("c", CandyChain::column_Eliminator) + " " +
         sizes("b", CandyChain::ColorBombList) + " " + sizes("t", CandyChain::T_LCandyList) +
         " s[" + cells(CandyChain::specialCandyPositions) + "]";
}

// The board, the match lists and the refill flag are static, so they outlive a test and have to be
// reset around each one. A running scene is needed as well, because a detection that finds runs
// starts its wait as an action on gamePlayLayer, and that wait only progresses when frames are
// advanced.
class MatchDetection : public ::testing::Test {
 protected:
  void SetUp() override {
    board_ascii::clearBoard();
    eng::headless::install();
    scene_ = eng::Scene::create();
    layer_ = eng::Layer::create();
    scene_->addChild(layer_);
    eng::Director::get()->runWithScene(scene_);
    eng::headless::advanceFrames(1);
    GameScene::gamePlayLayer = layer_;
    // Starts out false so that a test can tell whether detection or its wait raised the flag.
    Utility::fill_Matrix = false;
  }
  void TearDown() override {
    // The static pointer is dropped while layer_ still holds the layer, so it does not dangle once
    // the fixture is destroyed.
    GameScene::gamePlayLayer = nullptr;
    Utility::all_CandyMatches.clear();
    CandyChain::specialCandyPositions.clear();
    board_ascii::clearBoard();
    Utility::fill_Matrix = false;
  }
  eng::RefPtr<eng::Scene> scene_;
  eng::RefPtr<eng::Layer> layer_;
};

struct DetectCase {
  const char* name;
  std::vector<std::string> board;  // top row first
  const char* lists;
};

// Runs of five or more go to b first and are not merged with anything crossing them. Shorter runs
// that cross become one t group with the shared candy counted once, so a four and a three give 4 +
// 3 - 1 = 6. Only then do leftover fours go to r or c, and threes stay in h or v. A run is used up
// by its first crossing: a second horizontal on the same vertical ends in t with just its own 3
// candies, and a second vertical on the same horizontal stays in v.
TEST_F(MatchDetection, ShapesAreSortedByPrecedence) {
  const DetectCase cases[] = {
      {"pairs only",
       {"........", "........", "........", "........", "1.......", "1.......", "........",
        "11.22.33"},
       "h[] v[] r[] c[] b[] t[] s[]"},
      {"two threes in one row",
       {"........", "........", "........", "........", "........", "........", "........",
        "11122234"},
       "h[3 3] v[] r[] c[] b[] t[] s[]"},
      {"two threes of one colour in one row",
       {"........", "........", "........", "........", "........", "........", "........",
        "111.111."},
       "h[3 3] v[] r[] c[] b[] t[] s[]"},
      {"three ending in the last column, three at the top of a column",
       {"2.......", "2.......", "2.......", "........", "........", "........", "........",
        ".....111"},
       "h[3] v[3] r[] c[] b[] t[] s[]"},
      {"horizontal four",
       {"........", "........", "........", "........", "........", "........", "........",
        "1111...."},
       "h[] v[] r[4] c[] b[] t[] s[]"},
      {"vertical four",
       {"........", "........", "........", "........", "2.......", "2.......", "2.......",
        "2......."},
       "h[] v[] r[] c[4] b[] t[] s[]"},
      {"five in a row",
       {"........", "........", "........", "........", "........", "........", "........",
        "11111..."},
       "h[] v[] r[] c[] b[5] t[] s[]"},
      {"six in a row",
       {"........", "........", "........", "........", "........", "........", "........",
        ".111111."},
       "h[] v[] r[] c[] b[6] t[] s[]"},
      {"seven in a column",
       {"3.......", "3.......", "3.......", "3.......", "3.......", "3.......", "3.......",
        "........"},
       "h[] v[] r[] c[] b[7] t[] s[]"},
      {"eight in a row",
       {"........", "........", "........", "........", "........", "........", "........",
        "44444444"},
       "h[] v[] r[] c[] b[8] t[] s[]"},
      {"L of three and three",
       {"........", "........", "........", "........", "........", "1.......", "1.......",
        "111....."},
       "h[] v[] r[] c[] b[] t[5] s[(0,0)]"},
      {"cross of three and three",
       {"........", "........", "........", "...1....", "..111...", "...1....", "........",
        "........"},
       "h[] v[] r[] c[] b[] t[5] s[(3,3)]"},
      {"T of four and three",
       {"........", "........", "........", "........", "........", ".2......", ".2......",
        "2222...."},
       "h[] v[] r[] c[] b[] t[6] s[(0,1)]"},
      {"four crossing four",
       {"........", "........", "........", "........", "..5.....", "5555....", "..5.....",
        "..5....."},
       "h[] v[] r[] c[] b[] t[7] s[(2,2)]"},
      {"five crossing a vertical three",
       {"........", "........", "........", "........", "........", "..3.....", "..3.....",
        "33333..."},
       "h[] v[3] r[] c[] b[5] t[] s[]"},
      {"vertical five crossing a horizontal three",
       {"........", "........", "........", "3.......", "3.......", "333.....", "3.......",
        "3......."},
       "h[3] v[] r[] c[] b[5] t[] s[]"},
      {"one vertical crossing two horizontals",
       {"........", "........", "........", "........", "........", "111.....", ".1......",
        "111....."},
       "h[] v[] r[] c[] b[] t[5 3] s[(0,1)]"},
      {"one horizontal crossing two verticals",
       {"........", "........", "........", "........", "........", "1..1....", "1111....",
        "1..1...."},
       "h[] v[3] r[] c[] b[] t[6] s[(1,0)]"},
      {"non-colours never match",
       {"........", "........", "........", "........", "###.....", "ooo.....", "BBB.....",
        "xxx....."},
       "h[] v[] r[] c[] b[] t[] s[]"},
      {"a run needs a picture in its first cell only",
       {"........", "........", "........", "........", "........", "........", "1a1.....",
        "a11....."},
       "h[3] v[] r[] c[] b[] t[] s[]"},
  };
  // The lists are not cleared between cases and no frames are advanced, so waits started by
  // earlier cases never run out during the loop.
  for (const auto& c : cases) {
    setBoard(c.board);
    Utility::detectHorz_VertMatches();
    EXPECT_EQ(describeLists(), c.lists) << c.name;
  }
}

// The order inside a group is checked here, which the size strings of the previous test cannot
// show.
TEST_F(MatchDetection, GroupsListTheirCellsInScanOrder) {
  setBoard({"........", "........", "........", "........", "........", "........", "........",
            "11122234"});
  Utility::detectHorz_VertMatches();
  // An assertion that stops the test, because the next lines index the list.
  ASSERT_EQ(CandyChain::candyhorizonatallist.size(), 2u);
  EXPECT_EQ(cells(CandyChain::candyhorizonatallist[0]), "(0,0)(0,1)(0,2)");
  EXPECT_EQ(cells(CandyChain::candyhorizonatallist[1]), "(0,3)(0,4)(0,5)");

  // L shape: the horizontal run left to right, then the rest of the vertical run bottom-up.
  setBoard({"........", "........", "........", "........", "........", "..4.....", "..4.....",
            "444....."});
  Utility::detectHorz_VertMatches();
  ASSERT_EQ(CandyChain::T_LCandyList.size(), 1u);
  // The corner (0,2) appears once, in its place in the horizontal run, and the vertical run adds
  // only (1,2) and (2,2).
  EXPECT_EQ(cells(CandyChain::T_LCandyList[0]), "(0,0)(0,1)(0,2)(1,2)(2,2)");
}

// all_CandyMatches is a flat list of the runs as they were scanned, before any merging, which is
// why a crossing candy is in it once for each direction.
TEST_F(MatchDetection, AllMatchesListVerticalRunsFirstAndCrossingsTwice) {
  setBoard({"........", "........", "........", "...1....", "..111...", "...1....", "........",
            "22......"});
  Utility::detectHorz_VertMatches();
  // Column 3 gives the first three cells and row 3 the last three, with (3,3) in both. The pair in
  // row 0 is no run and is left out.
  EXPECT_EQ(cells(Utility::all_CandyMatches), "(2,3)(3,3)(4,3)(3,2)(3,3)(3,4)");

  // A five crossing a three: the crossing candy is in both groups.
  setBoard({"........", "........", "........", "........", "........", "..3.....", "..3.....",
            "33333..."});
  Utility::detectHorz_VertMatches();
  ASSERT_EQ(CandyChain::ColorBombList.size(), 1u);
  ASSERT_EQ(CandyChain::candyverticalList.size(), 1u);
  // Index 2 of the five is (0,2), which is also the lowest candy of the vertical three. Both
  // groups must refer to the same candy, not to equal ones.
  EXPECT_EQ(CandyChain::ColorBombList[0][2], CandyChain::candyverticalList[0][0]);
  // 3 vertical plus 5 horizontal entries, although only 7 different cells are involved.
  EXPECT_EQ(Utility::all_CandyMatches.size(), 8u);
}

// The first board fills the T/L list, the crossing cells and the flat list with a six-candy shape.
// The second has no run at all, so anything still listed afterwards would be left over from the
// first.
TEST_F(MatchDetection, EveryDetectionStartsFromScratch) {
  setBoard({"........", "........", "........", "........", "........", "1.......", "1.......",
            "1111...."});
  Utility::detectHorz_VertMatches();
  ASSERT_FALSE(Utility::all_CandyMatches.empty());
  setBoard({"........", "........", "........", "........", "........", "........", "........",
            "12121212"});
  Utility::detectHorz_VertMatches();
  EXPECT_EQ(describeLists(), "h[] v[] r[] c[] b[] t[] s[]");
  EXPECT_TRUE(Utility::all_CandyMatches.empty());
}

TEST_F(MatchDetection, FindingRunsSwitchesInputOffAndArmsTheRefill) {
  eng::EventDispatcher* input = eng::Director::get()->getEventDispatcher();
  setBoard({"........", "........", "........", "........", "........", "........", "........",
            "222....."});
  // The sprites are put under the layer so that the loop over its children further down has
  // candies to look at. Records without a sprite are skipped.
  for (const auto& c : board_ascii::records())
    if (c->sprite) layer_->addChild(c->sprite);
  Utility::detectHorz_VertMatches();
  EXPECT_FALSE(input->isEnabled());
  // The wait runs on the layer itself, not on a candy, so the board does not look busy.
  EXPECT_EQ(layer_->getNumberOfRunningActions(), 1u);
  for (const auto& child : layer_->getChildren()) EXPECT_EQ(child->getNumberOfRunningActions(), 0u);

  // The two steps bracket the wait: still pending after 0.30 s, finished by 0.35 s in total. A
  // change to the delay in detection has to stay inside that window or move both numbers.
  eng::headless::advanceSeconds(0.30);
  EXPECT_FALSE(Utility::fill_Matrix);
  eng::headless::advanceSeconds(0.05);
  EXPECT_TRUE(Utility::fill_Matrix);
  EXPECT_EQ(layer_->getNumberOfRunningActions(), 0u);
}

// Two alternating colours leave no equal neighbours in either direction, so no run exists. The
// fixture itself never calls setEnabled, so the input check relies on input being on after SetUp.
TEST_F(MatchDetection, AQuietBoardLeavesInputAndRefillAlone) {
  eng::EventDispatcher* input = eng::Director::get()->getEventDispatcher();
  setBoard({"12121212", "21212121", "12121212", "21212121", "12121212", "21212121", "12121212",
            "21212121"});
  Utility::detectHorz_VertMatches();
  EXPECT_TRUE(input->isEnabled());
  EXPECT_EQ(layer_->getNumberOfRunningActions(), 0u);
  // Well past the 0.35 s by which a started wait would have raised the flag.
  eng::headless::advanceSeconds(1.0);
  EXPECT_FALSE(Utility::fill_Matrix);
  EXPECT_TRUE(Utility::all_CandyMatches.empty());
}

// One question to has_ChainatColumnRow: would a candy of this kind at this cell stand in a line of
// three or more?
struct ChainCase {
  int row, column, kind;
  bool expected;
};

TEST_F(MatchDetection, LineOfThreeTest) {
  // The top string is row 7 and the bottom one row 0. The tested cell counts as one and its equal
  // neighbours are added on both sides: kind 1 at (0,1) has one on the left and two on the right,
  // while at (0,0) the empty (0,1) ends the count at once. At (5,7) the board holds a 1, yet kind
  // 5 is true because of the 5s at (4,7) and (6,7). Kinds outside 1 to 5 give false whatever
  // surrounds them.
  setBoard({"........", "BB.....5", ".......1", ".......5", "22.22...", "........", ".....3..",
            "1.11.3.."});
  const ChainCase cases[] = {
      {3, 2, 2, true},                      // two on each side in the row
      {3, 2, 1, false},                     // wrong colour
      {0, 1, 1, true},                      // one left, two right
      {0, 4, 1, true},                      // two to the left
      {0, 0, 1, false},                     // the gap stops the count
      {2, 5, 3, true},                      // two below
      {2, 5, 4, false},  {1, 5, 3, false},  // only one below, nothing above
      {5, 7, 5, true},    // one below, one above; the cell's own kind does not matter
      {6, 2, 12, false},  // colour bombs never line up
      {0, 1, 0, false},  {0, 1, 6, false}, {0, 1, -1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Utility::has_ChainatColumnRow(c.row, c.column, c.kind), c.expected)
        << c.row << "," << c.column << " kind " << c.kind;
}

TEST_F(MatchDetection, LiveCellTest) {
  setBoard({"........", "........", "........", "........", "........", "........", "........",
            "1a.#x..."});
  EXPECT_TRUE(Utility::check_valid_RowColumn_Swap(0, 0));
  EXPECT_FALSE(Utility::check_valid_RowColumn_Swap(0, 1));  // no picture
  EXPECT_FALSE(Utility::check_valid_RowColumn_Swap(0, 2));  // empty
  EXPECT_TRUE(Utility::check_valid_RowColumn_Swap(0, 3));   // a stone shows a picture
  EXPECT_FALSE(Utility::check_valid_RowColumn_Swap(0, 4));  // hole
  // Values just outside each edge and one far outside: the range has to be tested before the cell
  // is looked up, as the board has only indices 0 to 7.
  for (auto [r, c] : {std::pair{-1, 0}, {8, 0}, {0, -1}, {0, 8}, {15, 0}})
    EXPECT_FALSE(Utility::check_valid_RowColumn_Swap(r, c)) << r << "," << c;
}

// A plain, slow detection written straight from the rules (scan each line, split the runs into
// groups, merge T/L shapes by searching the groups, then move the fours): the fast detection must
// give the same lists, group for group and candy for candy, in the same order.
struct ReferenceLists {
  // The letters match those printed by describeLists; special and all stand for
  // specialCandyPositions and all_CandyMatches. Candies are held as bare pointers, so the lists
  // are valid only as long as the board they were built from.
  std::vector<CandyChain::MatchGroup> h, v, r, c, b, t;
  std::vector<Candy*> special, all;
};

// Works in four steps whose order decides the result: collect runs by cell, cut them into groups,
// merge crossings, then move the fours. It only reads the board and leaves the static match lists
// alone.
ReferenceLists referenceDetection() {
  // A null cell becomes kind -1, which lies outside the colours 1 to 5 and so ends any run.
  auto kindAt = [](int row, int col) {
    Candy* c = GameScene::candy_List[row][col];
    return c ? c->kind : -1;
  };
  // Runs are stored end to end without separators; split finds the borders again afterwards.
  std::vector<Candy*> hRuns, vRuns;
  for (int line = 0; line < 8; ++line)
    for (int vertical = 0; vertical < 2; ++vertical) {
      auto at = [&](int j) { return vertical ? GameScene::candy_List[j][line] : GameScene::candy_List[line][j]; };
      auto kind = [&](int j) { return vertical ? kindAt(j, line) : kindAt(line, j); };
      auto& out = vertical ? vRuns : hRuns;
      int j = 0;
      // 5 is the last start with room for three cells (5, 6, 7), so looking ahead to j + 2 stays
      // on the board.
      while (j <= 5) {
        const int k = kind(j);
        // Only the starting cell needs a sprite. With a as a picture-less 1, "1a1" is a run, but
        // "a11" is not: the scan moves on to the second cell, where only two are left.
        if (k >= 1 && k <= 5 && at(j)->sprite && kind(j + 1) == k && kind(j + 2) == k) {
          while (j < 8 && kind(j) == k) out.push_back(at(j++));
        } else {
          ++j;
        }
      }
    }
  ReferenceLists out;
  // Neighbours are judged by the row and column fields of the records, not by the cell they were
  // read from. In "111.111." the column jumps from 2 to 4, which starts a new group; in "111222"
  // the kind changes. Records whose fields name another cell can break a run into groups of one or
  // two, and these are kept too.
  auto split = [&](const std::vector<Candy*>& runs, std::vector<CandyChain::MatchGroup>& small,
                   bool vertical) {
    for (size_t i = 0; i < runs.size();) {
      CandyChain::MatchGroup g{runs[i]};
      size_t j = i + 1;
      while (j < runs.size() && runs[j]->kind == g.back()->kind &&
             (vertical ? runs[j]->column == g.back()->column && runs[j]->row == g.back()->row + 1
                       : runs[j]->row == g.back()->row && runs[j]->column == g.back()->column + 1))
        g.push_back(runs[j++]);
      (g.size() >= 5 ? out.b : small).push_back(g);
      i = j;
    }
  };
  // Horizontal runs go first, so in the shared list b horizontal fives come before vertical ones.
  split(hRuns, out.h, false);
  split(vRuns, out.v, true);
  auto has = [](const CandyChain::MatchGroup& g, Candy* x) {
    return std::find(g.begin(), g.end(), x) != g.end();
  };
  // Walking the vertical runs fixes the order of the T/L groups: by column from the left, and
  // bottom-up within a column.
  for (Candy* x : vRuns) {
    if (std::find(hRuns.begin(), hRuns.end(), x) == hRuns.end()) continue;
    // A crossing candy that belongs to a run of five or more is passed over, so the shorter run
    // through it stays in its own list.
    if (std::any_of(out.b.begin(), out.b.end(), [&](auto& g) { return has(g, x); })) continue;
    auto h = std::find_if(out.h.begin(), out.h.end(), [&](auto& g) { return has(g, x); });
    // The horizontal group was already taken by an earlier crossing. In a row of four with
    // verticals at both ends, the left one takes it and the right one finds nothing here.
    if (h == out.h.end()) continue;
    // A copy, because the original group is erased from h once the shape is complete.
    CandyChain::MatchGroup shape = *h;
    for (auto v = out.v.begin(); v != out.v.end();) {
      if (!has(*v, x)) {
        ++v;
        continue;
      }
      // The shared candy is already in the shape through the horizontal group, so it is only
      // recorded as special; the rest of the vertical run is appended bottom-up.
      for (Candy* m : *v) (m == x ? out.special.push_back(m) : shape.push_back(m));
      v = out.v.erase(v);
    }
    // Reached even when no vertical group was left to add. This is how the second horizontal on
    // one vertical becomes a t group of 3.
    out.t.push_back(shape);
    out.h.erase(h);
  }
  // Has to come after the merging: moved earlier, a four that crosses a three would no longer be
  // found in h or v and could not become a T/L shape.
  for (auto* list : {&out.h, &out.v})
    for (auto g = list->begin(); g != list->end();)
      if (g->size() == 4) {
        (list == &out.h ? out.r : out.c).push_back(*g);
        // erase returns the following group, so the iterator must not be advanced as well.
        g = list->erase(g);
      } else {
        ++g;
      }
  out.all = vRuns;
  out.all.insert(out.all.end(), hRuns.begin(), hRuns.end());
  return out;
}

TEST_F(MatchDetection, SameListsAsAPlainScanOnRandomCrowdedBoards) {
  // Three colours (runs, crosses and long lines everywhere), candies without a picture, empty
  // cells and stones; a fixed seed so a failure replays.
  std::mt19937 rng(17);
  // Repeated characters act as weights: 10 of the 15 are the plain colours 1 to 3, which keeps
  // runs frequent. The modulus below subtracts 1 from sizeof to leave out the terminating zero.
  const char palette[] = "1231231232aab.#";
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> art(8, std::string(8, '.'));
    for (auto& row : art)
      for (auto& ch : row) ch = palette[rng() % (sizeof palette - 1)];
    setBoard(art);
    // Every fourth board has a few records whose row and column fields name another cell (the
    // groups then follow those fields, as the plain walk does).
    if (round % 4 == 3)
      for (int n = 0; n < 3; ++n) {
        // Both picks may hit the same record, in which case the swaps change nothing. Only the
        // fields move; the records stay in their cells.
        Candy* a = GameScene::candy_List[rng() % 8][rng() % 8];
        Candy* b = GameScene::candy_List[rng() % 8][rng() % 8];
        std::swap(a->row, b->row);
        std::swap(a->column, b->column);
      }
    // Computed before the detection under test, so that it reads the board exactly as it was set
    // up.
    ReferenceLists want = referenceDetection();
    Utility::detectHorz_VertMatches();
    // Reduced to bare pointers so that the comparison is by candy identity and position in the
    // list.
    std::vector<Candy*> special, all;
    for (auto& c : CandyChain::specialCandyPositions) special.push_back(c.get());
    for (auto& c : Utility::all_CandyMatches) all.push_back(c.get());
    std::string board;
    // Printed on failure, top row first, so the board can be pasted into a case of its own.
    // Swapped row and column fields do not show in it.
    for (auto& row : art) board += row + "\n";
    ASSERT_EQ(CandyChain::candyhorizonatallist, want.h) << board;
    ASSERT_EQ(CandyChain::candyverticalList, want.v) << board;
    ASSERT_EQ(CandyChain::row_Eliminator, want.r) << board;
    ASSERT_EQ(CandyChain::column_Eliminator, want.c) << board;
    ASSERT_EQ(CandyChain::ColorBombList, want.b) << board;
    ASSERT_EQ(CandyChain::T_LCandyList, want.t) << board;
    ASSERT_EQ(special, want.special) << board;
    ASSERT_EQ(all, want.all) << board;
    // Each detection that finds runs leaves a wait on the layer, and no frames are advanced here,
    // so without this they would pile up over the 3000 rounds.
    layer_->stopAllActions();
  }
}

}  // namespace
