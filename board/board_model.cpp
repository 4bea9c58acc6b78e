// The board model: the process-wide board arrays, the candy and background records, and the
// mapping from a cell to its place on the screen.

#include <algorithm>
#include <utility>

#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Tiles.h"
#include "board/Utility.h"
#include "engine/director.h"
#include "engine/files.h"

// GameScene's board statics are bound to the level attempt's owner in board/BoardState.cpp.

void (*GameScene::leaveForLevelMap)(float) = nullptr;

// The constructor builds the whole screen and lives with the screens (screens/game_screen.cpp);
// the destructor, GameScene's first virtual function, lives here, so its vtable and type
// information sit in the board library that every user of the class links.
GameScene::~GameScene() {
  // Stops the game tick. Uses this screen's own board layer: by now the static may already
  // name the next level's. When it still names this one, it must not outlive the layer.
  if (boardLayer) boardLayer->unscheduleAllCallbacks();
  if (gamePlayLayer == boardLayer.get()) gamePlayLayer = nullptr;
}

// ----- The candy sprites' view of the board ---------------------------------------------------
namespace {
bool boardTakesTouches() { return LevelReadFromJson::moves != 0; }
bool selectTouchedCell(int* row, int* column) {
  if (GameScene::touchedColumn || GameScene::touchedRow) return false;
  GameScene::touchedColumn = column;
  GameScene::touchedRow = row;
  return true;
}
// Installed before main(): this file is linked whenever candy records exist.
const bool spriteHooksInstalled = [] {
  MySprite::boardHooks = {&Utility::get_X_and_Y, &boardTakesTouches, &selectTouchedCell};
  return true;
}();
}  // namespace

// ----- Candy ----------------------------------------------------------------------------------
std::string Candy::image_Name[5] = {"1.png", "2.png", "3.png", "4.png", "5.png"};

namespace {
size_t liveCandies = 0;
size_t liveTiles = 0;
}  // namespace

Candy::Candy(int kind_, int row_, int column_) : row(row_), column(column_), kind(kind_) {
  ++liveCandies;
  // Only the five colours have a picture; a hole (0) shows nothing. Anything else cannot be
  // drawn, so it is left without a sprite rather than guessing a frame.
  if (kind < 1 || kind > 5) return;
  const std::string frame = get_NormalCandy_Name();
  // A missing candy frame must not take the game down: play on with an invisible candy.
  sprite = MySprite::createOrEmpty(frame);
  sprite->initOptions(kind, row, column);
}

Candy::~Candy() {
  pendingMoves.clear();
  --liveCandies;
}

size_t Candy::liveCount() { return liveCandies; }

std::string Candy::get_NormalCandy_Name() {
  if (kind < 1 || kind > 5) return std::string();
  return "simple" + image_Name[kind - 1];
}

bool Candy::isCandyEqual(Candy& other) {
  return kind == other.kind && row == other.row && column == other.column;
}

// ----- Tiles ----------------------------------------------------------------------------------
Tiles::Tiles(int code_, int row_, int column_) : code(code_), row(row_), column(column_) {
  ++liveTiles;
}

Tiles::~Tiles() { --liveTiles; }

size_t Tiles::liveCount() { return liveTiles; }

// ----- GameScene board helpers ----------------------------------------------------------------
void GameScene::moveCandy(Candy* from, Candy* to) {
  if (!from || !to || from == to) return;
  std::swap(from->kind, to->kind);
  std::swap(from->specialType, to->specialType);
  from->sprite.swap(to->sprite);
  from->marker.swap(to->marker);
  // Each sprite keeps naming the cell it now stands in.
  if (to->sprite) {
    to->sprite->cellRow = to->row;
    to->sprite->cellColumn = to->column;
  }
  if (from->sprite) {
    from->sprite->cellRow = from->row;
    from->sprite->cellColumn = from->column;
  }
}

int GameScene::tileAtColumn(int row, int column) {
  if (row < 0 || row > 15 || column < 0 || column > 7) return 0;
  const Tiles* t = tile_Array[row][column];
  return t ? t->code : 0;
}

