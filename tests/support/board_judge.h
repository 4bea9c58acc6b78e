// Judging moves on the board the game is playing, from its records alone: whether a swipe is a
// legal swap and of which kind (by the game's swap rules on two cells, board/swap_rules.h), how
// big a match it makes, whether it sets off a special, and the frame a settled candy should
// show. No test framework is needed, so the level bot can use the same judge as the soak tests.
#pragma once

#include <cstddef>
#include <string>

#include "board/BoardCodes.h"

class Candy;
namespace eng {
class Sprite;
}

enum class Dir { Left, Right, Up, Down };

namespace soak {

const char* dirName(Dir d);

void stepOf(Dir d, int& dr, int& dc);

using board::isColour;
inline bool knownKind(int kind) { return (kind >= -2 && kind <= 8) || kind == 12; }

// The frame a settled candy should show ("a.png|b.png": either), or "" when any will do.
std::string expectedFrame(const Candy& candy, int stone);
inline bool canBeSpecial(int kind) { return board::canCarrySpecial(kind); }
inline bool inPlay(int r, int c) { return board::inPlayArea(r, c); }

int tileCode(int r, int c);

// Any line of three equal colours in the playing area, looking at `kind` only.
bool hasLine(const int kind[8][8], int* atRow = nullptr, int* atCol = nullptr);

void boardKinds(int kind[8][8]);

// Longest run of equal colours through (r, c).
int runThrough(const int kind[8][8], int r, int c);

struct Swipe {
  int row, col;
  Dir dir;
  float distance;
  int hurried = -1;  // >= 0: made that many frames after the previous swipe, without settling
  size_t layerActions = 0;  // hurried: actions running on the board layer at the touch
  bool tap = false;         // hurried: a tap instead of a swipe
};

enum class SwapKind { Refused, Ordinary, ColourBomb, SpecialPair };

// What the game should make of a full swipe from (row, col) in `dir`, from the board's records.
SwapKind judgeSwap(int row, int col, Dir dir);

// How big a match the swap makes at its two cells (for a bot that likes specials).
int swapReward(int row, int col, Dir dir);

// True when the swap's new line (through either swapped cell) holds a special candy.
bool swapFiresSpecial(int row, int col, Dir dir);

// True when `names` is empty or the sprite shows one of its frames ("a.png|b.png").
bool showsOneOf(const eng::Sprite& sprite, const std::string& names);

}  // namespace soak
