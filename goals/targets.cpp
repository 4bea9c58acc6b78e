// Goal counters: the introduction panel that slides across when a level opens, the heads-up
// counters, and the goal events that count items off with an icon flying to its counter.
//
// The live counters are GameScene::hudTargets. A goal event drops `remaining` at once (the end
// check reads it), while the number on the label changes only when the flying icon lands, about
// 1.2 s later. A level has at most three goals: should a level file give more, the first three
// goal kinds get counters and the others are not shown or counted.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Utility.h"
#include "board/goal_hooks.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "goals/GamePlayPanels.h"
#include "goals/GoalKinds.h"
#include "goals/SpecialTargetSprite.h"
#include "progress/PlayerProgress.h"

namespace {

const char* const kScoreFont = "res/assests/score.fnt";
const char* const kBodyFont = "res/assests/body.fnt";

// A goal kind's counter icon (board/goal_kinds.h).
std::string targetFrame(int kind) {
  const goal::GoalKind* g = goal::goalKindOf(kind);
  return g ? g->icon : "";
}

// Number of goals the level shows: its non-zero values, at most three.
int shownGoalCount(const int* values) {
  int n = 0;
  for (int k = 0; k < goal::kKindCount; ++k)
    if (values[k] != 0) ++n;
  return n < goal::kSlotCount ? n : goal::kSlotCount;
}

void setInputEnabled(bool on) { eng::Director::get()->getEventDispatcher()->setEnabled(on); }

int goalsOpen(const GameScene& game) {
  int counters = 0, open = 0;
  for (const SpecialTargetSprite* target : game.hudTargets) {
    if (!target) continue;
    ++counters;
    if (target->remaining != 0) ++open;
  }
  return counters ? open : -1;
}

// What the board asks of the goals (board/goal_hooks.h). Installed before main(): this file is
// linked with every game screen, whose constructor starts the goal introduction below.
const bool boardHooksInstalled = [] {
  board::GoalHooks hooks;
  hooks.goalEvent = [](GameScene& game, int kind, int row, int column) {
    game.setTargetCandylabel(kind, row, column);
  };
  hooks.scoreRose = [](GameScene& game) { game.updateStarBar(); };
  hooks.refillEnded = [](GameScene& game) { game.specialcollect(); };
  hooks.endCheck = [](GameScene& game) { game.check_level_completed_or_not(); };
  hooks.won = [](GameScene& game) { game.resultPannelCall(); };
  hooks.stuck = [](GameScene& game) { game.ResultFailPanel(); };
  hooks.goalsOpen = &goalsOpen;
  hooks.hudLayer = [](const GameScene& game) -> eng::Layer* {
    return game.panels ? game.panels->panelLayer.get() : nullptr;
  };
  board::setGoalHooks(hooks);
  return true;
}();

}  // namespace

SpecialTargetSprite::SpecialTargetSprite(int imageKind, int count, int index)
    : remaining(count), targetKind(index + 1) {
  icon = eng::Sprite::createWithSpriteFrameName(targetFrame(imageKind));
  icon->setScale(0.85f);
  countLabel =
      eng::Label::createWithBMFont(kScoreFont, std::to_string(count), eng::TextAlign::Left);
  countLabel->setScale(0.95f);
}

SpecialTargetSprite::~SpecialTargetSprite() = default;

namespace {
// Where a heads-up goal icon stands on its point (a fraction of the picture's height).
constexpr float kCounterIconAnchorY = 0.1f;
}  // namespace

void GameScene::targetdrawongl(const int* values) {
  eng::Layer* hud = panels->panelLayer;
  eng::Node* anchor = hud->getChildByName("newtargetgl");
  const float W = anchor ? anchor->getContentSize().width : 0.0f;
  const eng::Vec2 anchorPos = anchor ? anchor->getPosition() : eng::Vec2();
  const float visibleH = eng::Director::get()->getVisibleSize().height;

  const int n = shownGoalCount(values);
  // The counters spread over the anchor as on the design screen, scaled with the HUD (and
  // measured in its units, so the counts stay inside the goals box on every screen).
  (void)visibleH;
  const float s = Utility::hudScale();
  const float left = std::fabs(anchorPos.x - W * s * 0.5f);
  const float base = anchorPos.y + 11.36f * s;
  const float step = (W / (n + 1) + 10.0f) * s;

  int made = 0;
  for (int k = 1; k <= goal::kKindCount && made < goal::kSlotCount; ++k) {
    const int v = values[k - 1];
    if (v == 0) {
      hudTargets[made] = nullptr;
      continue;
    }
    if (goal::isCollectable(k)) hasCollectables = true;
    eng::RefPtr<SpecialTargetSprite> t = eng::makeRef<SpecialTargetSprite>(k, v, k - 1);
    ownedTargets.push_back(t);
    hudTargets[made] = t;
    ++made;
    const float x = made * step + left - 15.0f * s;
    t->icon->setPosition(x, base + 5.0f * s);
    t->countLabel->setPosition(x, base - 10.0f * s);
    t->icon->setScale(0.65f * s);
    t->countLabel->setScale(0.5f * s);
    // The two points lie only 15 apart: the icon stands just above its point, so the count
    // reads under the icon and neither covers the other.
    t->icon->setAnchorPoint({0.5f, kCounterIconAnchorY});
    hud->addChild(t->countLabel, 3);
    hud->addChild(t->icon, 2);
  }
}