// ----- Cell centre ----------------------------------------------------------------------------
eng::Vec2 Utility::get_X_and_Y(int row, int column) {
  // Cells are 84 x 84; the 672-wide board is centred in a band 756 high (nine rows), and every
  // unit of drawing_Gap shifts the board half a cell to the right.
  eng::Director* d = eng::Director::get();
  const eng::Vec2 origin = d->getVisibleOrigin();
  const eng::Size size = d->getVisibleSize();
  const float gap = static_cast<float>(LevelReadFromJson::drawing_Gap);
  const float x =
      origin.x + (size.width - 672.0f) * 0.5f + 84.0f * column + 42.0f + gap * 84.0f * 0.5f;
  const float y = origin.y + (size.height - 756.0f) * 0.5f + 84.0f * row + 42.0f - boardDrop();
  return {x, y};
}

// ----- The board as drawn ---------------------------------------------------------------------
// The board layer draws the cells where get_X_and_Y places them, scaled about the centre of the
// 8 x 8 cells (which stays where it is): on a screen taller than the design's the board grows
// into the room between the heads-up display and the bottom row of buttons, keeping the design
// screen's gaps to both, up to the width of the screen less a margin (and never past
// kMaxBoardScale). Only the drawing changes: the board's rules, timings and the cells'
// positions on the board layer stay the same on every screen.
namespace {
constexpr float kDesignHeight = 1136.0f;
constexpr float kHudDepth = 156.32f;        // the HUD's lowest piece below the top, at scale 1
constexpr float kRim = 12.0f;               // the board's rim reaches this far past the cells
constexpr float kGapUnderHud = 105.68f;     // the design screen's gap from the rim to the HUD
constexpr float kGapAboveBottom = 178.0f;   // and from the rim to the bottom of the screen
constexpr float kSideMargin = 8.0f;         // the rim keeps this far from the screen's sides
constexpr float kMaxBoardScale = 1.25f;
struct BoardView {
  float scale = 1.0f;
  eng::Vec2 offset;  // screen = offset + scale * board point
} boardView;
}  // namespace

void Utility::layOutBoard() {
  boardView = BoardView{};
  eng::Director* d = eng::Director::get();
  const eng::Vec2 origin = d->getVisibleOrigin();
  const eng::Size size = d->getVisibleSize();
  if (size.height <= kDesignHeight) return;
  // The frame of the 8 x 8 cells, widened to the level's own cells (a shifted board).
  const float centreX = origin.x + size.width * 0.5f;
  float reach = 336.0f + kRim;
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column)
      if (GameScene::tileAtColumn(row, column) != 0) {
        const float x = get_X_and_Y(row, column).x;
        reach = std::max(reach, std::max(centreX - (x - 42.0f), x + 42.0f - centreX) + kRim);
      }
  const float byWidth = (size.width * 0.5f - kSideMargin) / reach;
  const float hudBottom = size.height - kHudDepth * hudScale();
  const float byHeight = (hudBottom - kGapUnderHud - kGapAboveBottom) / (672.0f + 2.0f * kRim);
  const float scale = std::min({byWidth, byHeight, kMaxBoardScale});
  if (!(scale > 1.0f)) return;
  const eng::Vec2 pivot(centreX, get_X_and_Y(0, 0).y - 42.0f + 336.0f);
  boardView.scale = scale;
  boardView.offset = pivot - pivot * scale;
}

float Utility::boardScale() { return boardView.scale; }

eng::Vec2 Utility::boardToScreen(eng::Vec2 p) {
  if (boardView.scale == 1.0f) return p;
  return boardView.offset + p * boardView.scale;
}

eng::Vec2 Utility::screenToBoard(eng::Vec2 p) {
  if (boardView.scale == 1.0f) return p;
  return (p - boardView.offset) * (1.0f / boardView.scale);
}

eng::Vec2 Utility::cellOnScreen(int row, int column) {
  return boardToScreen(get_X_and_Y(row, column));
}

void Utility::placeBoardLayer(eng::Node* layer) {
  if (!layer) return;
  layer->setScale(boardView.scale);
  layer->setPosition(boardView.offset);
}

float Utility::hudScale() {
  const float h = eng::Director::get()->getVisibleSize().height;
  const float s = h / 1136.0f;
  return s < 1.0f ? 1.0f : (s > 1.2f ? 1.2f : s);
}

float Utility::boardDrop() {
  // The HUD's lowest piece (the star bar, 156 design units from the top at full size) grows
  // with hudScale; the board's nine-row band moves down by half of what the HUD gained over
  // the design screen, so the bands above and below it stay as even as they are there.
  const float h = eng::Director::get()->getVisibleSize().height;
  if (h <= 1136.0f) return 0.0f;
  constexpr float kHudDepth = 156.32f;
  return kHudDepth * (hudScale() - 1.0f) * 0.5f;
}
