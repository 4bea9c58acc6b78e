// The end of a level: the end check the game tick runs after 80 idle ticks, the praise of a big
// cascade, the moves bonus and the final bonus of a won level, and the extra-moves offer of a
// level whose moves ran out. The panels themselves are in goals/result_panels.cpp.
//
// Leftover moves become bonus specials on ordinary candies only (colours 1-5 without a special
// type): a collectable object must leave through the bottom row and a stone is no candy, so
// neither ever turns into a special. The cell draw is bounded; when the board holds no usable
// candy at all the bonus special is skipped but its move is still counted down, so the moves
// label always ends at 0.
#include <cstdio>
#include <string>

#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/files.h"
#include "engine/random.h"
#include "engine/widgets.h"
#include "goals/GamePlayPanels.h"
#include "goals/show_speed.h"
#include "goals/touch_blocker.h"
#include "goals/ui_text.h"
#include "host/host.h"
#include "progress/PlayerProgress.h"

namespace {

// Draws of a random cell for one bonus special before the first usable cell in board order is
// taken instead.
constexpr int kMaxCellDraws = 1000;

bool bonusCell(const Candy* candy) {
  return candy && board::isColour(candy->kind) && candy->specialType == board::kOrdinary;
}

// The offer's shade over the bars of a wide window, by name in the scene's surround.
constexpr const char* kOfferSidesName = "offerSides";
// The offer's shade over the game column, by name on the heads-up layer.
constexpr const char* kOfferShadeName = "offerShade";

struct Screen {
  eng::Size size;
  eng::Vec2 origin;
};
Screen screen() {
  auto* d = eng::Director::get();
  return {d->getVisibleSize(), d->getVisibleOrigin()};
}

void setMovesLabel(eng::Label* label) {
  if (label) label->setString(std::to_string(LevelReadFromJson::moves));
}

// A popup that swells in with an elastic ease, stays a moment and goes.
void praisePopup(eng::Layer* layer, const char* frame, float finalScale, float dy) {
  if (!layer) return;
  const Screen s = screen();
  auto popup = eng::Sprite::createWithSpriteFrameName(frame);
  popup->setAnchorPoint({0.5f, 0.5f});
  popup->setPosition(s.origin.x + s.size.width * 0.5f, s.origin.y + s.size.height * 0.5f + dy);
  popup->setScale(0.0f);
  popup->setName(frame);
  layer->addChild(popup, 100);
  using namespace eng::act;
  popup->runAction(
      sequence({easeElasticInOut(scaleTo(0.5f, finalScale), 0.3f), delay(0.5f), removeSelf()}));
}

}  // namespace

void GameScene::check_level_completed_or_not() {
  const int m = LevelReadFromJson::moves;
  const Screen s = screen();
  using namespace eng::act;

  if (m > 0 && levelComplete()) {
    endCheckArmed = false;
    auto banner = eng::Sprite::createWithSpriteFrameName("movebonus.png");
    banner->setAnchorPoint({0.5f, 0.5f});
    banner->setPosition(s.origin.x + s.size.width * 0.5f, s.origin.y + s.size.height * 0.5f - 126.0f);
    banner->setScale(0.0f);
    banner->setName("movebonus.png");
    effectsLayer->addChild(banner, 100);
    banner->runAction(sequence({easeElasticInOut(scaleTo(0.7f, 1.2f), 0.3f), delay(0.5f),
                                call([this] { lvlComplteteFinal(); }), removeSelf()}));
    return;
  }

  if (m > 0) {
    // Praise for the cascade since the last check: 7-8, 9-14, 15-20, 21-29 and 30 or more
    // cleared candies, each a bigger word.
    const int p = cascadePoints;
    if (p >= 475 && p <= 623) praisePopup(effectsLayer, "good.png", 1.5f, -84.0f);
    else if (p >= 625 && p <= 999) praisePopup(effectsLayer, "perfect.png", 1.0f, -84.0f);
    else if (p >= 1000 && p < 1470) praisePopup(effectsLayer, "excellent.png", 1.0f, -84.0f);
    else if (p >= 1470 && p < 2100) praisePopup(effectsLayer, "delicious.png", 1.0f, -84.0f);
    else if (p >= 2100) praisePopup(effectsLayer, "sugarrush.png", 1.0f, -84.0f);
    cascadePoints = 0;
    if (hintCheck) {
      hints();
      hint_or_shuffle();
      hintCheck = false;
    }
    return;
  }

  if (m == 0) {
    const bool met = levelComplete();
    endCheckArmed = false;
    if (met) lvlComplteteFinal();
    else if (!_isVideoIsWatched_inthatLevel && isVideoAvailable()) showExtraMovesOffer();
    else ResultFailPanel();
  }
  // Fewer than no moves: nothing to decide.
}

