// What the bot found out about each level: the numbers of the table, the JSON report and the
// plot, and the designed difficulty curve they are measured against.
#pragma once

#include <string>
#include <vector>

#include "bot/play.h"

namespace bot {

/// The designed curve: per level the band of greedy win rate it should sit in, and which
/// levels are the harder "pinch" levels that end a group.
struct Curve {
  double low[193] = {}, high[193] = {};  ///< indexed by level number; [0, 1] when not given
  bool pinch[193] = {};
  bool loaded = false;
};

/// Reads the curve file ({"bands": [[low, high], ...] from level 1, "pinch": [levels]}).
/// False with `error` set when the file exists but cannot be read; a missing file gives the
/// band [0, 1] everywhere.
bool loadCurve(const std::string& path, Curve& out, std::string& error);
/// The same from the file's text; on a fault `out` is left with the band [0, 1] everywhere.
bool parseCurve(const std::string& text, Curve& out, std::string& error);

struct LevelStats {
  int level = 0;
  std::string error;  ///< not empty: the level could not be played (the rest is empty)
  int runs = 0, wins = 0, stuck = 0;
  double winRate = 0, best5WinRate = 0;
  double medianMovesLeft = 0;  ///< over the wins (0 without any)
  double medianScore = 0;
  double medianWinScore = 0;   ///< over the wins, at the win panel (0 without any)
  double stars[4] = {};        ///< shares of runs ending with 0-3 stars
  double gameSeconds = 0;      ///< game time of all runs together
  double band[2] = {0, 1};
  bool pinch = false;
  bool inBand() const { return error.empty() && winRate >= band[0] && winRate <= band[1]; }
};

/// Sums up one level's runs (in run order).
LevelStats summarise(int level, const std::vector<RunResult>& runs, const Curve& curve);

/// `s` as a JSON string literal (quotes, backslashes and control characters escaped).
std::string jsonText(const std::string& s);

/// The table printed on standard output.
std::string table(const std::vector<LevelStats>& levels);

/// The JSON report ({"policy", "runsPerLevel", "seed", "levels": [...]}); numbers are
/// rounded so that reports compare byte for byte.
std::string jsonReport(const std::vector<LevelStats>& levels, const std::string& policy,
                       int runsPerLevel, unsigned seed);

/// Reads back what the plot needs from a JSON report (jsonReport's): per level the win rate,
/// band, pinch flag or error, in rising level order. False with `error` set on a fault.
bool parseReport(const std::string& text, std::vector<LevelStats>& levels, std::string& policy,
                 int& runsPerLevel, std::string& error);

/// Draws the win rate against the level number over the designed band into a PNG file.
bool writePlot(const std::string& path, const std::vector<LevelStats>& levels,
               const std::string& title);

}  // namespace bot
