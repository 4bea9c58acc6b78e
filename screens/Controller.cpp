// The game layer: level file, screen build once the screen has entered, back key.
#include "screens/Controller.h"


#include "board/BoardState.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/label.h"
#include "engine/texture.h"
#include "screens/BoardCursor.h"
#include "screens/FirstAppearance.h"
#include "screens/Navigation.h"
#include "screens/PausePanel.h"

int Controller::levelNo = 1;

eng::RefPtr<eng::Scene> Controller::createScene() {
  auto scene = eng::Scene::create();
  eng::RefPtr<Controller> layer(new Controller());
  if (layer->init()) scene->addChild(layer);
  return scene;
}

Controller::Controller() {
  // A new level attempt: its own seed, every per-level field back at its start value.
  BoardState::beginAttempt();
  GameScene::leaveForLevelMap = &screens::goToLevelMap;
  GameScene::currentLevelNumber = levelNo;
  levelPlayable = LevelReadFromJson::read_Json(LevelReadFromJson::fileName(levelNo));
  if (!levelPlayable) levelError = LevelReadFromJson::lastError;
}

// The board gap is not reset here: this layer goes away only when the next screen has been
// made, and that may be the next level's game layer, which has just read its own gap.
Controller::~Controller() { removeAllChildren(); }

bool Controller::init() {
  if (!Layer::init()) return false;
  auto* dispatcher = eng::Director::get()->getEventDispatcher();

  auto touch = eng::TouchListener::create();
  touch->setSwallowTouches(true);
  touch->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return onTouchBegan(t, e); };
  touch->onTouchMoved = [this](eng::Touch* t, eng::Event* e) { onTouchMoved(t, e); };
  touch->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onTouchEnded(t, e); };
  dispatcher->addEventListenerWithSceneGraphPriority(touch, this);

  auto keys = eng::KeyboardListener::create();
  keys->onKeyReleased = [this](int code, eng::Event* e) { onKeyReleased(code, e); };
  // Keyboard play: the arrows, Space and Enter drive a cursor over the board.
  keys->onKeyPressed = [this](int code, eng::Event* e) {
    if (screens::BoardCursor::keyPressed(this, gameScene != nullptr, code)) e->stopPropagation();
  };
  dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
  return true;
}

void Controller::onKeyReleased(int keyCode, eng::Event* event) {
  if (keyCode != eng::kKeyBack) return;
  event->stopPropagation();
  LevelReadFromJson::drawing_Gap = 0;
  screens::goToLevelMap(0.5f);
}

// A level file that cannot be played: tell the player what is wrong, then go back.
static void showUnplayableLevel(Controller* layer, const std::string& why) {
  eng::logError("Cannot open level " + std::to_string(Controller::levelNo) + ": " + why);
  auto size = eng::Director::get()->getVisibleSize();
  auto origin = eng::Director::get()->getVisibleOrigin();
  auto shade = eng::LayerColor::create(eng::Color4B{20, 10, 40, 230});
  layer->addChild(shade, 50);
  auto title = eng::Label::createWithBMFont("res/assests/score.fnt", "Level " +
                                            std::to_string(Controller::levelNo) +
                                            " cannot be opened", eng::TextAlign::Center);
  title->setPosition(origin.x + size.width * 0.5f, origin.y + size.height * 0.55f);
  title->setScale(0.6f);
  layer->addChild(title, 51);
  // A pack without this level's file, or a file the reader refused.
  const bool missing = eng::FileUtils::get()
                           ->fullPathForFilename(LevelReadFromJson::fileName(Controller::levelNo))
                           .empty();
  auto detail = eng::Label::createWithBMFont(
      "res/assests/body.fnt", missing ? "Its level file is missing." : "Its level file is damaged.",
      eng::TextAlign::Center);
  detail->setPosition(origin.x + size.width * 0.5f, origin.y + size.height * 0.48f);
  detail->setScale(0.7f);
  layer->addChild(detail, 51);
  layer->runAction(eng::act::sequence(
      {eng::act::delay(3.0f), eng::act::call([] { screens::goToLevelMap(0.5f); })}));
}

void Controller::onEnterTransitionDidFinish() {
  Layer::onEnterTransitionDidFinish();
  eng::Director::get()->purgeUnusedTextures();
  if (!levelPlayable) {
    showUnplayableLevel(this, levelError);
    return;
  }
  gameSceneRef_ = new GameScene(this);
  gameScene = gameSceneRef_;
  eng::log("Game ...........");
  beginGame();
}

void Controller::beginGame() {
  gameScene->scene_draw();
  PausePanel::attachTo(this);
  if (firstAppearanceCards) screens::showFirstAppearanceCards(this);
}

bool Controller::firstAppearanceCards = false;
