// Soak on boards rich in special candies and blockers: the soak bot plays small custom levels
// where row and column specials, area bombs and colour bombs stand next to covers (ice, chains,
// triple covers), floor layers, stones, markers, holes and collectable objects. This bot hunts
// specials: it takes combinations (two specials swapped, a colour bomb with anything) and swaps
// whose line fires a special more often than their share, and like the shipped-level soak it
// also plays random swipes, a hurried player who touches the board while it still moves, and
// one who keeps a finger down while the board collects and refills.
//
// SWEETSWAP_SOAK_SEEDS=n in the environment plays n seeds per level instead of the default 6.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "backends/headless/headless.h"
#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Utility.h"
#include "fixture.h"
#include "soak_bot.h"
#include "rules_boards.h"
#include "specials_util.h"

namespace {

using namespace soak;

// One custom level: the candies ('?' random, '.' hole, '6'..'8' objects, '*' colour bomb), the
// tiles ('.' hole, '1' plain, 'i' ice, 'c' chain, 't' triple cover, '2' '3' floor layers, an
// object's digit under an object) and the stones ('0' none, '1'..'3' strength, 'm' marker).
struct SpecialsLevel {
  const char* name;
  int number;
  std::vector<std::string> candies, tiles, stones;
  std::vector<int> goals;  // goal kinds, each asking for more than the level can give
  // Specials placed after the start: (row, col, special type); 4 is a colour bomb. A cell
  // under a cover or a stone, a hole or an object is left as it is.
  std::vector<std::tuple<int, int, int>> specials;
};

int tileOf(char ch) {
  switch (ch) {
    case '.': return 0;
    case 'i': return -1;
    case 'c': return -2;
    case 't': return -3;
    default: return ch - '0';
  }
}

TestLevel toTestLevel(const SpecialsLevel& s, unsigned seed) {
  TestLevel l;
  l.number = s.number;
  l.seed = seed;
  l.moves = 30;
  l.target = 500000;
  l.board = s.candies;
  l.codes.assign(8, std::vector<int>(8, 1));
  l.stones.assign(8, std::vector<int>(8, 0));
  for (int i = 0; i < 8; ++i)
    for (int c = 0; c < 8; ++c) {
      l.codes[i][c] = tileOf(s.tiles[i][c]);
      const char st = s.stones.empty() ? '0' : s.stones[i][c];
      l.stones[i][c] = st == 'm' ? 30 : st - '0';
    }
  l.goals.assign(22, 0);
  for (int kind : s.goals) l.goals[kind - 1] = 99;  // the bot plays on: no goal is met
  return l;
}

const std::vector<SpecialsLevel>& levels() {
  static const std::vector<SpecialsLevel> all = {
      {"Covers",
       6,
       {"????????", "????????", "????????", "????????", "????????", "????????", "????????",
        "????????"},
       {"11111111", "1ii11cc1", "1it11tc1", "11111111", "11t11i11", "1cc11ii1", "1t1111t1",
        "11111111"},
       {},
       {15},
       {{0, 0, 1}, {0, 1, 2}, {3, 3, 3}, {3, 4, 4}, {4, 3, 1}, {4, 4, 2}, {6, 3, 4},
        {6, 4, 4}, {7, 0, 3}, {7, 1, 3}, {2, 0, 1}, {2, 7, 2}, {1, 3, 3}, {1, 4, 1}}},
      {"FloorsStonesMarkers",
       7,
       {"????????", "????????", "????????", "????????", "????????", "????????", "????????",
        "????????"},
       {"22111133", "23111132", "11122111", "11233211", "11233211", "11122111", "23111132",
        "22111133"},
       {"00000000", "01000020", "00m00m00", "00030000", "00000300", "00m00m00", "02000010",
        "00000000"},
       {13, 14, 16},
       {{3, 3, 4}, {3, 4, 3}, {4, 3, 1}, {4, 4, 2}, {0, 0, 4}, {0, 1, 4}, {7, 6, 3},
        {7, 7, 3}, {1, 3, 1}, {1, 4, 1}, {6, 2, 2}, {6, 3, 3}}},
      {"HolesAndJumps",
       8,
       {"?6????7?", "????????", "????????", "..?..?..", "..?..?..", "???..???", "????????",
        "????????"},
       {"16111171", "11111111", "11111111", "..1..1..", "..1..1..", "111..111", "11111111",
        "11111111"},
       {},
       {6, 7},
       {{7, 3, 4}, {7, 4, 1}, {6, 0, 2}, {6, 1, 3}, {2, 2, 4}, {2, 5, 4}, {1, 0, 1},
        {1, 1, 2}, {0, 6, 3}, {0, 7, 3}, {4, 2, 2}, {3, 5, 1}}},
      {"Everything",
       9,
       {"?6??????", "????????", "????????", "???..???", "???..???", "????????", "????????",
        "????????"},
       {"16i11c11", "1t2113t1", "12111121", "i11..11c", "c11..11i", "13111131", "1t1221i1",
        "11111111"},
       {"00000000", "00000000", "0m0000m0", "02000030", "01000010", "00000000", "00m00m00",
        "00000000"},
       {14, 15, 16},
       {{0, 0, 4}, {0, 1, 3}, {0, 6, 1}, {0, 7, 2}, {1, 0, 3}, {2, 2, 4}, {2, 5, 2},
        {5, 1, 1}, {5, 2, 2}, {5, 5, 3}, {5, 6, 3}, {7, 3, 4}, {7, 4, 4}}},
      {"CrowdedSpecials",
       10,
       {"????????", "????????", "????????", "????????", "????????", "????????", "????????",
        "??.??.??"},
       {"11111111", "11i11c11", "11111111", "1t1111t1", "11111111", "11c11i11", "11111111",
        "11.11.11"},
       {"00000000", "00000000", "00030000", "00000000", "m000000m", "00001000", "00000000",
        "00000000"},
       {13, 14, 15},
       {{1, 0, 1}, {1, 1, 1}, {2, 0, 2}, {2, 1, 2}, {3, 2, 3}, {3, 3, 3}, {3, 4, 1},
        {3, 5, 2}, {4, 2, 4}, {4, 3, 4}, {4, 4, 4}, {6, 6, 3}, {6, 7, 1}, {7, 6, 2},
        {5, 0, 3}, {6, 0, 4}, {0, 3, 3}, {0, 4, 2}}},
      {"ObjectsAtTheTop",
       11,
       {".6?7??8.", "????????", "??????..", "???????.", "..??????", "????????", "????????",
        "????????"},
       {".617118.", "11111111", "111111..", "1111111.", "..111111", "11111111", "11111111",
        "11111111"},
       {"00m01m00", "00000000", "00000000", "00000000", "00000000", "00000000", "00000000",
        "00000000"},
       {6, 7, 8},
       {{7, 2, 4}, {7, 4, 1}, {6, 0, 3}, {6, 7, 2}, {6, 3, 4}, {6, 4, 3}, {0, 2, 1},
        {0, 3, 2}}},
      {"FullBandOfHoles",
       5,
       {"??6??7??", "????????", "????????", "........", "????????", "?..??..?", "????????",
        "????????"},
       {"11611711", "1i1111c1", "11111111", "........", "12t11t21", "1..11..1", "11311311",
        "11111111"},
       {"00000000", "0000m000", "00200000", "00000000", "00000001", "00000000", "0m0000m0",
        "00000000"},
       {6, 7, 14},
       {{7, 0, 4}, {7, 1, 1}, {6, 3, 3}, {6, 4, 2}, {5, 6, 4}, {5, 7, 4}, {3, 0, 2},
        {3, 3, 1}, {3, 4, 3}, {1, 2, 4}, {0, 0, 3}, {0, 1, 1}}},
  };
  return all;
}

// A level drawn from the seed: every cell a plain cell, a hole, a cover, a floor layer, a stone,
// a marker or an object, at random; goals among those it holds; specials placed at random.
SpecialsLevel randomLevel(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pick(0, 99);
  SpecialsLevel l{"Random", 12, {}, {}, {}, {}, {}};
  bool objects = false;
  for (int i = 0; i < 8; ++i) {
    std::string candies, tiles, stones;
    for (int c = 0; c < 8; ++c) {
      const int p = pick(rng);
      char candy = '?', tile = '1', stone = '0';
      if (p < 8) candy = tile = '.';
      else if (p < 16) tile = 'i';
      else if (p < 22) tile = 'c';
      else if (p < 27) tile = 't';
      else if (p < 35) tile = '2';
      else if (p < 40) tile = '3';
      else if (p < 50) stone = char('1' + pick(rng) % 3);
      else if (p < 56) stone = 'm';
      else if (p < 58 && i < 4) {
        candy = tile = char('6' + pick(rng) % 3);
        objects = true;
      }
      candies += candy;
      tiles += tile;
      stones += stone;
    }
    l.candies.push_back(candies);
    l.tiles.push_back(tiles);
    l.stones.push_back(stones);
  }
  l.goals = objects ? std::vector<int>{6, 7, 14} : std::vector<int>{13, 14, 15};
  return l;
}

class SpecialsSoak : public SoakBot,
                     public ::testing::WithParamInterface<std::tuple<int, unsigned>> {
 protected:
  // Turns the listed cells (and a few random ones) into specials of their own colour (no new line appears), or into
  // colour bombs, then takes that board as the start.
  void placeSpecials(const SpecialsLevel& s) {
    // Besides the level's own, a few more at places that change with the seed.
    std::vector<std::tuple<int, int, int>> all = s.specials;
    std::uniform_int_distribution<int> cell(0, 7), type(1, 4);
    for (int i = 0; i < 6; ++i) all.emplace_back(cell(bot_), cell(bot_), type(bot_));
    for (auto [row, col, type] : all) {
      Candy* c = GameScene::candy_List[row][col];
      if (!isColour(c->kind) || GameScene::stones[row][col] != 0 || tileCode(row, col) < 1)
        continue;
      if (type == 4) setCandy(row, col, 12, 4);
      else setCandy(row, col, c->kind, type);
    }
    rememberStart();
    for (int kind : kCounted) startCount_[kind] = countOnBoard(kind);
    goals_ = s.goals;
  }

  // Items still on the board that goal kind `kind` counts: candies with a marker (13), stones
  // (14), ice covers (15), cells with floor layers (16).
  static int countOnBoard(int kind) {
    int n = 0;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        const int code = tileCode(r, c);
        switch (kind) {
          case 13: n += GameScene::candy_List[r][c]->marker != nullptr; break;
          case 14: n += GameScene::stones[r][c] >= 1; break;
          case 15: n += code == -1; break;
          case 16: n += code >= 2; break;
        }
      }
    return n;
  }

