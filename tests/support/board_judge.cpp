/*
 * Answers questions about the current board by reading the game's records and tile codes, without
 * moving a candy or touching the screen. A swap is judged in two stages: the two cells are put to
 * the game's swap rules, and if those call the swap ordinary, it is tried on a copied grid of
 * kinds that is then searched for a line. The same copy-and-swap step serves the functions that
 * measure a match or look for a special in it. Picture checks work as a pair, one function naming
 * the acceptable frames and another comparing a sprite with them. Row 0 is the bottom row
 * throughout.
 */
#include "board_judge.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/Tiles.h"
#include "board/blocker_kinds.h"
#include "board/goal_kinds.h"
#include "board/swap_rules.h"
#include "engine/sprite.h"

namespace soak {

const char* dirName(Dir d) {
  switch (d) {
    case Dir::Left: return "Left";
    case Dir::Right: return "Right";
    case Dir::Up: return "Up";
    case Dir::Down: return "Down";
  }
  return "?";
}

// Up adds to the row because rows count from the bottom: from (2, 5), Up leads to (3, 5) and Left
// to (2, 4).
void stepOf(Dir d, int& dr, int& dc) {
  dr = dc = 0;
  switch (d) {
    case Dir::Left: dc = -1; break;
    case Dir::Right: dc = 1; break;
    case Dir::Up: dr = 1; break;
    case Dir::Down: dr = -1; break;
  }
}

// An empty result means any picture is accepted, which is also the answer for kinds or stone
// values without a known picture. showsOneOf() splits the '|' form back into names.
std::string expectedFrame(const Candy& candy, int stone) {
  const int k = candy.kind;
  if (k == board::kStone) {
    const board::BlockerKind* kind = board::stoneKindOf(stone);
    return kind ? kind->pictureOf(stone) : "";
  }
  // Objects placed at the start show "special_k"; replacements show their goal's icon.
  if (board::isCollectable(k))
    return "special_" + std::to_string(k) + ".png|" + goal::goalKindOf(k)->icon;
  if (k == board::kColourBombKind) return "12.png";
  if (!isColour(k)) return "";
  switch (candy.specialType) {
    case 0: return "simple" + std::to_string(k) + ".png";
    case 1: return "row" + std::to_string(k) + ".png";
    case 2: return "column" + std::to_string(k) + ".png";
    case 3: return "tandl_" + std::to_string(k) + ".png";
    default: return "";
  }
}

int tileCode(int r, int c) {
  Tiles* t = GameScene::tile_Array[r][c];
  return t ? t->code : 0;
}

// Looking right and up from each cell is enough, since a line is found from its left or bottom
// end. Three equal colours at columns 3, 4 and 5 of row 2 are reported as (2, 3). The outputs are
// left untouched when there is no line.
bool hasLine(const int kind[8][8], int* atRow, int* atCol) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const int k = kind[r][c];
      if (!isColour(k)) continue;
      const bool across = c + 2 < 8 && kind[r][c + 1] == k && kind[r][c + 2] == k;
      const bool up = r + 2 < 8 && kind[r + 1][c] == k && kind[r + 2][c] == k;
      if (across || up) {
        if (atRow) *atRow = r;
        if (atCol) *atCol = c;
        return true;
      }
    }
  return false;
}

// Every playing-area cell must have a record here, as each is dereferenced.
void boardKinds(int kind[8][8]) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) kind[r][c] = GameScene::candy_List[r][c]->kind;
}

// The cell itself counts once in both directions, so a lone colour gives 1 and a non-colour gives
// 0. A row of 3 crossing a column of 3 gives 3 + 10 = 13, which beats a straight 5.
int runThrough(const int kind[8][8], int r, int c) {
  const int k = kind[r][c];
  if (!isColour(k)) return 0;
  int across = 1, up = 1;
  for (int x = c - 1; x >= 0 && kind[r][x] == k; --x) ++across;
  for (int x = c + 1; x < 8 && kind[r][x] == k; ++x) ++across;
  for (int y = r - 1; y >= 0 && kind[y][c] == k; --y) ++up;
  for (int y = r + 1; y < 8 && kind[y][c] == k; ++y) ++up;
  return std::max(across, up) + (across >= 3 && up >= 3 ? 10 : 0);  // a T or L beats a line
}