void GameScene::targetPanelLayer(eng::Layer* layer) {
  eng::Director* director = eng::Director::get();
  const eng::Size vs = director->getVisibleSize();
  const eng::Vec2 origin = director->getVisibleOrigin();
  eng::Layer* hud = panels->panelLayer;

  eng::ActionPtr inputOff = eng::act::call([] { setInputEnabled(false); });
  eng::ActionPtr inputOn = eng::act::call([] { setInputEnabled(true); });
  GameScene::moved = true;

  eng::RefPtr<eng::Sprite> dimmer = eng::Sprite::create("black.png");
  dimmer->setPosition(origin.x + vs.width * 0.5f, origin.y + vs.height * 0.5f);
  dimmer->setScale(2.1f);
  hud->addChild(dimmer, 100, "backScreen");
  // (A wide window's bars darken with the dimmer: the game screen asks for that when it
  // builds the introduction.)
  eng::RefPtr<eng::Layer> hudRef = hud;
  eng::ActionPtr removeDimmer =
      eng::act::call([hudRef] { hudRef->removeChildByName("backScreen"); });

  targetdraw(LevelReadFromJson::target_Values, layer);

  // A touch made while the panel was showing is forgotten; play (and hints) may start.
  eng::ActionPtr endIntroduction = eng::act::call([] {
    if (GameScene::touchedColumn && GameScene::touchedRow) {
      GameScene::touchedColumn = nullptr;
      GameScene::touchedRow = nullptr;
    }
    GameScene::moved = false;
    GameScene::hintCheck = true;
  });

  const eng::Vec2 away(-1.3f * vs.width, 0.0f);
  layer->setPosition(away);
  layer->runAction(eng::act::sequence({
      inputOff,
      eng::act::easeBounceInOut(eng::act::sequence(
          {eng::act::delay(0.2f), eng::act::moveTo(0.5f, eng::Vec2(0.0f, 0.0f))})),
      eng::act::delay(1.0f),
      eng::act::easeBackInOut(
          eng::act::sequence({eng::act::delay(0.5f), eng::act::moveTo(0.5f, away), removeDimmer})),
      endIntroduction,
      inputOn,
      eng::act::removeSelf(),
  }));
}

