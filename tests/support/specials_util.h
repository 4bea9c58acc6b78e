// Helpers for the special-candy and blocker tests: a match-free base board, art edits, goal
// lists, counters and recorded sounds.
#pragma once

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "board/Candy.h"
#include "board/GameScene.h"
#include "engine/audio.h"
#include "engine/sprite.h"
#include "goals/SpecialTargetSprite.h"

namespace specials_test {

/// Colour (c + 2r) % 5 + 1: no two neighbours in a row or a column share a colour.
inline std::vector<std::string> baseBoard() {
  return {"51234512",   // row 7
          "34512345", "12345123", "45123451", "23451234", "51234512", "34512345",
          "12345123"};  // row 0
}

/// The art with cell (row, col) replaced (rows counted from the bottom).
inline std::vector<std::string> with(std::vector<std::string> art,
                                     std::initializer_list<std::tuple<int, int, char>> cells) {
  for (auto [row, col, ch] : cells) art[7 - row][col] = ch;
  return art;
}

/// The art of `board` with every cell of `cleared` shown as '-' (emptied).
inline std::vector<std::string> clearedAt(std::vector<std::string> art,
                                          const std::vector<std::pair<int, int>>& cleared) {
  for (auto [row, col] : cleared) art[7 - row][col] = '-';
  return art;
}

/// 8 x 8 tile codes, all `fill`, with some cells changed; top row first like the art.
inline std::vector<std::vector<int>> codes(
    std::initializer_list<std::tuple<int, int, int>> cells, int fill = 1) {
  std::vector<std::vector<int>> c(8, std::vector<int>(8, fill));
  for (auto [row, col, v] : cells) c[7 - row][col] = v;
  return c;
}

inline std::vector<int> goalsOf(std::initializer_list<std::pair<int, int>> kindCounts) {
  std::vector<int> goals(22, 0);
  for (auto [kind, count] : kindCounts) goals[kind - 1] = count;
  return goals;
}

/// Count still needed for goal `kind` in the heads-up area (-1 when it is not a goal).
inline int remaining(GameScene* g, int kind) {
  for (SpecialTargetSprite* t : g->hudTargets)
    if (t && t->targetKind == kind) return t->remaining;
  return -1;
}

/// How many times `file` was played since the recorder was last emptied.
inline int played(const std::string& file) {
  const auto& calls = eng::Audio::recorder()->calls();
  return int(std::count(calls.begin(), calls.end(), "effect " + file));
}

inline void clearSounds() { eng::Audio::recorder()->takeCalls(); }

/// True when the sprite shows the named sprite-sheet frame.
inline bool shows(eng::Sprite* sprite, const std::string& frame) {
  return sprite && sprite->getSpriteFrame() &&
         sprite->getSpriteFrame() == eng::SpriteFrameCache::get()->getSpriteFrameByName(frame);
}

inline Candy* cell(int row, int col) { return GameScene::candy_List[row][col]; }

}  // namespace specials_test
