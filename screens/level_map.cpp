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
#include "engine/texture.h"
#include "engine/tmx.h"
#include "engine/widgets.h"
#include "host/host.h"
#include "screens/LevelPage.h"
#include "screens/Controller.h"
#include "screens/WindowSides.h"

eng::ScrollView* LevelPage::scrollView = nullptr;
int LevelPage::markerShownAt = 0;

namespace {

constexpr float kFixedButtonX = 684.0f, kPrivacyButtonX = 125.0f, kFixedButtonHeight = 0.95f;
constexpr const char* kBodyFont = "res/assests/body.fnt";
constexpr const char* kNumberFont = "Sprites/panelfont-export.fnt";
constexpr const char* kScoreFont = "res/assests/score.fnt";
// The marker stands this far above its button's centre (its point on the button's top rim).
constexpr float kMarkerLift = 34.0f;
// Action tags of the map's endless moves, so they can be told apart from the glide.
constexpr int kPulseTag = 7101, kBobTag = 7102, kGlideTag = 7103;
// The first view's search: steps of the newest level's height above the bottom of the view,
// and the room the level keeps from the view's edges.
constexpr float kFirstViewStep = 10.0f, kFirstViewLowest = 55.0f, kFirstViewMargin = 8.0f;
// The top bar behind the fixed buttons reaches this far below their centres (they are 92
// high); its picture's scallops hang 24 lower, over the top of the map.
constexpr float kTopBarBelowButtons = 56.0f, kTopBarScallops = 24.0f;
// How many copies of the top bar each of a wide window's bars gets (as the meadow's pieces).
constexpr int kTopBarCopies = 3;

// Also the key for finding a level's object in the map, so it must stay a bare number: 7 gives
// "7". The longest int takes 11 characters and the terminator, which fits in 16.
std::string levelText(int level) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", level);
  return text;
}

// The button's number and stars sit inside the button, centred across it: the number in the
// upper middle, the stars in a small smile below it (drawn so in the badge picture). A locked
// button's padlock fills its upper half, so there the number is smaller and lower.
void labelButton(eng::ImageButton* button, int level, bool unlocked) {
  button->removeChildByName("stars");
  button->removeChildByName("number");
  const eng::Size size = button->getContentSize();
  if (unlocked) {
    char badge[32];
    std::snprintf(badge, sizeof badge, "Sprites/star%d.png", CandyChain::no_of_stars[level - 1]);
    auto stars = eng::Sprite::create(badge);
    stars->setPosition(size.width * 0.5f, size.height * 0.5f);
    stars->setName("stars");
    button->addChild(stars);
  }
  auto number = eng::Label::createWithBMFont(kNumberFont, levelText(level), eng::TextAlign::Center);
  number->setPosition(size.width * 0.5f, size.height * (unlocked ? 0.6f : 0.22f));
  number->setScale(unlocked ? 0.72f : 0.5f);
  number->setName("number");
  button->addChild(number, 10);
}

// The pulse of the level to play next and the marker's bob over it move together for a second,
// then rest for two: a map left alone still draws only a third of its frames.
constexpr float kBeatSeconds = 0.5f, kRestSeconds = 2.0f;

void startPulse(eng::Node* button) {
  namespace act = eng::act;
  const float base = button->getScaleX();
  button->runAction(act::tagged(
      act::repeatForever(act::sequence(
          {act::easeInOut(act::scaleTo(kBeatSeconds, base * 1.12f), 2.0f),
           act::easeInOut(act::scaleTo(kBeatSeconds, base), 2.0f), act::delay(kRestSeconds)})),
      kPulseTag));
}

