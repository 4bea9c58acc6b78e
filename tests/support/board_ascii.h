// Small boards from ASCII art, for the board tests.
//
// Rows are written top first, as the board shows them (the first string is row 7). One character
// per column:
//   '1'..'5'  a candy of that colour            'a'..'e'  colour 1..5 with no picture
//   '.'       empty cell (-1)                   '#'       stone (-2)
//   'B'       colour bomb (12)                  'o'       collectable object (6)
//   'x'       hole (0)
// The reservoir rows 8..15 are holes. The records are kept alive by the helper until the next
// board replaces them.
#pragma once

#include <string>
#include <vector>

#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/Utility.h"
#include "effects/MySprite.h"
#include "engine/ref.h"

namespace board_ascii {

inline std::vector<eng::RefPtr<Candy>>& records() {
  static std::vector<eng::RefPtr<Candy>> r;
  return r;
}

/// Drops every record the helper made and empties GameScene::candy_List.
inline void clearBoard() {
  for (auto& row : GameScene::candy_List)
    for (auto& c : row) c = nullptr;
  records().clear();
}

inline Candy* makeCandy(char ch, int row, int column) {
  int kind = 0;
  bool picture = true;
  if (ch >= '1' && ch <= '5')
    kind = ch - '0';
  else if (ch >= 'a' && ch <= 'e')
    kind = ch - 'a' + 1, picture = false;
  else if (ch == '.')
    kind = -1, picture = false;
  else if (ch == '#')
    kind = -2;
  else if (ch == 'B')
    kind = 12;
  else if (ch == 'o')
    kind = 6;
  else
    kind = 0, picture = false;
  // Made as a hole, then given its contents, so no sprite frame is needed.
  eng::RefPtr<Candy> c(new Candy(0, row, column));
  c->kind = kind;
  if (kind == 12) c->specialType = 4;
  if (picture) {
    c->sprite = eng::RefPtr<MySprite>(new MySprite());
    c->sprite->setContentSize(eng::Size(84.0f, 84.0f));
    c->sprite->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    c->sprite->initOptions(kind, row, column);
  }
  records().push_back(c);
  return c.get();
}

/// Fills rows 0..7 from the art (8 strings of 8 characters, top row first).
inline void setBoard(const std::vector<std::string>& art) {
  clearBoard();
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 8; ++c) {
      char ch = 'x';
      if (r < 8 && art.size() == 8 && art[7 - r].size() == 8) ch = art[7 - r][c];
      GameScene::candy_List[r][c] = makeCandy(ch, r, c);
    }
}

/// "(row,col)" of every member, in order, e.g. "(0,0)(0,1)(0,2)".
template <class List>
std::string cells(const List& group) {
  std::string s;
  for (const auto& c : group)
    s += "(" + std::to_string(c->row) + "," + std::to_string(c->column) + ")";
  return s;
}

}  // namespace board_ascii
