// Special candy activation: the row and column clears with their beams, the area blast, the
// colour clear with its beams and combinations, the area-and-line gather, and the end-of-level
// sweep.
//
// Every effect hits cells through checkRemovingCandy, so blockers react by their own rules and
// cleared candies are scored as usual. A special reached by a clear or a blast is hit first (so
// it is cleared and cannot go off twice through the same record) and then set off at its own
// cell, depth first: its effect has run to its end before the loop that reached it moves on.
// It is set off only when the hit changed its cell (cleared the candy, broke a cover layer,
// wore a stone): every such step uses up something on the board, so a chain of blasts always
// ends, even if a special ever sat on something no hit can clear.
// Each effect lowers the refill flag at once and raises it again after it has played, so
// gravity waits for the show.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "board/Candy.h"
#include "board/Tiles.h"
#include "board/GameScene.h"
#include "board/Utility.h"
#include "board/goal_hooks.h"
#include "board/special_fx.h"
#include "effects/SpriteExtend.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/random.h"
#include "engine/sprite.h"

namespace {

// Refill delays after each effect. The column clear, the blast and the colour clear use the
// single-precision value just below 0.4 s.
constexpr float kRowRefillDelay = 0.54f;
constexpr float kShortRefillDelay = 0.39999998f;

using board::inPlayArea;

// What one hit can change on a cell: its content, its cover or floor layer, its stone.
struct CellState {
  int kind;
  int specialType;
  const void* sprite;
  int code;
  int stone;
  bool operator==(const CellState&) const = default;
};

CellState cellState(const Candy* candy) {
  const int r = candy->row, c = candy->column;
  const Tiles* tile = GameScene::tile_Array[r][c];
  return {candy->kind, candy->specialType, candy->sprite, tile ? tile->code : 0,
          inPlayArea(r, c) ? GameScene::stones[r][c] : 0};
}

// Hits the candy's cell and tells whether the hit changed anything there.
bool hitChanges(GameScene* game, Candy* candy) {
  const CellState before = cellState(candy);
  game->checkRemovingCandy(candy);
  return !(cellState(candy) == before);
}

// Lowers the refill flag now and raises it `seconds` later (an action on the board layer,
// which does not make the board busy).
void holdRefill(float seconds) {
  Utility::fill_Matrix = false;
  if (!GameScene::gamePlayLayer) return;
  using namespace eng::act;
  GameScene::gamePlayLayer->runAction(
      tagged(sequence({delay(seconds), call([] { Utility::fill_Matrix = true; })}),
             GameScene::kBoardBookkeepingTag));
}

// The beam picture of a line clear started on a cell holding `kind`. Kinds without a picture of
// their own (an emptied cell, a stone, an object, a colour bomb when the pack has none) use the
// neutral beam "res/sprite/0.png"; with that missing too the beam is an empty sprite, and the
// clear still goes ahead.
eng::RefPtr<eng::Sprite> beamSprite(int kind) {
  eng::FileUtils* files = eng::FileUtils::get();
  const std::string own = "res/sprite/" + std::to_string(kind) + ".png";
  if (files->isFileExist(own)) return eng::Sprite::create(own);
  const std::string neutral = "res/sprite/0.png";
  if (files->isFileExist(neutral)) return eng::Sprite::create(neutral);
  return eng::Sprite::createEmpty();
}

eng::Layer* hudLayer(const GameScene& game) {
  const auto hook = board::goalHooks().hudLayer;
  if (eng::Layer* hud = hook ? hook(game) : nullptr) return hud;
  return GameScene::gamePlayLayer;  // no HUD (never in the game): keep the beams visible
}

// A frame animation from the cache; a missing one is replaced by a short wait so the timing
// around it (the colour clear's glow timer, the ice break) still works.
eng::ActionPtr animationOrWait(const std::string& name) {
  if (eng::Animation* a = eng::AnimationCache::get()->getAnimation(name))
    return eng::act::animate(a);
  return eng::act::delay(0.5f);
}

}  // namespace

