// The level map page: scroll view, pictures, level buttons from the tiled map, the fixed buttons
// and the drop-down, starting a level, the back key.
#include <algorithm>
#include <cstdio>

#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/files.h"
#include "engine/label.h"
#include "engine/sprite.h"
#include "engine/tmx.h"
#include "engine/widgets.h"
#include "host/host.h"
#include "progress/LevelPage.h"
#include "screens/Controller.h"
#include "screens/WindowSides.h"

eng::ScrollView* LevelPage::scrollView = nullptr;

namespace {

constexpr float kFixedButtonX = 684.0f, kPrivacyButtonX = 125.0f, kFixedButtonHeight = 0.95f;

std::string levelText(int level) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", level);
  return text;
}

// Scrolling without a finger: a wheel notch or an arrow key moves the map this far (design
// points), a page key most of a screen, so the levels the player was looking at stay in sight.
constexpr float kWheelStep = 120.0f, kKeyStep = 120.0f, kPageShare = 0.85f;

// Moves the map `points` towards its top (the later levels; negative: towards level 1), at
// once, stopping at either end.
void scrollMapBy(float points) {
  eng::ScrollView* view = LevelPage::scrollView;
  if (!view || points == 0.0f) return;
  const float range = view->getInnerContainerSize().height - view->getContentSize().height;
  if (!(range > 0.0f)) return;
  const float percent = view->getScrolledPercentVertical() - points / range * 100.0f;
  view->jumpToPercentVertical(std::clamp(percent, 0.0f, 100.0f));
}

void scrollMapByKey(int code) {
  const eng::ScrollView* view = LevelPage::scrollView;
  const float page = view ? view->getContentSize().height * kPageShare : 0.0f;
  switch (code) {
    case eng::kKeyUp: scrollMapBy(kKeyStep); break;
    case eng::kKeyDown: scrollMapBy(-kKeyStep); break;
    case eng::kKeyPageUp: scrollMapBy(page); break;
    case eng::kKeyPageDown: scrollMapBy(-page); break;
    default: break;
  }
}

}  // namespace

eng::RefPtr<eng::Scene> LevelPage::createScene() {
  auto scene = eng::Scene::create();
  eng::RefPtr<LevelPage> page(new LevelPage());
  if (page->init()) scene->addChild(page);
  screens::dressWindowSides(scene.get());
  return scene;
}

LevelPage::LevelPage() = default;

LevelPage::~LevelPage() {
  if (scrollView && scrollView->getParent() == this) scrollView = nullptr;
}

float LevelPage::firstViewPercent(int y, float viewHeight) {
  // The view's inner container then sits at -(y - kFirstViewHeight): the button shows that high
  // above the bottom of the screen, with the levels still to come above it.
  const float range = kInnerHeight - viewHeight;
  if (!(range > 0.0f)) return 0.0f;
  float percent = 100.0f - (float(y) - kFirstViewHeight) / range * 100.0f;
  return percent < 0.0f ? 0.0f : (percent > 100.0f ? 100.0f : percent);
}

