// The fill check: can every playable cell of a level be filled by falling candy while the
// level's blockers stand? It runs the game's own falling rules (falls.h) on the level as read:
// every open cell starts empty, covered cells and stones stay where they are, the reservoir
// refills after each settling run as in play, until nothing moves. A cell still empty then
// would stay empty in play; the check names it and says why. A covered cell or a stone is
// checked the same way with only its own blocker gone (blockers break in any order: the bottom
// one of a stack of ice may go first).
//
// For tools (sweetswap-assets, the level editor, the designer script through sweetswap-assets):
// a plain result, no game records involved.
#pragma once

#include <string>
#include <vector>

#include "board/BoardCodes.h"

namespace board {

enum class FillReason {
  /// No falling candy reaches the cell even with every blocker gone: holes cut it off.
  kCutOffByHoles,
  /// Reached once the blockers are gone, but covers or stones that never fall stand above it.
  kUnderFixedBlockers,
  /// Cut off, and the designer said the area is sealed on purpose (its cells start filled and
  /// are refilled when its blockers break).
  kSealedOnPurpose,
};

struct UnfillableCell {
  int row = 0;  ///< 0 is the bottom row
  int column = 0;
  FillReason reason = FillReason::kCutOffByHoles;
};

struct FillReport {
  std::vector<UnfillableCell> cells;
  /// True when no cell is cut off unless the designer meant it.
  bool ok() const;
};

/// Checks a board given as level-file codes: tiles[r][c] the "a" cell codes of rows 0..15,
/// stones[r][c] the "b" values of rows 0..7 (1..29 a stone, 30 a marker). sealedMeant marks
/// every cut-off cell as meant.
FillReport checkFill(const int (&tiles)[kRows][kColumns],
                     const int (&stones)[kPlayRows][kPlayColumns], bool sealedMeant = false);

/// Checks the level the reader loaded last (GameScene::tile_Array and the stones it read).
FillReport checkLoadedLevel(bool sealedMeant = false);

/// "cut off by holes", "under blockers that do not fall", "sealed on purpose".
const char* fillReasonText(FillReason reason);
/// "row 3, column 4: cut off by holes" (rows and columns counted from 0, row 0 at the bottom).
std::string describe(const UnfillableCell& cell);

}  // namespace board