void GameScene::_handleSpecialCandy(int type, int row, int column) {
  if (!inPlayArea(row, column)) return;
  switch (type) {
    case 1:
      _rowEliminatorAction(row, column);
      break;
    case 2:
      _columnEliminatorAction(row, column);
      break;
    case 3:
      _TLEliminatorAnimation(row, column, 2, 1);
      break;
    case 4:
      _colorEliminatorAction(row, column, matchColour, 0);
      break;
    default:
      break;
  }
}

void GameScene::_rowEliminatorAction(int row, int column) {
  if (!inPlayArea(row, column)) return;
  using namespace eng::act;
  Candy* a = candy_List[row][column];
  // The beams fly over the heads-up layer (the screen's): from the cell as the board shows it,
  // as thick as the board is drawn.
  const eng::Vec2 at = Utility::cellOnScreen(row, column);
  const float visibleWidth = eng::Director::get()->getVisibleSize().width;

  eng::RefPtr<eng::Sprite> left = beamSprite(a->kind);
  eng::RefPtr<eng::Sprite> right = beamSprite(a->kind);
  for (eng::Sprite* beam : {left.get(), right.get()}) {
    beam->setScale(Utility::boardScale());
    beam->setScaleX(2.8f * Utility::boardScale());
    beam->setPosition(at);
    hudLayer(*this)->addChild(beam);
  }
  right->setRotation(180.0f);
  left->runAction(sequence(
      {moveTo(0.6f, {-left->getContentSize().width, left->getPositionY()}), removeSelf()}));
  right->runAction(sequence(
      {moveTo(0.6f, {visibleWidth + right->getContentSize().width, left->getPositionY()}),
       removeSelf()}));

  for (int c = 0; c < 8; ++c) {
    Candy* hit = candy_List[row][c];
    if (hit->specialType == board::kOrdinary || hit->isCandyEqual(*a)) {
      checkRemovingCandy(hit);
    } else {
      const int t = hit->specialType;
      if (hitChanges(this, hit)) _handleSpecialCandy(t, row, c);
    }
  }
  holdRefill(kRowRefillDelay);
}

void GameScene::_columnEliminatorAction(int row, int column) {
  if (!inPlayArea(row, column)) return;
  using namespace eng::act;
  Candy* a = candy_List[row][column];
  const eng::Vec2 at = Utility::cellOnScreen(row, column);
  const float visibleHeight = eng::Director::get()->getVisibleSize().height;

  eng::RefPtr<eng::Sprite> down = beamSprite(a->kind);
  eng::RefPtr<eng::Sprite> up = beamSprite(a->kind);
  for (eng::Sprite* beam : {down.get(), up.get()}) {
    beam->setScale(Utility::boardScale());
    beam->setScaleX(2.8f * Utility::boardScale());
    beam->setPosition(at);
    hudLayer(*this)->addChild(beam, 200);
  }
  down->setRotation(270.0f);
  up->setRotation(90.0f);
  down->runAction(sequence(
      {moveTo(0.6f, {down->getPositionX(), -down->getContentSize().height}), removeSelf()}));
  up->runAction(sequence(
      {moveTo(0.6f, {up->getPositionX(), visibleHeight + up->getContentSize().height}),
       removeSelf()}));

  for (int r = 0; r < 8; ++r) {
    Candy* hit = candy_List[r][column];
    if (hit->specialType == board::kOrdinary || hit->isCandyEqual(*a)) {
      checkRemovingCandy(hit);
    } else {
      const int t = hit->specialType;
      if (hitChanges(this, hit)) _handleSpecialCandy(t, r, column);
    }
  }
  holdRefill(kShortRefillDelay);
}