bool LevelPage::init() {
  if (!Layer::init()) return false;
  auto* director = eng::Director::get();
  const eng::Size visible = director->getVisibleSize();
  const float H = visible.height;
  menuOpen = false;
  loadProgress();

  auto view = eng::ScrollView::create();
  view->setDirection(eng::ScrollView::Direction::Vertical);
  view->setContentSize(director->getVisibleSize());
  view->setInnerContainerSize(eng::Size(kInnerWidth, kInnerHeight));
  view->setBounceEnabled(false);
  view->setAnchorPoint({0.0f, 0.0f});
  view->setPosition(0.0f, 0.0f);
  scrollView = view;

  pictures.clear();
  for (int i = 1; i <= kPictureCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Sprites/%d.jpg", i);
    auto picture = eng::Sprite::create(name);
    picture->setAnchorPoint({0.0f, 0.0f});
    picture->setPosition(0.0f, float(i - 1) * kPictureStep);
    picture->setScale(2.0f);
    view->addChild(picture);
    pictures.push_back(picture);
  }

  // A missing or broken map file (named on stderr by the loader) leaves the page without level
  // buttons; it still opens, and the back key still works.
  eng::RefPtr<eng::TMXTiledMap> map = eng::TMXTiledMap::create(kMapFile);
  tiledMap = map;
  if (map) {
    map->setPosition(0.0f, 0.0f);
    map->setAnchorPoint({0.5f, 0.0f});
    view->addChild(map);
    object_draw(kLevelGroup, "Sprites/btn.png", "Sprites/lockedbtn.png", tiledMap);
  }

  // Open at the newest unlocked level.
  int y = 0;
  if (const eng::TmxObjectGroup* group = map ? map->getObjectGroup(kLevelGroup) : nullptr)
    if (const eng::TmxObject* object = group->getObject(levelText(unlockLevelNumber)))
      y = object->getInt("y", 0);
  view->scrollToPercentVertical(firstViewPercent(y, view->getContentSize().height), 0.2f, false);
  addChild(view);

  auto sound = eng::ImageButton::create(soundVolume ? "res/soundon.png" : "res/soundoff.png");
  sound->setSwallowTouches(true);
  sound->setPosition(kFixedButtonX, H * kFixedButtonHeight);
  sound->setName("sound");
  sound->addClickEventListener([this](eng::Node*) { soundToggle(); });
  addChild(sound, 0);
  soundButton = sound;

  auto music = eng::ImageButton::create(musicOn ? "res/musicon.png" : "res/musicoff.png");
  music->setSwallowTouches(true);
  music->setPosition(kFixedButtonX, H * kFixedButtonHeight);
  music->setName("music");
  music->addClickEventListener([this](eng::Node*) { musicToggle(); });
  addChild(music, 0);
  musicButton = music;

  auto rate = eng::ImageButton::create("res/ratebtn1.png");
  rate->setSwallowTouches(true);
  rate->setPosition(kFixedButtonX, H * kFixedButtonHeight);
  rate->setName("rate");
  rate->addClickEventListener([](eng::Node*) { host::callStaticVoidMethod("rateMe"); });
  addChild(rate, 0);
  rateButton = rate;
  // Closed, the two sit hidden under the settings button: nothing can reach them there.
  soundButton->setVisible(false);
  rateButton->setVisible(false);
  musicButton->setVisible(false);

  auto settings = eng::ImageButton::create("setting.png");
  settings->setSwallowTouches(true);
  settings->setPosition(kFixedButtonX, H * kFixedButtonHeight);
  settings->setName("settings");
  settings->addClickEventListener([this](eng::Node*) { moveBtns(); });
  addChild(settings, 2);
  settingsButton = settings;

  auto privacy = eng::ImageButton::create("privacypolicy.png");
  privacy->setSwallowTouches(true);
  privacy->setPosition(kPrivacyButtonX, H * kFixedButtonHeight);
  privacy->setName("privacy");
  privacy->addClickEventListener([](eng::Node*) { host::callStaticVoidMethod("privacy"); });
  addChild(privacy, 2);
  privacyButton = privacy;

  auto keys = eng::KeyboardListener::create();
  keys->onKeyReleased = [this](int code, eng::Event* e) { onKeyReleased(code, e); };
  keys->onKeyPressed = [](int code, eng::Event*) { scrollMapByKey(code); };
  director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
  auto wheel = eng::MouseListener::create();
  wheel->onScroll = [](float lines, eng::Event*) { scrollMapBy(lines * kWheelStep); };
  director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(wheel, this);

  return true;
}

