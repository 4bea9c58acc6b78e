// The level map page and the loading screen, headless on the real engine: what the player sees
// (which buttons, which pictures, where the view opens), what a press does, the drop-down, the
// sound switch, the back key, and the way in from the loading screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pugixml.hpp>

#include "board/BoardState.h"
#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/files.h"
#include "engine/settings.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/widgets.h"
#include "backends/headless/headless.h"
#include "fixture.h"
#include "host/host.h"
#include "screens/LevelPage.h"
#include "screens/Controller.h"
#include "screens/Loading.h"
#include "screens/Navigation.h"
#include "screens/Notice.h"

namespace {

template <class T>
T* runningLayer() {
  eng::Scene* scene = eng::Director::get()->getRunningScene();
  if (!scene || scene->getChildren().empty()) return nullptr;
  return dynamic_cast<T*>(scene->getChildren()[0].get());
}

// The file a sprite's picture came from, from "res/" on ("res/Sprites/btn.png").
std::string pictureOf(const eng::Sprite* sprite) {
  if (!sprite || !sprite->getTexture()) return "";
  std::string path = sprite->getTexture()->getPath();
  auto at = path.rfind("/res/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

eng::Vec2 centreOf(const eng::Node* node) {
  eng::Size s = node->getContentSize();
  return node->convertToWorldSpace({s.width * 0.5f, s.height * 0.5f});
}

// The star badge on a level button, or null on a locked one.
const eng::Sprite* badgeOf(const eng::ImageButton* button) {
  for (const auto& child : button->getChildren()) {
    auto* sprite = dynamic_cast<const eng::Sprite*>(child.get());
    if (sprite && sprite != button->getRendererNormal()) return sprite;
  }
  return nullptr;
}

class LevelMap : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    LevelPage::soundVolume = true;
    LevelPage::musicOn = true;
    hostCalls();
    audioCalls();
  }

  // Builds the page as the game does and lets its first scroll finish.
  LevelPage* openMap() {
    eng::Director::get()->replaceScene(LevelPage::createScene());
    frames(1);
    advance(0.3);
    return runningLayer<LevelPage>();
  }

  // A finger put down on the node's centre and lifted on the next frame.
  void tap(const eng::Node* node) {
    eng::Vec2 p = centreOf(node);
    auto* events = eng::Director::get()->getEventDispatcher();
    events->dispatchTouchBegan(0, p);
    frames(1);
    events->dispatchTouchEnded(0, p);
  }

  void backKey() {
    auto* events = eng::Director::get()->getEventDispatcher();
    events->dispatchKey(eng::kKeyBack, true);
    events->dispatchKey(eng::kKeyBack, false);
  }

  static std::vector<std::string> hostCalls() { return host::recorder()->takeCalls(); }
  static std::vector<std::string> audioCalls() { return eng::Audio::recorder()->takeCalls(); }

  static bool onScreen(eng::Vec2 p) {
    eng::Size v = eng::Director::get()->getVisibleSize();
    return p.x > 0 && p.x < v.width && p.y > 0 && p.y < v.height;
  }

  void writeMap(const std::string& tmx) {
    std::filesystem::create_directories(overlayDir_ + "/Sprites");
    std::ofstream(overlayDir_ + "/Sprites/untitled.tmx") << tmx;
  }
};

using Strings = std::vector<std::string>;

TEST_F(LevelMap, FirstRunOpensOnlyLevelOneWithAnEmptyBadge) {
  LevelPage* page = openMap();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(LevelPage::unlockLevelNumber, 1);
  ASSERT_EQ(page->levelButtons.size(), 192u);
  const eng::ImageButton* first = page->levelButtons[0];
  EXPECT_EQ(pictureOf(first->getRendererNormal()), "res/Sprites/btn.png");
  EXPECT_EQ(pictureOf(badgeOf(first)), "res/Sprites/star0.png");
  EXPECT_EQ(first->getName(), "level 1");
  for (int level : {2, 3, 100, 192}) {
    const eng::ImageButton* b = page->levelButtons[level - 1];
    EXPECT_EQ(pictureOf(b->getRendererNormal()), "res/Sprites/lockedbtn.png") << level;
    EXPECT_EQ(badgeOf(b), nullptr) << level;
  }
  EXPECT_TRUE(onScreen(centreOf(first)));
  EXPECT_FALSE(page->menuOpen);
}

TEST_F(LevelMap, ALockedPressDoesNothingAnUnlockedOneOpensTheLevel) {
  LevelPage* page = openMap();
  ASSERT_NE(page, nullptr);
  // Level 2 sits on screen next to level 1 but is locked.
  ASSERT_TRUE(onScreen(centreOf(page->levelButtons[1])));
  tap(page->levelButtons[1]);
  frames(2);
  EXPECT_EQ(runningLayer<LevelPage>(), page);
  EXPECT_EQ(hostCalls(), Strings{});

  tap(page->levelButtons[0]);
  // The host is asked for a video as the game screen is started, before it shows.
  EXPECT_EQ(hostCalls(), Strings{"loadRewardedVideoAd"});
  frames(1);
  Controller* game = runningLayer<Controller>();
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(Controller::levelNo, 1);
  EXPECT_EQ(GameScene::currentLevelNumber, 1);
  EXPECT_FALSE(eng::Director::get()->isInTransition());
}

// A double tap on a level that arrives within one frame (a slow frame delivers both) starts
// one attempt: the second tap, on the map that is being replaced, neither builds a second game
// screen nor takes the next attempt's seed.
TEST_F(LevelMap, ADoubleTapOnALevelStartsOneAttempt) {
  LevelPage* page = openMap();
  ASSERT_NE(page, nullptr);
  const int attempts = BoardState::current().attemptNumber;
  const eng::Vec2 p = centreOf(page->levelButtons[0]);
  auto* events = eng::Director::get()->getEventDispatcher();
  for (int i = 0; i < 2; ++i) {
    events->dispatchTouchBegan(0, p);
    events->dispatchTouchEnded(0, p);
  }
  frames(2);
  ASSERT_NE(runningLayer<Controller>(), nullptr);
  EXPECT_EQ(BoardState::current().attemptNumber, attempts + 1);
  EXPECT_EQ(hostCalls(), Strings{"loadRewardedVideoAd"});
}

TEST_F(LevelMap, TheViewOpensAtTheNewestUnlockedLevel) {
  GameScene::currentLevelNumber = 0;  // no level played in this run (an earlier test opened one)
  for (int unlocked : {1, 2, 37, 100, 150, 191, 192}) {
    eng::Settings::get()->setIntegerForKey("unlockValue", unlocked);
    LevelPage* page = openMap();
    ASSERT_NE(page, nullptr);
    eng::Vec2 c = centreOf(page->levelButtons[unlocked - 1]);
    EXPECT_TRUE(onScreen(c)) << "level " << unlocked << " at " << c.x << "," << c.y;
    // Below the row of fixed buttons at the top.
    EXPECT_LT(c.y, eng::Director::get()->getVisibleSize().height * 0.85f) << unlocked;
  }
}

TEST_F(LevelMap, AfterAWinTheNextLevelIsOpenAndTheStarsShow) {
  LevelPage* page = openMap();
  ASSERT_NE(page, nullptr);
  tap(page->levelButtons[0]);
  frames(2);
  ASSERT_NE(runningLayer<Controller>(), nullptr);
  // What the win panel does: stars and score kept, the next level unlocked, back to the map.
  CandyChain::no_of_stars[0] = 2;
  LevelPage::saveWonLevel(1, 4200);
  screens::goToLevelMap(0.0f);
  frames(1);
  page = runningLayer<LevelPage>();
  ASSERT_NE(page, nullptr);
  advance(0.3);
  EXPECT_EQ(LevelPage::unlockLevelNumber, 2);
  EXPECT_EQ(LevelPage::starTotal(), 2);
  EXPECT_EQ(pictureOf(badgeOf(page->levelButtons[0])), "res/Sprites/star2.png");
  // The marker leaves level 1 and glides up the path; level 2 keeps its locked look until the
  // marker arrives, then opens and pulses as the level to play next.
  EXPECT_EQ(page->markerLevel, 1);
  EXPECT_TRUE(page->markerMoving());
  EXPECT_EQ(pictureOf(page->levelButtons[1]->getRendererNormal()), "res/Sprites/lockedbtn.png");
  advance(1.5);
  EXPECT_FALSE(page->markerMoving());
  EXPECT_EQ(page->markerLevel, 2);
  const eng::Vec2 pin =
      page->marker->convertToWorldSpace({page->marker->getContentSize().width * 0.5f, 0.0f});
  const eng::Vec2 two = centreOf(page->levelButtons[1]);
  EXPECT_NEAR(pin.x, two.x, 1.0f);
  EXPECT_NEAR(pin.y, two.y + 34.0f, 10.0f);  // on the button's top rim, bobbing
  EXPECT_GT(page->levelButtons[1]->getNumberOfRunningActions(), 0);  // the pulse
  EXPECT_EQ(page->levelButtons[0]->getNumberOfRunningActions(), 0);
  EXPECT_EQ(pictureOf(page->levelButtons[1]->getRendererNormal()), "res/Sprites/btn.png");
  EXPECT_EQ(pictureOf(badgeOf(page->levelButtons[1])), "res/Sprites/star0.png");
  EXPECT_EQ(pictureOf(page->levelButtons[2]->getRendererNormal()), "res/Sprites/lockedbtn.png");
  EXPECT_TRUE(onScreen(centreOf(page->levelButtons[1])));
  // The page read what was saved, not what happened to be in memory; with nothing new opened
  // the marker stands still on level 2.
  for (int i = 0; i < 192; ++i) CandyChain::no_of_stars[i] = 0;
  screens::goToLevelMap(0.0f);
  frames(1);
  page = runningLayer<LevelPage>();
  EXPECT_EQ(pictureOf(badgeOf(page->levelButtons[0])), "res/Sprites/star2.png");
  EXPECT_EQ(page->markerLevel, 2);
  EXPECT_FALSE(page->markerMoving());
}

// The map opens at once where the player was, with no scroll to watch: at the level just played
// when there is one, else at the newest unlocked level.
TEST_F(LevelMap, TheMapReopensAtTheLevelJustPlayed) {
  eng::Settings::get()->setIntegerForKey("unlockValue", 60);
  for (int played : {0, 2, 17, 45, 60}) {
    GameScene::currentLevelNumber = played;
    eng::Director::get()->replaceScene(LevelPage::createScene());
    frames(1);
    LevelPage* page = runningLayer<LevelPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(LevelPage::scrollView->isScrolling()) << played;
    const float h = eng::Director::get()->getVisibleSize().height;
    const eng::Vec2 c = centreOf(page->levelButtons[(played ? played : 60) - 1]);
    EXPECT_GT(c.y, 80.0f) << played;
    EXPECT_LT(c.y, h * 0.6f) << played;
  }
  GameScene::currentLevelNumber = 0;
}

// The visible heights of the window shapes players use: wide windows (800 x 800, 1280 x 720,
// 1920 x 1080: a 768 x 1024 column), the design's phone, the default 432 x 640 window, tall
// phones (390 x 844, 360 x 780).
constexpr float kScreenHeights[] = {1024.0f, 1136.0f, 1138.0f, 1663.0f, 1664.0f};

// The part of a node's box the player sees: inside the scroll view's rectangle.
eng::Rect shownPart(const eng::Node* node, const eng::Rect& view) {
  const eng::Rect box = node->getWorldBoundingBox();
  const float x0 = std::max(box.getMinX(), view.getMinX()), x1 = std::min(box.getMaxX(), view.getMaxX());
  const float y0 = std::max(box.getMinY(), view.getMinY()), y1 = std::min(box.getMaxY(), view.getMaxY());
  if (x1 <= x0 || y1 <= y0) return eng::Rect();
  return eng::Rect(x0, y0, x1 - x0, y1 - y0);
}

bool overlaps(const eng::Rect& a, const eng::Rect& b) {
  return a.size.width > 0.0f && a.size.height > 0.0f && a.getMinX() < b.getMaxX() &&
         b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() && b.getMinY() < a.getMaxY();
}

// Whatever the newest level and the window's shape: the fixed buttons (settings, privacy, the
// star total) sit on the top bar above the map's view, so no part of a level button or a
// world's ribbon that shows lies under one; the first view shows the newest level whole, and
// no ribbon cut by an edge of the view; a first start shows the "World 1" ribbon whole.
TEST_F(LevelMap, NoLevelButtonStartsUnderAFixedButton) {
  for (float height : kScreenHeights) {
    eng::headless::install(768.0f, height);
    for (int unlocked = 1; unlocked <= 192; ++unlocked) {
      eng::Settings::get()->setIntegerForKey("unlockValue", unlocked);
      eng::Director::get()->replaceScene(LevelPage::createScene());
      frames(1);
      LevelPage* page = runningLayer<LevelPage>();
      ASSERT_NE(page, nullptr);
      const std::string when = " with level " + std::to_string(unlocked) +
                               " newest, screen height " + std::to_string(int(height));
      const eng::Rect view = LevelPage::scrollView->getWorldBoundingBox();
      ASSERT_NE(page->topBar, nullptr);
      const eng::Rect bar = page->topBar->getWorldBoundingBox();
      EXPECT_LE(bar.getMinY(), view.getMaxY()) << when;
      EXPECT_GE(bar.getMaxY(), height) << when;
      const eng::Node* fixed[] = {page->settingsButton, page->privacyButton, page->starTotalPlate};
      for (const eng::Node* f : fixed) {
        const eng::Rect box = f->getWorldBoundingBox();
        EXPECT_GE(box.getMinY(), view.getMaxY()) << f->getName() << " reaches into the map" << when;
        EXPECT_LE(box.getMaxY(), height) << f->getName() << when;
        for (const eng::ImageButton* button : page->levelButtons)
          EXPECT_FALSE(overlaps(shownPart(button, view), box))
              << button->getName() << " under " << f->getName() << when;
        for (const eng::Node* header : page->worldHeaders)
          EXPECT_FALSE(overlaps(shownPart(header, view), box))
              << header->getName() << " under " << f->getName() << when;
      }
      const eng::Rect newest = page->levelButtons[unlocked - 1]->getWorldBoundingBox();
      EXPECT_TRUE(view.containsPoint({newest.getMinX(), newest.getMinY()}) &&
                  view.containsPoint({newest.getMaxX(), newest.getMaxY()}))
          << "the newest level is cut" << when;
      for (const eng::Node* header : page->worldHeaders) {
        const eng::Rect box = header->getWorldBoundingBox();
        const bool whole = box.getMinY() >= view.getMinY() && box.getMaxY() <= view.getMaxY();
        const bool hidden = box.getMaxY() <= view.getMinY() || box.getMinY() >= view.getMaxY();
        EXPECT_TRUE(whole || hidden) << header->getName() << " cut by the view's edge" << when;
        if (unlocked == 1 && header->getName() == "world 1") {
          EXPECT_TRUE(whole) << "the first view hides the World 1 ribbon" << when;
        }
      }
    }
  }
}

// A level hidden under the top bar cannot be pressed through it.
TEST_F(LevelMap, ATapOnTheTopBarOpensNoLevelUnderIt) {
  eng::headless::install(768.0f, 1024.0f);
  eng::Settings::get()->setIntegerForKey("unlockValue", 30);
  GameScene::currentLevelNumber = 14;  // the map opens at level 14: 20 and more under the bar
  LevelPage* page = openMap();
  ASSERT_NE(page, nullptr);
  const eng::Rect view = LevelPage::scrollView->getWorldBoundingBox();
  const eng::ImageButton* hidden = nullptr;
  for (const eng::ImageButton* button : page->levelButtons) {
    const eng::Vec2 c = centreOf(button);
    if (c.y > view.getMaxY() + 10.0f && c.y < 1024.0f - 10.0f && c.x > 10.0f && c.x < 758.0f &&
        !page->settingsButton->getWorldBoundingBox().containsPoint(c) &&
        !page->privacyButton->getWorldBoundingBox().containsPoint(c) &&
        !page->starTotalPlate->getWorldBoundingBox().containsPoint(c))
      hidden = button;
  }
  ASSERT_NE(hidden, nullptr);
  tap(hidden);
  frames(2);
  EXPECT_EQ(runningLayer<Controller>(), nullptr) << hidden->getName() << " opened through the bar";
  GameScene::currentLevelNumber = 0;
}

// The worlds: one header across the path where each world of 20 levels begins, named; the star
// total counts every level's stars.
TEST_F(LevelMap, WorldsOfTwentyLevelsAndTheStarTotal) {
  for (int i = 0; i < 192; ++i) CandyChain::no_of_stars[i] = i % 4;
  CandyChain::no_of_stars[5] = 9;  // a damaged save: counts as three
  eng::Settings::get()->setStringForKey("StarValues", "");
  EXPECT_EQ(LevelPage::starTotal(), 48 * (0 + 1 + 2 + 3) - 1 + 3);
  LevelPage* page = openMap();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->worldHeaders.size(), 10u);
  for (int world = 1; world < 10; ++world) {
    const float y = centreOf(page->worldHeaders[world]).y;
    EXPECT_GT(y, centreOf(page->levelButtons[world * 20 - 1]).y) << world;
    EXPECT_LT(y, centreOf(page->levelButtons[world * 20]).y) << world;
    EXPECT_NE(std::string(LevelPage::worldName(world)), LevelPage::worldName(world - 1));
  }
  EXPECT_EQ(LevelPage::worldOf(20), 0);
  EXPECT_EQ(LevelPage::worldOf(21), 1);
  EXPECT_EQ(LevelPage::worldOf(192), 9);
}

