// The heads-up display: the panel pictures along the top, the score and moves labels, and the
// star bar with its three star marks.
//
// Star bar: p = score * 50 / target percent (integer division; 0 when the target is 0), so the
// bar is full at twice the score target; the stars sit at 50, 63 and 84 percent. One update
// reaches at most one star, the highest one due: a jump past several thresholds shows the others
// on the following clearings. Reaching a star raises the level's star count in
// CandyChain::no_of_stars at once (it is saved with the next win).
#include <algorithm>
#include <cstdint>
#include <string>

#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "board/Utility.h"
#include "board/LevelReadFromJson.h"
#include "engine/director.h"
#include "engine/label.h"
#include "engine/widgets.h"
#include "goals/GamePlayPanels.h"
#include "goals/GoalKinds.h"
#include "progress/PlayerProgress.h"

namespace {

const char* const kScoreFont = "res/assests/score.fnt";

// Star n (1..3) sits at this fraction divisor of the bar's width: W / 2, W / 1.57, W / 1.14.
float starDivisor(int index) { return 2.0f - 0.43f * index; }

bool levelHasGoals() {
  for (int k = 0; k < goal::kKindCount; ++k)
    if (LevelReadFromJson::target_Values[k] != 0) return true;
  return false;
}

}  // namespace

GamePlayPanels::GamePlayPanels() {
  panelLayer = eng::Layer::create();
  addPanelsOnLayer(panelLayer);
}

GamePlayPanels::~GamePlayPanels() = default;

void GamePlayPanels::addPanelsOnLayer(eng::Layer* layer) {
  eng::Director* director = eng::Director::get();
  const eng::Size vs = director->getVisibleSize();
  const eng::Vec2 o = director->getVisibleOrigin();
  // The HUD hangs from the top of the screen at the distances it has on the 1136-high design
  // screen (fy is the height there), drawn larger on a taller screen; the side panels keep a
  // 10-unit margin to the screen's edges when larger.
  const float s = Utility::hudScale();
  auto at = [&](float fx, float fy, float halfWidth = 0.0f) {
    float x = o.x + fx * vs.width;
    if (fx < 0.5f) x = std::max(x, o.x + 10.0f + halfWidth * s);
    if (fx > 0.5f) x = std::min(x, o.x + vs.width - 10.0f - halfWidth * s);
    return eng::Vec2(x, o.y + vs.height - (1.0f - fy) * 1136.0f * s);
  };

  eng::RefPtr<eng::Sprite> targetPanel = eng::Sprite::create("res/bgs/portrait/targetm.png");
  targetPanel->setScale(s);
  targetPanel->setPosition(at(0.84f, 0.95f, targetPanel->getContentSize().width * 0.5f));
  targetPanel->setName("targetPanel");
  layer->addChild(targetPanel, 2);

  eng::RefPtr<eng::Sprite> scorePanel = eng::Sprite::create("res/bgs/portrait/scorem.png");
  scorePanel->setScale(s);
  scorePanel->setPosition(at(0.15f, 0.95f, scorePanel->getContentSize().width * 0.5f));
  scorePanel->setName("scorePanel");
  layer->addChild(scorePanel, 2);

  eng::RefPtr<eng::Sprite> movesPanel = eng::Sprite::createWithSpriteFrameName("newtarget.png");
  movesPanel->setScale(s);
  movesPanel->setPosition(at(0.5f, 0.94f));
  layer->addChild(movesPanel, 1);

  // Invisible anchors: the score label and the goal counters are placed from them.
  eng::RefPtr<eng::Sprite> scoreAnchor = eng::Sprite::createWithSpriteFrameName("newscoregl.png");
  scoreAnchor->setPosition(eng::Vec2(scorePanel->getPositionX(), at(0.15f, 0.84f).y));
  scoreAnchor->setOpacity(0);
  layer->addChild(scoreAnchor, 1, "newscoregl");

  eng::RefPtr<eng::Sprite> goalAnchor = eng::Sprite::createWithSpriteFrameName("newtargetgl.png");
  goalAnchor->setScale(s);
  goalAnchor->setPosition(
      eng::Vec2(targetPanel->getPositionX() + 0.01f * vs.width * s, at(0.85f, 0.92f).y));
  goalAnchor->setOpacity(0);
  layer->addChild(goalAnchor, 1, "newtargetgl");

  // A level without goals is played for its score target, shown in the top panel.
  if (!levelHasGoals()) {
    eng::RefPtr<eng::Label> target = eng::Label::createWithBMFont(
        kScoreFont, std::to_string(LevelReadFromJson::target), eng::TextAlign::Left);
    // Inside the panel's box, as large and as high as the score in its own panel (drawn 1.3
    // times and over the caption, it spilled past the panel's right edge).
    target->setPosition(eng::Vec2(targetPanel->getPositionX(), at(0.8f, 0.93f).y));
    target->setScale(0.65f * s);
    layer->addChild(target, 2);
  }
}

