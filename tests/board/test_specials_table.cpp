// Specials against everything: every pair of specials swapped together, and every special set
// off by a line, each played once beside every kind of blocker, a marker, a collectable object
// and a hole, and once while an object arrives on a candy the effect is about to reach (as a
// collection's replacement does). On each board, frame by frame until it has settled: no special
// stands on anything but a candy (an object or a stone with a special could never be cleared
// and would set itself off without end), and the whole cascade ends within a bound. Once at
// rest the board keeps every invariant of the soak.
//
// The specials stand at (3, 3) and (3, 4) of a board without lines; the obstacle of a row goes
// on the cells beside them and across their paths (rows 3 and 0, columns 3 and 4, the blast
// blocks).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "board/BoardCodes.h"
#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "soak_bot.h"
#include "specials_util.h"

namespace {

using namespace soak;

enum class Obstacle { Ice, Chain, TripleCover, FloorLayer, Stone, StrongStone, Marker, Object,
                      Hole, ObjectArrives };

struct ObstacleRow {
  const char* name;
  Obstacle what;
};

const ObstacleRow kObstacles[] = {
    {"ice", Obstacle::Ice},
    {"chain", Obstacle::Chain},
    {"triple cover", Obstacle::TripleCover},
    {"floor layer", Obstacle::FloorLayer},
    {"stone", Obstacle::Stone},
    {"stone of strength 3", Obstacle::StrongStone},
    {"marker", Obstacle::Marker},
    {"collectable object", Obstacle::Object},
    {"hole", Obstacle::Hole},
    {"object arriving during the effect", Obstacle::ObjectArrives},
};

// Beside the two specials and across their paths; never the swapped cells nor the line cells.
const std::pair<int, int> kObstacleCells[] = {{3, 2}, {4, 3}, {2, 3}, {4, 4}, {3, 6},
                                              {6, 3}, {0, 4}, {5, 5}, {1, 1}, {3, 0}};

// One special case: two specials swapped (a at (3, 3), b at (3, 4)), or a special at (3, 3)
// set off by a line of three the swipe of (2, 5) up completes in row 3.
struct SpecialCase {
  const char* name;
  int a, b;   // special types; b = 0 with `line`
  bool line;  // set off by a line instead of a swap
};

// Names the case in the test's name instead of its bytes.
void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }

std::vector<SpecialCase> cases() {
  static const char* const names[5] = {"", "Row", "Column", "AreaBomb", "ColourBomb"};
  static std::vector<std::string> keep;  // the names outlive the parameter list
  std::vector<SpecialCase> all;
  keep.reserve(32);
  for (int a = 1; a <= 4; ++a)
    for (int b = 1; b <= 4; ++b) {
      keep.push_back(std::string(names[a]) + "With" + names[b]);
      all.push_back({keep.back().c_str(), a, b, false});
    }
  for (int a = 1; a <= 3; ++a) {
    keep.push_back(std::string(names[a]) + "InALine");
    all.push_back({keep.back().c_str(), a, 0, true});
  }
  // A colour bomb never lines up: a row clear set off by a line reaches it at the row's end.
  keep.push_back("ColourBombReachedByALineRowClear");
  all.push_back({keep.back().c_str(), 4, 0, true});
  return all;
}

class SpecialsTable : public SoakBot, public ::testing::WithParamInterface<SpecialCase> {
 protected:
  // The level for one row: the line-free board with the obstacle on its cells; goals that are
  // never met (objects and stones), so the level goes on after the move.
  TestLevel levelFor(const SpecialCase& sc, Obstacle o) {
    TestLevel l;
    l.number = 6;
    l.moves = 30;
    l.target = 500000;
    l.board = specials_test::baseBoard();
    if (sc.line) l.board[7 - 3][4] = '5';  // 5 5 at (3, 3), (3, 4); (2, 5)'s 5 goes up to (3, 5)
    l.codes.assign(8, std::vector<int>(8, 1));
    l.stones.assign(8, std::vector<int>(8, 0));
    l.goals.assign(22, 0);
    l.goals[goal::kObject6 - 1] = 99;
    l.goals[goal::kStone - 1] = 99;
    for (auto [r, c] : kObstacleCells) {
      int& code = l.codes[7 - r][c];
      int& stone = l.stones[7 - r][c];
      switch (o) {
        case Obstacle::Ice: code = board::kTileIce; break;
        case Obstacle::Chain: code = board::kTileChain; break;
        case Obstacle::TripleCover: code = board::kTileLayeredCover; break;
        case Obstacle::FloorLayer: code = 3; break;
        case Obstacle::Stone: stone = 1; break;
        case Obstacle::StrongStone: stone = 3; break;
        case Obstacle::Marker: stone = board::kMarkerStoneValue; break;
        case Obstacle::Object:
          l.board[7 - r][c] = '6';
          code = 6;
          break;
        case Obstacle::Hole:
          l.board[7 - r][c] = '.';
          code = board::kTileHole;
          break;
        case Obstacle::ObjectArrives: break;
      }
    }
    return l;
  }

