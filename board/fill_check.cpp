// The fill check (FillCheck.h) on the game's falling rules (falls.h).
#include <string>

#include "board/BoardState.h"
#include "board/FillCheck.h"
#include "board/Tiles.h"
#include "board/falls.h"

namespace board {

namespace {

// Any colour: the check only asks whether a candy gets there.
constexpr int kSomeCandy = kFirstColour;

bool isStone(const int (&stones)[kPlayRows][kPlayColumns], int r, int c) {
  return r < kPlayRows && board::isStone(stones[r][c]);
}

// The empty cells left once falling candy has reached everything it can. Open cells start
// empty; covered cells hold a candy that never moves; stones stay. `withoutBlockers` opens every
// cover and takes every stone away; `opened` (row * 8 + column, or -1) only that cell's.
void settled(const int (&tiles)[kRows][kColumns], const int (&stones)[kPlayRows][kPlayColumns],
             bool withoutBlockers, int opened, bool (&empty)[kPlayRows][kPlayColumns]) {
  FallGrid g;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      const bool open = withoutBlockers || r * kColumns + c == opened;
      int tile = tiles[r][c];
      if (open && isCover(tile)) tile = kTilePlain;
      g.tile[r][c] = tile;
      if (!isActiveTile(tile)) g.kind[r][c] = kHole;
      else if (r >= kPlayRows) g.kind[r][c] = kSomeCandy;  // the full reservoir
      else if (isStone(stones, r, c) && !open) g.kind[r][c] = kStone;
      else if (!isOpenTile(tile)) g.kind[r][c] = kSomeCandy;
      else g.kind[r][c] = kEmpty;
    }
  // Settle, refill the reservoir as fillTopRow does, again, until a settling run moves nothing.
  // Every run that moves brings at least one candy into the playing area or lower in it, so the
  // bound is never reached on a real board; it only keeps a broken grid from looping.
  for (int run = 0; run < kCells * kRows && settleFalls(g); ++run)
    for (int r = kPlayRows; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c)
        if (g.kind[r][c] == kEmpty && isActiveTile(g.tile[r][c])) g.kind[r][c] = kSomeCandy;
  for (int r = 0; r < kPlayRows; ++r)
    for (int c = 0; c < kColumns; ++c) empty[r][c] = g.kind[r][c] == kEmpty;
}

}  // namespace

bool FillReport::ok() const {
  for (const UnfillableCell& c : cells)
    if (c.reason != FillReason::kSealedOnPurpose) return false;
  return true;
}

FillReport checkFill(const int (&tiles)[kRows][kColumns],
                     const int (&stones)[kPlayRows][kPlayColumns], bool sealedMeant) {
  bool emptyWith[kPlayRows][kPlayColumns], emptyWithout[kPlayRows][kPlayColumns];
  settled(tiles, stones, false, -1, emptyWith);
  settled(tiles, stones, true, -1, emptyWithout);
  // A covered cell or a stone becomes a cell to fill once its own blocker breaks, and blockers
  // break in any order: each one is checked with only its own blocker gone.
  for (int r = 0; r < kPlayRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      if (!isActiveTile(tiles[r][c]) || (isOpenTile(tiles[r][c]) && !isStone(stones, r, c)))
        continue;
      bool alone[kPlayRows][kPlayColumns];
      settled(tiles, stones, false, r * kColumns + c, alone);
      emptyWith[r][c] = alone[r][c];
    }
  FillReport report;
  for (int r = 0; r < kPlayRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      if (!emptyWith[r][c]) continue;
      FillReason why =
          emptyWithout[r][c] ? FillReason::kCutOffByHoles : FillReason::kUnderFixedBlockers;
      if (sealedMeant) why = FillReason::kSealedOnPurpose;
      report.cells.push_back({r, c, why});
    }
  return report;
}

FillReport checkLoadedLevel(bool sealedMeant) {
  BoardState& b = BoardState::current();
  int tiles[kRows][kColumns];
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) tiles[r][c] = b.tile_Array[r][c] ? b.tile_Array[r][c]->code : 0;
  return checkFill(tiles, b.stones, sealedMeant);
}

const char* fillReasonText(FillReason reason) {
  switch (reason) {
    case FillReason::kCutOffByHoles: return "cut off by holes";
    case FillReason::kUnderFixedBlockers: return "under blockers that do not fall";
    case FillReason::kSealedOnPurpose: return "sealed on purpose";
  }
  return "";
}

std::string describe(const UnfillableCell& cell) {
  return "row " + std::to_string(cell.row) + ", column " + std::to_string(cell.column) + ": " +
         fillReasonText(cell.reason);
}

}  // namespace board
