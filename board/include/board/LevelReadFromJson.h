// LevelReadFromJson: reads one level file ("Level/<n>.json") into the level parameters and the
// board arrays. Never instantiated; everything is static.
//
// File: a JSON object with
//   "target"   integer        score target
//   "gap"      integer        board shift to the right, in half cells
//   "move"     integer        number of moves
//   "a"        up to 16 rows of up to 8 integers, bottom row first: cell codes (on levels 1..4
//              rows 0..7 are also the starting colours, 0..5)
//   "target_2" up to 22 integers: goal count per goal kind 1..22
//   "b"        up to 8 rows of integers 0..30, bottom row first: stones (1..29) and collectable
//              markers (30); values after the eighth in a row are ignored
// A key that is missing keeps the value the previous level left.
//
// A file that cannot be played (missing, unreadable, larger than 4 MB, not JSON, root not an
// object, arrays too big, values that are not integers, colours outside 0..5 on levels 1..4,
// stone values outside 0..30, a "target" outside 0..100000000, a "move" outside 0..9999, a goal
// count outside 0..9999, an "a" with fewer than 16 rows of 8 values) is refused as a whole:
// read_Json returns false, changes nothing and lastError names the file and the fault; the
// reader prints nothing, the caller decides what the player sees. A file without "a" is
// playable only when an earlier level left a background record in every cell.
//
// Background records: each good read with "a" makes 128 fresh Tiles for GameScene::tile_Array.
// The level attempt's owner (BoardState) keeps them, and the previous level's records one read
// longer (the screen being left may still be fading out), then frees them.
#pragma once

#include <string>

#include "board/BoardCodes.h"
#include "engine/ref.h"

class LevelReadFromJson : public eng::Ref {
 public:
  ~LevelReadFromJson() override;

  // Fields of the level attempt's owner (board/BoardState.h); a new attempt keeps them, so a
  // key a file leaves out keeps the previous level's value.
  static int& target;
  static int& drawing_Gap;
  static int& moves;
  static int (&target_Values)[goal::kKindCount];
  static int (&level_Array)[16][8];

  /// The file of level `number` in the search paths: "Level/<number>.json". Every part of the
  /// program names a level's file through this.
  static std::string fileName(int number);

  /// Reads the named level file (resolved through the search paths); uses
  /// GameScene::currentLevelNumber for the starting colours. True when the level can be played
  /// (and was loaded); false when it was refused (nothing changed; see lastError).
  static bool read_Json(const std::string& fileName);
  /// Why the last read_Json refused its file ("<file>: <fault>"); empty after a good read.
  static std::string& lastError;

  /// A random starting colour 1..5 for cell (row, column) that does not complete a line of
  /// three with the two cells to its left or the two below it.
  static int createIntialArray(int row, int column);
};
