// What keeps a level file from being played or won, in one place for every designer tool: the
// asset tool's `check`, the browser editor's live problems list (compiled into its page) and
// the tests. The game itself never calls it; it only refuses what it cannot read.
//
// A file is checked in three steps: the JSON Schema of the level format (data/Level/
// level.schema.json, when the caller gives its text), the game's own reader (the faults that
// refuse a file), the fill check (cells no falling candy reaches while the blockers stand) and
// the goals against the board (goal counts above what the board holds, goals the screen has no
// counter for, object goals without an object, no moves).
#pragma once

#include <string>
#include <vector>

#include "board/level_file.h"

namespace board {

struct LevelProblem {
  /// What kind of fault: "schema" (breaks the file format), "refused" (the game will not open
  /// it), "goal" (a goal the board cannot meet), "counters" (more goals than the screen shows),
  /// "moves" (no move to play), "fill" (a cell no candy can reach).
  std::string kind;
  std::string message;
  int row = -1, column = -1;  ///< the cell it is about (row 0 at the bottom), or -1
  int goalKind = 0;           ///< the goal kind 1..22 it is about, or 0
};

/// Every problem of the level file `text` played as level `level` (1..192; another number is
/// read as a level from 5 on, where every code is allowed). `schemaText`, when not empty, is
/// the level format's JSON Schema. An empty list means the level can be played and won as far
/// as these checks see.
std::vector<LevelProblem> checkLevelText(const std::string& text, int level,
                                         const std::string& schemaText = "");

/// The fill check (board/FillCheck.h) on a file that the reader took: one "fill" problem per
/// cell no falling candy reaches while the blockers stand.
std::vector<LevelProblem> checkLevelFill(const LevelFile& file, int level);

/// The goal checks alone, on a file that the reader took.
std::vector<LevelProblem> checkLevelGoals(const LevelFile& file, int level);

/// Checks `text` against the JSON Schema `schemaText` (RapidJSON's validator). True when it
/// passes; else `fault` names the first place that does not ("#/a/3/2: ...").
bool matchesLevelSchema(const std::string& text, const std::string& schemaText,
                        std::string& fault);

/// The problems as a JSON array of {"kind", "message", "row", "column", "goal"} objects.
std::string problemsJson(const std::vector<LevelProblem>& problems);

/// The number of goal kinds a level file asks for (non-zero "target_2" entries).
int usedGoalCount(const LevelFile& file);

}  // namespace board
