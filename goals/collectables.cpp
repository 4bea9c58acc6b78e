// Collectable objects (goal kinds 6, 7, 8): placed at level start from the tile codes, collected
// when they stand in the bottom row after a refill, and replaced by a new object in the top row
// while their goal still needs more.
//
// Where a replacement goes: a random top-row (row 7) cell whose candy shows a sprite and has a
// kind above 0 (any candy: ordinary, special or another object). When no top-row cell qualifies
// at that moment (holes, stones or empty cells all along), the object goes into the highest row
// below that has such a candy (rows 6 down to 1; never row 0, which would collect it at once).
// When no row qualifies at all, the replacement is kept owed and placed by the next collection
// pass, which runs after every refill. So the draw always ends and a collectable goal never runs
// out of objects; an owed replacement is dropped once its goal is met.
#include <string>

#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/Tiles.h"
#include "board/Utility.h"
#include "effects/MySprite.h"
#include "engine/actions.h"
#include "engine/random.h"
#include "goals/GoalKinds.h"
#include "goals/SpecialTargetSprite.h"

namespace {

constexpr int kTopRow = 7;
// Random draws before the replacement gives up on chance and takes the first candidate.
constexpr int kMaxDraws = 64;

bool canTakeObject(const Candy* candy) { return candy && candy->sprite && candy->kind > 0; }

// A sprite about to leave the board may be the one the finger is on: forget the touch, or the
// swipe logic would read through pointers into a deleted sprite.
void forgetTouchOn(MySprite* sprite) {
  if (!sprite) return;
  if (GameScene::touchedRow == &sprite->cellRow ||
      GameScene::touchedColumn == &sprite->cellColumn) {
    GameScene::touchedRow = nullptr;
    GameScene::touchedColumn = nullptr;
  }
}

}  // namespace

void GameScene::bombAndSpecial() {
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 8; ++column) {
      Tiles* tile = tile_Array[row][column];
      if (!tile || !goal::isCollectable(tile->code)) continue;
      Candy* candy = candy_List[row][column];
      if (candy && candy->sprite) {
        candy->kind = tile->code;
        candy->sprite->setSpriteFrame("special_" + std::to_string(candy->kind) + ".png");
        candy->sprite->setTag(candy->kind);
      }
      tile->code = 1;
    }
  }
}

void GameScene::addExitArrow(int column) {
  const eng::Vec2 cell = Utility::get_X_and_Y(0, column);
  eng::RefPtr<eng::Sprite> arrow = eng::Sprite::create("arrow.png");
  arrow->setPosition(cell.x, cell.y - 45.0f);
  arrow->setScale(0.75f);
  gamePlayLayer->addChild(arrow, board::kZExitArrow);
  arrow->runAction(eng::act::tagged(
      eng::act::repeatForever(eng::act::sequence({eng::act::moveBy(1.0f, eng::Vec2(0.0f, -10.0f)),
                                                  eng::act::moveBy(1.0f, eng::Vec2(0.0f, 10.0f))})),
      board::kTagExitArrow));
}

void GameScene::specialcollect() {
  for (int column = 0; column < 8; ++column) {
    Candy* candy = candy_List[0][column];
    if (!candy || !goal::isCollectable(candy->kind)) continue;
    if (const int g = goal::forObject(candy->kind)) setTargetCandylabel(g, 0, column);
    gamePlayLayer->runAction(eng::act::tagged(
        eng::act::sequence(
            {eng::act::delay(1.0f), eng::act::call([] { Utility::fill_Matrix = true; })}),
        kBoardBookkeepingTag));
    candy->kind = board::kEmpty;
    if (candy->sprite) {
      forgetTouchOn(candy->sprite);
      candy->sprite->removeFromParent();
      candy->sprite = nullptr;
    }
    candy->marker = nullptr;  // it was a child of the sprite
    candy->specialType = board::kOrdinary;
  }

  // Replacements owed from earlier passes, now that the board has been refilled.
  std::vector<int> owed;
  owed.swap(pendingReplacements);
  for (int kind : owed) specialGenerate(kind);
}

void GameScene::specialGenerate(int goalKind) {
  if (!goal::isCollectable(goalKind)) return;
  SpecialTargetSprite* slot = nullptr;
  for (SpecialTargetSprite* t : hudTargets) {
    if (t && t->targetKind == goalKind && t->remaining > 0) {
      slot = t;
      break;
    }
  }
  if (!slot) return;

  // The highest row that has a candidate; the top row when it has one.
  int row = -1;
  for (int r = kTopRow; r >= 1 && row < 0; --r)
    for (int c = 0; c < 8; ++c)
      if (canTakeObject(candy_List[r][c])) {
        row = r;
        break;
      }
  if (row < 0) {
    pendingReplacements.push_back(goalKind);
    return;
  }

  int column = -1;
  for (int draw = 0; draw < kMaxDraws && column < 0; ++draw) {
    const int c = eng::randomInt(0, 7);
    if (canTakeObject(candy_List[row][c])) column = c;
  }
  for (int c = 0; c < 8 && column < 0; ++c)
    if (canTakeObject(candy_List[row][c])) column = c;

  Candy* candy = candy_List[row][column];
  forgetTouchOn(candy->sprite);
  candy->sprite->removeFromParent();
  candy->sprite = nullptr;
  candy->marker = nullptr;  // went with the old sprite
  candy->specialType = board::kOrdinary;
  candy->kind = slot->targetKind;

  // It shows its goal's counter icon.
  const std::string frame = goal::goalKindOf(slot->targetKind)->icon;
  // A missing picture keeps the record whole with an empty sprite: the object still falls, can
  // be swapped and is collected.
  eng::RefPtr<MySprite> sprite = MySprite::createOrEmpty(frame);
  sprite->initOptions(candy->kind, row, column);
  sprite->setScale(1.0f);
  gamePlayLayer->addChild(sprite, board::kZObject);
  candy->sprite = sprite;
}