  void placeSpecials(const SpecialCase& sc) {
    auto place = [this](int r, int c, int type) {
      const int kind = type == board::kColourBomb ? board::kColourBombKind
                                                  : GameScene::candy_List[r][c]->kind;
      setCandy(r, c, kind, type);
    };
    place(3, 3, sc.line && sc.a == board::kColourBomb ? board::kRowClearer : sc.a);
    if (!sc.line) place(3, 4, sc.b);
    if (sc.line && sc.a == board::kColourBomb) place(3, 7, board::kColourBomb);
  }

  // Turns up to two ordinary candies of `colour` (the top rows first) into objects, as a
  // collection's replacement turns a candy into a new object while an effect plays.
  void objectsArrive(int colour) {
    int made = 0;
    for (int r = 7; r >= 0 && made < 2; --r)
      for (int c = 0; c < 8 && made < 2; ++c) {
        Candy* candy = GameScene::candy_List[r][c];
        if (candy->kind == colour && candy->specialType == board::kOrdinary && candy->sprite) {
          setCandy(r, c, goal::kObject6);
          ++made;
        }
      }
  }

  // "" while every special stands on a candy.
  static std::string specialOffACandy() {
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 8; ++c) {
        const Candy* candy = GameScene::candy_List[r][c];
        if (candy->specialType != board::kOrdinary && !board::canCarrySpecial(candy->kind))
          return "special " + std::to_string(candy->specialType) + " on kind " +
                 std::to_string(candy->kind) + " at (" + std::to_string(r) + ", " +
                 std::to_string(c) + ")";
      }
    return "";
  }

  void playRow(const SpecialCase& sc, const ObstacleRow& row) {
    SCOPED_TRACE(std::string(sc.name) + " beside " + row.name);
    ASSERT_TRUE(startCustomLevel(levelFor(sc, row.what)));
    placeSpecials(sc);
    const int partnerColour = sc.line ? 5 : GameScene::candy_List[3][4]->kind == 12
                                                ? GameScene::candy_List[3][3]->kind
                                                : GameScene::candy_List[3][4]->kind;
    const int moves = LevelReadFromJson::moves;
    const Swipe s = sc.line ? Swipe{2, 5, Dir::Up, 40.0f} : Swipe{3, 3, Dir::Right, 40.0f};
    log_.push_back(s);
    swipe(s.row, s.col, s.dir, s.distance);

    // Frame by frame to rest, within a bound: the longest show (a colour bomb's beams, then
    // the cascades) is a few seconds.
    constexpr int kMaxFrames = 40 * 60;
    int quiet = 0, frame = 0;
    for (; frame < kMaxFrames && quiet < 8; ++frame) {
      frames(1);
      if (row.what == Obstacle::ObjectArrives && frame == 12) objectsArrive(partnerColour);
      const std::string off = specialOffACandy();
      ASSERT_EQ(off, "") << "frame " << frame << "\n" << context();
      const bool still = !GameScene::isBoardMoving() && !Utility::fill_Matrix &&
                         layerStepsPending() == 0 && (!inputExpected() || inputEnabled());
      quiet = still ? quiet + 1 : 0;
    }
    ASSERT_LT(frame, kMaxFrames) << "the cascade did not end: " << unsettledWhy() << "\n"
                                 << context();
    EXPECT_EQ(LevelReadFromJson::moves, moves - 1) << context();
    EXPECT_EQ(brokenInvariant(), "") << context();
  }
};

TEST_P(SpecialsTable, EveryObstacleBesideAndInThePath) {
  for (const ObstacleRow& row : kObstacles) {
    playRow(GetParam(), row);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Specials, SpecialsTable, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<SpecialCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
