// The swap rules on the cells themselves, apart from where the board keeps them: which path a
// swap of two neighbouring cells takes, and whether a cell stands in a line of three. The game
// asks them of its records (GameScene::swapPathFor, Utility::has_ChainatColumnRow); the level
// bot asks the same functions of its copy of the board, so the two never disagree on a swap.
#pragma once

#include "board/BoardCodes.h"

namespace board {

/// One cell of the playing area as the swap check sees it.
struct SwapCell {
  bool shown = false;  ///< its candy has a picture (an emptied cell or a hole has none)
  int kind = kHole;    ///< Candy::kind
  int specialType = kOrdinary;
  int tileCode = kTileHole;  ///< Tiles::code
  int stone = 0;             ///< its stone-grid value (GameScene::stones)
};

/// The kind of move a swap of two neighbouring cells is: Blocked by the board checks (a cell
/// without a picture, a stone, a blocker that stops swaps), Refused by the path table (a colour
/// bomb with an object), else its path; an Ordinary swap still needs a line of three.
enum class SwapPath { Blocked, Refused, ColourBomb, SpecialPair, Ordinary };

inline SwapPath swapPathOf(const SwapCell& a, const SwapCell& b) {
  if (!a.shown || !b.shown) return SwapPath::Blocked;
  if (stoneStopsSwaps(a.stone) || stoneStopsSwaps(b.stone)) return SwapPath::Blocked;
  if (stopsSwaps(a.tileCode) || stopsSwaps(b.tileCode)) return SwapPath::Blocked;
  if (a.kind == kColourBombKind)
    return isCollectable(b.kind) ? SwapPath::Refused : SwapPath::ColourBomb;
  if (b.kind == kColourBombKind)
    return isCollectable(a.kind) ? SwapPath::Refused : SwapPath::ColourBomb;
  if (a.specialType != kOrdinary && b.specialType != kOrdinary) return SwapPath::SpecialPair;
  return SwapPath::Ordinary;
}

/// Whether a candy of `kind` at (row, column) stands in a line of three or more of its colour,
/// across or up, within the playing area; kindAt(r, c) gives the kind of any other cell there.
template <class KindAt>
bool hasLineThrough(const KindAt& kindAt, int row, int column, int kind) {
  if (!isColour(kind) || !inPlayArea(row, column)) return false;
  int count = 1;
  for (int c = column - 1; c >= 0 && kindAt(row, c) == kind; --c) ++count;
  for (int c = column + 1; c < kPlayColumns && kindAt(row, c) == kind; ++c) ++count;
  if (count >= 3) return true;
  count = 1;
  for (int r = row - 1; r >= 0 && kindAt(r, column) == kind; --r) ++count;
  for (int r = row + 1; r < kPlayRows && kindAt(r, column) == kind; ++r) ++count;
  return count >= 3;
}

}  // namespace board