void GameScene::lvlComplteteFinal() {
  finalBonusRunning = true;
  eng::Director::get()->getEventDispatcher()->setEnabled(false);
  const int m = LevelReadFromJson::moves;
  float d = 0.0f;
  using namespace eng::act;
  if (m >= 0) {
    static const char* const kNames[4] = {"", "row", "column", "tandl_"};
    for (int i = 1; i <= m + 1; ++i) {
      const int a = eng::randomInt(1, 3);
      Candy* candy = nullptr;
      for (int draw = 0; draw < kMaxCellDraws && !candy; ++draw) {
        const int r = eng::randomInt(0, 7);
        const int c = eng::randomInt(0, 7);
        if (bonusCell(candy_List[r][c])) candy = candy_List[r][c];
      }
      for (int cell = 0; cell < 64 && !candy; ++cell)
        if (bonusCell(candy_List[cell / 8][cell % 8])) candy = candy_List[cell / 8][cell % 8];
      eng::RefPtr<Candy> keep(candy);
      gamePlayLayer->runAction(tagged(
          sequence({delay(float(i) * 0.2f), call([this, keep, a] {
                      // The record was chosen earlier; a fall may have brought an object
                      // into it since.
                      if (keep && keep->sprite && board::canCarrySpecial(keep->kind)) {
                        generateSpecial(keep, kNames[a], a, keep->kind);
                      } else if (LevelReadFromJson::moves > 0) {
                        // Nothing to turn into a special: the move still counts down.
                        --LevelReadFromJson::moves;
                        setMovesLabel(movesLabel);
                      }
                    })}),
          kBoardBookkeepingTag));
    }
    d = float(m + 1) * 0.25f;
  }
  gamePlayLayer->runAction(
      tagged(sequence({delay(d), call([this] { specialCandiesRemove(); })}), kBoardBookkeepingTag));
}

void GameScene::resultPannelCall() {
  eng::Layer* hud = panels ? panels->panelLayer.get() : nullptr;
  if (!hud || resultPanelDue) return;
  resultPanelDue = true;
  const Screen s = screen();
  auto nice = eng::Sprite::create("res/nice.png");
  nice->setAnchorPoint({0.5f, 0.5f});
  nice->setPosition(s.origin.x + s.size.width * 0.5f, s.origin.y + s.size.height * 0.5f - 126.0f);
  nice->setScale(0.0f);
  nice->setName("nice.png");
  hud->addChild(nice, 2000);
  using namespace eng::act;
  nice->runAction(sequence({scaleTo(0.4f, 1.8f), delay(1.0f), scaleTo(0.2f, 0.0f), removeSelf()}));
  hud->runAction(sequence({delay(1.0f), call([this] { ResultPanel(); })}));
}

bool goals::showSkippable(const GameScene& game) {
  if (game.panelShown == "loss" || game.panelShown == "offer") return false;
  if (game.panelShown == "win" && game.panelReady) return false;
  return const_cast<GameScene&>(game).levelComplete() &&
         !eng::Director::get()->getEventDispatcher()->isEnabled();
}

void goals::skipShow() {
  if (eng::Scene* scene = eng::Director::get()->getRunningScene())
    scene->setTimeScale(kSkipSpeed);
}

void goals::endSkip() {
  if (eng::Scene* scene = eng::Director::get()->getRunningScene()) scene->setTimeScale(1.0f);
}

bool GameScene::isVideoAvailable() {
  eng::log("Is Video Method Available Method Call ");
  const bool available = host::callStaticBooleanMethod("WatchRewardVideo");
  eng::log("Is VideoMethod Call ");
  return available;
}

void GameScene::WatchRewardVideo() { host::callStaticVoidMethod("showRewardVideo"); }

void goals::blockTouchesBehind(eng::Node* node) {
  auto blocker = eng::TouchListener::create();
  blocker->setSwallowTouches(true);
  blocker->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
  eng::Director::get()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(blocker, node);
}

