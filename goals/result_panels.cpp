// The result panels: the win panel (saves the progress, pops in the stars, sets off fireworks)
// and the loss panel. Both slide up from below the screen onto the heads-up panel layer; each
// has two buttons, and every button slides the panel out and opens the level map.
//
// Each panel is a framed card that tells the story of the attempt: the level's number, the
// score counting up under its label, the best score, and on a loss every goal still unmet, its
// icon with the count that was missing.
//
// A panel's buttons stay disabled until it has arrived and again from the moment one of them is
// pressed, so only a panel at rest answers, and only once. While a panel is up the board behind
// it takes no touch. A win whose progress could not be written says so on the panel.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/files.h"
#include "engine/label.h"
#include "engine/particles.h"
#include "engine/widgets.h"
#include "goals/GamePlayPanels.h"
#include "goals/GoalKinds.h"
#include "goals/SpecialTargetSprite.h"
#include "goals/show_speed.h"
#include "goals/touch_blocker.h"
#include "goals/ui_text.h"
#include "host/host.h"
#include "progress/PlayerProgress.h"

namespace {

// The dimmer's copy behind a wide window's bars: large enough to reach the window's edges on
// any shape the window allows.
constexpr float kSideShadeScale = 40.0f;

const char* const kScoreFont = goals::kPanelFont;

void addParticle(eng::Node* parent, const char* file, eng::Vec2 at, float scale, float life,
                 int z) {
  if (!parent) return;
  auto p = eng::ParticleSystem::create(file);
  if (!p) return;  // a missing particle file only loses the effect
  p->setPosition(at);
  p->setScale(scale);
  p->setLife(life);
  parent->addChild(p, z);
}

void playStarSound(int n) {
  // The star sounds play whatever the sound switch says.
  char file[64];
  std::snprintf(file, sizeof file, "res/sound/final star %d.ogg", n);
  PlayerProgress::playSoundEffect(file, /*evenWhenSoundOff=*/true);
}

void showInterstitial() {
  eng::log("interstasital");
  host::callStaticVoidMethod("showIntestial");
}

}  // namespace

void GameScene::loadInterstitialAdd() { host::callStaticVoidMethod("loadIntestial"); }

void GameScene::callInterstitialAdd(eng::Ref*) { showInterstitial(); }

namespace {

// What differs between the two panels.
struct PanelStyle {
  bool win;
  const char* title;
  const char* rightFrame;
  const char* rightName;
};

}  // namespace

