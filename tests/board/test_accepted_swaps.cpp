// The list of swaps the game would accept now (the dump's "swaps"): every swipe it lists is
// accepted and uses a move, every other swipe is refused, on boards with covers, chains,
// stones, holes, specials, a colour bomb and objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "board/BoardState.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "engine/director.h"
#include "engine/events.h"
#include "fixture.h"
#include "rules_boards.h"

using namespace rules_test;

namespace {

struct Board {
  const char* what;
  TestLevel level;
  std::function<void()> dress;  // specials placed once the level has started
};

// The pattern board (no line anywhere) with lines waiting behind every kind of obstacle.
Board obstacleBoard() {
  TestLevel l = patternLevel();
  l.codes = std::vector<std::vector<int>>(8, std::vector<int>(8, 1));
  l.stones = std::vector<std::vector<int>>(8, std::vector<int>(8, 0));
  auto code = [&](int r, int c, int v) { l.codes[7 - r][c] = v; };
  // Row 0: 5 5 _ 5: the swap at (0, 2)-(0, 3) makes a line; (0, 7) is a hole.
  put(l.board, 0, 0, '5');
  put(l.board, 0, 1, '5');
  put(l.board, 0, 3, '5');
  put(l.board, 0, 7, '.');
  code(0, 7, 0);
  // A line that ice at (1, 1) keeps from being made.
  put(l.board, 1, 0, '5');
  put(l.board, 1, 2, '5');
  put(l.board, 2, 1, '5');
  code(1, 1, -1);
  // The same behind a chain at (3, 3).
  put(l.board, 3, 2, '5');
  put(l.board, 3, 4, '5');
  put(l.board, 2, 3, '5');
  code(3, 3, -2);
  // A layered cover, a stone, and a colour bomb between a candy and an object.
  code(7, 7, -3);
  l.stones[7 - 5][0] = 2;
  put(l.board, 6, 1, '*');
  put(l.board, 6, 2, '6');
  code(6, 2, 6);
  l.goals = {0, 0, 0, 0, 0, 9};
  auto dress = [] {
    auto special = [](int r, int c, int type) { GameScene::candy_List[r][c]->specialType = type; };
    special(4, 4, 1);  // two line specials side by side: a special pair
    special(4, 5, 2);
    special(2, 6, 3);  // an area bomb beside ordinary candies, no line
    special(0, 1, 1);  // a row special inside the waiting line of row 0
  };
  return {"covers, chains, stones, specials, a colour bomb and an object", l, dress};
}

// Random colours from a seed, a few covers and stones: many ordinary swaps of every shape.
Board randomBoard() {
  TestLevel l;
  l.seed = 31;
  l.codes = std::vector<std::vector<int>>(8, std::vector<int>(8, 1));
  l.stones = std::vector<std::vector<int>>(8, std::vector<int>(8, 0));
  l.codes[7 - 2][2] = -1;
  l.codes[7 - 5][5] = -2;
  l.codes[7 - 6][3] = -4;
  l.stones[7 - 4][1] = 1;
  return {"random colours", l, [] {}};
}

}  // namespace

class AcceptedSwaps : public GameFixture {
 protected:
  bool start(const Board& b) {
    if (!startLevel(b.level)) return false;
    b.dress();
    return settle(10.0);
  }
};

TEST_F(AcceptedSwaps, ListedSwapsAreAcceptedAndNoOthers) {
  for (const Board& b : {obstacleBoard(), randomBoard()}) {
    SCOPED_TRACE(b.what);
    ASSERT_TRUE(start(b));
    const std::vector<GameScene::Swap> listed = game()->acceptedSwaps();
    const int moves = LevelReadFromJson::moves;
    auto isListed = [&](int r, int c, bool up) {
      return std::any_of(listed.begin(), listed.end(), [&](const GameScene::Swap& s) {
        return s.row == r && s.column == c && s.up == up;
      });
    };
    int accepted = 0;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        for (Dir d : {Dir::Left, Dir::Right, Dir::Up, Dir::Down}) {
          int dr = 0, dc = 0;
          soak::stepOf(d, dr, dc);
          if (!board::inPlayArea(r + dr, c + dc)) continue;
          // The pair as the list names it: from its lower or left cell.
          const bool up = dr != 0;
          const bool expected = isListed(std::min(r, r + dr), std::min(c, c + dc), up);
          SCOPED_TRACE("swipe " + std::to_string(r) + " " + std::to_string(c) + " " +
                       soak::dirName(d));
          swipe(r, c, d);
          const bool took = LevelReadFromJson::moves == moves - 1;
          EXPECT_EQ(took, expected);
          EXPECT_EQ(BoardState::current().lastSwipe,
                    took ? BoardState::Swipe::Accepted : BoardState::Swipe::Refused);
          if (took) {
            ++accepted;
            ASSERT_TRUE(start(b));  // the same board again, from the same seed
          } else {
            ASSERT_TRUE(settle(5.0));
          }
        }
    // Each listed pair was accepted from both of its cells.
    EXPECT_EQ(accepted, int(listed.size()) * 2);
    if (std::string(b.what).find("covers") != std::string::npos) {
      EXPECT_TRUE(isListed(0, 2, false));  // an ordinary line, with a special in it
      EXPECT_TRUE(isListed(4, 4, false));  // the special pair
      EXPECT_TRUE(isListed(6, 0, false));  // the colour bomb with a candy
      EXPECT_FALSE(isListed(6, 1, false));  // ... not with the object
      EXPECT_FALSE(isListed(1, 1, true));   // the line behind the ice
      EXPECT_FALSE(isListed(2, 3, true));   // the line behind the chain
    }
  }
}

// While the player cannot swipe (the goal introduction, a swap under way) nothing is listed,
// and asking for the list leaves the board and the swap state as they were.
TEST_F(AcceptedSwaps, NothingWhileInputIsOffAndAskingChangesNothing) {
  Board b = obstacleBoard();
  b.level.skipIntro = false;
  ASSERT_TRUE(startLevel(b.level));
  EXPECT_TRUE(game()->acceptedSwaps().empty());  // the introduction plays
  ASSERT_TRUE(settle(10.0));
  b.dress();
  ASSERT_TRUE(settle(10.0));
  game()->matchColour = 0;
  const std::vector<std::string> before = kinds();
  EXPECT_FALSE(game()->acceptedSwaps().empty());
  EXPECT_EQ(kinds(), before);
  EXPECT_EQ(game()->matchColour, 0);
  EXPECT_EQ(BoardState::current().lastSwipe, BoardState::Swipe::None);
  swipe(0, 2, Dir::Right);
  EXPECT_TRUE(game()->acceptedSwaps().empty());  // the swap animates, input is off
}
