// The game screen's keyboard cursor: see the header.
#include "screens/BoardCursor.h"

#include <cstdlib>

#include "board/BoardCodes.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Tiles.h"
#include "board/Utility.h"
#include "engine/director.h"
#include "engine/events.h"

namespace screens {

namespace {
constexpr float kCell = board::kCellSize;
// The frame: four bars around the cell, white while moving, gold (and thicker) once picked.
constexpr float kThin = 5.0f, kThick = 8.0f;
const eng::Color4B kMoving{255, 255, 255, 230}, kPicked{255, 200, 40, 255};
const eng::Color4B kEdge{90, 40, 110, 230};
constexpr float kEdgeWidth = 2.0f;
constexpr const char* kEdgeNames[4] = {"edgeBottom", "edgeTop", "edgeLeft", "edgeRight"};
// As far as a swipe must move to count (the touch rule's threshold is 30).
constexpr float kSwipeReach = 40.0f;
constexpr const char* kName = "boardCursor";

bool boardCell(int row, int column) {
  if (row < 0 || row > 7 || column < 0 || column > 7) return false;
  Tiles* t = GameScene::tile_Array[row][column];
  return t && board::isActiveTile(t->code);
}
}  // namespace

eng::RefPtr<BoardCursor> BoardCursor::create() {
  eng::RefPtr<BoardCursor> c(new BoardCursor());
  c->setName(kName);
  // A thin plum edge under each bar, so the frame stands out on the pale cells too.
  for (int i = 0; i < 4; ++i) {
    auto edge = eng::LayerColor::create(kEdge, 1.0f, 1.0f);
    edge->setName(kEdgeNames[i]);
    c->addChild(edge);
  }
  for (auto& bar : c->frame_) {
    bar = eng::LayerColor::create(kMoving, 1.0f, 1.0f);
    c->addChild(bar);
  }
  c->place();
  c->scheduleUpdate();
  return c;
}

BoardCursor::BoardCursor() = default;

BoardCursor* BoardCursor::current() {
  eng::Scene* scene = eng::Director::get()->getRunningScene();
  if (!scene) return nullptr;
  for (eng::Node* layer : scene->getChildren())
    if (auto* c = dynamic_cast<BoardCursor*>(layer->getChildByName(kName))) return c;
  return nullptr;
}

bool BoardCursor::keyPressed(eng::Node* layer, bool boardReady, int keyCode) {
  int dr = 0, dc = 0;
  switch (keyCode) {
    case eng::kKeyUp: dr = 1; break;  // row 0 is the bottom row
    case eng::kKeyDown: dr = -1; break;
    case eng::kKeyLeft: dc = -1; break;
    case eng::kKeyRight: dc = 1; break;
    case eng::kKeyEnter:
    case eng::kKeySpace: break;
    default: return false;
  }
  // No board, a level already over (no moves to make) or a game standing still (paused, a
  // card in front): the keys are the cursor's all the same, so they do nothing else either.
  if (!layer || !boardReady || LevelReadFromJson::moves <= 0 || layer->getTimeScale() == 0.0f)
    return true;
  auto* cursor = dynamic_cast<BoardCursor*>(layer->getChildByName(kName));
  if (!cursor) {
    auto made = create();
    // Over the board and its effects, under the heads-up panels and whatever they show.
    layer->addChild(made, 2);
    return true;
  }
  if (dr == 0 && dc == 0) cursor->setPicked(!cursor->picked_);
  else if (cursor->picked_) cursor->swapPicked(dr, dc);
  else cursor->move(dr, dc);
  return true;
}

void BoardCursor::move(int rowStep, int columnStep) {
  // Over holes in the board to the next cell that is part of it; at the edge it stays.
  for (int r = row_ + rowStep, c = column_ + columnStep; r >= 0 && r < 8 && c >= 0 && c < 8;
       r += rowStep, c += columnStep)
    if (boardCell(r, c)) {
      row_ = r;
      column_ = c;
      break;
    }
  place();
}

void BoardCursor::swapPicked(int rowStep, int columnStep) {
  setPicked(false);
  auto* events = eng::Director::get()->getEventDispatcher();
  if (events->isTouchActive() || !events->isEnabled()) return;
  const eng::Vec2 from = Utility::cellOnScreen(row_, column_);
  const eng::Vec2 to = from + eng::Vec2(float(columnStep), float(rowStep)) * kSwipeReach;
  events->dispatchTouchBegan(0, from);
  events->dispatchTouchMoved(0, to);
  events->dispatchTouchEnded(0, to);
}

void BoardCursor::setPicked(bool picked) {
  picked_ = picked;
  place();
}

void BoardCursor::place() {
  // The starting cell is the board's middle, or the nearest cell of the board to it.
  if (!boardCell(row_, column_))
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        if (boardCell(r, c) && (!boardCell(row_, column_) ||
                                std::abs(r - 3) + std::abs(c - 3) <
                                    std::abs(row_ - 3) + std::abs(column_ - 3))) {
          row_ = r;
          column_ = c;
        }
  // On the game layer, over the board as drawn.
  setPosition(Utility::cellOnScreen(row_, column_));
  setScale(Utility::boardScale());
  const float t = picked_ ? kThick : kThin, h = kCell * 0.5f;
  const eng::Color4B colour = picked_ ? kPicked : kMoving;
  // Bottom, top, left, right; a layer's position is its lower-left corner.
  const float box[4][4] = {{-h, -h, kCell, t}, {-h, h - t, kCell, t}, {-h, -h, t, kCell},
                           {h - t, -h, t, kCell}};
  for (int i = 0; i < 4; ++i) {
    auto* bar = static_cast<eng::LayerColor*>(frame_[i].get());
    bar->setColor4B(colour);
    bar->setContentSize(eng::Size(box[i][2], box[i][3]));
    bar->setPosition(box[i][0], box[i][1]);
    if (eng::Node* edge = getChildByName(kEdgeNames[i])) {
      edge->setContentSize(eng::Size(box[i][2] + 2.0f * kEdgeWidth, box[i][3] + 2.0f * kEdgeWidth));
      edge->setPosition(box[i][0] - kEdgeWidth, box[i][1] - kEdgeWidth);
    }
  }
}

void BoardCursor::update(float) {
  // Shown only while the board takes moves: not under a finished level's panels.
  setVisible(LevelReadFromJson::moves > 0);
}

}  // namespace screens