TEST_F(LevelMap, ALevelThatCannotBeOpenedShowsItsMessageAndReturnsToTheMap) {
  std::ofstream(overlayDir_ + "/Level/1.json") << "{\"move\": 10, \"a\": [[1, 2";
  LevelPage* page = openMap();
  ASSERT_NE(page, nullptr);
  tap(page->levelButtons[0]);
  frames(2);
  Controller* game = runningLayer<Controller>();
  ASSERT_NE(game, nullptr);
  EXPECT_FALSE(game->levelPlayable);
  advance(3.0 + 0.5 + 0.1);  // the message, then the fade
  EXPECT_NE(runningLayer<LevelPage>(), nullptr);
  EXPECT_FALSE(eng::Director::get()->isInTransition());
}

TEST_F(LevelMap, TheDropDownOpensAHundredAndTwoHundredBelowAndCloses) {
  LevelPage* page = openMap();
  ASSERT_NE(page, nullptr);
  const eng::Vec2 home = page->settingsButton->getPosition();
  EXPECT_FALSE(page->soundButton->isVisible());  // hidden under the settings button
  tap(page->settingsButton);
  EXPECT_TRUE(page->menuOpen);
  advance(0.5);
  EXPECT_EQ(page->soundButton->getPosition(), home + eng::Vec2(0, -100));
  EXPECT_EQ(page->rateButton->getPosition(), home + eng::Vec2(0, -200));
  EXPECT_TRUE(page->soundButton->isVisible() && page->rateButton->isVisible());

  tap(page->rateButton);
  EXPECT_EQ(hostCalls(), Strings{"rateMe"});

  tap(page->settingsButton);
  EXPECT_FALSE(page->menuOpen);
  advance(0.5);
  EXPECT_EQ(page->soundButton->getPosition(), home);
  EXPECT_EQ(page->rateButton->getPosition(), home);
  EXPECT_FALSE(page->soundButton->isVisible() || page->rateButton->isVisible());
}

