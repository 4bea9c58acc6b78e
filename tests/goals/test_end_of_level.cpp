// The end of a level: the praise bands, the moves bonus and the final bonus, the extra-moves
// offer and the host's answers, and the two result panels (the save, the stars and their sounds,
// the buttons that answer only once the panel has arrived, the loss panel's star reset).
//
// The pattern board (rules_boards.h) never cascades by itself, so every clear a test sees is one
// the end of the level made. The end check is held back (endCheckArmed) unless a test runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "board/Candy.h"
#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/label.h"
#include "engine/settings.h"
#include "engine/sprite.h"
#include "engine/widgets.h"
#include "fixture.h"
#include "goals/GamePlayPanels.h"
#include "goals/SpecialTargetSprite.h"
#include "goals/ui_text.h"
#include "host/host.h"
#include "screens/LevelPage.h"
#include "rules_boards.h"
#include "screens/Navigation.h"

namespace {

class EndOfLevel : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    auto h = std::make_unique<host::RecordingHost>();
    host_ = h.get();
    host::setHost(std::move(h));
    LevelPage::soundVolume = true;
    LevelPage::progressLoaded = true;
  }
  void TearDown() override {
    LevelPage::soundVolume = true;
    LevelPage::musicOn = true;
    GameFixture::TearDown();
  }

  // A pattern level with one goal (ten candies of colour 5), the end check held back.
  bool start(int moves = 20, int number = 5) {
    TestLevel level = rules_test::patternLevel();
    level.number = number;
    level.target = 1000000;
    level.goals = std::vector<int>(22, 0);
    level.goals[4] = 10;
    if (!startLevel(level)) return false;
    game()->endCheckArmed = false;
    LevelReadFromJson::moves = moves;
    audio()->takeCalls();
    host_->takeCalls();
    return true;
  }
  void meetTheGoals() { game()->hudTargets[0]->remaining = 0; }
  static eng::RecordingAudio* audio() { return eng::Audio::recorder(); }

  std::vector<std::string> popups() {
    std::vector<std::string> names;
    for (eng::Node* layer : {static_cast<eng::Node*>(game()->effectsLayer.get()),
                             static_cast<eng::Node*>(game()->panels->panelLayer.get())})
      for (const auto& child : layer->getChildren())
        for (const char* popup : {"good.png", "perfect.png", "excellent.png", "delicious.png",
                                  "sugarrush.png", "movebonus.png",
                                  "nomorematch.png", "nice.png", "whoops.png"})
          if (child->getName() == popup) names.push_back(popup);
    return names;
  }
  eng::ImageButton* button(const std::string& name) {
    for (eng::ImageButton* b : game()->panelButtons)
      if (b->getName() == name) return b;
    return nullptr;
  }
  // A real tap at the button's centre (whether it answers is the point of some tests).
  void tap(const std::string& name) {
    eng::ImageButton* b = button(name);
    ASSERT_NE(b, nullptr) << name;
    const eng::Size size = b->getContentSize();
    const eng::Vec2 at = b->convertToWorldSpace({size.width * 0.5f, size.height * 0.5f});
    eng::headless::touchDown(at);
    frames(1);
    eng::headless::touchUp(at);
  }
  int specialsOnBoard() {
    int n = 0;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) n += GameScene::candy_List[r][c]->specialType > 0;
    return n;
  }
  static bool contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
  }

  host::RecordingHost* host_ = nullptr;
};