void startBob(eng::Node* marker) {
  namespace act = eng::act;
  marker->runAction(act::tagged(
      act::repeatForever(act::sequence(
          {act::easeInOut(act::moveBy(kBeatSeconds, {0.0f, 8.0f}), 2.0f),
           act::easeInOut(act::moveBy(kBeatSeconds, {0.0f, -8.0f}), 2.0f),
           act::delay(kRestSeconds)})),
      kBobTag));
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

int LevelPage::starTotal() {
  int total = 0;
  for (int i = 0; i < kLevelCount; ++i) {
    const int stars = CandyChain::no_of_stars[i];
    total += stars < 0 ? 0 : (stars > 3 ? 3 : stars);
  }
  return total;
}

const char* LevelPage::worldName(int world) {
  static const char* const kNames[kWorldCount] = {
      "Candy Meadow",    "Mint Grove",     "Bubblegum Bay",    "Strawberry Fields",
      "Caramel Dunes",   "Honey Hills",    "Peppermint Lagoon", "Frosted Sky",
      "Lavender Clouds", "Stardust Summit"};
  return world >= 0 && world < kWorldCount ? kNames[world] : "";
}

bool LevelPage::markerMoving() const {
  return marker && marker->getActionByTag(kGlideTag) != nullptr;
}

float LevelPage::firstViewFor(int level) const {
  const float viewHeight = scrollView ? scrollView->getContentSize().height : 0.0f;
  if (level < 1 || level > int(levelButtons.size())) return firstViewPercent(0, viewHeight);
  const float y = levelButtons[level - 1]->getPositionY();
  const float range = kInnerHeight - viewHeight;
  // Where a map height shows in the view at `percent` (the view's inner container moves).
  auto shownAt = [&](float percent, float mapY) {
    const float innerY = range > 0.0f ? -range * (100.0f - percent) / 100.0f : 0.0f;
    return mapY + innerY;
  };
  // The level shows whole, clear of both edges, and no world's ribbon is cut by an edge: each
  // shows whole or not at all. (The fixed buttons sit on the top bar, above the view: nothing
  // in the view can lie under them.)
  auto clear = [&](float percent) {
    const eng::ImageButton* button = levelButtons[level - 1];
    const float half = button->getContentSize().height * button->getScaleY() * 0.5f;
    const float at = shownAt(percent, y);
    if (at - half < kFirstViewMargin || at + half > viewHeight - kFirstViewMargin) return false;
    for (const eng::Node* header : worldHeaders) {
      const eng::Rect box = header->getBoundingBox();
      const float bottom = shownAt(percent, box.getMinY()), top = shownAt(percent, box.getMaxY());
      if ((bottom < 0.0f && top > 0.0f) || (bottom < viewHeight && top > viewHeight)) return false;
    }
    return true;
  };
  const float first = firstViewPercent(int(y), viewHeight);
  if (clear(first)) return first;
  // Lower first (more of the levels to come shows), then higher.
  for (float k = kFirstViewStep; k < viewHeight; k += kFirstViewStep)
    for (float height : {kFirstViewHeight - k, kFirstViewHeight + k}) {
      if (height < kFirstViewLowest || height > viewHeight * 0.6f) continue;
      const float percent = firstViewPercent(int(y + kFirstViewHeight - height), viewHeight);
      if (clear(percent)) return percent;
    }
  return first;
}

eng::RefPtr<eng::Scene> LevelPage::createScene() {
  auto scene = eng::Scene::create();
  eng::RefPtr<LevelPage> page(new LevelPage());
  if (page->init()) scene->addChild(page);
  screens::dressWindowSides(scene.get());
  page->dressMapSides(scene.get());
  return scene;
}

void LevelPage::dressMapSides(eng::Scene* scene) {
  // A wide window's bars show the meadow beside the path, scrolling with it: each picture's
  // left and right pieces, then the same pieces mirrored past them, so no window is too wide.
  sides.clear();
  if (!scene || pictures.empty()) return;
  eng::Node* surround = scene->getSurround();
  auto holder = eng::Node::create();
  holder->setName("mapSides");
  for (int i = 1; i <= kPictureCount; ++i) {
    // Picture i's meadow beside the path: a row of one of two pictures ("sides1-7.jpg",
    // "sides8-13.jpg"), the highest picture on top, its left piece then its right one.
    const int first = i <= 7 ? 1 : 8, last = i <= 7 ? 7 : kPictureCount;
    char name[32];
    std::snprintf(name, sizeof name, "Sprites/sides%d-%d.jpg", first, last);
    eng::Texture* texture = eng::TextureCache::get()->addImage(name);
    const int rows = last - first + 1;
    if (!texture || texture->getWidth() < 2 || texture->getHeight() < rows) return;
    const float half = float(texture->getWidth() / 2), height = float(texture->getHeight() / rows);
    const float top = float(last - i) * height;
    const float width = half * 2.0f;  // each piece on the map, at the pictures' scale of 2
    const float y = float(i - 1) * kPictureStep;
    for (int copy = 0; copy < 2; ++copy)
      for (int side = 0; side < 2; ++side) {
        auto frame = eng::SpriteFrame::create(texture, eng::Rect(side * half, top, half, height),
                                              false, {}, eng::Size(half, height));
        auto piece = eng::Sprite::createWithSpriteFrame(frame);
        piece->setScale(2.0f);
        piece->setFlippedX(copy == 1);
        // The first copy touches the column; the mirrored one carries on outwards.
        const float edge = side == 0 ? -width * float(copy) : kInnerWidth + width * float(copy);
        piece->setAnchorPoint({side == 0 ? 1.0f : 0.0f, 0.0f});
        piece->setPosition(edge, y);
        piece->setName(side == 0 ? "left" : "right");
        holder->addChild(piece);
        sides.push_back(piece);
      }
  }
  surround->removeAllChildren();
  surround->addChild(holder);
  mapSides = holder;
  // The top bar carries on across the bars, over the meadow.
  if (topBar)
    for (int copy = 1; copy <= kTopBarCopies; ++copy)
      for (float side : {-1.0f, 1.0f}) {
        auto piece = eng::Sprite::createWithSpriteFrameName("map_topbar.png");
        piece->setAnchorPoint(topBar->getAnchorPoint());
        piece->setScaleY(topBar->getScaleY());
        piece->setPosition(topBar->getPositionX() + side * float(copy) * topBar->getContentSize().width,
                           topBar->getPositionY());
        piece->setName("topBar");
        surround->addChild(piece);  // under the shades a notice lays later
      }
}

LevelPage::LevelPage() = default;

LevelPage::~LevelPage() {
  // A newer page may have set scrollView to its own view before this one is destroyed, so the
  // pointer is cleared just when the view is still this page's child.
  if (scrollView && scrollView->getParent() == this) scrollView = nullptr;
}

float LevelPage::firstViewPercent(int y, float viewHeight) {
  // The view's inner container then sits at -(y - kFirstViewHeight): the button shows that high
  // above the bottom of the screen, with the levels still to come above it.
  const float range = kInnerHeight - viewHeight;
  // A view as tall as the inner container or taller has nothing to scroll, and the division below
  // would be by zero or a negative range.
  if (!(range > 0.0f)) return 0.0f;
  // 100 is the bottom of the map and 0 the top. A button at kFirstViewHeight gives 100; one a
  // quarter of the range higher gives 75. Lower buttons come out above 100 and are clamped.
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

  // The map shows below the top bar, whose fixed buttons never cover a level.
  const float barBottom = H * kFixedButtonHeight - kTopBarBelowButtons;
  auto view = eng::ScrollView::create();
  view->setDirection(eng::ScrollView::Direction::Vertical);
  view->setContentSize(eng::Size(visible.width, barBottom));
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

  addChild(view);

  // The top bar, drawn from its scalloped foot up (a taller window shows more of it), under the
  // drop-down that opens over the map below it.
  auto bar = eng::Sprite::createWithSpriteFrameName("map_topbar.png");
  bar->setAnchorPoint({0.5f, 0.0f});
  bar->setPosition(visible.width * 0.5f, barBottom - kTopBarScallops);
  const float barHeight = bar->getContentSize().height;
  if (barHeight > 0.0f && barBottom - kTopBarScallops + barHeight < H)
    bar->setScaleY((H - barBottom + kTopBarScallops) / barHeight);  // a very tall window
  bar->setName("topBar");
  addChild(bar, 0);
  topBar = bar;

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

  // The star total, always on screen between the privacy and settings buttons.
  auto plate = eng::Sprite::createWithSpriteFrameName("map_startotal.png");
  plate->setPosition(visible.width * 0.5f, H * kFixedButtonHeight);
  addChild(plate, 2);
  starTotalPlate = plate;
  const eng::Size plateSize = plate->getContentSize();
  auto total = eng::Label::createWithBMFont(kScoreFont, std::to_string(starTotal()),
                                            eng::TextAlign::Center);
  total->setPosition(plateSize.width * 0.6f, plateSize.height * 0.55f);
  total->setScale(0.62f);
  total->setName("starTotal");
  plate->addChild(total);

  placeWorldsAndMarker();

  // Open directly where the player was: at the level just played, else the newest unlocked one.
  const int played = GameScene::currentLevelNumber;
  const int focus = played >= 1 && played <= unlockLevelNumber ? played : unlockLevelNumber;
  view->jumpToPercentVertical(firstViewFor(focus));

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
    labelButton(button, i, unlocked);
    button->setSwallowTouches(false);
    button->setAnchorPoint({0.5f, 0.5f});
    button->setPosition(float(x), float(y));
    button->setTitleText("");
    button->setScale(0.5f);
    button->setTitleFontSize(40.0f);
    button->setName("level " + levelText(i));

    button->addClickEventListener([this, i](eng::Node*) { bttntouch(i); });
    map->addChild(button, 40);
    levelButtons.push_back(button);
  }
}