SwapKind judgeSwap(int row, int col, Dir dir) {
  if (!inPlay(row, col)) return SwapKind::Refused;
  int dr, dc;
  stepOf(dir, dr, dc);
  const int r2 = row + dr, c2 = col + dc;
  if (!inPlay(r2, c2)) return SwapKind::Refused;
  // The path by the game's own swap rules (board/swap_rules.h), asked of the records.
  auto cellAt = [](int r, int c) {
    const Candy* candy = GameScene::candy_List[r][c];
    board::SwapCell cell;
    cell.shown = candy->sprite != nullptr;
    cell.kind = candy->kind;
    cell.specialType = candy->specialType;
    cell.tileCode = tileCode(r, c);
    cell.stone = GameScene::stones[r][c];
    return cell;
  };
  switch (board::swapPathOf(cellAt(row, col), cellAt(r2, c2))) {
    case board::SwapPath::Blocked:
    case board::SwapPath::Refused: return SwapKind::Refused;
    case board::SwapPath::ColourBomb: return SwapKind::ColourBomb;
    case board::SwapPath::SpecialPair: return SwapKind::SpecialPair;
    case board::SwapPath::Ordinary: break;
  }
  // An ordinary swap: a line anywhere on the board once the two have changed places.
  int kind[8][8];
  // The swap is made on a local copy, so judging leaves the game's records as they were. A line
  // elsewhere on the board would also make the swap count as ordinary.
  boardKinds(kind);
  std::swap(kind[row][col], kind[r2][c2]);
  return hasLine(kind) ? SwapKind::Ordinary : SwapKind::Refused;
}

// Neither cell is range-checked, so the swap must already be known to stay inside the playing
// area.
int swapReward(int row, int col, Dir dir) {
  int dr, dc;
  stepOf(dir, dr, dc);
  int kind[8][8];
  boardKinds(kind);
  std::swap(kind[row][col], kind[row + dr][col + dc]);
  return std::max(runThrough(kind, row, col), runThrough(kind, row + dr, col + dc));
}

bool swapFiresSpecial(int row, int col, Dir dir) {
  int dr, dc;
  stepOf(dir, dr, dc);
  int kind[8][8], special[8][8];
  boardKinds(kind);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) special[r][c] = GameScene::candy_List[r][c]->specialType;
  // Kind and special type have to change places together, or the special would be looked for in
  // the cell it has just left.
  std::swap(kind[row][col], kind[row + dr][col + dc]);
  std::swap(special[row][col], special[row + dr][col + dc]);
  for (auto [r, c] : {std::pair{row, col}, std::pair{row + dr, col + dc}}) {
    const int k = kind[r][c];
    if (!isColour(k)) continue;
    int left = c, right = c, down = r, up = r;
    while (left > 0 && kind[r][left - 1] == k) --left;
    while (right < 7 && kind[r][right + 1] == k) ++right;
    while (down > 0 && kind[down - 1][c] == k) --down;
    while (up < 7 && kind[up + 1][c] == k) ++up;
    // The ends are inclusive, so a difference of 2 means three cells: left 3 and right 5 cover
    // columns 3, 4 and 5.
    if (right - left >= 2)
      for (int x = left; x <= right; ++x)
        if (special[r][x] != 0) return true;
    if (up - down >= 2)
      for (int y = down; y <= up; ++y)
        if (special[y][c] != 0) return true;
  }
  return false;
}

bool showsOneOf(const eng::Sprite& sprite, const std::string& names) {
  if (names.empty()) return true;
  std::istringstream in(names);
  for (std::string name; std::getline(in, name, '|');)
    if (sprite.getSpriteFrame() == eng::SpriteFrameCache::get()->getSpriteFrameByName(name))
      return true;
  return false;
}

}  // namespace soak
