// The bot's view of a settled board and its three ways of choosing a swap.
//
// A Snapshot copies what the player can see (and the hidden reservoir rows, which decide the
// next falls) out of the game's board arrays. The policies judge every legal swap on a small
// model of the rules in this folder: it clears the lines a swap makes, sets off the specials in
// them, applies the blocker rules and counts progress towards the level's goals. The model is
// only a guide for choosing; the move itself is always played by the real game.
//
//   random   any legal swap, uniformly
//   greedy   the swap with the best immediate value: goal progress first, then specials and
//            special combinations, then score; ties broken at random
//   cascade  greedy over the whole chain a swap sets off: after the first clear the model lets
//            the candies fall (from the reservoir rows, which are known) and keeps clearing the
//            lines that form, so swaps that start cascades are found; near-ties at random
//   specials seeks specials and combinations, whatever the goals: two neighbouring specials
//            swapped together first (a colour bomb counts as one), else a colour bomb with the
//            colour most common on the board, else the swap making the longest line; ties at
//            random. It plays the combinations often, to test them and to tune levels by them
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "board/BoardCodes.h"

class GameScene;

namespace bot {

enum class Policy { Random, Greedy, Cascade, Specials };

/// "random", "greedy", "cascade" or "specials"; false for any other name.
bool policyFromName(const std::string& name, Policy& out);
const char* policyName(Policy p);

struct Snapshot {
  int kind[16][8] = {};     ///< candy kinds (-2 stone, -1 empty, 0 hole, 1-5, 6-8, 12)
  int special[16][8] = {};  ///< special types 0-4
  int code[16][8] = {};     ///< tile codes
  int stone[8][8] = {};     ///< stone strengths
  bool marker[8][8] = {};   ///< collectable markers
  bool sprite[16][8] = {};  ///< the cell shows a picture
  int need[goal::kKindCount + 1] = {};  ///< goal kind -> count still needed (index 0 unused)
  bool anyGoal = false;     ///< false: a score-only level
};

/// The current board of the running game screen, with the goals of `game`.
Snapshot takeSnapshot(const GameScene* game);

enum class SwapKind { Refused, Ordinary, ColourBomb, SpecialPair };

struct Move {
  int row = 0, col = 0;  ///< the touched cell
  int dr = 0, dc = 0;    ///< towards the neighbour (one of them is +-1)
  SwapKind kind = SwapKind::Refused;
};

/// Every swap the game accepts on this board (each pair once, touched at the lower-left cell).
std::vector<Move> legalMoves(const Snapshot& s);

/// The value of a move under the policy's model (higher is better).
double moveValue(const Snapshot& s, const Move& m, bool cascades);

/// The policy's choice among `moves` (not empty); `rng` breaks ties.
Move chooseMove(Policy p, const Snapshot& s, const std::vector<Move>& moves, std::mt19937& rng);

}  // namespace bot