TEST_F(EndOfLevel, PraiseBandsForTheCascadeSinceTheLastCheck) {
  struct Case {
    int cleared;
    const char* praise;  // "" for none
  } cases[] = {{6, ""}, {7, "good.png"}, {8, "good.png"}, {9, "perfect.png"},
               {14, "perfect.png"}, {15, "excellent.png"}, {20, "excellent.png"},
               {21, "delicious.png"}, {29, "delicious.png"}, {30, "sugarrush.png"}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.cleared);
    TearDown();
    SetUp();
    ASSERT_TRUE(start());
    game()->cascadePoints = 70 * tc.cleared;
    GameScene::hintCheck = false;  // the pattern board would be shuffled
    game()->check_level_completed_or_not();
    const std::vector<std::string> shown = popups();
    if (*tc.praise) {
      EXPECT_EQ(shown, std::vector<std::string>{tc.praise});
    }
    else EXPECT_TRUE(shown.empty());
    EXPECT_EQ(game()->cascadePoints, 0);
    advance(1.2);
    EXPECT_TRUE(popups().empty()) << "the praise has gone";
    game()->check_level_completed_or_not();
    EXPECT_TRUE(popups().empty()) << "a repeat with no new points shows nothing";
  }
}

TEST_F(EndOfLevel, ThreeMovesLeftBecomeFourBonusSpecials) {
  ASSERT_TRUE(start(3));
  meetTheGoals();
  game()->check_level_completed_or_not();
  EXPECT_FALSE(game()->endCheckArmed);
  EXPECT_EQ(popups(), std::vector<std::string>{"movebonus.png"});
  advance(1.2);  // the banner calls the final bonus
  ASSERT_TRUE(game()->finalBonusRunning);
  EXPECT_FALSE(inputEnabled());
  const int score = game()->score;
  // One special every 0.2 s; the moves count down with the first three.
  const char* label[4] = {"2", "1", "0", "0"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    advance(0.2);
    EXPECT_EQ(game()->movesLabel->getString(), label[i]);
    EXPECT_EQ(game()->score, score + 800 * (i + 1));
  }
  EXPECT_EQ(LevelReadFromJson::moves, 0);
  EXPECT_EQ(specialsOnBoard(), 4);
  // The sweep starts 1.0 s after the final bonus began (the specials need 0.8 s of it).
  advance(0.1);
  EXPECT_EQ(specialsOnBoard(), 4);
  advance(0.2);
  EXPECT_LT(specialsOnBoard(), 4) << "the sweep fired the lowest special";
}

TEST_F(EndOfLevel, GoalsMetByTheLastMoveStillGiveOneBonusSpecial) {
  ASSERT_TRUE(start(0));
  meetTheGoals();
  game()->check_level_completed_or_not();
  EXPECT_TRUE(game()->finalBonusRunning);
  const int score = game()->score;
  advance(0.23);  // the special at 0.2 s, the sweep from 0.25 s
  EXPECT_EQ(game()->score, score + 800);
  EXPECT_EQ(specialsOnBoard(), 1);
  EXPECT_EQ(LevelReadFromJson::moves, 0);
}

// The offer says what happens: a host with rewarded videos shows one first; one without (the
// desktop, the browser) gives the moves at once and never mentions a video.
TEST_F(EndOfLevel, TheOfferReadsWhatTheHostCanDo) {
  for (bool video : {false, true}) {
    SCOPED_TRACE(video ? "a host with videos" : "a host without videos");
    host_->hasVideo = video;
    ASSERT_TRUE(start(0));
    game()->check_level_completed_or_not();
    ASSERT_EQ(game()->panelShown, "offer");
    std::vector<std::string> texts;
    for (const auto& child : game()->offerLayer->getChildren()[0]->getChildren())
      if (auto* label = dynamic_cast<eng::Label*>(child.get())) texts.push_back(label->getString());
    if (video)
      EXPECT_EQ(texts, (std::vector<std::string>{"Watch a short video", "and get 5 extra moves"}));
    else
      EXPECT_EQ(texts, std::vector<std::string>{"Get 5 extra moves?"});
    host_->takeCalls();
    tap("watch");
    EXPECT_EQ(LevelReadFromJson::moves, 5);
    EXPECT_EQ(contains(host_->takeCalls(), "showRewardVideo"), video);
    EXPECT_EQ(LevelPage::soundVolume, !video) << "only a video silences the game";
    LevelPage::soundVolume = true;
  }
}

