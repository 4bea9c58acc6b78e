// One run of the bot: a level played to its end on the real game screen, headless.
#pragma once

#include <cstdint>
#include <string>

#include "bot/policy.h"

namespace bot {

struct RunResult {
  bool won = false;
  bool stuck = false;     ///< the board never settled (a fault of the game, counted as a loss)
  int movesLeft = 0;
  int movesMade = 0;
  int refused = 0;        ///< swaps that make a line but that the game did not take
  int score = 0;
  int stars = 0;          ///< 0-3, from the score when the win panel opened (0 on a loss)
  double progress = 0;    ///< share of the goals reached, 0-1 (1 on a win)
  double gameSeconds = 0; ///< game time played
};

/// Sets up the headless engine, the files (data root and optional overlay folder), the sprite
/// sheets and a throw-away settings store, once per process. False with `error` set when the
/// asset pack is missing.
bool setUpGame(const std::string& dataDir, const std::string& overlayDir, std::string& error);

/// Opens a settings store of this process's own (a won run saves progress into it; the bot
/// never touches the player's): in /dev/shm when there is one. Call it again after a fork, so
/// that workers never wait for each other's lock. Returns the file's path (remove it at the end).
std::string openOwnSettings();

/// Whether level `number`'s file can be played; `error` says why not.
bool levelPlayable(int number, std::string& error);

/// Plays level `number` once. The game's generator and the bot's own are seeded from `seed`,
/// so a run replays exactly. The level counts as played before (no first-play guide). Runs play
/// one after another in a process: each is a level attempt of its own, with one board per
/// process (the game's state is process-wide).
/// `quickEnd`: a won run stops when the cascade that met the goals has played, instead of
/// playing the end of level to the win panel (about three times faster; the stars then miss the
/// final bonus).
RunResult playRun(int number, uint32_t seed, Policy policy, bool quickEnd = false);

/// The seed of run `run` of `level` in a batch seeded `base` (--seed): a mix of the three
/// numbers, never 0. Every runner of the bot (the program's workers, the browser editor's)
/// plays run i of a level from this seed, so their reports are the same.
uint32_t runSeed(uint32_t base, int level, int run);

/// Stars of a score on a level with score target `target` (the star bar's thresholds).
int starsFor(int score, int target);

}  // namespace bot