void GameScene::targetdraw(const int* values, eng::Layer* layer) {
  eng::Director* director = eng::Director::get();
  const eng::Size vs = director->getVisibleSize();
  const eng::Vec2 origin = director->getVisibleOrigin();

  eng::RefPtr<eng::Sprite> panel = eng::Sprite::create("res/targetpanel.png");
  panel->setPosition(origin.x + vs.width * 0.5f, origin.y + vs.height * 0.5f);
  panel->setScale(1.0f);
  layer->addChild(panel);
  const eng::Size panelSize = panel->getContentSize();
  const float panelX = panel->getPositionX();

  const float panelY = panel->getPositionY();
  const int n = shownGoalCount(values);

  // The level's number on top, then the goals (each count beside its icon) or the score to
  // reach, then the moves the level gives.
  auto heading = eng::Label::createWithBMFont(
      kScoreFont, "Level " + std::to_string(GameScene::currentLevelNumber), eng::TextAlign::Center);
  heading->setPosition(panelX, panelY + panelSize.height * 0.34f);
  heading->setScale(0.8f);
  heading->setName("introLevel");
  layer->addChild(heading, 20);
  auto ask = eng::Label::createWithBMFont(
      kBodyFont, n == 0 ? "Score at least" : "Collect", eng::TextAlign::Center);
  ask->setPosition(panelX, panelY + panelSize.height * 0.17f);
  ask->setScale(0.62f);
  ask->setColor(eng::Color3B{90, 40, 110});
  layer->addChild(ask, 20);
  auto moves = eng::Label::createWithBMFont(
      kBodyFont, "in " + std::to_string(LevelReadFromJson::moves) + " moves",
      eng::TextAlign::Center);
  moves->setPosition(panelX, panelY - panelSize.height * 0.3f);
  moves->setScale(0.7f);
  moves->setColor(eng::Color3B{90, 40, 110});
  moves->setName("introMoves");
  layer->addChild(moves, 20);

  // One row of goals centred on the panel: icon, then its count to the right of it.
  constexpr float kIconScale = 1.1f, kCountScale = 0.7f, kGap = 6.0f, kBetween = 34.0f;
  const float rowY = panelY - panelSize.height * 0.04f;
  std::vector<std::pair<eng::RefPtr<SpecialTargetSprite>, float>> row;  // goal, its width
  float total = 0.0f;
  int j = 0;
  for (int k = 1; k <= goal::kKindCount && j < goal::kSlotCount; ++k) {
    const int v = values[k - 1];
    if (v == 0) continue;
    ++j;
    eng::RefPtr<SpecialTargetSprite> t = eng::makeRef<SpecialTargetSprite>(k, v, k - 1);
    ownedTargets.push_back(t);
    panelTargets[j - 1] = t;
    const float width = t->icon->getContentSize().width * kIconScale + kGap +
                        t->countLabel->getContentSize().width * kCountScale;
    total += width + (row.empty() ? 0.0f : kBetween);
    row.push_back({t, width});
  }
  float x = panelX - total * 0.5f;
  for (auto& [t, width] : row) {
    const float iconWidth = t->icon->getContentSize().width * kIconScale;
    t->icon->setScale(kIconScale);
    t->icon->setPosition(x + iconWidth * 0.5f, rowY);
    t->countLabel->setAnchorPoint({0.0f, 0.5f});
    t->countLabel->setScale(kCountScale);
    t->countLabel->setPosition(x + iconWidth + kGap, rowY);
    layer->addChild(t->icon, 20);
    layer->addChild(t->countLabel, 20);
    x += width + kBetween;
  }

  if (n == 0) {
    eng::RefPtr<eng::Label> targetLabel = eng::Label::createWithBMFont(
        kScoreFont, std::to_string(LevelReadFromJson::target), eng::TextAlign::Center);
    targetLabel->setPosition(panelX, rowY);
    targetLabel->setScale(0.8f);
    layer->addChild(targetLabel, 20);
  }
}

void GameScene::setTargetCandylabel(int goalKind, int row, int col) {
  for (int i = 0; i < goal::kSlotCount; ++i) {
    eng::RefPtr<SpecialTargetSprite> t = hudTargets[i];
    if (!t || t->targetKind != goalKind) continue;
    if (t->remaining > 0)
      --t->remaining;
    else if (t->remaining == 0)
      return;  // goal already met: nothing more to show

    // When the icon lands, the counter shows the count left at that moment and pulses.
    eng::ActionPtr arrival = eng::act::call([t] {
      t->countLabel->setString(std::to_string(t->remaining));
      const float s = Utility::hudScale();
      t->countLabel->runAction(eng::act::sequence(
          {eng::act::scaleTo(0.07f, 0.3f * s), eng::act::scaleTo(0.06f, 0.5f * s)}));
      PlayerProgress::playSoundEffect("sound/objectcollect.ogg");
    });

    if (goal::isCollectable(goalKind)) specialGenerate(t->targetKind);

    const eng::Vec2 from = Utility::cellOnScreen(row, col);  // to the heads-up layer
    eng::RefPtr<eng::Sprite> flying = eng::Sprite::createWithSpriteFrameName(targetFrame(goalKind));
    flying->setPosition(from);
    panels->panelLayer->addChild(flying, 300);
    // The arrival runs just before the icon is removed, on the same frame: a callback after
    // removeSelf would never run, because removal stops the node's actions.
    flying->runAction(eng::act::tagged(
        eng::act::sequence({
            eng::act::spawn({
                eng::act::cardinalSplineTo(0.8f, {from, t->icon->getPosition()}, 0.0f),
                eng::act::sequence({eng::act::scaleTo(0.6f, 1.5f), eng::act::scaleTo(0.6f, 0.7f)}),
            }),
            arrival,
            eng::act::removeSelf(),
        }),
        board::kTagGoalFlight));
  }
}
