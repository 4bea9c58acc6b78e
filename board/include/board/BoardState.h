// BoardState: everything one level attempt plays with, in one object with one reset.
//
// The rules are written against static names (GameScene::candy_List, Utility::fill_Matrix,
// CandyChain::T_LCandyList, LevelReadFromJson::moves, ...). Those names are static reference
// members bound to the fields of the one process-wide BoardState below, so callers keep
// writing exactly what they wrote; what stands behind them is this object.
//
// Life of a level attempt:
//   - The game layer (Controller) starts an attempt with BoardState::beginAttempt() before it
//     reads the level file: the shared random generator is re-seeded from the attempt's own
//     seed (attemptSeed), and resetForLevel() puts every per-attempt field back to its start
//     value. The test fixture and the benchmarks go through the same game layer, so nobody
//     resets a field by hand anywhere else.
//   - The level reader fills the level-file block and makes the background records; the game
//     screen makes the candy records through adoptCandy(). Both kinds of record are owned
//     here (the raw arrays only point at them).
//   - The screen being left may still be on show (a fade) when the next attempt starts. Its
//     board layer is stopped (no tick, no actions) and its records are kept one attempt longer
//     as "retired", then freed: at most two attempts' records are ever alive, and only one
//     attempt's once the new screen has been built (releaseRetired()).
//
// Attempt seeds: the first attempt after the generator was seeded explicitly (eng::seedRandom:
// --seed S, a test's seed) takes that seed, so `--seed S --level N` replays that attempt alone.
// Every later attempt takes nextSeed(previous attempt's seed), a fixed mix of the previous
// attempt's seed: it does not depend on how the previous attempt was played, so the seeds of
// a session are S, f(S), f(f(S)), ... and each one is shown in the dump ("attemptSeed").
//
// Threads: there is one current board per process. The level bot runs its parallel jobs as
// forked worker processes, one board per process, so no per-thread board is needed; everything
// here is touched on the engine's main thread only.
//
// What is NOT here because it lasts across levels: progress (CandyChain::no_of_stars /
// bestScores, LevelPage::unlockLevelNumber), the sound switch (LevelPage::soundVolume), the
// level to open next (Controller::levelNo), the frame and texture caches, Candy::image_Name.
//
// Adding a per-level field: declare it in the right block below with its start value as the
// default member initializer. resetForLevel() assigns a fresh BoardState's values, so that is
// the one place (a field a new attempt keeps goes into BoardCarriedOver instead); if the field needs a static name, add a static reference member to its class
// and bind it in board/BoardState.cpp next to the others.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/BoardCodes.h"
#include "engine/node.h"
#include "engine/ref.h"

class Candy;
class Tiles;

// What a new attempt keeps from the one before, in one block: resetForLevel() starts from a
// fresh BoardState and moves this part of the old one over whole, so a field added here is
// carried over and a field added to BoardState is reset, with nothing else to write.
struct BoardCarriedOver {
  // ===== Level file (LevelReadFromJson); carried over between levels, see the top ============
  // A file that leaves out a key keeps what the previous level left here, so resetForLevel()
  // keeps this block; the reader overwrites what the file gives.
  /// Background records (owned below; a file without "a" keeps the previous level's).
  Tiles* tile_Array[board::kRows][board::kColumns] = {};
  /// Stones and collectable markers of rows 0-7 ("b"; rows the file leaves out are kept).
  int stones[board::kPlayRows][board::kPlayColumns] = {};
  int target = 0;
  int drawing_Gap = 0;
  int moves = 0;
  int target_Values[goal::kKindCount] = {};
  int level_Array[board::kRows][board::kColumns] = {};
  std::string lastError;

  // ===== Attempt bookkeeping ================================================================
  /// The seed the shared generator was re-seeded with when this attempt started.
  uint32_t attemptSeed = 0;
  /// Attempts started in this process (1 for the first).
  int attemptNumber = 0;

 protected:
  // The background records tile_Array points at, and the previous level's (see the top).
  eng::RefPtr<Tiles> liveTiles_[board::kRows][board::kColumns];
  std::vector<eng::RefPtr<Tiles>> retiredTiles_;
};

struct BoardState : BoardCarriedOver {
  using MatchGroup = std::vector<Candy*>;

  // ===== Board arrays (GameScene) ===========================================================
  Candy* candy_List[board::kRows][board::kColumns] = {};
  /// The board layer of the screen playing this attempt (owned by its GameScene).
  eng::Layer* gamePlayLayer = nullptr;
  int currentLevelNumber = 0;
  bool moved = false;
  /// The touched cell: point into the touched candy sprite's own cell fields, or null.
  int* touchedRow = nullptr;
  int* touchedColumn = nullptr;
  bool videoWatchedThisLevel = false;
  int hintcounter = 0;
  bool hintCheck = false;

  // ===== Swap, scoring, blockers (GameScene) ================================================
  int swapToRow = 0;
  int swapToCol = 0;
  int swapFromRow = 0;
  int swapFromCol = 0;
  int insceseScore = 50;
  /// What became of the latest swipe of this attempt (the dump's "lastSwipe"): a swipe the game
  /// never saw (input off, no candy under the finger) or swapped back counts as refused.
  enum class Swipe { None, Accepted, Refused };
  Swipe lastSwipe = Swipe::None;
  int candyZorder = board::kZCover;

  // ===== Match lists (Utility, CandyChain) ==================================================
  std::vector<eng::RefPtr<Candy>> all_CandyMatches;
  bool fill_Matrix = false;
  std::vector<MatchGroup> candyhorizonatallist;
  std::vector<MatchGroup> candyverticalList;
  std::vector<MatchGroup> ColorBombList;
  std::vector<MatchGroup> row_Eliminator;
  std::vector<MatchGroup> column_Eliminator;
  std::vector<MatchGroup> T_LCandyList;
  std::vector<eng::RefPtr<Candy>> specialCandyPositions;

  // ===== Navigation =========================================================================
  /// The player asked to leave the game screen (screens::leftGameScreen()).
  bool leftGameScreen = false;

  // ===== The attempt ========================================================================
  /// The one process-wide board.
  static BoardState& current();

  /// Starts a level attempt: picks and applies its seed, retires the previous attempt's
  /// records, stops the board layer being left and resets every per-attempt field.
  static void beginAttempt();
  /// The seed of the attempt after one that had `previous`.
  static uint32_t nextSeed(uint32_t previous);

  /// Every per-attempt field back to its start value. The level-file block is not touched:
  /// a level file that leaves a key out keeps the previous level's value (see
  /// LevelReadFromJson.h). Live candy records become retired ones (freed at the next reset or
  /// by releaseRetired()); candy_List is emptied.
  void resetForLevel();

  /// Keeps a candy record alive for this attempt and puts it into candy_List.
  void adoptCandy(eng::RefPtr<Candy> candy);
  /// Before a level file's new background records: the current ones become retired (the
  /// screen being left may still show their pictures), the ones retired before are freed.
  void retireTiles();
  /// Keeps a background record alive and points tile_Array at it.
  void adoptTile(int row, int column, eng::RefPtr<Tiles> tile);
  /// Frees the retired candy and background records (called once the screen that used them
  /// has gone, i.e. when the next game screen is built).
  void releaseRetired();
  /// Records alive through this owner (live and retired), for leak checks.
  size_t ownedCandyCount() const;
  size_t ownedTileCount() const;


 private:
  // Records of this attempt and of the one before it (see the top of this file).
  std::vector<eng::RefPtr<Candy>> liveCandies_;
  std::vector<eng::RefPtr<Candy>> retiredCandies_;
};