  // Nothing the goals count gets lost: what is left on the board plus what the counter took
  // off is what the board started with. (A replacement object may land on a candy with a
  // marker and take it away uncounted, so markers are not checked beside object goals.)
  std::string extraInvariant() override {
    const bool objects = std::any_of(goals_.begin(), goals_.end(),
                                     [](int k) { return k >= 6 && k <= 8; });
    for (int kind : goals_) {
      if (!startCount_.count(kind) || (kind == 13 && objects)) continue;
      const int counted = 99 - specials_test::remaining(game(), kind);
      const int left = countOnBoard(kind);
      if (left + counted != startCount_[kind])
        return "goal " + std::to_string(kind) + ": " + std::to_string(left) + " left and " +
               std::to_string(counted) + " counted, of " + std::to_string(startCount_[kind]);
    }
    return "";
  }

  static constexpr int kCounted[] = {13, 14, 15, 16};
  std::map<int, int> startCount_;
  std::vector<int> goals_;
};

TEST_P(SpecialsSoak, BoardStaysIntact) {
  const int index = std::get<0>(GetParam());
  const SpecialsLevel s = index < int(levels().size()) ? levels()[index]
                                                       : randomLevel(std::get<1>(GetParam()));
  preferSpecials_ = true;
  heldTouches_ = true;
  ASSERT_TRUE(startCustomLevel(toTestLevel(s, std::get<1>(GetParam()))));
  placeSpecials(s);
  playMoves();
}

