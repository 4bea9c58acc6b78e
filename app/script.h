// The input script of a headless run or a window replay: one command a line, '#' starts a
// comment, time is virtual (1/60 s frames).
//
//   wait S                  advance S seconds (whole frames, rounded)
//   settle [MAX]            advance until input is on and the board is still (default 30 s);
//                           prints a warning on stderr when it is not still by then
//   await [MAX]             as settle (a still board with no swap waits for the game's
//                           shuffle), but also ends at once when the level's outcome is
//                           decided (won, lost), the offer or a first-appearance card waits for
//                           an answer, or the first-play guide for the first move
//   swipe R C DIR           touch down at the centre of cell (R, C), move 40 points towards
//                           DIR (left, right, up, down) on the next frame, lift on the frame after
//   touch X Y               put the finger down at (X, Y) and keep it there
//   release                 lift a finger put down by touch
//   drag X1 Y1 X2 Y2        finger down at 1, moves to 2 over 10 frames, lifts the frame after
//   tap X Y                 finger down at (X, Y), lifted on the next frame
//   key NAME                a key pressed and released: back, enter, space, left, right, up,
//                           down, pageup, pagedown
//   wheel N                 the mouse wheel turned N notches (positive: up, away from you)
//   dump                    print the state as one JSON line on standard output
//   screenshot FILE         write the window's picture to FILE (window runs; headless warns)
//   press NAME              tap the centre of the reachable button NAME (the dump's "buttons");
//                           a name not on screen stops the run with status 3
//   play LEVEL [SEED]       a new attempt of LEVEL from any screen, as --level LEVEL --seed SEED
//                           starts one (no SEED: the session's next attempt seed)
//   quit                    end the run
// Coordinates are design units, y up. A malformed line stops the run before anything is played:
// the error names the line, and the program exits with status 2.
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace app {

struct ScriptCommand {
  int line = 0;
  std::string name;
  std::vector<double> numbers;
  std::string text;  ///< direction, key name or file name
};

struct ScriptHooks {
  std::function<void()> frame;                            ///< advance one frame (and draw)
  std::function<bool(const std::string&)> screenshot;     ///< null in headless runs
  std::function<void()> dump;                             ///< print one dump line
  std::function<bool()> settled;                          ///< input on and board still
  std::function<bool()> quitting;                         ///< the game asked to end
  /// `await` ends early when this is true (null: never).
  std::function<bool()> decided;
  /// `await` counts a settled screen only when this is true (null: always): on the game
  /// screen, some swap would be accepted (else the game is about to shuffle).
  std::function<bool()> hasSwaps;
  /// `play`: starts the attempt; false with a message when the level cannot be played.
  std::function<bool(int level, const double* seed, std::string& error)> play;
};

/// The longest script line: a longer one is an error, and is not read further into memory.
inline constexpr size_t kMaxScriptLineBytes = 4096;
/// The largest script: a file over it is refused before it is read, standard input once this
/// much has come.
inline constexpr size_t kMaxScriptBytes = size_t(16) << 20;
/// The exit status of a script or an interactive input that cannot be read or parsed.
inline constexpr int kExitBadScript = 2;

/// Parses a whole script. On an error returns false and sets `error` to "LINE: message" (a bad
/// word is quoted by its first few characters only).
bool parseScript(std::istream& in, std::vector<ScriptCommand>& out, std::string& error);

/// The exit status of a run stopped by a `press` of a button that is not on screen.
inline constexpr int kExitMissingButton = 3;
/// The exit status of a script run stopped by a `play` of a level that cannot be played (the
/// same as a refused --level).
inline constexpr int kExitPlayRefused = 4;

/// Plays the commands; returns when they are done, on quit, or when the game ends. True when a
/// quit command ended it. A command that stops the run as a failure (a `press` of a missing
/// button) returns false and sets *exitStatus (when given) to the program's exit status.
/// A finger put down by `touch` is lifted at the end unless `keepFinger`.
bool runScript(const std::vector<ScriptCommand>& commands, const ScriptHooks& hooks,
               int* exitStatus = nullptr, bool keepFinger = false);

/// The interactive run: reads one command a line from `in` and plays it at once (a `dump` is
/// printed before the next line is read). A line that does not parse, or a `press` of a button
/// that is not on screen, is answered with one JSON line {"error": "line N: ..."} through
/// `answer`, and the run goes on. Ends at the end of the input, on `quit` (returns 1) or when
/// the game ends (returns 0). A line longer than kMaxScriptLineBytes is answered with an error
/// too, and ends the run (returns kExitBadScript): where it ends cannot be known without
/// reading it all.
int runInteractive(std::istream& in, const ScriptHooks& hooks,
                   const std::function<void(const std::string&)>& answer);

}  // namespace app