TEST_F(EndOfLevel, TheOfferTakenOnceThenTheLossPanel) {
  host_->hasVideo = true;
  ASSERT_TRUE(start(0));
  game()->check_level_completed_or_not();
  ASSERT_EQ(game()->panelShown, "offer");
  EXPECT_TRUE(inputEnabled());
  EXPECT_EQ(host_->takeCalls(), (std::vector<std::string>{"WatchRewardVideo", "hasRewardedVideo"}));
  tap("watch");
  EXPECT_EQ(game()->panelShown, "none");
  EXPECT_EQ(LevelReadFromJson::moves, 5);
  EXPECT_EQ(game()->movesLabel->getString(), "5");
  EXPECT_TRUE(game()->endCheckArmed);
  EXPECT_TRUE(GameScene::_isVideoIsWatched_inthatLevel);
  EXPECT_TRUE(contains(host_->takeCalls(), "showRewardVideo"));
  EXPECT_FALSE(LevelPage::soundVolume) << "the sound stays off after the video";
  const std::vector<std::string> sound = audio()->takeCalls();
  EXPECT_EQ(sound, (std::vector<std::string>{"pauseEffects", "pauseMusic"}));

  // The five moves used up: no second offer.
  LevelReadFromJson::moves = 0;
  game()->check_level_completed_or_not();
  EXPECT_EQ(game()->panelShown, "loss");
  EXPECT_FALSE(contains(host_->takeCalls(), "WatchRewardVideo"));
}

TEST_F(EndOfLevel, TheCloseButtonAndAHostWithoutAVideoLeadToTheLossPanel) {
  struct Case {
    const char* name;
    void (*host)(host::RecordingHost&);
    bool offer;
  } cases[] = {
      {"the player closes the offer", [](host::RecordingHost&) {}, true},
      {"the host has no video", [](host::RecordingHost& h) { h.rewardedVideo = false; }, false},
      {"the host cannot be asked", [](host::RecordingHost& h) { h.methods.erase("WatchRewardVideo"); },
       false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    TearDown();
    SetUp();
    ASSERT_TRUE(start(0));
    tc.host(*host_);
    game()->check_level_completed_or_not();
    if (tc.offer) {
      ASSERT_EQ(game()->panelShown, "offer");
      tap("close");
    }
    EXPECT_EQ(game()->panelShown, "loss");
    EXPECT_EQ(LevelReadFromJson::moves, 0);
  }
}

TEST_F(EndOfLevel, TheWinPanelSavesInItsOrderAndPopsThreeStarsWithTheirSounds) {
  ASSERT_TRUE(start(0));
  LevelPage::unlockLevelNumber = 5;
  CandyChain::no_of_stars[4] = 3;
  CandyChain::no_of_stars[0] = 2;
  CandyChain::bestScores[4] = 900;
  game()->score = 1234;
  game()->ResultPanel();

  std::string stars = "2,0,0,0,3", best = "0,0,0,0,1234";
  for (int i = 5; i < 192; ++i) stars += ",0", best += ",0";
  auto* store = eng::Settings::get();
  EXPECT_EQ(store->getStringForKey("StarValues"), stars);
  EXPECT_EQ(store->getStringForKey("BestScores"), best);
  EXPECT_EQ(store->getIntegerForKey("unlockValue"), 6);
  EXPECT_EQ(LevelPage::unlockLevelNumber, 6);
  eng::Settings::open(settingsFile_);  // what is on disk
  EXPECT_EQ(eng::Settings::get()->getStringForKey("StarValues"), stars);
  EXPECT_EQ(host_->takeCalls(), std::vector<std::string>{"loadIntestial"});
  EXPECT_EQ(audio()->takeCalls(), (std::vector<std::string>{"pauseMusic", "pauseEffects"}));

  // final star 1 at 2.2 s, final star 3 0.4 s later, final star 2 0.8 s after the step began.
  struct Step {
    double at;
    std::vector<std::string> sounds;
  } steps[] = {{2.15, {}},
               {2.25, {"effect res/sound/final star 1.ogg"}},
               {2.55, {}},
               {2.7, {"effect res/sound/final star 3.ogg"}},
               {2.95, {}},
               {3.1, {"effect res/sound/final star 2.ogg"}}};
  double now = 0.0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    advance(s.at - now);
    now = s.at;
    EXPECT_EQ(audio()->takeCalls(), s.sounds);
  }
  EXPECT_TRUE(game()->resultShown);
  EXPECT_FALSE(game()->saveFailed);
}

