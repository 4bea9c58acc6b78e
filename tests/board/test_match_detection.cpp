// Match detection: the runs found on small boards and how they are sorted into the match lists.

#include <gtest/gtest.h>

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
  auto sizes = [](const char* name, const std::vector<CandyChain::MatchGroup>& list) {
    std::string s = std::string(name) + "[";
    for (size_t i = 0; i < list.size(); ++i) s += (i ? " " : "") + std::to_string(list[i].size());
    return s + "]";
  };
  return sizes("h", CandyChain::candyhorizonatallist) + " " +
         sizes("v", CandyChain::candyverticalList) + " " + sizes("r", CandyChain::row_Eliminator) +
         " " + sizes("c", CandyChain::column_Eliminator) + " " +
         sizes("b", CandyChain::ColorBombList) + " " + sizes("t", CandyChain::T_LCandyList) +
         " s[" + cells(CandyChain::specialCandyPositions) + "]";
}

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
    Utility::fill_Matrix = false;
  }
  void TearDown() override {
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
  for (const auto& c : cases) {
    setBoard(c.board);
    Utility::detectHorz_VertMatches();
    EXPECT_EQ(describeLists(), c.lists) << c.name;
  }
}

TEST_F(MatchDetection, GroupsListTheirCellsInScanOrder) {
  setBoard({"........", "........", "........", "........", "........", "........", "........",
            "11122234"});
  Utility::detectHorz_VertMatches();
  ASSERT_EQ(CandyChain::candyhorizonatallist.size(), 2u);
  EXPECT_EQ(cells(CandyChain::candyhorizonatallist[0]), "(0,0)(0,1)(0,2)");
  EXPECT_EQ(cells(CandyChain::candyhorizonatallist[1]), "(0,3)(0,4)(0,5)");

  // L shape: the horizontal run left to right, then the rest of the vertical run bottom-up.
  setBoard({"........", "........", "........", "........", "........", "..4.....", "..4.....",
            "444....."});
  Utility::detectHorz_VertMatches();
  ASSERT_EQ(CandyChain::T_LCandyList.size(), 1u);
  EXPECT_EQ(cells(CandyChain::T_LCandyList[0]), "(0,0)(0,1)(0,2)(1,2)(2,2)");
}

TEST_F(MatchDetection, AllMatchesListVerticalRunsFirstAndCrossingsTwice) {
  setBoard({"........", "........", "........", "...1....", "..111...", "...1....", "........",
            "22......"});
  Utility::detectHorz_VertMatches();
  EXPECT_EQ(cells(Utility::all_CandyMatches), "(2,3)(3,3)(4,3)(3,2)(3,3)(3,4)");

  // A five crossing a three: the crossing candy is in both groups.
  setBoard({"........", "........", "........", "........", "........", "..3.....", "..3.....",
            "33333..."});
  Utility::detectHorz_VertMatches();
  ASSERT_EQ(CandyChain::ColorBombList.size(), 1u);
  ASSERT_EQ(CandyChain::candyverticalList.size(), 1u);
  EXPECT_EQ(CandyChain::ColorBombList[0][2], CandyChain::candyverticalList[0][0]);
  EXPECT_EQ(Utility::all_CandyMatches.size(), 8u);
}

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
  for (const auto& c : board_ascii::records())
    if (c->sprite) layer_->addChild(c->sprite);
  Utility::detectHorz_VertMatches();
  EXPECT_FALSE(input->isEnabled());
  // The wait runs on the layer itself, not on a candy, so the board does not look busy.
  EXPECT_EQ(layer_->getNumberOfRunningActions(), 1u);
  for (const auto& child : layer_->getChildren()) EXPECT_EQ(child->getNumberOfRunningActions(), 0u);

  eng::headless::advanceSeconds(0.30);
  EXPECT_FALSE(Utility::fill_Matrix);
  eng::headless::advanceSeconds(0.05);
  EXPECT_TRUE(Utility::fill_Matrix);
  EXPECT_EQ(layer_->getNumberOfRunningActions(), 0u);
}

TEST_F(MatchDetection, AQuietBoardLeavesInputAndRefillAlone) {
  eng::EventDispatcher* input = eng::Director::get()->getEventDispatcher();
  setBoard({"12121212", "21212121", "12121212", "21212121", "12121212", "21212121", "12121212",
            "21212121"});
  Utility::detectHorz_VertMatches();
  EXPECT_TRUE(input->isEnabled());
  EXPECT_EQ(layer_->getNumberOfRunningActions(), 0u);
  eng::headless::advanceSeconds(1.0);
  EXPECT_FALSE(Utility::fill_Matrix);
  EXPECT_TRUE(Utility::all_CandyMatches.empty());
}

struct ChainCase {
  int row, column, kind;
  bool expected;
};

TEST_F(MatchDetection, LineOfThreeTest) {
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
  for (auto [r, c] : {std::pair{-1, 0}, {8, 0}, {0, -1}, {0, 8}, {15, 0}})
    EXPECT_FALSE(Utility::check_valid_RowColumn_Swap(r, c)) << r << "," << c;
}

}  // namespace
