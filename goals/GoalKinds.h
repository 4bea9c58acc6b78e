// The 22 goal kinds. A goal event (GameScene::setTargetCandylabel(kind, row, col)) names one of
// them; LevelReadFromJson::target_Values[kind - 1] is the count a level asks for (0 = not a goal).
// The picture of kind k is the frame "target_<k>.png".
#pragma once

namespace goal {

enum Kind : int {
  kColour1 = 1,  // cleared candy of colour 1 .. 5 (kinds 1-5), reported by clearing
  kColour5 = 5,
  kObject6 = 6,  // collectable object of kind 6 .. 8 reaching the bottom row
  kObject8 = 8,
  kRowSpecial = 9,      // cleared row-clearing special candy
  kColumnSpecial = 10,  // cleared column-clearing special candy
  kAreaBomb = 11,       // cleared area bomb
  kColourBomb = 12,     // cleared colour bomb (reported twice: special type and kind 12)
  kMarkedCandy = 13,    // cleared candy that carried a collectable marker
  kStone = 14,          // broken stone
  kIce = 15,            // broken ice cover
  kFloor = 16,          // floor layer cleared down to the plain cell
  kSwapLineLine = 17,   // swap of two line-clearing specials
  kSwapAreaLine = 18,   // swap of an area bomb with a row or column special
  kSwapBombLine = 19,   // swap of a colour bomb with a row or column special
  kSwapAreaArea = 20,   // swap of two area bombs
  kSwapAreaBomb = 21,   // swap of an area bomb with a colour bomb
  kSwapBombBomb = 22,   // swap of two colour bombs
};

constexpr int kKindCount = 22;
/// Counters a level can show, on the introduction panel and in the heads-up area.
constexpr int kSlotCount = 3;

constexpr bool isCollectable(int kind) { return kind >= kObject6 && kind <= kObject8; }

}  // namespace goal
