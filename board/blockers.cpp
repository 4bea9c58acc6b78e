// Ice and stone blockers: drawing the stones, collectable markers, covers and floor layers, and
// the rules that decide what one hit on a cell does to them.
//
// Tile codes: -1 ice, -2 chain, -3 and below a cover of several layers (each hit raises the code
// by one), 1 plain, 2 and above floor layers (code - 1 layers left). Stone grid: 1..29 a stone of
// that strength, 30 a collectable marker for the cell's candy (turned into 0 once placed).
//
// Every hit on a cell - a cleared or blasted candy - wears down each orthogonally neighbouring
// stone by one; a cover or a stone takes the hit instead of the candy. What each kind does is in
// the blocker table (board/blocker_kinds.h), stones included.
#include <string>

#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/Tiles.h"
#include "board/Utility.h"
#include "board/blocker_kinds.h"
#include "board/goal_hooks.h"
#include "board/special_fx.h"
#include "engine/actions.h"
#include "engine/check.h"
#include "engine/sprite.h"


namespace {

using board::inPlayArea;

// A stone has gone: the cell becomes empty and gravity refills it.
void breakStone(Candy* candy) {
  if (!candy->sprite) return;
  candy->kind = board::kEmpty;
  // An empty cell carries no special on to the candy that falls in.
  candy->specialType = board::kOrdinary;
  candy->marker = nullptr;
  candy->sprite->removeFromParent();
  candy->sprite = nullptr;
}

}  // namespace

void GameScene::stone() {
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      const int v = stones[r][c];
      Candy* candy = candy_List[r][c];
      if (v == 30) {
        // A marker needs a candy to ride on; on an empty cell or a hole it is dropped.
        if (candy && candy->sprite && !candy->marker) {
          eng::RefPtr<eng::Sprite> marker = eng::Sprite::createWithSpriteFrameName("collect.png");
          const eng::Size size = candy->sprite->getContentSize();
          marker->setScale(0.8f);
          marker->setPosition(size.width * 0.5f + 5.0f, size.height * 0.5f);
          candy->sprite->addChild(marker);
          candy->marker = marker;
        }
        stones[r][c] = 0;
      } else if (const board::BlockerKind* kind = board::stoneKindOf(v)) {
        if (candy && candy->sprite) {
          candy->kind = board::kStone;
          candy->specialType = board::kOrdinary;
          candy->sprite->setSpriteFrame(kind->pictureOf(v));
        } else {
          // A stone value on a cell with nothing to show it (a hole in the level file) would
          // be an invisible stone counting towards the stone goal: drop it.
          stones[r][c] = 0;
        }
      }
    }
  }
}

void GameScene::ice() {
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      Tiles* tile = tile_Array[r][c];
      if (!tile) continue;
      const int k = tile->code;
      Candy* candy = candy_List[r][c];
      if (k == 0) continue;
      if (k == 1) {
        if (tile->overlaySprite) {
          tile->overlaySprite->removeFromParent();
          tile->overlaySprite = nullptr;
        }
        if (candy && candy->sprite) candy->sprite->setOpacity(255);
        continue;
      }
      const board::BlockerKind* kind = board::blockerKindOf(k);
      if (!kind) continue;
      const std::string name = kind->pictureOf(k);
      if (kind->covers) {
        candyZorder = board::kZCover;
        if (candy && candy->sprite) candy->sprite->setOpacity(255);
      } else {
        candyZorder = board::kZTile;
      }
      if (tile->overlaySprite) {
        tile->overlaySprite->setSpriteFrame(name);  // keeps the z-order it was made with
      } else {
        eng::RefPtr<eng::Sprite> overlay = eng::Sprite::createWithSpriteFrameName(name);
        overlay->setPosition(Utility::get_X_and_Y(r, c));
        tile->overlaySprite = overlay;
        if (gamePlayLayer) gamePlayLayer->addChild(overlay, candyZorder);
      }
    }
  }
}

void GameScene::ice_remove(int row, int col) {
  if (!inPlayArea(row, col)) return;
  struct Step {
    int dr, dc;
    bool allowed;
  };
  const Step steps[4] = {{0, 1, col != 7}, {0, -1, col != 0}, {1, 0, row != 7}, {-1, 0, row != 0}};
  for (const Step& s : steps) {
    if (!s.allowed) continue;
    const int r = row + s.dr, c = col + s.dc;
    const board::BlockerKind* stone = board::stoneKindOf(stones[r][c]);
    if (!stone) continue;
    stones[r][c] = stone->codeAfterHit(stones[r][c]);
    if (stones[r][c] == stone->goneCode()) {
      if (stone->goal) board::countGoal(*this, stone->goal, r, c);
      breakStone(candy_List[r][c]);
    }
  }
  stone();  // the stones left show their new strength
}

void GameScene::applyBlockerHit(Candy* candy) {
  if (!candy || !candy->sprite) return;
  const int r = candy->row, c = candy->column;
  if (!inPlayArea(r, c)) {
    // Blockers live only on the playing area; anything above it is simply cleared.
    _resetCandyProprty(candy);
    return;
  }
  Tiles* tile = tile_Array[r][c];
  // Every cell of the playing area has its tile record from the level's read on.
  SWEETSWAP_FAIL_IF(!tile, "a cell of the playing area without its tile record");
  const int k = tile->code;
  int& s = stones[r][c];
  const board::BlockerKind* kind = board::blockerKindOf(k);
  const board::BlockerKind* stone = board::stoneKindOf(s);

  if (kind && (kind->takesHitBeforeStone || !stone)) {
    // A blocker loses a layer (see board/blocker_kinds.h); the last one counts for its goal.
    tile->code = kind->codeAfterHit(k);
    if (tile->code == board::kTilePlain && kind->goal) board::countGoal(*this, kind->goal, r, c);
    if (kind->hitAnimation && gamePlayLayer) {
      using namespace eng::act;
      eng::RefPtr<eng::Sprite> crack = eng::Sprite::createWithSpriteFrameName("defaultsprite.png");
      crack->setPosition(Utility::get_X_and_Y(r, c));
      gamePlayLayer->addChild(crack, board::kZUnderCandy);
      eng::ActionPtr play;
      if (eng::Animation* a = eng::AnimationCache::get()->getAnimation(kind->hitAnimation))
        play = animate(a);
      else
        play = delay(0.0f);  // no animation in the pack: the crack goes at once
      crack->runAction(sequence({play, removeSelf()}));
    }
    if (kind->sound) specialfx::playSound(kind->sound);
    ice();
    // A cover keeps its candy; under a floor layer the candy is cleared as usual.
    if (!kind->covers) _resetCandyProprty(candy);
    ice_remove(r, c);
  } else if (stone) {
    // A stone hit directly (only blasts reach one).
    s = stone->codeAfterHit(s);
    if (s == stone->goneCode()) {
      if (stone->goal) board::countGoal(*this, stone->goal, r, c);
      breakStone(candy);
    }
    ice_remove(r, c);
  } else if (k == board::kTilePlain) {
    _resetCandyProprty(candy);
    ice();
    ice_remove(r, c);
  } else {
    ice_remove(r, c);
  }
}
