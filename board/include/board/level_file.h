// A level file as the reader sees it, checked but not yet stored: what the game reads
// (LevelReadFromJson::read_Json) and what the designer tools check (board/level_check.h) come
// from the same parse, so a tool never passes a file the game refuses.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "board/BoardCodes.h"

namespace board {

struct LevelFile {
  std::optional<int> target, gap, move;
  bool hasBoard = false;
  int cells[16][8] = {};  ///< "a": tile codes, row 0 (the bottom row) first
  int goalCount = 0;      ///< values "target_2" gives (up to 22)
  int goals[goal::kKindCount] = {};  ///< goal count per goal kind 1..22 (index kind - 1)
  bool hasStones = false;
  int stoneRowCount = 0;
  std::array<int, 8> stoneRowLength{};
  int stones[8][8] = {};  ///< "b": stone strength 1..29, marker 30, row 0 first
};

/// Parses and checks a level file's text for level `level` (the number decides whether rows
/// 0..7 are starting colours, levels 1..4, or tile codes). False with `fault` set (no file
/// name) when the game would refuse it; a missing key is not a fault here (the game keeps the
/// previous level's value), except where the caller says so.
bool parseLevelText(const std::string& text, int level, LevelFile& out, std::string& fault);

}  // namespace board
