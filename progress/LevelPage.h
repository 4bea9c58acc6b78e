// LevelPage: the level map page, and the player's saved progress it loads.
//
// Progress lives in three process-wide variables: CandyChain::no_of_stars and
// CandyChain::bestScores (192 entries each, entry n - 1 for level n; board/CandyChain.h) and
// LevelPage::unlockLevelNumber. They are stored in the settings store (eng::Settings) under
// "StarValues" and "BestScores" (number lists, see below) and "unlockValue" (an integer).
//
// Number-list format: the entries in index order as signed decimals separated by single commas,
// no comma before the first or after the last ("3,2,1,0,...,0"). Reading is forgiving, so a
// damaged save never stops the game and never spills outside the arrays:
//  - fields are the pieces between commas; a trailing comma adds no field; "" has no field;
//  - leading white space is skipped, then an optional sign and digits; anything after the digits
//    is ignored; a field without digits reads 0;
//  - a number that does not fit in 32 bits reads 0 (like any other damaged field);
//  - fields past the 192nd are ignored; entries with no field stay as they were.
//
// Loading happens each time the level map is built (loadProgress); saving only when a level is
// won (saveWonLevel, from the win panel). The files: progress/progress.cpp.
#pragma once

#include <string>

#include "engine/node.h"

class LevelPage : public eng::Layer {
 public:
  /// The number of levels the game has room for (and of fields in every stored list).
  static constexpr int kLevelCount = 192;

  /// The highest level the player may start; 0 until the level map loads it.
  static int unlockLevelNumber;
  /// The sound switch: true at start, never saved. Sounds play only while it is true.
  static bool soundVolume;

  /// Reads `text` as a number list into CandyChain::no_of_stars.
  static void stringtoarrayforstars(const std::string& text);
  /// Reads `text` as a number list into CandyChain::bestScores.
  static void stringtoarrayforscores(const std::string& text);
  /// Reads a number list into `out` (at most `capacity` entries). The shared reader of the two
  /// above; public for tests.
  static void readNumberList(const std::string& text, int* out, int capacity);

  /// Loads the progress from the settings store: "unlockValue" (default 1), "StarValues" and
  /// "BestScores" (default ""). Called each time the level map is built.
  static void loadProgress();
  /// The save made when level `levelNumber` is won with `levelScore` (the win panel calls it):
  /// unlocks the next level when this was the highest unlocked one, keeps the best score, writes
  /// the three entries and flushes the store. Winning level 192 never changes "unlockValue".
  /// False when the store could not be written (the old save is left as it was).
  static bool saveWonLevel(int levelNumber, int levelScore);
  /// True once loadProgress has run in this process. A save made before that (a level opened
  /// straight from the command line) first merges the stored progress in, so it never wipes it.
  static bool progressLoaded;

  // ===== The level map page itself (screens/, later) ========================================
};