TEST_F(EndOfLevel, PanelButtonsAnswerOnlyOnceThePanelHasArrived) {
  struct Case {
    const char* button;
    bool resetsGap;
  } cases[] = {{"home", false}, {"next", true}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.button);
    TearDown();
    SetUp();
    ASSERT_TRUE(start(0));
    LevelReadFromJson::drawing_Gap = 3;
    game()->ResultPanel();
    advance(1.5);  // sliding in
    tap(tc.button);
    advance(2.0);
    EXPECT_FALSE(screens::leftGameScreen()) << "a press during the slide-in does nothing";
    ASSERT_TRUE(game()->panelReady);
    EXPECT_TRUE(button(tc.button)->isEnabled());
    audio()->takeCalls();
    tap(tc.button);
    EXPECT_FALSE(button("home")->isEnabled()) << "one press only";
    EXPECT_EQ(audio()->takeCalls(), (std::vector<std::string>{"resumeMusic", "resumeEffects"}));
    int frame = 0;
    for (; frame < 180 && !screens::leftGameScreen(); ++frame) frames(1);
    ASSERT_TRUE(screens::leftGameScreen());
    EXPECT_NEAR(frame / 60.0, 1.7, 0.05) << "the panel slides out first";
    EXPECT_EQ(LevelReadFromJson::drawing_Gap, tc.resetsGap ? 0 : 3);
    frames(2);
    EXPECT_TRUE(contains(host_->takeCalls(), "showIntestial"));
  }
}

TEST_F(EndOfLevel, ALossOnTheHighestUnlockedLevelTakesItsStarsBack) {
  struct Case {
    int unlocked;
    int starsAfter;
  } cases[] = {{5, 0}, {7, 2}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.unlocked);
    TearDown();
    SetUp();
    ASSERT_TRUE(start(0));
    LevelPage::unlockLevelNumber = tc.unlocked;
    CandyChain::no_of_stars[4] = 2;
    game()->ResultFailPanel();
    EXPECT_EQ(CandyChain::no_of_stars[4], tc.starsAfter);
    frames(2);
    EXPECT_EQ(popups(), std::vector<std::string>{"whoops.png"});
    advance(3.1 - 2 / 60.0);
    EXPECT_FALSE(game()->panelReady);
    advance(0.2);
    EXPECT_TRUE(game()->panelReady);
    EXPECT_FALSE(game()->resultShown) << "only the win panel sets it";
    EXPECT_EQ(eng::Settings::get()->getStringForKey("StarValues"), "") << "a loss saves nothing";
  }
}

TEST_F(EndOfLevel, WithTheSoundOffThePanelsLeaveTheMusicAlone) {
  ASSERT_TRUE(start(0));
  LevelPage::soundVolume = false;
  LevelPage::musicOn = false;
  game()->ResultFailPanel();
  advance(3.5);
  tap("retry");
  advance(2.0);
  for (const std::string& call : audio()->takeCalls())
    EXPECT_TRUE(call.find("Music") == std::string::npos && call.find("Effects") == std::string::npos)
        << call;
}

