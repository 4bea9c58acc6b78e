// The pause button, the pause panel and its question, and the tap that skips the end show.
#include "screens/PausePanel.h"
#include "screens/WindowSides.h"

#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/sprite.h"
#include "goals/GamePlayPanels.h"
#include "goals/show_speed.h"
#include "goals/touch_blocker.h"
#include "goals/ui_text.h"
#include "screens/LevelPage.h"
#include "screens/Controller.h"
#include "screens/Navigation.h"

namespace {

PausePanel* g_current = nullptr;

constexpr int kPanelZ = 10;

eng::Vec2 screenCentre() {
  auto* d = eng::Director::get();
  return d->getVisibleOrigin() + eng::Vec2(d->getVisibleSize().width * 0.5f, d->getVisibleSize().height * 0.5f);
}

// A wide button with its word on it.
eng::RefPtr<eng::ImageButton> wordButton(const char* picture, const char* word, eng::Vec2 at) {
  auto b = eng::ImageButton::create(picture);
  b->setSwallowTouches(true);
  b->setName(word);
  b->setTitleFontName(goals::kPanelFont);
  b->setTitleFontSize(goals::kButtonTextSize);
  b->setTitleText(word);
  b->setPosition(at);
  return b;
}

// A card on a shade that takes every touch behind it.
eng::RefPtr<eng::Node> cardOnShade(eng::Vec2 cardScale, const std::string& title, float titleY,
                                   float titleScale) {
  auto shade = eng::LayerColor::create(eng::Color4B{0, 0, 0, 150});
  goals::blockTouchesBehind(shade);
  auto card = goals::cardFrame();
  card->setPosition(screenCentre());
  card->setScale(cardScale.x, cardScale.y);
  card->setName("card");
  shade->addChild(card);
  auto text = goals::panelText(title, titleScale);
  text->setPosition(screenCentre() + eng::Vec2(0.0f, titleY));
  shade->addChild(text, 1);
  return shade;
}

}  // namespace

PausePanel* PausePanel::current() {
  if (!g_current || !g_current->isRunning()) return nullptr;
  return g_current;
}

PausePanel* PausePanel::attachTo(Controller* game) {
  eng::Node* scene = game ? game->getParent() : nullptr;
  if (!scene) return nullptr;
  eng::RefPtr<PausePanel> layer(new PausePanel(game));
  layer->init();
  scene->addChild(layer, kPanelZ);
  return layer;
}

PausePanel::PausePanel(Controller* game) : game_(game) {
  g_current = this;
  auto* d = eng::Director::get();
  const eng::Vec2 o = d->getVisibleOrigin();
  const eng::Size vs = d->getVisibleSize();

  auto button = eng::ImageButton::create("res/pause.png");
  button->setSwallowTouches(true);
  button->setName("pause");
  button->setPosition(o.x + 66.0f, o.y + 66.0f);
  button->addClickEventListener([this](eng::Node*) { pauseGame(); });
  addChild(button);
  pauseButton = button;

  // A tap while the end-of-level show plays (input off) runs the rest of it fast. It claims
  // nothing, so with input on the board hears every touch as before.
  auto skip = eng::TouchListener::create();
  skip->setHeardWhileDisabled(true);
  skip->onTouchBegan = [this](eng::Touch*, eng::Event*) {
    GameScene* scene = game_ ? game_->gameScene : nullptr;
    if (scene && !paused_ && goals::showSkippable(*scene)) goals::skipShow();
    return false;
  };
  d->getEventDispatcher()->addEventListenerWithSceneGraphPriority(skip, this);

  // While the end show can be skipped, the player is told so.
  // In the outlined title face: plum body text was hard to read over the meadow and lollipops.
  auto hint = eng::Label::createWithBMFont(goals::kPanelFont, "Tap to skip", eng::TextAlign::Center);
  hint->setScale(goals::kBodyScale);
  hint->setPosition(o.x + vs.width * 0.5f, o.y + 60.0f);
  hint->setVisible(false);
  addChild(hint);
  skipHint = hint;

  // The back key while paused resumes; otherwise it goes on to the game layer.
  auto keys = eng::KeyboardListener::create();
  keys->onKeyReleased = [this](int code, eng::Event* e) {
    if (code != eng::kKeyBack || !paused_) return;
    e->stopPropagation();
    resumeGame();
  };
  d->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

  // The button follows the game every frame, after the game tick (scheduled before it).
  refreshPauseButton();
  schedule([this](float) { refreshPauseButton(); }, "pauseButton", 0.0f);
}

PausePanel::~PausePanel() {
  if (g_current == this) g_current = nullptr;
}

bool PausePanel::canPause() const {
  GameScene* scene = game_ ? game_->gameScene : nullptr;
  // A game layer standing still for another reason (a first-appearance card) cannot pause.
  if (!scene || paused_ || leaving_ || game_->getTimeScale() != 1.0f) return false;
  return scene->endCheckArmed && scene->panelShown == "none" && !scene->finalBonusRunning &&
         !scene->levelComplete();
}