static void buildResultPanel(GameScene* game, const PanelStyle& style) {
  eng::Layer* hud = game->panels ? game->panels->panelLayer.get() : nullptr;
  if (!hud) return;
  auto* director = eng::Director::get();
  const eng::Size vs = director->getVisibleSize();
  const eng::Vec2 o = director->getVisibleOrigin();
  const eng::Vec2 centre(o.x + vs.width * 0.5f, o.y + vs.height * 0.5f);
  const int n = GameScene::currentLevelNumber;
  using namespace eng::act;

  // A loss on the highest unlocked level takes its stars back (in memory only).
  if (!style.win && n >= 1 && n <= PlayerProgress::kLevelCount && n == PlayerProgress::unlockLevelNumber)
    CandyChain::no_of_stars[n - 1] = 0;

  if (PlayerProgress::musicOn) eng::Audio::get()->pauseBackgroundMusic();
  if (PlayerProgress::soundVolume) eng::Audio::get()->pauseAllEffects();

  // The container fills the screen like a layer but scales about the screen's centre, so the
  // panel shrinks and stretches in place as it slides; `pivot` turns a layer position (its
  // lower-left corner) into the container's.
  const eng::Vec2 pivot(vs.width * 0.5f, vs.height * 0.5f);
  auto container = eng::Node::create();
  container->setContentSize(vs);
  container->setAnchorPoint({0.5f, 0.5f});
  container->setPosition(eng::Vec2(0.0f, -(vs.height * 1.2f + o.y)) + pivot);
  hud->addChild(container, 41);
  goals::blockTouchesBehind(container);

  if (style.win && !PlayerProgress::saveWonLevel(n, game->score)) {
    game->saveFailed = true;
    eng::logError("The progress of level " + std::to_string(n) + " could not be saved.");
  }

  auto panel = eng::Sprite::createWithSpriteFrameName("win_panel.png");
  panel->setAnchorPoint({0.5f, 0.5f});
  panel->setPosition(centre);
  panel->setScale(1.2f);
  panel->setOpacity(0);
  panel->setName("targetwinpanel");
  container->addChild(panel, 3);
  const eng::Size ps = panel->getContentSize();

  game->loadInterstitialAdd();

  auto ribbon = eng::Sprite::create("ribbon.png");
  ribbon->setAnchorPoint({0.5f, 0.5f});
  ribbon->setPosition(ps.width * 0.5f, 625.0f);
  panel->addChild(ribbon, 3);
  auto title = eng::Sprite::create(style.title);
  title->setAnchorPoint({0.5f, 0.5f});
  title->setPosition(ps.width * 0.5f, 640.0f);
  panel->addChild(title, 3);

  // The card behind everything on the panel.
  auto card = goals::cardFrame();
  card->setPosition(ps.width * 0.5f, ps.height * 0.47f);
  const eng::Size cs = card->getContentSize();
  card->setScale(ps.width / cs.width, ps.height * 0.92f / cs.height);
  panel->addChild(card, 1);

  auto levelTitle = goals::panelText("Level " + std::to_string(n), goals::kTitleScale);
  levelTitle->setPosition(ps.width * 0.5f, ps.height * (style.win ? 0.5f : 0.76f));
  panel->addChild(levelTitle, 4);

  auto scoreCaption = goals::panelText("Score", goals::kBodyScale);
  scoreCaption->setPosition(ps.width * 0.5f, ps.height * 0.43f);
  panel->addChild(scoreCaption, 4);
  // The score counts up from 0 once the panel has slid in (1.2 s), in steps of whole frames.
  auto score = eng::Label::createWithBMFont(kScoreFont, "0", eng::TextAlign::Center);
  score->setScale(1.3f);
  score->setPosition(ps.width * 0.5f, ps.height * 0.36f);
  panel->addChild(score, 4);
  {
    const int finalScore = game->score;
    eng::Label* label = score;
    auto counted = std::make_shared<int>(0);
    constexpr int kCountFrames = 48;
    auto step = call([label, counted, finalScore] {
      ++*counted;
      label->setString(std::to_string((long long)finalScore * *counted / kCountFrames));
    });
    label->runAction(sequence({delay(1.8f),
                               repeat(sequence({delay(eng::Director::kFrameSeconds), step}), kCountFrames),
                               call([label, finalScore] { label->setString(std::to_string(finalScore)); })}));
  }

  const int best = n >= 1 && n <= PlayerProgress::kLevelCount ? CandyChain::bestScores[n - 1] : 0;
  // A level never won has no best score to show yet.
  auto bestLabel = goals::panelText(best > 0 ? "Best " + std::to_string(best) : "No best score yet",
                                    goals::kBodyScale);
  bestLabel->setPosition(ps.width * 0.5f, ps.height * 0.285f);
  panel->addChild(bestLabel, 4);

  // On a loss: what was missing, goal by goal (a score-only level: the points still needed).
  if (!style.win) {
    auto missing = goals::panelText("Still needed", goals::kBodyScale);
    missing->setPosition(ps.width * 0.5f, ps.height * 0.68f);
    panel->addChild(missing, 4);
    std::vector<SpecialTargetSprite*> unmet;
    for (SpecialTargetSprite* t : game->hudTargets)
      if (t && t->remaining > 0) unmet.push_back(t);
    const float spacing = ps.width * 0.26f;
    const float x0 = ps.width * 0.5f - spacing * float(unmet.size() - 1) * 0.5f;
    for (size_t i = 0; i < unmet.size(); ++i) {
      const goal::GoalKind* kind = goal::goalKindOf(unmet[i]->targetKind);
      auto icon = eng::Sprite::createWithSpriteFrameName(kind ? kind->icon : "");
      icon->setAnchorPoint({0.5f, 0.5f});
      icon->setPosition(x0 + spacing * float(i), ps.height * 0.605f);
      icon->setScale(0.85f);
      panel->addChild(icon, 4);
      auto count = goals::panelText(std::to_string(unmet[i]->remaining), goals::kBodyScale * 1.2f);
      count->setPosition(x0 + spacing * float(i), ps.height * 0.53f);
      panel->addChild(count, 5);
    }
    bool anyGoal = false;
    for (SpecialTargetSprite* t : game->hudTargets) anyGoal = anyGoal || t;
    if (!anyGoal && game->score < LevelReadFromJson::target) {
      auto points = goals::panelText(std::to_string(LevelReadFromJson::target - game->score) +
                                         " more points",
                                     goals::kBodyScale * 1.2f);
      points->setPosition(ps.width * 0.5f, ps.height * 0.58f);
      panel->addChild(points, 5);
    }
  }

  if (game->saveFailed) {
    auto warning = eng::Label::createWithBMFont("res/assests/body.fnt",
                                                "Progress could not be saved",
                                                eng::TextAlign::Center);
    warning->setScale(0.72f);
    warning->setColor(eng::Color3B{255, 120, 120});
    warning->setPosition(ps.width * 0.5f, ps.height * 0.225f);
    panel->addChild(warning, 4);
  }

  auto home = eng::ImageButton::create("target_home.png", "", "", eng::TextureResType::Plist);
  home->setAnchorPoint({0.5f, 0.5f});
  home->setPosition(ps.width * 0.3f, ps.height * 0.13f);
  home->setName("home");
  panel->addChild(home, 4);
  auto right = eng::ImageButton::create(style.rightFrame, "", "", eng::TextureResType::Plist);
  right->setAnchorPoint({0.5f, 0.5f});
  right->setPosition(ps.width * 0.7f, ps.height * 0.13f);
  right->setName(style.rightName);
  panel->addChild(right, 4);
  // The sparkles sit on the buttons' centres.
  const eng::Size hs = home->getContentSize();
  addParticle(home, "res/particle2.plist", {hs.width * 0.5f, hs.height * 0.5f}, 0.4f, 1.0f, 4);
  const eng::Size rs = right->getContentSize();
  addParticle(right, "res/particle2.plist", {rs.width * 0.5f, rs.height * 0.5f}, 0.5f, 1.0f, 4);
  for (eng::ImageButton* b : {home.get(), right.get()}) {
    b->setSwallowTouches(!style.win);
    b->setEnabled(false);  // until the panel has arrived
  }
  game->panelButtons = {home.get(), right.get()};
  game->panelShown = style.win ? "win" : "loss";
  game->panelReady = false;

  // Every button: the panel slides out and the level map opens.
  eng::Node* box = container;
  auto leave = [game, box, vs, pivot](bool resetGap) {
    for (eng::ImageButton* b : game->panelButtons) b->setEnabled(false);
    game->panelReady = false;
    if (PlayerProgress::musicOn) eng::Audio::get()->resumeBackgroundMusic();
    if (PlayerProgress::soundVolume) eng::Audio::get()->resumeAllEffects();
    box->runAction(sequence(
        {easeBackInOut(sequence({spawn({moveTo(0.8f, eng::Vec2(0.0f, -1.5f * vs.height) + pivot),
                                        scaleTo(0.4f, 0.1f, 1.8f)}),
                                 delay(0.5f), scaleTo(0.4f, 0.0f)})),
         call([resetGap] {
           if (resetGap) LevelReadFromJson::drawing_Gap = 0;
           if (GameScene::leaveForLevelMap) GameScene::leaveForLevelMap(0.0f);
         }),
         call([] { showInterstitial(); }), removeSelf()}));
  };
  home->addClickEventListener([leave](eng::Node*) { leave(false); });
  right->addClickEventListener([leave](eng::Node*) { leave(true); });

  // Dimmer, slide-in, and the panel at rest.
  auto dimmer = [hud, centre](int z) {
    return call([hud, centre, z] {
      auto shade = eng::Sprite::create("black.png");
      shade->setAnchorPoint({0.5f, 0.5f});
      shade->setPosition(centre);
      shade->setScale(1.2f);
      shade->setName("backScreen");
      hud->addChild(shade, z);
      // A window wider than the game shows bars beside it: they darken with the board, so the
      // panel does not sit in a bright frame.
      if (eng::Scene* scene = eng::Director::get()->getRunningScene()) {
        auto sides = eng::Sprite::create("black.png");
        sides->setAnchorPoint({0.5f, 0.5f});
        sides->setPosition(centre);
        sides->setScale(kSideShadeScale);
        sides->setName("backScreen");
        scene->getSurround()->addChild(sides);
      }
    });
  };
  auto slideIn = easeBackInOut(
      sequence({spawn({moveTo(0.8f, pivot), scaleTo(0.4f, 0.2f, 1.5f)}), scaleTo(0.4f, 0.7f)}));
  auto ready = call([game, win = style.win] {
    eng::Director::get()->getEventDispatcher()->setEnabled(true);
    if (GameScene::touchedColumn && GameScene::touchedRow) {
      GameScene::touchedColumn = nullptr;
      GameScene::touchedRow = nullptr;
    }
    GameScene::moved = false;
    if (win) game->resultShown = true;
    for (eng::ImageButton* b : game->panelButtons) b->setEnabled(true);
    game->panelReady = true;
    goals::endSkip();  // a skipped show ends here: the panel is at rest
  });

  if (style.win) {
    container->runAction(sequence({delay(1.0f), dimmer(3), slideIn, delay(0.5f), ready}));
    eng::Node* holder = container;
    auto firework = [hud](const char* file, eng::Vec2 at, float life) {
      return call([hud, file, at, life] { addParticle(hud, file, at, 1.1f, life, 10000); });
    };
    const char* toast = "res/particle/Toast_Firework.plist";
    const char* ceremony = "res/particle/Ceremony_Firework.plist";
    panel->runAction(sequence({delay(2.2f), call([game, holder] { game->drawStar(holder, true); }),
                               delay(0.8f), firework(toast, {200, 900}, 1.0f), delay(0.5f),
                               firework(ceremony, {350, 950}, 2.5f), delay(0.6f),
                               firework(ceremony, {500, 900}, 1.5f), delay(0.5f),
                               firework(toast, {200, 900}, 1.0f)}));
  } else {
    auto whoops = call([hud, centre] {
      auto popup = eng::Sprite::createWithSpriteFrameName("whoops.png");
      popup->setAnchorPoint({0.5f, 0.5f});
      popup->setPosition(centre);
      popup->setScale(0.0f);
      popup->setName("whoops.png");
      hud->addChild(popup, 2000);
      popup->runAction(sequence({scaleTo(0.3f, 1.1f), delay(1.0f), scaleTo(0.2f, 0.0f), removeSelf()}));
    });
    container->runAction(sequence({whoops, delay(1.5f), dimmer(4), slideIn, delay(0.5f), ready}));
  }
}