// The two switches of the drop-down: each pauses and resumes only its own sound, keeps its
// picture across builds of the page, and is saved at once (the next run starts with it).
TEST_F(LevelMap, TheSoundAndMusicSwitchesAreSeparateAndSaved) {
  struct Case {
    const char* name;
    eng::ImageButton* LevelPage::*button;
    bool* on;
    const char *onPicture, *offPicture;
    Strings offCalls, onCalls;
  } cases[] = {
      {"sound", &LevelPage::soundButton, &LevelPage::soundVolume, "res/soundon.png",
       "res/soundoff.png", {"pauseEffects", "volume 0"}, {"resumeEffects", "volume 1"}},
      {"music", &LevelPage::musicButton, &LevelPage::musicOn, "res/musicon.png",
       "res/musicoff.png", {"pauseMusic"}, {"resumeMusic"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelPage* page = openMap();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(pictureOf((page->*c.button)->getRendererNormal()), c.onPicture);
    tap(page->settingsButton);
    advance(0.7);
    audioCalls();
    tap(page->*c.button);
    EXPECT_FALSE(*c.on);
    EXPECT_EQ(audioCalls(), c.offCalls);
    EXPECT_EQ(pictureOf((page->*c.button)->getRendererNormal()), c.offPicture);
    EXPECT_EQ(eng::Settings::get()->getIntegerForKey(c.name, 1), 0) << "saved at once";

    // A new page shows it; a new run reads it from the save.
    screens::goToLevelMap(0.0f);
    frames(1);
    page = runningLayer<LevelPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(pictureOf((page->*c.button)->getRendererNormal()), c.offPicture);
    *c.on = true;
    LevelPage::progressLoaded = false;
    LevelPage::loadProgress();
    EXPECT_FALSE(*c.on) << "read back from the save";
    advance(0.3);
    tap(page->settingsButton);
    advance(0.7);
    tap(page->*c.button);
    EXPECT_TRUE(*c.on);
    EXPECT_EQ(audioCalls(), c.onCalls);
    EXPECT_EQ(eng::Settings::get()->getIntegerForKey(c.name, 0), 1);
  }
}

TEST_F(LevelMap, PrivacyAndTheBackKeyCallTheHost) {
  LevelPage* page = openMap();
  ASSERT_NE(page, nullptr);
  tap(page->privacyButton);
  EXPECT_EQ(hostCalls(), Strings{"privacy"});
  backKey();
  EXPECT_EQ(hostCalls(), Strings{"closeApp"});
}

TEST_F(LevelMap, MapFilesOfOtherSizes) {
  // A map with more objects than the game has levels, one with a level missing, one with no
  // group: the page still opens with what makes sense.
  auto mapWith = [](const std::vector<std::string>& names) {
    std::string tmx =
        "<map version=\"1.10\" orientation=\"orthogonal\" width=\"1\" height=\"13\" "
        "tilewidth=\"768\" tileheight=\"1133\">\n<objectgroup name=\"Object Layer 1\">\n";
    int n = 0;
    for (const std::string& name : names) {
      ++n;
      tmx += "<object name=\"" + name + "\" x=\"1\" y=\"1\"><properties>"
             "<property name=\"x\" type=\"int\" value=\"" + std::to_string(100 + n) + "\"/>"
             "<property name=\"y\" type=\"int\" value=\"" + std::to_string(200 + n * 10) +
             "\"/></properties></object>\n";
    }
    return tmx + "</objectgroup>\n</map>\n";
  };
  std::vector<std::string> many;
  for (int i = 1; i <= 200; ++i) many.push_back(std::to_string(i));
  writeMap(mapWith(many));
  LevelPage* page = openMap();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->levelButtons.size(), 192u);
  EXPECT_EQ(page->levelButtons[191]->getPosition(), eng::Vec2(100 + 192, 200 + 1920));

  writeMap(mapWith({"1", "3"}));
  page = openMap();
  ASSERT_EQ(page->levelButtons.size(), 2u);
  EXPECT_EQ(page->levelButtons[0]->getPosition(), eng::Vec2(101, 210));
  EXPECT_EQ(page->levelButtons[1]->getPosition(), eng::Vec2(0, 0));  // no object "2"

  writeMap("<map width=\"1\" height=\"1\" tilewidth=\"1\" tileheight=\"1\"></map>");
  page = openMap();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->levelButtons.empty());
  backKey();
  EXPECT_EQ(hostCalls(), Strings{"closeApp"});
}

