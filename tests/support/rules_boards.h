// Boards shared by the swap, clearing, gravity and tick tests.
//
// The pattern board gives cell (r, c) the colour ((c + 2r) mod 4) + 1. Side by side cells always
// differ and a column alternates two colours, and that stays true however far each column falls,
// so a pattern board (with a pattern reservoir) never cascades by itself: every line a test sees
// is one it placed. Colour 5 is left free for the lines the tests place.
#pragma once

#include <string>
#include <vector>

#include "board/Candy.h"
#include "board/GameScene.h"
#include "effects/MySprite.h"
#include "fixture.h"

namespace rules_test {

inline char patternAt(int row, int col) { return char('1' + (col + 2 * row) % 4); }

/// Rows `top` down to `bottom` of the pattern, top first (board: 7..0, reservoir: 15..8).
inline std::vector<std::string> pattern(int top, int bottom) {
  std::vector<std::string> rows;
  for (int r = top; r >= bottom; --r) {
    std::string line;
    for (int c = 0; c < 8; ++c) line += patternAt(r, c);
    rows.push_back(line);
  }
  return rows;
}
inline std::vector<std::string> patternBoard() { return pattern(7, 0); }
inline std::vector<std::string> patternReservoir() { return pattern(15, 8); }
/// A level whose board and reservoir are the pattern.
inline TestLevel patternLevel() {
  TestLevel l;
  l.board = patternBoard();
  l.reservoir = patternReservoir();
  return l;
}

/// Sets one cell of an art board (top row first) by board row.
inline void put(std::vector<std::string>& art, int row, int col, char ch) {
  art[7 - row][col] = ch;
}

/// The pattern level with one swap, in the bottom-left corner: (0, 2) up lines up 5-5-5 in row 0.
/// Tests that touch a board and rely on the touch restarting the idle count use it: a board
/// without any swap is shuffled even while the player keeps touching it.
inline TestLevel patternLevelWithASwap() {
  TestLevel l = patternLevel();
  put(l.board, 0, 0, '5');
  put(l.board, 0, 1, '5');
  put(l.board, 1, 2, '5');
  return l;
}

/// Empties a cell the way a clear leaves it: kind -1, no picture.
inline void clearCell(int row, int col) {
  Candy* c = GameScene::candy_List[row][col];
  c->kind = -1;
  c->specialType = 0;
  if (c->sprite) {
    c->sprite->removeFromParent();
    c->sprite = nullptr;
  }
}

/// Number of children of the board layer at this z-order (and, when scale > 0, this scale).
inline int boardChildrenAt(int z, float scale = 0.0f) {
  int n = 0;
  for (const auto& child : GameScene::gamePlayLayer->getChildren())
    if (child->getLocalZOrder() == z && (scale <= 0.0f || child->getScale() == scale)) ++n;
  return n;
}

}  // namespace rules_test
