// Match resolution and scoring: the clearing pass over the match lists, the single-candy clear
// with its points and goal events, and the clearing effect.
//
// Points: 70 for a candy cleared by the player's own swap (the first pass after an accepted
// ordinary swap), 70 + insceseScore = 120 for every other. Specials earned by a run go on the
// swapped cell during that first pass and on the run's first cell in cascades; an area bomb
// always goes on the crossing cell.
#include <algorithm>
#include <cstdio>

#include "board/Candy.h"
#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Utility.h"
#include "board/goal_hooks.h"
#include "board/goal_kinds.h"
#include "board/sound_hook.h"
#include "effects/MySprite.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/particles.h"
#include "engine/sprite.h"


namespace {

// The match lists that turn their special position into a new special, in clearing order.
struct SpecialList {
  std::vector<CandyChain::MatchGroup>* groups;
  const char* prefix;
  int type;
  bool colourBomb;  // the new special takes colour 12 instead of the member's kind
};

bool onSwappedCell(const Candy* m) {
  return (m->row == GameScene::swapToRow && m->column == GameScene::swapToCol) ||
         (m->row == GameScene::swapFromRow && m->column == GameScene::swapFromCol);
}

}  // namespace

void GameScene::removeMatchedCandy() {
  const SpecialList lists[] = {
      {&CandyChain::ColorBombList, "", 4, true},
      {&CandyChain::row_Eliminator, "column", 2, false},
      {&CandyChain::column_Eliminator, "row", 1, false},
  };

  // Lists are walked by index: a special set off on the way may clear cells, but nothing here
  // may assume the lists keep their size.
  auto runSpecialList = [this](const SpecialList& list) {
    for (size_t g = 0; g < list.groups->size(); ++g)
      for (size_t i = 0; i < (*list.groups)[g].size(); ++i) {
        Candy* m = (*list.groups)[g][i];
        const int kind = m->kind;
        const int type = m->specialType;
        if (type != 0) _handleSpecialCandy(type, m->row, m->column);
        const bool position = swapMade ? onSwappedCell(m) : i == 0;
        if (position)
          generateSpecialCandy(m, list.prefix, list.type, list.colourBomb ? 12 : kind);
        else if (m->specialType == board::kOrdinary && m->sprite)
          checkRemovingCandy(m);
      }
  };

  // Runs of five or more: colour bombs.
  runSpecialList(lists[0]);

  // T and L shapes: an area bomb on the crossing cell, whatever made the shape.
  auto& tl = CandyChain::T_LCandyList;
  for (size_t g = 0; g < tl.size(); ++g)
    for (size_t i = 0; i < tl[g].size(); ++i) {
      Candy* m = tl[g][i];
      const int kind = m->kind;
      if (m->specialType != board::kOrdinary)
        _handleSpecialCandy(m->specialType, m->row, m->column);
      auto& crossings = CandyChain::specialCandyPositions;
      for (size_t p = 0; p < crossings.size(); ++p) {
        if (crossings[p]->isCandyEqual(*m)) {
          generateSpecialCandy(m, "tandl_", 3, kind);
          crossings.erase(crossings.begin() + long(p));
          break;
        }
      }
      if (m->specialType == board::kOrdinary && m->sprite) checkRemovingCandy(m);
    }

  // Fours: a horizontal four makes a column-clearing special, a vertical one a
  // row-clearing special.
  runSpecialList(lists[1]);
  runSpecialList(lists[2]);

  // Plain threes.
  for (auto* plain : {&CandyChain::candyhorizonatallist, &CandyChain::candyverticalList})
    for (size_t g = 0; g < plain->size(); ++g)
      for (size_t i = 0; i < (*plain)[g].size(); ++i) {
        Candy* m = (*plain)[g][i];
        if (m->specialType != board::kOrdinary)
        _handleSpecialCandy(m->specialType, m->row, m->column);
        else if (m->sprite) checkRemovingCandy(m);
      }

  // The next clearing is no longer the player's own; gravity starts when the refill is due.
  swapMade = false;
  if (Utility::fill_Matrix) {
    objectFilling(gamePlayLayer);
    Utility::fill_Matrix = false;
  }
}

void GameScene::checkRemovingCandy(Candy* candy) {
  if (candy) applyBlockerHit(candy);
}