void GameScene::progressBar() {
  eng::Director* director = eng::Director::get();
  const eng::Size vs = director->getVisibleSize();
  const eng::Vec2 o = director->getVisibleOrigin();
  eng::Layer* hud = panels->panelLayer;

  eng::RefPtr<eng::Label> scoreText =
      eng::Label::createWithBMFont(kScoreFont, std::to_string(score), eng::TextAlign::Left);
  // Numbers centred in their boxes: at the heights the 1136-high screen gives them under each
  // panel's caption, measured from the top like the panels.
  const float s = Utility::hudScale();
  auto fromTop = [&](float fy) { return o.y + vs.height - (1.0f - fy) * 1136.0f * s; };
  eng::Node* scoreAnchor = hud->getChildByName("newscoregl");
  scoreText->setPosition(scoreAnchor ? scoreAnchor->getPositionX() : o.x + 0.15f * vs.width,
                         fromTop(0.93f));
  scoreText->setScale(0.65f * s);
  hud->addChild(scoreText, 3);
  scoreLabel = scoreText;

  eng::RefPtr<eng::Label> movesText = eng::Label::createWithBMFont(
      kScoreFont, std::to_string(LevelReadFromJson::moves), eng::TextAlign::Left);
  movesText->setPosition(o.x + 0.5f * vs.width, fromTop(0.94f));
  movesText->setScale(s);
  hud->addChild(movesText, 3);
  movesLabel = movesText;

  // The star bar is part of the heads-up display but lives on the board layer: it is placed
  // and sized on the screen whatever size the board is drawn.
  const float onBoard = s / Utility::boardScale();
  eng::RefPtr<eng::Sprite> back = eng::Sprite::create("res/lower.png");
  back->setPosition(Utility::screenToBoard({400.0f, fromTop(0.88f)}));
  back->setScale(onBoard);
  gamePlayLayer->addChild(back, board::kZStarBar);
  starBarBack = back;

  eng::RefPtr<eng::LoadingBar> bar =
      eng::LoadingBar::create("res/upper.png", 0.0f, eng::TextureResType::Local);
  bar->setAnchorPoint(eng::Vec2(0.0f, 0.5f));
  bar->setPosition(Utility::screenToBoard({400.0f - 205.0f * s, fromTop(0.88f)}));
  bar->setScale(onBoard);
  gamePlayLayer->addChild(bar, board::kZStarBar);
  bar->setPercent(starBarPercent);
  starBar = bar;

  const eng::Size barSize = bar->getContentSize();
  for (int i = 0; i < 3; ++i) {
    eng::RefPtr<eng::Sprite> mark = eng::Sprite::create("bgs/lockedstar.png");
    mark->setPosition(barSize.width / starDivisor(i), barSize.height * 0.22f);
    bar->addChild(mark, 20, i);
    starMarks[i] = mark;
    starPending[i] = true;
  }
}

void GameScene::updateStarBar() {
  // 64-bit product: a very large score must not overflow into a negative percentage.
  const int target = LevelReadFromJson::target;
  int p = 0;
  if (target != 0) {
    const int64_t q = int64_t(score) * 50 / target;
    p = int(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
  }
  starBarPercent = float(p);
  if (!starBar) return;  // the bar is made when the board is first drawn

  int reached = 0;  // star number reached by this update, 1..3, or 0
  if (p >= 84 && starPending[2])
    reached = 3;
  else if (p >= 63 && starPending[1])
    reached = 2;
  else if (p >= 50 && starPending[0])
    reached = 1;

  if (reached > 0) {
    const eng::Size barSize = starBar->getContentSize();
    eng::RefPtr<eng::Sprite> star = eng::Sprite::create("bgs/star.png");
    star->setPosition(barSize.width / starDivisor(reached - 1), barSize.height * 0.22f);
    starBar->addChild(star, 20);  // the locked mark stays underneath
    starMarks[reached - 1] = star;
    particle_run(star);
    starPending[reached - 1] = false;
    const int level = currentLevelNumber;
    if (level >= 1 && level <= PlayerProgress::kLevelCount &&
        CandyChain::no_of_stars[level - 1] < reached)
      CandyChain::no_of_stars[level - 1] = reached;
  }
  starBar->setPercent(float(p));
}
