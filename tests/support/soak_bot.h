// The soak bot shared by the soak tests: plays a level on the real game screen, swipe after
// swipe (sometimes hurried, sometimes random), and checks the board's invariants after every
// settle. See test_soak.cpp for how it plays. The move judging it plays by is in
// board_judge.h (no test framework needed there); the bot's body is soak_bot.cpp.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "board_judge.h"
#include "board/Candy.h"
#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Tiles.h"
#include "board/Utility.h"
#include "effects/MySprite.h"
#include "engine/director.h"
#include "engine/random.h"
#include "fixture.h"
#include "goals/SpecialTargetSprite.h"
#include "rules_boards.h"
#include "engine/settings.h"
#include "engine/widgets.h"
#include "screens/Controller.h"
#include "screens/Navigation.h"

namespace soak {

namespace fs = std::filesystem;

// Swipes a bot makes at most in one level (levels have up to 30 moves, the offer adds 5).
inline constexpr int kMaxMoves = 200;
inline constexpr size_t kMaxBoardChildren = 400;

int seedsPerLevel(int fallback = 6);

class SoakBot : public GameFixture {
 protected:
  // Opens shipped level `number` with the game's generator seeded by `seed`; the level counts
  // as played before, so levels 1-4 show no first-play guide.
  bool startShippedLevel(int number, unsigned seed);

  bool levelDone() { return game()->levelComplete(); }
  // The won level's bonus and special sweep (one special every 3 s) outlast a settle.
  bool endShowRunning() { return game()->finalBonusRunning; }

  // Input is expected back after a settle while moves are left, the goals are not yet met (a
  // met level keeps input off for the end-of-level show) and no panel is up.
  bool inputExpected();

  // Actions on the board layer that keep it from being settled: all but a waiting hint or
  // shuffle (the player may move meanwhile; the move cancels them).
  static size_t layerStepsPending();

  // Runs frames until nothing on the board moves, no refill is due, the board layer's own
  // timed steps (the end of a gravity run) have played and, when expected, input is back on.
  bool settleBoard(double maxSeconds = 30.0);

  std::string unsettledWhy();

  std::string context() const;

  // Every invariant of a settled board; the first broken one is returned as a message.
  std::string brokenInvariant();

  // Further invariants of a particular soak ("" when they hold).
  virtual std::string extraInvariant() { return ""; }

  // One swipe, settled and checked. `expect` is what the game should do with it (judged before
  // the swipe); a full swipe the game handles differently is a failure too.
  bool play(const Swipe& s);

  // A player who does not wait for the board: a legal swap, then, `wait` frames later or as
  // soon as input is back (sometimes a little later still), a tap or another swap that looks
  // legal on whatever the board shows then. Either way one or two moves are used.
  bool playHurried(const Swipe& first, int wait);

  // A player who keeps the finger down: a legal swap, then, as soon as input is back, a finger
  // put down on some cell and held while the board may still be collecting objects or about to
  // refill, sometimes with a second finger tapping meanwhile, then moved 40 points and, a while
  // later, lifted. One or two moves are used.
  bool playHeld(const Swipe& first);

  // After a swap followed by a second touch: the board settles, one or two moves were used (the
  // second touch may have been refused), and every invariant holds.
  bool settledAfterOneOrTwoMoves(int movesBefore, const char* what);

  Swipe randomSwipe();

  // A legal swap, or false when the board offers none. Special combinations are taken more
  // often than their share so that the combination effects get played.
  bool legalSwap(Swipe& out);

  void playLevel(int number, unsigned seed);

  // Opens a custom level with the game's generator and the bot's seeded from `level.seed`;
  // `prepare` may then place specials (setCandy) before the first move.
  bool startCustomLevel(const TestLevel& level);

  // Takes the current board as the start: its holes and score.
  void rememberStart();

  // The bot's moves on an open, settled level (see the top of test_soak.cpp), then the level's
  // end through its panels (finishLevel).
  void playMoves();

  // No legal swap on the board: the game shuffles it after the next end check. True with a
  // legal swap in `out` once the shuffle has landed. A watchdog fails the test when the board
  // waits with input on for more than 10 s of game time (kWatchdogSeconds) without being
  // shuffled or the level ending; with keepsTrying_ the bot swipes at random meanwhile (every
  // swipe must be refused), as a player who does not give up would.
  bool waitForShuffle(Swipe& out);
  static constexpr double kWatchdogSeconds = 10.0;
  bool keepsTrying_ = false;
  int watchdogStops_ = 0;

  // The centre of a panel button on screen, or false when no such button answers now.
  bool buttonCentre(const std::string& name, eng::Vec2& at);
  bool onAButton(const eng::Vec2& at);
  void press(const eng::Vec2& at);

  // Plays the rest of the moves the game grants when the bot takes the extra-moves offer.
  bool extraMovesTaken_ = false;

  // The moves are used up or the goals are met: the end-of-level show runs to a panel, the bot
  // answers it (the offer once with "watch", else "close"; a result panel with one of its two
  // buttons) and the game screen is left for the level map.
  void finishLevel();

  bool preferSpecials_ = false;
  bool heldTouches_ = false;  // playMoves also plays held touches (playHeld)
  bool holes_[8][8] = {};
  int lastScore_ = 0;
  std::map<const SpecialTargetSprite*, int> lastRemaining_;
  int level_ = 0;
  unsigned seed_ = 0;
  std::vector<Swipe> log_;
  std::mt19937 bot_;
};

}  // namespace soak