void LevelPage::placeWorldsAndMarker() {
  namespace act = eng::act;
  worldHeaders.clear();
  marker = nullptr;
  markerLevel = 0;
  if (!tiledMap || levelButtons.empty()) return;
  const int count = int(levelButtons.size());

  // A header across the path where each world begins: halfway between the last level of the
  // world before and its first level (below level 1 for the first world).
  for (int world = 0; world * kWorldLevels < count; ++world) {
    const int first = world * kWorldLevels + 1;
    const eng::Vec2 at = levelButtons[first - 1]->getPosition();
    const eng::Vec2 before =
        first > 1 ? levelButtons[first - 2]->getPosition() : eng::Vec2(at.x, at.y - 150.0f);
    auto header = eng::Sprite::createWithSpriteFrameName("map_worldheader.png");
    // Centred on the view: map x = view x + the map's anchor offset.
    const float centreX = kInnerWidth * 0.5f - tiledMap->getPositionX() +
                          tiledMap->getAnchorPoint().x * tiledMap->getContentSize().width;
    header->setPosition(centreX, (at.y + before.y) * 0.5f);
    header->setScale(0.8f);
    header->setName("world " + std::to_string(world + 1));
    const eng::Size size = header->getContentSize();
    auto name = eng::Label::createWithBMFont(
        kBodyFont, "World " + std::to_string(world + 1) + ": " + worldName(world),
        eng::TextAlign::Center);
    name->setPosition(size.width * 0.5f, size.height * 0.6f);
    name->setScale(0.62f);
    name->setName("name");
    header->addChild(name);
    tiledMap->addChild(header, 45);  // over the path and the buttons, under the marker
    worldHeaders.push_back(header);
  }

  // The marker stands on the newest unlocked level. When that level opened since the last map
  // (a win), the marker starts on the level it stood on and glides up the path; the new button
  // shows locked until the marker arrives, then pops open.
  const int newest = unlockLevelNumber < 1 ? 1 : (unlockLevelNumber > count ? count : unlockLevelNumber);
  const int from = markerShownAt >= 1 && markerShownAt < newest ? markerShownAt : newest;
  markerShownAt = newest;
  auto pin = eng::Sprite::createWithSpriteFrameName("map_marker.png");
  pin->setAnchorPoint({0.5f, 0.0f});
  const eng::Vec2 lift(0.0f, kMarkerLift);
  pin->setPosition(levelButtons[from - 1]->getPosition() + lift);
  pin->setName("marker");
  tiledMap->addChild(pin, 50);
  marker = pin;
  markerLevel = from;
  eng::ImageButton* target = levelButtons[newest - 1];
  if (from == newest) {
    startBob(pin);
    startPulse(target);
    return;
  }
  // Until the marker arrives the newest button keeps its locked look.
  target->loadTextureNormal("Sprites/lockedbtn.png");
  labelButton(target, newest, false);
  std::vector<eng::Vec2> points;
  for (int level = from; level <= newest; ++level)
    points.push_back(levelButtons[level - 1]->getPosition() + lift);
  const float baseScale = target->getScaleX();
  pin->runAction(act::tagged(
      act::sequence(
          {act::delay(0.3f), act::easeInOut(act::cardinalSplineTo(kMarkerGlideSeconds, points, 0.0f), 2.0f),
           act::call([this, target, newest, baseScale] {
             markerLevel = newest;
             target->loadTextureNormal("Sprites/btn.png");
             labelButton(target, newest, true);
             target->setScale(baseScale * 0.6f);
             target->runAction(act::sequence(
                 {act::easeOut(act::scaleTo(kUnlockPopSeconds * 0.6f, baseScale * 1.25f), 2.0f),
                  act::easeIn(act::scaleTo(kUnlockPopSeconds * 0.4f, baseScale), 2.0f),
                  act::call([target] { startPulse(target); })}));
             startBob(marker);
             playSoundEffect("sound/specialgenrate.ogg");
           })}),
      kGlideTag));
}