void GameScene::_resetCandyProprty(Candy* candy) {
  if (!candy || !candy->sprite) return;
  if (board::isCollectable(candy->kind)) return;  // objects leave only through row 0
  const int row = candy->row, column = candy->column;

  // The goal events of a cleared candy, as the goal table gives them (board/goal_kinds.h).
  if (candy->marker) {
    board::countGoal(*this, goal::forMarkedCandy(), row, column);
    candy->marker = nullptr;  // the picture goes with the candy's sprite
  }
  if (const int g = goal::forClearedSpecial(candy->specialType))
    board::countGoal(*this, g, row, column);

  score += 70;
  if (!swapMade) score += insceseScore;
  if (scoreLabel) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", score);
    scoreLabel->setString(text);
  }
  if (auto hook = board::goalHooks().scoreRose) hook(*this);

  if (candy->kind != board::kColourBombKind) blast(row, column, candy->kind);
  if (const int g = goal::forClearedKind(candy->kind)) board::countGoal(*this, g, row, column);

  candy->kind = board::kEmpty;
  candy->sprite->removeFromParent();
  candy->sprite = nullptr;
  candy->specialType = board::kOrdinary;
}

void GameScene::blast(int row, int column, int kind) {
  using namespace eng::act;
  const eng::Vec2 p = Utility::get_X_and_Y(row, column);
  cascadePoints += 70;

  // Floating points in the colour of the candy that scored them. They rise a little and fade
  // out before they could leave the board (a top-row candy's rise is shorter). The move lasts
  // 0.8 s whatever it shows: the board counts as busy while it runs.
  char picture[32];
  std::snprintf(picture, sizeof picture, "points%d_%d.png", swapMade ? 70 : 120,
                board::isColour(kind) ? kind : 0);
  auto points = eng::Sprite::createWithSpriteFrameName(picture);
  points->setScale(swapMade ? 0.8f : 0.6f);
  points->setAnchorPoint({0.5f, 0.5f});
  points->setPosition(p);
  gamePlayLayer->addChild(points, board::kZPoints);
  const float boardTop = Utility::get_X_and_Y(7, column).y + 42.0f;
  const float half = points->getContentSize().height * points->getScaleY() * 0.5f;
  const float rise = std::max(0.0f, std::min(56.0f, boardTop - half - p.y));
  points->runAction(sequence({spawn({sequence({delay(0.3f), fadeOut(0.45f)}),
                                     easeOut(moveBy(0.75f, {0.0f, rise}), 2.0f)}),
                              delay(0.05f), removeSelf()}));

  board::playSound("sound/match2.wav");

  // An area bomb going off: three growing, turning flashes and a short shake of the board.
  Candy* candy = candy_List[row][column];
  if (candy && candy->specialType == board::kAreaBomb) {
    const float grown = Utility::boardScale();
    auto burst = [grown] {
      return spawn({scaleTo(0.15f, grown), rotateBy(1.0f, 360.0f), fadeOut(0.25f)});
    };
    const float waits[3] = {0.0f, 0.15f, 0.2f};
    for (int i = 0; i < 3; ++i) {
      char frame[32];
      std::snprintf(frame, sizeof frame, "explosion%d.png", i);
      auto flash = eng::Sprite::createWithSpriteFrameName(frame);
      flash->setAnchorPoint({0.5f, 0.5f});
      flash->setScale(0.0f);
      // The effects layer is the screen's: the flash goes where the board shows the cell, as
      // large as the board is drawn.
      flash->setPosition(Utility::boardToScreen(p));
      effectsLayer->addChild(flash, 100);
      std::vector<eng::ActionPtr> steps;
      if (waits[i] > 0.0f) steps.push_back(delay(waits[i]));
      steps.push_back(scaleTo(0.15f, 0.5f * grown));
      steps.push_back(burst());
      steps.push_back(removeSelf());
      flash->runAction(sequence(steps));
    }
    auto shake = [] {
      eng::ActionPtr a = moveBy(0.018f, {4.0f, 4.0f});
      eng::ActionPtr b = moveBy(0.018f, {-4.0f, -4.0f});
      return repeat(sequence({a, a->reverse(), b, b->reverse()}), 5);
    };
    effectsLayer->runAction(shake());
    gamePlayLayer->runAction(shake());
  }

  // Colour burst. A finite particle definition removes itself once its last particle is gone;
  // the burst is left to do so. (No extra pop-up of the colour picture is shown: the burst,
  // the points and the sound already mark the clear.)
  char plist[64];
  std::snprintf(plist, sizeof plist, "%s%s.plist", "res/particle/",
                getMatchSpriteName(kind).c_str());
  if (auto particles = eng::ParticleSystem::create(plist)) {
    particles->setPosition(p);
    particles->setScale(0.7f);
    particles->setEmissionRate(2000.0f);
    gamePlayLayer->addChild(particles, board::kZBurst);
  }
}

std::string GameScene::getMatchSpriteName(int kind) {
  switch (kind) {
    case 1: return "green";
    case 2: return "yellow";
    case 3: return "purple";
    case 4: return "blue";
    case 5: return "red";
    default: return "purple";
  }
}
