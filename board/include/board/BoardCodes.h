// The board's codes in one place: sizes, cell kinds, special types, tile codes, goal kinds,
// action tags and z-orders, with the small predicates the rules ask of them. The level files,
// the state dump and the tests use the same numbers, so the values never change; a new code
// gets a new name here.
#pragma once

namespace board {

// ----- Sizes ----------------------------------------------------------------------------------
/// Rows of the board arrays: 0..7 the playing area (row 0 at the bottom), 8..15 the hidden
/// reservoir the refill draws from.
constexpr int kRows = 16;
constexpr int kColumns = 8;
constexpr int kPlayRows = 8;
constexpr int kPlayColumns = 8;
constexpr int kTopPlayRow = kPlayRows - 1;
constexpr int kCells = kRows * kColumns;
/// A cell is 84 x 84 design units.
constexpr float kCellSize = 84.0f;

constexpr bool inPlayArea(int row, int column) {
  return row >= 0 && row < kPlayRows && column >= 0 && column < kPlayColumns;
}
constexpr bool inBoard(int row, int column) {
  return row >= 0 && row < kRows && column >= 0 && column < kColumns;
}

// ----- Cell kinds (Candy::kind) ---------------------------------------------------------------
constexpr int kStone = -2;
constexpr int kEmpty = -1;  // cleared, waiting for gravity
constexpr int kHole = 0;    // not part of the board
constexpr int kFirstColour = 1;
constexpr int kLastColour = 5;
constexpr int kColourCount = 5;
constexpr int kFirstObject = 6;  // collectable objects 6..8
constexpr int kLastObject = 8;
constexpr int kColourBombKind = 12;

constexpr bool isColour(int kind) { return kind >= kFirstColour && kind <= kLastColour; }
/// A collectable object (kinds 6..8; tile codes 6..8 are their start cells, goal kinds 6..8
/// their goals: the same numbers on purpose).
constexpr bool isCollectable(int kind) { return kind >= kFirstObject && kind <= kLastObject; }

// ----- Special types (Candy::specialType) -----------------------------------------------------
constexpr int kOrdinary = 0;
constexpr int kRowClearer = 1;
constexpr int kColumnClearer = 2;
constexpr int kAreaBomb = 3;
constexpr int kColourBomb = 4;

constexpr bool isLineSpecial(int type) { return type == kRowClearer || type == kColumnClearer; }
/// Only a candy carries a special: a colour candy, or the colour bomb (kind 12) itself. A stone,
/// an object or an emptied cell never does; an object is never cleared, so a special on it
/// could never be used up.
constexpr bool canCarrySpecial(int kind) { return isColour(kind) || kind == kColourBombKind; }

// ----- Tile codes (Tiles::code) ---------------------------------------------------------------
constexpr int kTileHole = 0;
constexpr int kTilePlain = 1;
constexpr int kTileIce = -1;
constexpr int kTileChain = -2;
/// -3 and below: a cover of several layers.
constexpr int kTileLayeredCover = -3;
/// Stone value of a collectable marker ("b" in the level file); 1..29 are stone strengths.
constexpr int kMarkerStoneValue = 30;

// The blocker kinds and their codes are in board/blocker_kinds.h; these ask that table.
/// Covers (ice, chain, thick covers) sit on top of a candy and take the hit instead of it.
bool isCover(int code);
/// Floor layers (2 and up, except the collectable start codes 6..8) lie under their candy.
bool isFloorLayer(int code);
/// A cell with this code refuses a swap / holds still in a fall.
bool stopsSwaps(int code);
bool stopsFalls(int code);
/// A stone stands in the cell (its stone-grid value is a stone kind's strength, 1..29) / that
/// stone refuses a swap.
bool isStone(int stoneValue);
bool stoneStopsSwaps(int stoneValue);
/// A cell of the board (anything but a hole).
constexpr bool isActiveTile(int code) { return code != kTileHole; }
/// A cell of the board that no blocker holds: its candy can be swapped and falls (plain, a
/// floor layer, a collectable start).
bool isOpenTile(int code);

// ----- Action tags ----------------------------------------------------------------------------
/// The two swings of a shown hint (they keep the board busy until a touch ends them).
constexpr int kTagHintFirst = 100;
constexpr int kTagHintSecond = 200;
/// A goal icon flying to its counter, and the bobbing exit arrows: never make the board busy.
constexpr int kTagGoalFlight = 2000;
constexpr int kTagExitArrow = 3000;
/// The board layer's own bookkeeping (refill arming, the end of a fall, the refill after a
/// collection): a touch never cancels these.
constexpr int kTagBookkeeping = 5000;
/// A hint or shuffle waiting on the board layer (a move cancels it).
constexpr int kTagHintWait = 6000;

// ----- Z-orders on the game board layer -------------------------------------------------------
constexpr int kZTile = 0;          // checker tiles; floor-layer pictures
constexpr int kZUnderCandy = 5;    // stone cracks; a special's new picture before it settles
constexpr int kZObject = 10;       // collectable objects
constexpr int kZCandy = 11;        // candy pictures
constexpr int kZGuideShade = 99;   // first-play guide shade
constexpr int kZCover = 100;       // cover pictures; the background cut-out; raised guide candies
constexpr int kZGuideArrow = 102;  // first-play guide arrows
constexpr int kZStarBar = 103;     // the star bar and its back
constexpr int kZExitArrow = 190;   // the exit arrows under the bottom row
constexpr int kZPoints = 200;      // floating points
constexpr int kZBurst = 400;       // particle bursts, beams and their timers

}  // namespace board

// The 22 goal kinds. A goal event (GameScene::setTargetCandylabel(kind, row, col)) names one of
// them; LevelReadFromJson::target_Values[kind - 1] is the count a level asks for (0 = not a goal).
// The picture of kind k is the frame "target_<k>.png".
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

using board::isCollectable;

}  // namespace goal
