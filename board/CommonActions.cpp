// The swap and swap-back animations.
#include "board/CommonActions.h"

#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/Utility.h"
#include "effects/MySprite.h"
#include "engine/actions.h"
#include "engine/check.h"
#include "engine/director.h"

namespace {

eng::ActionPtr inputOff() {
  return eng::act::call([] { eng::Director::get()->getEventDispatcher()->setEnabled(false); });
}

// Input back on (unless told to keep it off); the finished swipe forgets its candy and unlatches.
eng::ActionPtr inputOn(bool backOn = true) {
  return eng::act::call([backOn] {
    if (backOn) eng::Director::get()->getEventDispatcher()->setEnabled(true);
    if (GameScene::touchedRow && GameScene::touchedColumn) {
      GameScene::touchedRow = nullptr;
      GameScene::touchedColumn = nullptr;
    }
    GameScene::moved = false;
  });
}

// The cell a candy's picture stands in (its record's cell when it has no picture).
void cellOf(Candy* candy, int& row, int& column) {
  if (candy->sprite) {
    row = candy->sprite->cellRow;
    column = candy->sprite->cellColumn;
  } else {
    row = candy->row;
    column = candy->column;
  }
}

}  // namespace

CommonActions::~CommonActions() = default;

void CommonActions::animateSprite(Candy* first, Candy* second, bool inputBackOn) {
  // A swap is only tried between two cells that hold a drawn candy.
  SWEETSWAP_FAIL_IF(!first || !second, "a swap animation without its two candies");
  int r1, c1, r2, c2;
  cellOf(first, r1, c1);
  cellOf(second, r2, c2);

  using namespace eng::act;
  if (first->sprite)
    first->sprite->runAction(
        sequence({inputOff(), moveTo(0.15f, Utility::get_X_and_Y(r2, c2)), inputOn(inputBackOn)}));
  if (second->sprite)
    second->sprite->runAction(
        sequence({inputOff(), moveTo(0.15f, Utility::get_X_and_Y(r1, c1)), inputOn(inputBackOn)}));

  // The records trade cells now; the pictures catch up during the move.
  first->row = r2;
  first->column = c2;
  second->row = r1;
  second->column = c1;
  if (first->sprite) {
    first->sprite->cellRow = r2;
    first->sprite->cellColumn = c2;
  }
  if (second->sprite) {
    second->sprite->cellRow = r1;
    second->sprite->cellColumn = c1;
  }
  GameScene::candy_List[r1][c1] = second;
  GameScene::candy_List[r2][c2] = first;
}

void CommonActions::reverseAnimate(Candy* first, Candy* second) {
  SWEETSWAP_FAIL_IF(!first || !second, "a swap back without its two candies");
  int r1, c1, r2, c2;
  cellOf(first, r1, c1);
  cellOf(second, r2, c2);
  const eng::Vec2 p1 = Utility::get_X_and_Y(r1, c1);
  const eng::Vec2 p2 = Utility::get_X_and_Y(r2, c2);

  using namespace eng::act;
  auto there = [](eng::Vec2 delta) {
    eng::ActionPtr move = moveBy(0.15f, delta);
    return sequence({inputOff(), move, move->reverse(), inputOn()});
  };
  if (first->sprite) first->sprite->runAction(there(p2 - p1));
  if (second->sprite) second->sprite->runAction(there(p1 - p2));
}
