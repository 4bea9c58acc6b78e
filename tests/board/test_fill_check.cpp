// The fill check on small drawn boards (each cause of a cut-off cell, the cells it names and why)
// and on every shipped level.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/FillCheck.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "engine/files.h"
#include "fixture.h"

namespace fs = std::filesystem;

namespace {

// Rows 7..0 of a board: '#' a plain cell, '.' a hole, 'i' ice, 'c' a chain, 's' a stone on a
// plain cell. The reservoir is open above every column that has a cell, as the designer lays it.
board::FillReport check(const std::vector<std::string>& art, bool sealedMeant = false) {
  int tiles[16][8] = {};
  int stones[8][8] = {};
  for (int i = 0; i < 8; ++i)
    for (int c = 0; c < 8; ++c) {
      const int r = 7 - i;
      const char ch = art[i][c];
      tiles[r][c] = ch == '.' ? 0 : ch == 'i' ? -1 : ch == 'c' ? -2 : 1;
      if (ch == 's') stones[r][c] = 3;
    }
  for (int c = 0; c < 8; ++c) {
    bool any = false;
    for (int r = 0; r < 8; ++r) any |= tiles[r][c] != 0;
    for (int r = 8; r < 16; ++r) tiles[r][c] = any ? 1 : 0;
  }
  return board::checkFill(tiles, stones, sealedMeant);
}

// The named cells as "row,column:reason" in report order.
std::vector<std::string> named(const board::FillReport& f) {
  std::vector<std::string> out;
  for (const auto& c : f.cells)
    out.push_back(std::to_string(c.row) + "," + std::to_string(c.column) + ":" +
                  board::fillReasonText(c.reason));
  return out;
}

struct FillCase {
  const char* what;
  std::vector<std::string> art;
  std::vector<std::string> cells;  // what the check names
};

class FillCheck : public testing::TestWithParam<FillCase> {};

TEST_P(FillCheck, NamesTheCellsFallingCandyCannotReach) {
  const FillCase& f = GetParam();
  const board::FillReport report = check(f.art);
  EXPECT_EQ(named(report), f.cells);
  EXPECT_EQ(report.ok(), f.cells.empty());
}

const std::string kHoles = "cut off by holes";
const std::string kUnder = "under blockers that do not fall";

INSTANTIATE_TEST_SUITE_P(
    Boards, FillCheck,
    testing::Values(
        // Holes and blockers that candy can go round: the falls reach every cell.
        FillCase{"ReachedRoundBlockersAndThroughHoleBands",
                 {"########", "##.##.##", "###ii###", "#s####s#", "##....##", "##....##",
                  "########", "###ii###"},
                 {}},
        // A column whose top is a hole with holes on both sides below it: no candy comes
        // straight down, none slides in from the sides, and the cells under an empty cell get
        // no diagonal supply either, so the whole column stays empty.
        FillCase{"AColumnCutOffByHoles",
                 {"###.####", "##...###", "########", "########", "########", "########",
                  "########", "########"},
                 {"0,3:" + kHoles, "1,3:" + kHoles, "2,3:" + kHoles, "3,3:" + kHoles,
                  "4,3:" + kHoles, "5,3:" + kHoles}},
        // A full-width row of ice: nothing passes a covered candy.
        FillCase{"UnderARowOfIce",
                 {"########", "########", "iiiiiiii", "########", "########", "########",
                  "########", "########"},
                 {"0,0:" + kUnder, "0,1:" + kUnder, "0,2:" + kUnder, "0,3:" + kUnder,
                  "0,4:" + kUnder, "0,5:" + kUnder, "0,6:" + kUnder, "0,7:" + kUnder,
                  "1,0:" + kUnder, "1,1:" + kUnder, "1,2:" + kUnder, "1,3:" + kUnder,
                  "1,4:" + kUnder, "1,5:" + kUnder, "1,6:" + kUnder, "1,7:" + kUnder,
                  "2,0:" + kUnder, "2,1:" + kUnder, "2,2:" + kUnder, "2,3:" + kUnder,
                  "2,4:" + kUnder, "2,5:" + kUnder, "2,6:" + kUnder, "2,7:" + kUnder,
                  "3,0:" + kUnder, "3,1:" + kUnder, "3,2:" + kUnder, "3,3:" + kUnder,
                  "3,4:" + kUnder, "3,5:" + kUnder, "3,6:" + kUnder, "3,7:" + kUnder,
                  "4,0:" + kUnder, "4,1:" + kUnder, "4,2:" + kUnder, "4,3:" + kUnder,
                  "4,4:" + kUnder, "4,5:" + kUnder, "4,6:" + kUnder, "4,7:" + kUnder}},
        // A wall of stones and chains with holes at its ends: sealed too.
        FillCase{"UnderAWallOfStonesAndChains",
                 {"########", "########", "########", "########", "########", "########",
                  ".sscsss.", "########"},
                 {"0,0:" + kUnder, "0,1:" + kUnder, "0,2:" + kUnder, "0,3:" + kUnder,
                  "0,4:" + kUnder, "0,5:" + kUnder, "0,6:" + kUnder, "0,7:" + kUnder}},
        // A block of ice in a corner: the bottom corner cell, once its own ice breaks, is under
        // ice on both sides from which nothing falls.
        FillCase{"ACornerCellUnderIceThatBreaksFirst",
                 {"########", "########", "########", "########", "########", "########",
                  "ii######", "ii######"},
                 {"0,0:" + kUnder}},
        // A stone under a row of ice: the cell below it fills past the stone, but the stone's
        // own cell, once it breaks, gets nothing.
        FillCase{"AStoneUnderIce",
                 {"########", "########", "########", "########", "########", "##iii###",
                  "###s####", "########"},
                 {"1,3:" + kUnder}},
        // A wide block of ice: the two cells under its middle get no diagonal supply.
        FillCase{"UnderTheMiddleOfAWideCover",
                 {"########", "########", "########", "##iiii##", "########", "########",
                  "########", "########"},
                 {"0,3:" + kUnder, "0,4:" + kUnder, "1,3:" + kUnder, "1,4:" + kUnder,
                  "2,3:" + kUnder, "2,4:" + kUnder, "3,3:" + kUnder, "3,4:" + kUnder}}),
    [](const testing::TestParamInfo<FillCase>& i) { return std::string(i.param.what); });

TEST(FillCheckMeant, ASealedAreaTheDesignerMeantIsNamedButPasses) {
  const std::vector<std::string> art = {"########", "########", "########", "########",
                                        "########", "iiiiiiii", "########", "########"};
  const board::FillReport meant = check(art, true);
  ASSERT_EQ(meant.cells.size(), 16u);
  EXPECT_EQ(board::describe(meant.cells[0]), "row 0, column 0: sealed on purpose");
  EXPECT_TRUE(meant.ok());
  EXPECT_FALSE(check(art).ok());
}

// Every level the game ships, read by the game's reader, passes.
class ShippedLevels : public GameFixture {};

TEST_F(ShippedLevels, EveryCellCanBeFilled) {
  const fs::path levels = fs::path(SWEETSWAP_SOURCE_DIR) / "data" / "Level";
  if (!fs::exists(levels)) GTEST_SKIP() << "no level files";
  eng::FileUtils* files = eng::FileUtils::get();
  const std::string savedRoot = files->getDataRoot();
  files->setDataRoot(levels.parent_path().string());
  for (int level = 1; level <= 192; ++level) {
    GameScene::currentLevelNumber = level;
    ASSERT_TRUE(LevelReadFromJson::read_Json("Level/" + std::to_string(level) + ".json"))
        << LevelReadFromJson::lastError;
    for (const auto& c : board::checkLoadedLevel().cells)
      ADD_FAILURE() << "level " << level << ", " << board::describe(c);
  }
  files->setDataRoot(savedRoot);
}

}  // namespace