// The shipped map file, read as Tiled reads it (tile objects by their bottom-left corner, y down
// from the top of the map, layer offsets added), shows every level button and every picture
// where the game draws them in the scroll container.
TEST_F(LevelMap, TiledShowsTheButtonsAndPicturesWhereTheGameDrawsThem) {
  std::string path = eng::FileUtils::get()->fullPathForFilename("Sprites/untitled.tmx");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(path.c_str())) << path;
  pugi::xml_node map = doc.child("map");
  const double mapHeight = map.attribute("height").as_double() *
                           map.attribute("tileheight").as_double();
  ASSERT_EQ(mapHeight, LevelPage::kInnerHeight);
  ASSERT_EQ(map.attribute("width").as_double() * map.attribute("tilewidth").as_double(),
            LevelPage::kInnerWidth);
  // Tiled's view of an object: its rectangle in container units, y up.
  auto tiledRect = [&](pugi::xml_node layer, pugi::xml_node object) {
    EXPECT_TRUE(object.attribute("gid")) << "a tile object";
    double w = object.attribute("width").as_double(), h = object.attribute("height").as_double();
    double left = object.attribute("x").as_double() + layer.attribute("offsetx").as_double();
    double bottom = object.attribute("y").as_double() + layer.attribute("offsety").as_double();
    return eng::Rect(float(left), float(mapHeight - bottom), float(w), float(h));
  };

  LevelPage* page = openMap();
  ASSERT_NE(page, nullptr);
  // The next level's pulse aside (it grows and shrinks the button about its centre).
  for (eng::ImageButton* button : page->levelButtons) {
    button->stopAllActions();
    button->setScale(0.5f);
  }
  eng::Node* container = LevelPage::scrollView->getInnerContainer();
  // The game's view of a node: its rectangle in container units.
  auto gameRect = [&](const eng::Node* node) {
    eng::Size s = node->getContentSize();
    eng::Vec2 a = container->convertToNodeSpace(node->convertToWorldSpace({0, 0}));
    eng::Vec2 b = container->convertToNodeSpace(node->convertToWorldSpace({s.width, s.height}));
    return eng::Rect(a.x, a.y, b.x - a.x, b.y - a.y);
  };
  auto expectSame = [](const eng::Rect& tiled, const eng::Rect& game, const std::string& what) {
    EXPECT_NEAR(tiled.origin.x, game.origin.x, 0.5) << what;
    EXPECT_NEAR(tiled.origin.y, game.origin.y, 0.5) << what;
    EXPECT_NEAR(tiled.size.width, game.size.width, 0.5) << what;
    EXPECT_NEAR(tiled.size.height, game.size.height, 0.5) << what;
  };

  int buttons = 0, pictures = 0;
  for (pugi::xml_node layer : map.children("objectgroup")) {
    std::string group = layer.attribute("name").value();
    for (pugi::xml_node object : layer.children("object")) {
      std::string name = object.attribute("name").value();
      if (group == "Object Layer 1") {
        int level = std::stoi(name);
        ASSERT_TRUE(level >= 1 && level <= 192) << name;
        expectSame(tiledRect(layer, object), gameRect(page->levelButtons[level - 1]),
                   "level " + name);
        ++buttons;
      } else if (group == "Pictures") {
        int i = std::stoi(name.substr(name.find(' ') + 1));
        ASSERT_TRUE(i >= 1 && i <= 13) << name;
        expectSame(tiledRect(layer, object), gameRect(page->pictures[i - 1]), name);
        ++pictures;
      }
    }
  }
  EXPECT_EQ(buttons, 192);
  EXPECT_EQ(pictures, 13);
}