void GameScene::showExtraMovesOffer() {
  eng::Layer* hud = panels ? panels->panelLayer.get() : nullptr;
  if (!hud) return;
  eng::Director::get()->getEventDispatcher()->setEnabled(true);
  if (touchedColumn && touchedRow) {
    touchedColumn = nullptr;
    touchedRow = nullptr;
  }
  moved = false;

  const Screen s = screen();
  // The layer holds the panel and stops the touches behind it; the darkening is the picture
  // below it (a plain colour fill was not always drawn in a window).
  auto shade = eng::LayerColor::create(eng::Color4B{0, 0, 0, 0});
  hud->addChild(shade, 100);
  goals::blockTouchesBehind(shade);
  offerLayer = shade;
  // The board darkens under the offer as under the other panels: with the same picture their
  // dimmers use, and the bars of a wide window with it (taken away when the offer goes).
  const eng::Vec2 middle(s.origin.x + s.size.width * 0.5f, s.origin.y + s.size.height * 0.5f);
  auto dim = eng::Sprite::create("black.png");
  dim->setAnchorPoint({0.5f, 0.5f});
  dim->setPosition(middle);
  dim->setScale(2.1f);
  dim->setName(kOfferShadeName);
  hud->addChild(dim, 99);
  if (eng::Scene* running = eng::Director::get()->getRunningScene()) {
    auto sides = eng::Sprite::create("black.png");
    sides->setAnchorPoint({0.5f, 0.5f});
    sides->setPosition(middle);
    sides->setScale(40.0f);
    sides->setName(kOfferSidesName);
    running->getSurround()->addChild(sides);
  }

  auto panel = eng::Sprite::create("vdpanel.png");
  panel->setAnchorPoint({0.5f, 0.5f});
  panel->setPosition(s.origin.x + s.size.width * 0.5f, s.origin.y + s.size.height * 0.5f);
  shade->addChild(panel);
  const eng::Size ps = panel->getContentSize();

  // The offer says what happens: a video first only where the host has rewarded videos at all.
  const bool video = host::callStaticBooleanMethod("hasRewardedVideo");
  const char* lines[2] = {"Get 5 extra moves?", ""};
  if (video) {
    lines[0] = "Watch a short video";
    lines[1] = "and get 5 extra moves";
  }
  for (int i = 0; i < 2; ++i) {
    if (!*lines[i]) continue;
    auto text = goals::panelText(lines[i], goals::kBodyScale);
    text->setPosition(ps.width * 0.5f, ps.height * (video ? 0.6f - 0.11f * float(i) : 0.55f));
    panel->addChild(text, 1);
  }
  auto watch = eng::ImageButton::create(video ? "watchvideo.png" : "res/plusfive.png");
  watch->setSwallowTouches(true);
  watch->setName("watch");  // the name scripts press, whatever its face reads
  watch->setPosition(ps.width * 0.5f, ps.height * 0.2f);
  panel->addChild(watch, 1);
  auto close = eng::ImageButton::create("vdclose.png");
  close->setSwallowTouches(true);
  close->setName("close");
  close->setPosition(ps.width * 1.0f, ps.height * 1.0f);
  panel->addChild(close, 1);
  panelButtons = {watch.get(), close.get()};
  panelShown = "offer";
  panelReady = true;

  auto closeOffer = [this] {
    for (eng::ImageButton* b : panelButtons) b->setEnabled(false);
    panelButtons.clear();
    panelShown = "none";
    panelReady = false;
    // The button keeps itself alive while its handler runs, so the offer can go at once.
    if (offerLayer) offerLayer->removeFromParent();
    offerLayer = nullptr;
    if (panels && panels->panelLayer) panels->panelLayer->removeChildByName(kOfferShadeName);
    if (eng::Scene* running = eng::Director::get()->getRunningScene())
      running->getSurround()->removeChildByName(kOfferSidesName);
  };
  watch->addClickEventListener([this, closeOffer, video](eng::Node*) {
    closeOffer();
    // Without a video the moves come at once, and nothing plays over the game's own sound.
    if (video) {
      WatchRewardVideo();
      if (PlayerProgress::soundVolume) {
        eng::Audio::get()->pauseAllEffects();
        eng::Audio::get()->pauseBackgroundMusic();
        PlayerProgress::soundVolume = false;
      }
    }
    endCheckArmed = true;
    _isVideoIsWatched_inthatLevel = true;
    LevelReadFromJson::moves += 5;
    setMovesLabel(movesLabel);
  });
  close->addClickEventListener([this, closeOffer](eng::Node*) {
    closeOffer();
    ResultFailPanel();
  });
}