void GameScene::ResultPanel() {
  buildResultPanel(this, {true, "lvlComp.png", "target_next.png", "next"});
}

void GameScene::ResultFailPanel() {
  if (panelShown == "loss") return;  // one loss panel per level
  buildResultPanel(this, {false, "lvlFail.png", "target_retry.png", "retry"});
}

void GameScene::drawStar(eng::Node* layer, bool) {
  eng::Node* panel = layer ? layer->getChildByName("targetwinpanel") : nullptr;
  if (!panel) return;
  const eng::Size ps = panel->getContentSize();
  struct Place {
    const char* file;
    float fx, fy;
  } places[3] = {{"res/star_left.png", 0.2f, 0.62f},
                 {"res/star_mid.png", 0.5f, 0.68f},
                 {"res/star_right.png", 0.8f, 0.62f}};
  eng::Sprite* star[3];
  for (int i = 0; i < 3; ++i) {
    // Each place first shows a dim star, so a star not earned reads as an empty place.
    auto empty = eng::Sprite::create(places[i].file);
    empty->setAnchorPoint({0.5f, 0.5f});
    empty->setPosition(ps.width * places[i].fx, ps.height * places[i].fy);
    empty->setColor(eng::Color3B{120, 90, 130});
    empty->setOpacity(110);
    panel->addChild(empty, 3);
    auto s = eng::Sprite::create(places[i].file);
    s->setAnchorPoint({0.5f, 0.5f});
    s->setPosition(ps.width * places[i].fx, ps.height * places[i].fy);
    s->setScale(0.0f);
    panel->addChild(s, 4);
    star[i] = s;
  }

  const int n = currentLevelNumber;
  const int stars = n >= 1 && n <= PlayerProgress::kLevelCount ? CandyChain::no_of_stars[n - 1] : 0;
  using namespace eng::act;
  auto pop = [](float t) {
    return spawn({easeElasticInOut(scaleTo(t, 1.0f), 0.3f), rotateTo(t, 360.0f)});
  };
  auto sound = [](int k) { return call([k] { playStarSound(k); }); };
  switch (stars) {
    case 1:
      playStarSound(3);
      star[0]->runAction(pop(1.2f));
      break;
    case 2:
      playStarSound(3);
      star[0]->runAction(pop(0.6f));
      playStarSound(2);
      star[1]->runAction(pop(1.2f));
      break;
    case 3:
      star[0]->runAction(sequence({pop(0.4f), sound(3)}));
      star[1]->runAction(sequence({pop(0.8f), sound(2)}));
      playStarSound(1);
      star[2]->runAction(pop(1.2f));
      break;
    default:
      break;
  }
}