void GameScene::_TLEliminatorAnimation(int row, int column, int reach, int back) {
  specialfx::playSound("sound/bombexplode.ogg");
  for (int r = row - back; r <= row + reach - 1; ++r) {
    for (int c = column - back; c <= column + reach - 1; ++c) {
      if (!Utility::check_valid_RowColumn_Swap(r, c)) continue;
      Candy* hit = candy_List[r][c];
      // The bomb's own cell is treated like the others: it is hit, then set off again, which
      // hits once more whatever kept its sprite (covered candies, stones).
      const int t = hit->specialType;
      if (hitChanges(this, hit) && t != 0) _handleSpecialCandy(t, r, c);
    }
  }
  holdRefill(kShortRefillDelay);
}

void GameScene::_colorEliminatorAction(int row, int column, int colour, int partner) {
  if (!inPlayArea(row, column)) return;
  using namespace eng::act;
  checkRemovingCandy(candy_List[row][column]);

  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 8; ++k) {
      Candy* target = candy_List[i][k];
      std::function<void()> atTarget;
      if (partner == 0) {
        if (target->kind != colour) continue;
        atTarget = [this, i, k] {
          Candy* c = candy_List[i][k];
          if (c->specialType != board::kOrdinary)
            _handleSpecialCandy(c->specialType, i, k);
          else
            checkRemovingCandy(c);
        };
      } else if (partner == 1 || partner == 2) {
        if (target->kind != colour) continue;
        atTarget = [this, i, k] {
          Candy* c = candy_List[i][k];
          const int t = eng::randomInt(1, 2);
          generateSpecial(c, t == 1 ? "row" : "column", t, c->kind);
          _handleSpecialCandy(c->specialType, i, k);
        };
      } else if (partner == 3) {
        if (target->kind != colour) continue;
        atTarget = [this, i, k] {
          Candy* c = candy_List[i][k];
          generateSpecial(c, "tandl_", 3, c->kind);
          _handleSpecialCandy(c->specialType, i, k);
        };
      } else if (partner == 4) {
        if (!target->sprite) continue;
        // Two colour bombs: everything goes, specials without going off.
        atTarget = [this, i, k] { checkRemovingCandy(candy_List[i][k]); };
      } else {
        continue;
      }
      fivematchANimation(i, k, row, column, call(atTarget));
    }
  }
  specialfx::playSound("sound/match5.ogg");
  holdRefill(kShortRefillDelay);
}

void GameScene::fivematchANimation(int i, int k, int bombRow, int bombColumn,
                                   eng::ActionPtr callback) {
  if (!inPlayArea(i, k) || !gamePlayLayer || !callback) return;
  Candy* target = candy_List[i][k];
  if (!target->sprite) return;
  using namespace eng::act;
  const eng::Vec2 from = Utility::get_X_and_Y(bombRow, bombColumn);
  const eng::Vec2 to = Utility::get_X_and_Y(i, k);

  eng::RefPtr<SpriteExtend> beam = SpriteExtend::create();
  beam->setPosition(from);
  beam->setAnchorPoint({1.0f, 0.5f});
  beam->setRotation(beam->rotateNodeToPoint(to));
  const float d = std::hypot(to.x - from.x, to.y - from.y);
  beam->setScaleX(d / 816.0f * 100.0f * 2.0f / 100.0f);
  gamePlayLayer->addChild(beam, board::kZBurst);
  beam->runAction(sequence({animationOrWait("match5"), removeSelf()}));

  // The glow timer: invisible, it only decides when the target goes.
  eng::RefPtr<eng::Sprite> timer = eng::Sprite::createWithSpriteFrameName("defaultsprite.png");
  timer->setScale(0.5f);
  timer->setOpacity(0);
  timer->setPosition(to);
  gamePlayLayer->addChild(timer, board::kZBurst);
  timer->runAction(sequence({animationOrWait("match5glow"), callback->clone(), removeSelf()}));

  // The pulse runs the callback again if the target is still there (a covered candy is hit a
  // second time this way); a cleared target has lost its sprite and the pulse with it.
  target->sprite->runAction(
      sequence({scaleTo(0.4f, 1.5f), scaleTo(0.4f, 1.0f), callback->clone()}));
}

