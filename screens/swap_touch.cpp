// The game layer's touch handlers: the swipe rule that turns a finger movement into one swap
// attempt (GameScene::swap), and the hint cancel at the start of every touch.
//
// A touch begins: the start point is kept, the idle count restarts, a wiggling hint stops and
// any waiting hint or shuffle on the board layer is cancelled (on a board without a swap the
// shuffle goes on, and the touch starts it if it was not on its way). The first movement of
// more than 30 points from the start point (horizontal first) tries the swap; the latch
// GameScene::moved then ignores the rest of the touch.
#include "board/BoardState.h"
#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "effects/MySprite.h"
#include "host/host.h"
#include "screens/Controller.h"

namespace {
// Swipes shorter than this (in points, from the touch's start) do nothing; exactly 30 neither.
constexpr float kSwipeThreshold = 30.0f;
}  // namespace

bool Controller::onTouchBegan(eng::Touch* touch, eng::Event*) {
  startPoint = touch->getLocation();
  latestPoint = startPoint;
  // A level that could not be opened has no board: the board statics may still name the last
  // level's, which is gone.
  if (!gameScene) return true;

  // On a board without a swap no swipe can help: the touch keeps the shuffle on its way (and
  // starts it if it is not), or a player who kept trying would never get one.
  const bool noSwap = gameScene->waitsForShuffle();
  const bool shuffleWaiting = noSwap && !gameScene->currentHint;
  GameScene::hintCheck = true;
  GameScene::hintcounter = 0;

  // A shown hint swings under tags 100 and 200: put its candies back upright.
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column) {
      Candy* candy = GameScene::candy_List[row][column];
      if (!candy || !candy->sprite) continue;
      MySprite* sprite = candy->sprite;
      if (sprite->getActionByTag(board::kTagHintFirst) ||
          sprite->getActionByTag(board::kTagHintSecond)) {
        sprite->stopAllActions();
        sprite->setRotation(0.0f);
        sprite->setScale(1.0f);
      }
    }

  // Cancels a hint display or a shuffle still waiting on the board layer; the board's own
  // bookkeeping (refill arming, the end of a fall and the collection of objects, a combination
  // move about to fire) goes on, or a tap at the wrong moment would lose it.
  if (LevelReadFromJson::moves > 0 && GameScene::gamePlayLayer)
    for (eng::Action* action : GameScene::gamePlayLayer->getRunningActions())
      if (action->getTag() != GameScene::kBoardBookkeepingTag &&
          !(shuffleWaiting && action->getTag() == GameScene::kHintWaitTag))
        GameScene::gamePlayLayer->stopAction(action);
  if (noSwap) {
    gameScene->currentHint = nullptr;  // a hint of an earlier board
    gameScene->shuffleSoon();
  }

  host::callStaticVoidMethod("loadRewardedVideoAd");
  return true;
}

void Controller::onTouchMoved(eng::Touch* touch, eng::Event*) {
  if (GameScene::moved) return;
  latestPoint = touch->getLocation();
  const float dx = startPoint.x - latestPoint.x;
  const float dy = startPoint.y - latestPoint.y;

  auto attempt = [this](int rowStep, int columnStep) {
    // Refused unless the swap below uses a move.
    BoardState::current().lastSwipe = BoardState::Swipe::Refused;
    if (gameScene) gameScene->swap(rowStep, columnStep);
  };
  if (dx > kSwipeThreshold) {  // finger moved left
    attempt(0, -1);
    GameScene::moved = true;
  } else if (dx < -kSwipeThreshold) {  // right
    attempt(0, 1);
    GameScene::moved = true;
  } else if (dy > kSwipeThreshold) {  // down: row 0 is the bottom row
    attempt(-1, 0);
    GameScene::moved = true;
  } else if (dy < -kSwipeThreshold) {  // up
    GameScene::moved = true;
    attempt(1, 0);
  }
}

void Controller::onTouchEnded(eng::Touch*, eng::Event*) {
  if (GameScene::touchedRow && GameScene::touchedColumn) {
    GameScene::touchedRow = nullptr;
    GameScene::touchedColumn = nullptr;
  }
  GameScene::moved = false;
}