std::vector<std::tuple<int, unsigned>> specialsRuns() {
  std::vector<std::tuple<int, unsigned>> all;
  for (int i = 0; i <= int(levels().size()); ++i)  // the last: randomLevel
    for (int n = 1; n <= seedsPerLevel(6); ++n) all.emplace_back(i, 100u * unsigned(i + 1) + n);
  return all;
}

INSTANTIATE_TEST_SUITE_P(CustomLevels, SpecialsSoak, ::testing::ValuesIn(specialsRuns()),
                         [](const auto& info) {
                           const int i = std::get<0>(info.param);
                           return std::string(i < int(levels().size()) ? levels()[i].name
                                                                       : "Random") +
                                  "Seed" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace

namespace {

class SpecialsSoakFaults : public soak::SoakBot {};

// An object collected from the bottom row makes its column fall a second later. That fall must
// keep input off like every other: a swipe on a candy of the falling column swapped it in mid
// fall, and its picture ended one cell off its record.
TEST_F(SpecialsSoakFaults, NoSwapWhileTheColumnFallsAfterACollection) {
  TestLevel l = rules_test::patternLevel();
  l.number = 12;
  l.goals = specials_test::goalsOf({{6, 2}});
  rules_test::put(l.board, 0, 0, '5');
  rules_test::put(l.board, 0, 1, '5');
  rules_test::put(l.board, 1, 1, '6');
  rules_test::put(l.board, 1, 2, '5');
  ASSERT_TRUE(startCustomLevel(l));
  swipe(1, 2, Dir::Down);  // 5 5 5 in the bottom row; the object falls into (0, 1)
  int f = 0;
  for (; f < 600 && specials_test::remaining(game(), 6) == 2; ++f) frames(1);
  ASSERT_EQ(specials_test::remaining(game(), 6), 1) << "the object was not collected";
  for (; f < 600 && !boardBusy(); ++f) frames(1);
  ASSERT_TRUE(boardBusy()) << "column 1 did not fall after the collection";
  EXPECT_FALSE(inputEnabled()) << "input is on while column 1 falls";
  const int moves = LevelReadFromJson::moves;
  swipe(3, 1, Dir::Right);
  ASSERT_TRUE(settleBoard()) << unsettledWhy() << "\n" << context();
  EXPECT_EQ(LevelReadFromJson::moves, moves);
  EXPECT_EQ(brokenInvariant(), "") << context();
}

}  // namespace
