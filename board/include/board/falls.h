// The falling rules on a bare grid of cell kinds and tile codes: which way one candy moves next
// and a whole settling pass. The game's gravity (gravity.cpp) decides every fall with these on a
// copy of the board and replays the moves on its records; the fill check (FillCheck.h) runs the
// same rules on a level that has just been read, so both can never disagree.
#pragma once

#include "board/BoardCodes.h"

namespace board {

/// The kinds (Candy::kind) and tile codes (Tiles::code) of the 16 x 8 board; row 0 at the bottom.
struct FallGrid {
  int kind[kRows][kColumns] = {};
  int tile[kRows][kColumns] = {};
};

enum class FallStep { kNone, kDown, kDownRight, kDownLeft, kJump };

struct FallMove {
  FallStep step = FallStep::kNone;
  int toRow = 0, toColumn = 0;
};

/// Where the candy at (row, column) moves by the first rule that applies (kNone: it stays).
FallMove nextFall(const FallGrid& grid, int row, int column);
/// The diagonal slide test: may the candy at (row, column) slide under its neighbour in
/// besideColumn?
bool slideAllowed(const FallGrid& grid, int row, int column, int besideColumn);

/// Receives each move a settling pass makes, in order, before the next one is decided.
struct FallListener {
  virtual void moved(int fromRow, int fromColumn, const FallMove& move) = 0;

 protected:
  ~FallListener() = default;
};

/// Moves candies on the grid pass after pass until a pass moves nothing; a pass takes the
/// candidates bottom row first, so a whole column moves down one cell per pass. Returns
/// whether anything moved.
bool settleFalls(FallGrid& grid, FallListener* listener = nullptr);

}  // namespace board