void GameScene::_TLLineGatherAction(int row, int column) {
  if (!inPlayArea(row, column)) return;
  using namespace eng::act;

  // One row and one column clear through every block cell, then the refill.
  std::vector<std::function<void()>> steps;
  for (int r = row - 1; r <= row + 1; ++r) {
    for (int c = column - 1; c <= column + 1; ++c) {
      if (!inPlayArea(r, c)) continue;
      steps.push_back([this, r, c] {
        _handleSpecialCandy(1, r, c);
        _handleSpecialCandy(2, r, c);
      });
    }
  }
  steps.push_back([] { Utility::fill_Matrix = true; });

  const eng::Vec2 centre = Utility::get_X_and_Y(row, column);
  if (MySprite* s = candy_List[row][column]->sprite) {
    s->setLocalZOrder(200);
    s->runAction(scaleTo(0.9f, 2.0f));
  }
  for (int r = row - 1; r <= row + 1; ++r) {
    for (int c = column - 1; c <= column + 1; ++c) {
      if (!inPlayArea(r, c) || (r == row && c == column)) continue;
      Candy* candy = candy_List[r][c];
      if (!candy->sprite || board::isCollectable(candy->kind)) continue;
      // The list runs as one call: the first clear removes this very sprite, and its own
      // sequence must not be cut short by that.
      candy->sprite->runAction(sequence(
          {spawn({moveTo(0.8f, centre), scaleTo(0.65f, 0.3f)}), call([steps, r, c] {
             for (const auto& step : steps) step();
             // A candy that survived (under a cover) goes back to its own cell.
             if (MySprite* left = candy_List[r][c]->sprite) {
               left->setPosition(Utility::get_X_and_Y(r, c));
               left->setScale(1.0f);
             }
           })}));
    }
  }
}

namespace {

// A special the sweep can set off. Only a candy that its own blast clears can go off here: a
// collectable object is never cleared (it leaves through row 0) and an emptied cell has nothing
// to set off; firing either would keep the sweep going for ever and the level would never end.
bool sweepable(const Candy* candy) {
  return candy && candy->specialType > 0 && candy->sprite && !board::isCollectable(candy->kind);
}

// Nothing on the board animates, no refill is due, no match waits to be cleared and none of the
// board layer's own steps (a delayed refill, the end of a fall) is still to run.
bool boardAtRest() {
  if (!GameScene::gamePlayLayer || GameScene::isBoardBusy() || Utility::fill_Matrix ||
      !Utility::all_CandyMatches.empty())
    return false;
  for (eng::Action* action : GameScene::gamePlayLayer->getRunningActions())
    if (action->getTag() == GameScene::kBoardBookkeepingTag) return false;
  return true;
}

constexpr float kRestLookSeconds = 0.1f;

// No special is left, but the last blasts may still be clearing and refilling the board. The
// win panel comes once the board has been seen at rest on two looks in a row (a fall that has
// just ended leaves it still until the next tick finds its matches), so the panel shows and
// saves the level's final score and no fall switches its buttons off. A special the cascade
// lines up meanwhile stays on the board, so the end cannot go on for ever.
void finishWhenAtRest(GameScene* game, int calmLooks) {
  calmLooks = boardAtRest() ? calmLooks + 1 : 0;
  if (calmLooks >= 2) {
    if (auto hook = board::goalHooks().won) hook(*game);
    return;
  }
  if (!GameScene::gamePlayLayer) return;
  using namespace eng::act;
  GameScene::gamePlayLayer->runAction(sequence(
      {delay(kRestLookSeconds), call([game, calmLooks] { finishWhenAtRest(game, calmLooks); })}));
}

}  // namespace

void GameScene::specialCandiesRemove() {
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      const Candy* candy = candy_List[r][c];
      if (!sweepable(candy)) continue;
      _handleSpecialCandy(candy->specialType, r, c);
      using namespace eng::act;
      if (gamePlayLayer)
        gamePlayLayer->runAction(tagged(
            sequence({delay(3.0f), call([this] { specialCandiesRemove(); })}),
            kBoardBookkeepingTag));
      return;
    }
  }
  finishWhenAtRest(this, 0);
}