TEST_F(EndOfLevel, AWinThatCannotBeSavedSaysSo) {
  ASSERT_TRUE(start(0));
  // A save whose folder is a file: it can never be written.
  const std::string notAFolder = settingsFile_ + ".file";
  std::ofstream(notAFolder) << "x";
  eng::Settings::open(notAFolder + "/settings.json");
  game()->ResultPanel();
  EXPECT_TRUE(game()->saveFailed);
  eng::Node* panel = nullptr;
  for (const auto& child : game()->panels->panelLayer->getChildren())
    if (!panel) panel = child->getChildByName("targetwinpanel");
  ASSERT_NE(panel, nullptr);
  bool said = false;
  for (const auto& child : panel->getChildren())
    if (auto* label = dynamic_cast<eng::Label*>(child.get()))
      said |= label->getString() == "Progress could not be saved";
  EXPECT_TRUE(said);
}

// The sweep finds no special left while the last blasts' cascade is still falling: the win
// panel waits for the board to come to rest, so it shows and saves the final score and no fall
// switches its buttons off under the player's finger.
TEST_F(EndOfLevel, TheWinPanelWaitsForTheBoardToComeToRest) {
  ASSERT_TRUE(start(0));
  meetTheGoals();
  GameScene::candy_List[3][3]->sprite->runAction(eng::act::moveBy(2.0f, {0.0f, 0.0f}));
  game()->specialCandiesRemove();
  advance(1.5);
  EXPECT_TRUE(popups().empty()) << "the board is still moving";
  EXPECT_EQ(game()->panelShown, "none");
  game()->score += 700;  // what the cascade scored meanwhile
  advance(1.0);
  EXPECT_EQ(popups(), std::vector<std::string>{"nice.png"});
  advance(4.0);
  EXPECT_EQ(game()->panelShown, "win");
  EXPECT_TRUE(game()->panelReady);
  EXPECT_TRUE(inputEnabled());
  EXPECT_EQ(CandyChain::bestScores[4], game()->score);
}

}  // namespace

namespace {

// A real late score: column 0 has just been emptied and is falling when the sweep finds no
// special left. The reservoir drops three colour-5 candies into rows 0-2; once they have gone,
// column 0 falls again and completes 5 5 5 in row 4: two cascades after the sweep's last look.
// The target puts the first star where only the second cascade reaches it, so the panel must
// save the score and the star the player sees on the bar.
TEST_F(EndOfLevel, TheWinPanelSavesWhatTheLastCascadeScored) {
  TestLevel level = rules_test::patternLevel();
  level.goals = std::vector<int>(22, 0);
  level.goals[4] = 10;
  level.target = 600;  // the first star at 600 points: 360 for each line
  for (int r = 8; r <= 10; ++r) level.reservoir[15 - r][0] = '5';
  level.reservoir[0][0] = '5';  // reservoir row 15: falls to (4, 0) after the first line
  rules_test::put(level.board, 4, 1, '5');
  rules_test::put(level.board, 4, 2, '5');
  ASSERT_TRUE(startLevel(level));
  game()->endCheckArmed = false;
  LevelReadFromJson::moves = 0;
  CandyChain::no_of_stars[4] = 0;
  meetTheGoals();
  for (int r = 0; r < 8; ++r) rules_test::clearCell(r, 0);
  game()->objectFilling(GameScene::gamePlayLayer);
  game()->specialCandiesRemove();
  int firstCascade = -1;
  for (int i = 0; i < 600 && !game()->panelReady; ++i) {
    frames(1);
    if (firstCascade < 0 && game()->score > 0) firstCascade = game()->score;
  }
  ASSERT_EQ(game()->panelShown, "win");
  ASSERT_GT(game()->score, firstCascade) << "the second cascade did not score";
  ASSERT_LT(firstCascade * 50 / 600, 50) << "the first cascade alone reached the star";
  EXPECT_EQ(CandyChain::no_of_stars[4], 1);
  auto* store = eng::Settings::get();
  EXPECT_EQ(store->getStringForKey("StarValues"),
            GameScene::starValueToString(CandyChain::no_of_stars, 192));
  EXPECT_EQ(store->getStringForKey("BestScores"),
            GameScene::starValueToString(CandyChain::bestScores, 192));
  EXPECT_EQ(CandyChain::bestScores[4], game()->score);
}

}  // namespace

