// The designer tools' level check: a level the game would open but no player can win, drawn as
// a small ASCII board (top row first, as a designer sees it).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/level_check.h"

namespace fs = std::filesystem;

namespace {

// An 8 x 8 playing area, top row first: '.' plain, '#' hole, 'i' ice, 'c' chain, 'f' a floor
// layer (code 3), 'o' an object 6 start cell, 's' a stone (strength 2), 'm' a marker. The
// reservoir rows are plain. `goals` maps goal kinds to counts.
std::string drawnLevel(const std::vector<std::string>& top, const std::map<int, int>& goals,
                       int moves = 20, const std::string& extra = "") {
  int a[16][8], b[8][8] = {};
  for (auto& row : a)
    for (int& v : row) v = 1;
  for (int i = 0; i < 8; ++i) {
    const int r = 7 - i;
    for (int c = 0; c < 8; ++c) {
      switch (top[i][c]) {
        case '#': a[r][c] = 0; break;
        case 'i': a[r][c] = -1; break;
        case 'c': a[r][c] = -2; break;
        case 'f': a[r][c] = 3; break;
        case 'o': a[r][c] = 6; break;
        case 's': b[r][c] = 2; break;
        case 'm': b[r][c] = 30; break;
        default: break;
      }
    }
  }
  std::ostringstream s;
  s << "{\"target\": 1000, \"gap\": 0, \"move\": " << moves << extra << ", \"a\": [";
  for (int r = 0; r < 16; ++r) {
    s << (r ? ",[" : "[");
    for (int c = 0; c < 8; ++c) s << (c ? "," : "") << a[r][c];
    s << "]";
  }
  s << "], \"target_2\": [";
  for (int k = 1; k <= 22; ++k) s << (k > 1 ? "," : "") << (goals.count(k) ? goals.at(k) : 0);
  s << "], \"b\": [";
  for (int r = 0; r < 8; ++r) {
    s << (r ? ",[" : "[");
    for (int c = 0; c < 8; ++c) s << (c ? "," : "") << b[r][c];
    s << "]";
  }
  s << "]}";
  return s.str();
}

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string schema() {
  return readText(fs::path(SWEETSWAP_SOURCE_DIR) / "data/Level/level.schema.json");
}

const std::vector<std::string> kBoard = {
    "........",  //
    "..i..i..",  //
    "..s..m..",  //
    "...ff...",  //
    "..o.....",  //
    "#......#",  //
    "..i..i..",  //
    "..c..c..",  //
};

}  // namespace

TEST(LevelCheck, HelloWorld) {
  // A level whose goals fit its board has no problem.
  EXPECT_TRUE(board::checkLevelText(drawnLevel(kBoard, {{15, 4}, {14, 1}, {16, 2}}), 20, schema())
                  .empty());
}

TEST(LevelCheck, GoalsTheBoardCannotMeet) {
  struct Case {
    const char* what;
    std::map<int, int> goals;
    const char* kind;
    int goalKind;
  } cases[] = {
      {"50 ice covers on a board of 4", {{15, 50}}, "goal", 15},
      {"2 stones on a board of 1", {{14, 2}}, "goal", 14},
      {"3 floor cells on a board of 2", {{16, 3}}, "goal", 16},
      {"2 marked candies on a board of 1", {{13, 2}}, "goal", 13},
      {"object 7 with no start cell", {{7, 1}}, "goal", 7},
      {"four goals, three counters", {{1, 5}, {2, 5}, {3, 5}, {4, 5}}, "counters", 0},
  };
  for (const Case& c : cases) {
    auto problems = board::checkLevelText(drawnLevel(kBoard, c.goals), 20, schema());
    ASSERT_EQ(problems.size(), 1u) << c.what << ": " << board::problemsJson(problems);
    EXPECT_EQ(problems[0].kind, c.kind) << c.what;
    EXPECT_EQ(problems[0].goalKind, c.goalKind) << c.what;
  }
  // Objects come back while their goal needs more: one start cell carries any count.
  EXPECT_TRUE(board::checkLevelText(drawnLevel(kBoard, {{6, 9}}), 20, schema()).empty());
  // The fourth goal is named: it is the one the screen never counts.
  auto four = board::checkLevelText(drawnLevel(kBoard, {{1, 5}, {2, 5}, {3, 5}, {9, 5}}), 20);
  ASSERT_EQ(four.size(), 1u);
  EXPECT_NE(four[0].message.find("9 (row specials)"), std::string::npos) << four[0].message;
}

TEST(LevelCheck, CellsNoCandyReachesAreNamed) {
  // A hole at the top of column 3 with holes beside it below: nothing falls or slides into the
  // column (the fill check's own tests cover its causes; this is the check passing them on).
  std::vector<std::string> cutOff = {
      "...#....",  //
      "..###...",  //
      "........",  //
      "........",  //
      "........",  //
      "........",  //
      "........",  //
      "........",  //
  };
  auto problems = board::checkLevelText(drawnLevel(cutOff, {}), 20, schema());
  ASSERT_EQ(problems.size(), 6u) << board::problemsJson(problems);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(problems[i].kind, "fill");
    EXPECT_EQ(problems[i].row, i);
    EXPECT_EQ(problems[i].column, 3);
    EXPECT_NE(problems[i].message.find("cut off by holes"), std::string::npos);
  }
}

TEST(LevelCheck, FaultsNameTheCell) {
  // Level 3 takes starting colours: ice there is refused, at the cell the designer drew it.
  auto early = board::checkLevelText(drawnLevel(kBoard, {}), 3);
  ASSERT_EQ(early.size(), 1u);
  EXPECT_EQ(early[0].kind, "refused");
  EXPECT_EQ(early[0].row, 0);  // the bottom row's first chain
  EXPECT_EQ(early[0].column, 2);
  // A cell code with no picture breaks the format, at its cell.
  std::string text = drawnLevel(kBoard, {});
  text.replace(text.find("[0,1,1,1,1,1,1,0]"), 17, "[0,1,1,1,1,1,1,40]");
  auto format = board::checkLevelText(text, 20, schema());
  ASSERT_FALSE(format.empty());
  EXPECT_EQ(format[0].kind, "schema");
  EXPECT_EQ(format[0].row, 2);
  EXPECT_EQ(format[0].column, 7);
  // No moves and not JSON at all.
  EXPECT_EQ(board::checkLevelText(drawnLevel(kBoard, {{1, 5}}, 0), 20)[0].kind, "moves");
  EXPECT_EQ(board::checkLevelText("{\"a\": [", 20)[0].kind, "refused");
  // A draft with no level number yet is checked by the rules of a level from 5 on.
  EXPECT_TRUE(board::checkLevelText(drawnLevel(kBoard, {}), 0).empty());
}

TEST(LevelCheck, EveryShippedLevelFollowsTheSchemaAndCanBeWon) {
  const std::string s = schema();
  int levels = 0;
  for (const auto& e : fs::directory_iterator(fs::path(SWEETSWAP_SOURCE_DIR) / "data/Level")) {
    const std::string stem = e.path().stem().string();
    if (e.path().extension() != ".json" || stem.find_first_not_of("0123456789") != std::string::npos)
      continue;
    ++levels;
    // Cells that cannot be filled are the fill check's own test; here: the format and the goals.
    auto problems = board::checkLevelText(readText(e.path()), std::stoi(stem), s);
    std::erase_if(problems, [](const board::LevelProblem& p) { return p.kind == "fill"; });
    EXPECT_TRUE(problems.empty()) << e.path() << ": " << board::problemsJson(problems);
  }
  EXPECT_GT(levels, 0);
}