// The levelChosen latch lets one press through per page, so a second press cannot replace the
// scene again. Both level numbers are set before Controller::createScene builds the game screen.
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
  // Keeps the key from going on to other listeners once the page has taken it.
  event->stopPropagation();
  host::callStaticVoidMethod("closeApp");
}

void LevelPage::visit(eng::Renderer& renderer, const eng::Affine& parentToWorld) {
  // Done here rather than in a per-frame update: the view may still move after the updates
  // (its own glide, a touch), and a button at the edge must not miss a frame.
  if (scrollView && mapSides) {
    // The bars' meadow follows the view; pieces above or below the window are hidden.
    const eng::Vec2 at = scrollView->getInnerContainer()->convertToWorldSpace({0.0f, 0.0f});
    mapSides->setPosition(at);
    // Above the view the top bar covers them.
    const float top = scrollView->getWorldBoundingBox().getMaxY();
    for (eng::Node* piece : sides) {
      const float bottom = at.y + piece->getPositionY();
      piece->setVisible(bottom < top && bottom + piece->getContentSize().height * 2.0f > 0.0f);
    }
  }
  if (scrollView && hideOutsideView) {
    const eng::Rect window = scrollView->getWorldBoundingBox();
    for (eng::Node* picture : pictures)
      picture->setVisible(picture->getWorldBoundingBox().intersectsRect(window));
    for (eng::ImageButton* button : levelButtons)
      button->setVisible(button->getWorldBoundingBox().intersectsRect(window));
    for (eng::Node* header : worldHeaders)
      header->setVisible(header->getWorldBoundingBox().intersectsRect(window));
  }
  Layer::visit(renderer, parentToWorld);
}