// Each frame hides what lies outside the view and shows the rest, however the view moves.
TEST_F(LevelMap, EverythingInTheViewShowsAndNothingElseIsDrawn) {
  LevelPage* page = openMap();
  ASSERT_NE(page, nullptr);
  eng::headless::NullRenderer renderer;
  eng::Director::get()->setRenderer(&renderer);
  auto* events = eng::Director::get()->getEventDispatcher();
  const eng::Rect view = LevelPage::scrollView->getWorldBoundingBox();
  // What the frame drawn now shows.
  auto check = [&](const char* when) {
    eng::Director::get()->drawFrame();
    int shown = 0;
    for (eng::Node* n : page->levelButtons) {
      EXPECT_EQ(n->isVisible(), n->getWorldBoundingBox().intersectsRect(view)) << when << " " << n->getName();
      shown += n->isVisible();
    }
    for (eng::Node* n : page->pictures)
      EXPECT_EQ(n->isVisible(), n->getWorldBoundingBox().intersectsRect(view)) << when;
    EXPECT_GT(shown, 5) << when;
    EXPECT_LT(shown, 40) << when;
  };
  check("at the start");
  // A long drag down the screen and a glide: the view moves up the map.
  eng::Vec2 p(384, 1000);
  events->dispatchTouchBegan(0, p);
  for (int i = 0; i < 20; ++i) {
    frames(1);
    p.y -= 40;
    events->dispatchTouchMoved(0, p);
    if (i == 10) check("while dragging");
  }
  events->dispatchTouchEnded(0, p);
  frames(20);
  EXPECT_LT(LevelPage::scrollView->getScrolledPercentVertical(), 99.0f);
  check("while gliding");
  eng::Director::get()->setRenderer(nullptr);
}