// On a wide window the bars beside the game darken with the board when a panel arrives.
TEST_F(EndOfLevel, ThePanelsDimmerAlsoDarkensTheWindowSides) {
  for (bool win : {true, false}) {
    SCOPED_TRACE(win ? "win" : "loss");
    TearDown();
    SetUp();
    ASSERT_TRUE(start(0));
    eng::Scene* scene = eng::Director::get()->getRunningScene();
    auto shaded = [scene] {
      eng::Node* s = scene->surroundIfAny();
      return s && s->getChildByName("backScreen") != nullptr;
    };
    EXPECT_FALSE(shaded());
    if (win)
      game()->ResultPanel();
    else
      game()->ResultFailPanel();
    advance(3.0);
    EXPECT_TRUE(shaded());
  }
}

// The result, pause and first-appearance panels' card is drawn from a narrow picture: its two
// edges at their own size and the identical middle columns stretched between them. The pieces
// must meet without a gap or an overlap, and the stretched one must sample (filtering included)
// only columns that are alike, or the card shows a smear or a seam.
TEST_F(EndOfLevel, TheCardStretchesOnlyItsIdenticalMiddleColumns) {
  eng::RefPtr<eng::Node> card = goals::cardFrame();
  EXPECT_EQ(card->getContentSize().width, 600.0f);
  EXPECT_EQ(card->getContentSize().height, 760.0f);
  std::vector<eng::Quad> quads;
  eng::Texture* tex = nullptr;
  for (eng::Node* child : card->getChildren()) {
    auto* s = dynamic_cast<eng::Sprite*>(child);
    ASSERT_NE(s, nullptr);
    tex = s->getTexture();
    quads.push_back(s->makeQuad(s->getNodeToParentTransform()));
  }
  ASSERT_EQ(quads.size(), 3u) << "the generated card is the narrow strip";
  ASSERT_NE(tex, nullptr);
  ASSERT_TRUE(tex->ensurePixels());
  const int w = tex->getWidth(), h = tex->getHeight();
  std::sort(quads.begin(), quads.end(), [](const eng::Quad& a, const eng::Quad& b) { return a.bl.x < b.bl.x; });
  float x = 0.0f;
  for (const eng::Quad& q : quads) {
    EXPECT_FLOAT_EQ(q.bl.x, x);
    EXPECT_FLOAT_EQ(q.bl.y, 0.0f);
    EXPECT_FLOAT_EQ(q.tl.y, 760.0f);
    x = q.br.x;
  }
  EXPECT_FLOAT_EQ(x, 600.0f);
  // The edges keep one texel a unit (the rounded corners are not stretched).
  for (const eng::Quad* q : {&quads[0], &quads[2]})
    EXPECT_NEAR((q->br.u - q->bl.u) * float(w), q->br.x - q->bl.x, 1e-3f);
  // Every column a linear filter reads for the middle piece is alike.
  const eng::Quad& mid = quads[1];
  const int first = int(std::floor(mid.bl.u * float(w) - 0.5f));
  const int last = int(std::ceil(mid.br.u * float(w) + 0.5f)) - 1;
  ASSERT_GE(first, 0);
  ASSERT_LT(last, w);
  ASSERT_LT(first, last);
  const std::vector<uint8_t>& px = tex->getPixels();
  for (int c = first + 1; c <= last; ++c)
    for (int y = 0; y < h; ++y)
      ASSERT_EQ(std::memcmp(&px[(size_t(y) * w + c) * 4], &px[(size_t(y) * w + first) * 4], 4), 0)
          << "column " << c << " row " << y;
}