void PausePanel::refreshPauseButton() {
  if (!pauseButton) return;
  const bool show = canPause();
  pauseButton->setVisible(show);
  pauseButton->setEnabled(show);
  GameScene* scene = game_ ? game_->gameScene : nullptr;
  // While the goal introduction's shade lies over the screen the button darkens with it, so it
  // does not shine alone above the veil.
  const bool shaded = scene && scene->panels && scene->panels->panelLayer &&
                      scene->panels->panelLayer->getChildByName("backScreen");
  if (eng::Sprite* face = pauseButton->getRendererNormal())
    face->setColor(shaded ? eng::Color3B{110, 110, 110} : eng::Color3B{255, 255, 255});
  eng::Node* running = getParent();
  if (skipHint)
    skipHint->setVisible(scene && !paused_ && goals::showSkippable(*scene) && running &&
                         running->getTimeScale() == 1.0f);
}

void PausePanel::pauseGame() {
  if (!canPause()) return;
  paused_ = true;
  refreshPauseButton();
  game_->setTimeScale(0.0f);
  const eng::Vec2 c = screenCentre();
  auto shade = cardOnShade({1.0f, 1.0f}, "Paused", 275.0f, goals::kTitleScale);
  shade->addChild(wordButton("res/button_green.png", "resume", c + eng::Vec2(0.0f, 170.0f)), 1);
  shade->addChild(wordButton("res/button_orange.png", "restart", c + eng::Vec2(0.0f, 50.0f)), 1);
  shade->addChild(wordButton("res/button_blue.png", "map", c + eng::Vec2(0.0f, -70.0f)), 1);
  auto music = eng::ImageButton::create(LevelPage::musicOn ? "res/musicon.png" : "res/musicoff.png");
  music->setName("music");
  music->setSwallowTouches(true);
  music->setPosition(c + eng::Vec2(-80.0f, -210.0f));
  shade->addChild(music, 1);
  auto sound = eng::ImageButton::create(LevelPage::soundVolume ? "res/soundon.png" : "res/soundoff.png");
  sound->setName("sound");
  sound->setSwallowTouches(true);
  sound->setPosition(c + eng::Vec2(80.0f, -210.0f));
  shade->addChild(sound, 1);
  musicButton = music;
  soundButton = sound;
  for (const auto& child : shade->getChildren())
    if (auto* b = dynamic_cast<eng::ImageButton*>(child.get())) {
      const std::string name = b->getName();
      b->addClickEventListener([this, name](eng::Node*) {
        if (name == "resume") resumeGame();
        else if (name == "restart") restartLevel();
        else if (name == "map") askToLeave();
        else if (name == "music") {
          LevelPage::setMusicOn(!LevelPage::musicOn, true);
          musicButton->loadTextureNormal(LevelPage::musicOn ? "res/musicon.png" : "res/musicoff.png");
        } else if (name == "sound") {
          LevelPage::setSoundOn(!LevelPage::soundVolume);
          soundButton->loadTextureNormal(LevelPage::soundVolume ? "res/soundon.png" : "res/soundoff.png");
        }
      });
    }
  addChild(shade, 1);
  screens::shadeWindowSides(static_cast<eng::LayerColor*>(shade.get()));
  panel = shade;
}

void PausePanel::showPanelButtons(bool enabled) {
  if (!panel) return;
  for (const auto& child : panel->getChildren())
    if (auto* b = dynamic_cast<eng::ImageButton*>(child.get())) b->setEnabled(enabled);
}

void PausePanel::resumeGame() {
  if (!paused_) return;
  if (question) question->removeFromParent();
  question = nullptr;
  if (panel) panel->removeFromParent();
  panel = nullptr;
  musicButton = soundButton = nullptr;
  paused_ = false;
  game_->setTimeScale(1.0f);
  refreshPauseButton();
}

void PausePanel::restartLevel() {
  if (!paused_ || leaving_) return;
  leaving_ = true;
  showPanelButtons(false);
  // The game layer stays still until its screen is gone; the new one plays a new attempt.
  Controller::levelNo = GameScene::currentLevelNumber;
  eng::Director::get()->replaceScene(Controller::createScene());
}

void PausePanel::askToLeave() {
  if (!paused_ || question || leaving_) return;
  showPanelButtons(false);
  const eng::Vec2 c = screenCentre();
  auto shade = cardOnShade({0.9f, 0.45f}, "Leave the level?", 70.0f, goals::kTitleScale * 0.75f);
  auto yes = wordButton("res/button_orange.png", "yes", c + eng::Vec2(-120.0f, -60.0f));
  auto no = wordButton("res/button_green.png", "no", c + eng::Vec2(120.0f, -60.0f));
  for (eng::ImageButton* b : {yes.get(), no.get()}) {
    b->setTitleFontSize(goals::kButtonTextSize * 1.5f);
    b->setScale(0.6f);
  }
  yes->addClickEventListener([this](eng::Node*) { leaveLevel(); });
  no->addClickEventListener([this](eng::Node*) { stayInLevel(); });
  shade->addChild(yes, 1);
  shade->addChild(no, 1);
  addChild(shade, 2);
  screens::shadeWindowSides(static_cast<eng::LayerColor*>(shade.get()));
  question = shade;
}

void PausePanel::stayInLevel() {
  if (!question) return;
  question->removeFromParent();
  question = nullptr;
  showPanelButtons(true);
}

void PausePanel::leaveLevel() {
  if (!question || leaving_) return;
  leaving_ = true;
  for (const auto& child : question->getChildren())
    if (auto* b = dynamic_cast<eng::ImageButton*>(child.get())) b->setEnabled(false);
  LevelReadFromJson::drawing_Gap = 0;
  screens::goToLevelMap(0.5f);
}