TEST(NoticeText, LongPathsBreakBetweenFoldersAndWordsBetweenWords) {
  struct Case {
    std::string text;
    size_t width;
    std::vector<std::string> lines;
  } cases[] = {
      {"", 10, {}},
      {"short", 10, {"short"}},
      {"two words here", 9, {"two words", "here"}},
      {"/home/player/.local/share/sweetswap/settings.json", 20,
       {"/home/player/.local/", "share/sweetswap/", "settings.json"}},
      {"/averyveryverylongfoldername/x", 10, {"/", "averyveryv", "erylongfol", "dername/x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(screens::wrapText(c.text, c.width), c.lines) << c.text;
}

TEST_F(LevelMap, ANoticeKeepsTouchesKeysAndTheWheelFromTheMapUntilClosed) {
  LevelPage* page = openMap();
  ASSERT_NE(page, nullptr);
  // The privacy notice says in words where the progress is kept, and shows no file path.
  std::string privacy;
  for (const std::string& line : screens::privacyLines()) privacy += line + " ";
  EXPECT_NE(privacy.find("on this computer only"), std::string::npos) << privacy;
  EXPECT_EQ(privacy.find('/'), std::string::npos) << privacy;
  screens::Notice* notice = screens::Notice::show("Your privacy", screens::privacyLines());
  ASSERT_NE(notice, nullptr);
  tap(page->levelButtons[0]);
  const float y = LevelPage::scrollView->getInnerContainer()->getPositionY();
  eng::Director::get()->getEventDispatcher()->dispatchScroll(3.0f);
  eng::Director::get()->getEventDispatcher()->dispatchKey(eng::kKeyPageUp, true);
  EXPECT_EQ(LevelPage::scrollView->getInnerContainer()->getPositionY(), y) << "no scrolling under it";
  backKey();
  frames(2);
  EXPECT_EQ(runningLayer<LevelPage>(), page);
  EXPECT_EQ(hostCalls(), Strings{});
  EXPECT_EQ(screens::Notice::current(), nullptr);  // the back key closed it
  screens::Notice::show("Thank you!", {"one line"});
  tap(screens::Notice::current()->getChildByName("close"));
  EXPECT_EQ(screens::Notice::current(), nullptr);
  backKey();
  EXPECT_EQ(hostCalls(), Strings{"closeApp"});
}

// --- the loading screen --------------------------------------------------------------------

TEST_F(LevelMap, TheLoadingBarWaitsForTheSheetsThenTheMapOpensOnce) {
  eng::Director::get()->runWithScene(Loading::createScene());
  Loading* loading = runningLayer<Loading>();
  ASSERT_NE(loading, nullptr);
  // The loading step runs 0.02 s in (on the second frame); until then the bar stays empty.
  frames(1);
  EXPECT_FALSE(loading->sheetsLoaded);
  EXPECT_EQ(loading->progressCount, 0);
  EXPECT_EQ(loading->loadingBar->getPercent(), 0.0f);
  frames(1);
  EXPECT_TRUE(loading->sheetsLoaded);
  EXPECT_EQ(loading->progressCount, 0);
  frames(50);
  EXPECT_EQ(loading->progressCount, 50);
  EXPECT_EQ(loading->loadingBar->getPercent(), 50.0f);
  frames(50);
  EXPECT_EQ(loading->progressCount, 100);
  // Full: the map fades in over 0.2 s.
  EXPECT_TRUE(eng::Director::get()->isInTransition());
  advance(0.1);
  LevelPage* page = runningLayer<LevelPage>();
  ASSERT_NE(page, nullptr);
  advance(0.1);
  EXPECT_FALSE(eng::Director::get()->isInTransition());
  advance(2.0);
  EXPECT_EQ(runningLayer<LevelPage>(), page);
}

}  // namespace

// A wide window's bars carry each screen's own picture on: the loading screen's sky, hills and
// lollipops; beside the map the meadow of the path, which scrolls with the view.
TEST_F(LevelMap, TheLoadingScreenAndTheMapDressTheWindowSides) {
  const float mid = eng::Director::get()->getVisibleSize().width * 0.5f;
  auto loading = Loading::createScene();
  ASSERT_NE(loading->surroundIfAny(), nullptr);
  Strings left, right;
  for (const auto& piece : loading->surroundIfAny()->getChildren())
    (piece->getPositionX() < mid ? left : right)
        .push_back(pictureOf(dynamic_cast<eng::Sprite*>(piece.get())));
  ASSERT_FALSE(left.empty());
  ASSERT_FALSE(right.empty());
  EXPECT_EQ(left[0], "res/loading_sides.jpg");
  EXPECT_EQ(right[0], "res/loading_sides.jpg");

  eng::Director::get()->replaceScene(LevelPage::createScene());
  frames(1);
  LevelPage* page = runningLayer<LevelPage>();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->sides.size(), 13u * 4u);
  EXPECT_EQ(pictureOf(dynamic_cast<eng::Sprite*>(page->sides[0])), "res/Sprites/sides1-7.jpg");
  EXPECT_EQ(page->sides[0]->getName(), "left");
  EXPECT_EQ(page->sides[1]->getName(), "right");
  eng::headless::NullRenderer renderer;
  eng::Director::get()->setRenderer(&renderer);
  // Each piece meets the column (or its twin) edge to edge, level with its picture, as the
  // view moves; the pieces outside the window are hidden.
  for (float percent : {100.0f, 50.0f, 0.0f}) {
    LevelPage::scrollView->jumpToPercentVertical(percent);
    eng::Director::get()->drawFrame();
    for (int i = 0; i < 13; ++i) {
      const eng::Rect picture = page->pictures[i]->getWorldBoundingBox();
      const eng::Rect l = page->sides[i * 4]->getWorldBoundingBox();
      const eng::Rect r = page->sides[i * 4 + 1]->getWorldBoundingBox();
      EXPECT_NEAR(l.getMaxX(), picture.getMinX(), 0.01f) << i;
      EXPECT_NEAR(r.getMinX(), picture.getMaxX(), 0.01f) << i;
      EXPECT_NEAR(l.getMinY(), picture.getMinY(), 0.01f) << i << " at " << percent;
      EXPECT_NEAR(page->sides[i * 4 + 2]->getWorldBoundingBox().getMaxX(), l.getMinX(), 0.01f);
      EXPECT_EQ(page->sides[i * 4]->isVisible(), page->pictures[i]->isVisible()) << i;
    }
  }
  eng::Director::get()->setRenderer(nullptr);
}

// The map scrolls without a finger: the wheel and the up and down arrows a notch (120 points)
// at a time, the page keys most of a screen; up shows the later levels; each end stops it.
TEST_F(LevelMap, TheWheelArrowsAndPageKeysScrollTheMapToItsEnds) {
  LevelPage* page = openMap();
  ASSERT_NE(page, nullptr);
  auto* events = eng::Director::get()->getEventDispatcher();
  eng::Node* inner = LevelPage::scrollView->getInnerContainer();
  const float viewHeight = LevelPage::scrollView->getContentSize().height;
  auto y = [&] { return inner->getPositionY(); };
  auto key = [&](int code) {
    events->dispatchKey(code, true);
    events->dispatchKey(code, false);
  };
  ASSERT_FLOAT_EQ(y(), 0.0f) << "level 1 opens at the bottom end";
  key(eng::kKeyDown);
  EXPECT_FLOAT_EQ(y(), 0.0f) << "down stops at the bottom";
  struct Step {
    std::function<void()> act;
    float moved;  // how far the content moved down (the view up the map)
    const char* what;
  } steps[] = {
      {[&] { events->dispatchScroll(1.0f); }, 120.0f, "a wheel notch up"},
      {[&] { events->dispatchScroll(-0.5f); }, -60.0f, "half a notch down"},
      {[&] { key(eng::kKeyUp); }, 120.0f, "the up arrow"},
      {[&] { key(eng::kKeyDown); }, -120.0f, "the down arrow"},
      {[&] { key(eng::kKeyPageUp); }, viewHeight * 0.85f, "page up"},
      {[&] { key(eng::kKeyPageDown); }, -viewHeight * 0.85f, "page down"},
  };
  for (const Step& s : steps) {
    const float before = y();
    s.act();
    EXPECT_NEAR(before - y(), s.moved, 0.5f) << s.what;
  }
  for (int i = 0; i < 200; ++i) key(eng::kKeyPageUp);
  EXPECT_FLOAT_EQ(LevelPage::scrollView->getScrolledPercentVertical(), 0.0f) << "the top end";
  EXPECT_TRUE(onScreen(centreOf(page->levelButtons[191]))) << "the last level in sight";
}