void LevelPage::object_draw(const std::string& groupName, const std::string& unlockedImage,
                            const std::string& lockedImage, eng::TMXTiledMap* map) {
  levelButtons.clear();
  const eng::TmxObjectGroup* group = map ? map->getObjectGroup(groupName) : nullptr;
  if (!group) {
    eng::logError("level map: the map has no object group '" + groupName + "'");
    return;
  }
  int count = int(group->objects.size());
  // The progress has room for kLevelCount levels; objects beyond that get no button.
  if (count > kLevelCount) {
    eng::logError("level map: '" + groupName + "' has " + std::to_string(count) +
                  " objects; only levels 1 to " + std::to_string(kLevelCount) + " get buttons");
    count = kLevelCount;
  }
  for (int i = 1; i <= count; ++i) {
    const eng::TmxObject* object = group->getObject(levelText(i));
    const int x = object ? object->getInt("x", 0) : 0;
    const int y = object ? object->getInt("y", 0) : 0;
    const bool unlocked = i <= unlockLevelNumber;
    auto button = eng::ImageButton::create(unlocked ? unlockedImage : lockedImage);
    const eng::Size size = button->getContentSize();
    if (unlocked) {
      char badge[32];
      std::snprintf(badge, sizeof badge, "Sprites/star%d.png", CandyChain::no_of_stars[i - 1]);
      auto stars = eng::Sprite::create(badge);
      stars->setPosition(size.width * 0.5f, size.height * 0.5f);
      button->addChild(stars);
    }
    button->setSwallowTouches(false);
    button->setAnchorPoint({0.5f, 0.5f});
    button->setPosition(float(x), float(y));
    button->setTitleText("");
    button->setScale(0.5f);
    button->setTitleFontSize(40.0f);
    button->setName("level " + levelText(i));

    auto number = eng::Label::createWithBMFont("Sprites/panelfont-export.fnt", levelText(i),
                                               eng::TextAlign::Left);
    number->setPosition(size.width * 0.5f, size.height / 5.0f);
    number->setScale(0.7f);
    button->addChild(number, 10);

    button->addClickEventListener([this, i](eng::Node*) { bttntouch(i); });
    map->addChild(button, 40);
    levelButtons.push_back(button);
  }
}

void LevelPage::bttntouch(int level) {
  if (level > unlockLevelNumber || levelChosen) return;
  levelChosen = true;
  Controller::levelNo = level;
  GameScene::currentLevelNumber = level;
  eng::Director::get()->replaceScene(Controller::createScene());
  host::callStaticVoidMethod("loadRewardedVideoAd");
}

void LevelPage::moveBtns() {
  namespace act = eng::act;
  const float step = menuOpen ? kMenuStep : -kMenuStep;
  const bool opening = !menuOpen;
  if (opening) {
    soundButton->setVisible(true);
    rateButton->setVisible(true);
    musicButton->setVisible(true);
  }
  // Back under the settings button, the two are hidden again (unless reopened meanwhile).
  auto hideWhenClosed = [this](eng::Node* button) {
    return act::call([this, button] {
      if (!menuOpen) button->setVisible(false);
    });
  };
  soundButton->runAction(act::sequence(
      {act::moveBy(kMenuStepSeconds, {0.0f, step}), hideWhenClosed(soundButton)}));
  rateButton->runAction(act::sequence({act::moveBy(kMenuStepSeconds, {0.0f, step}),
                                       act::moveBy(kMenuStepSeconds, {0.0f, step}),
                                       hideWhenClosed(rateButton)}));
  musicButton->runAction(act::sequence({act::moveBy(kMenuStepSeconds * 3.0f, {0.0f, step * 3.0f}),
                                        hideWhenClosed(musicButton)}));
  menuOpen = opening;
}

void LevelPage::soundToggle() {
  setSoundOn(!soundVolume);
  soundButton->loadTextureNormal(soundVolume ? "res/soundon.png" : "res/soundoff.png");
}

void LevelPage::musicToggle() {
  setMusicOn(!musicOn, false);
  musicButton->loadTextureNormal(musicOn ? "res/musicon.png" : "res/musicoff.png");
}

void LevelPage::onKeyReleased(int keyCode, eng::Event* event) {
  if (keyCode != eng::kKeyBack) return;
  event->stopPropagation();
  host::callStaticVoidMethod("closeApp");
}

void LevelPage::visit(eng::Renderer& renderer, const eng::Affine& parentToWorld) {
  // Done here rather than in a per-frame update: the view may still move after the updates
  // (its own glide, a touch), and a button at the edge must not miss a frame.
  if (scrollView && hideOutsideView) {
    const eng::Rect window = scrollView->getWorldBoundingBox();
    for (eng::Node* picture : pictures)
      picture->setVisible(picture->getWorldBoundingBox().intersectsRect(window));
    for (eng::ImageButton* button : levelButtons)
      button->setVisible(button->getWorldBoundingBox().intersectsRect(window));
  }
  Layer::visit(renderer, parentToWorld);
}
