// The heads-up display: labels and the star bar with its thresholds (50, 63, 84 percent of the
// bar, which is full at twice the score target) and its one-star-per-update rule.
#include <gtest/gtest.h>

#include <string>

#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "engine/director.h"
#include "fixture.h"
#include "goals/GamePlayPanels.h"

namespace {

class HudTest : public GameFixture {
 protected:
  // Starts a level with the given score target and a fresh star bar.
  GameScene* start(int target) {
    TestLevel level;
    level.number = 6;
    level.target = target;
    level.moves = 17;
    if (!startLevel(level)) return nullptr;
    return game();
  }
  // Which of the three stars have been reached, as "000".."111".
  static std::string reached(GameScene* g) {
    std::string s;
    for (bool pending : g->starPending) s += pending ? '0' : '1';
    return s;
  }
};

TEST_F(HudTest, LabelsAndLockedStarsAtTheStart) {
  GameScene* g = start(1000);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->scoreLabel, nullptr);
  ASSERT_NE(g->movesLabel, nullptr);
  EXPECT_EQ(g->scoreLabel->getString(), "0");
  EXPECT_EQ(g->movesLabel->getString(), "17");
  const eng::Size vs = eng::Director::get()->getVisibleSize();
  EXPECT_FLOAT_EQ(g->movesLabel->getPositionX(), 0.5f * vs.width);
  EXPECT_FLOAT_EQ(g->scoreLabel->getPositionX(),
                  g->panels->panelLayer->getChildByName("newscoregl")->getPositionX());
  EXPECT_EQ(g->panels->panelLayer->getChildByName("newscoregl")->getOpacity(), 0);

  ASSERT_NE(g->starBar, nullptr);
  EXPECT_FLOAT_EQ(g->starBar->getPercent(), 0.0f);
  EXPECT_EQ(reached(g), "000");
  const float W = g->starBar->getContentSize().width;
  const float divisors[3] = {2.0f, 1.57f, 1.14f};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(g->starMarks[i], nullptr);
    EXPECT_EQ(g->starMarks[i]->getParent(), g->starBar);
    EXPECT_EQ(g->starMarks[i]->getTag(), i);
    EXPECT_NEAR(g->starMarks[i]->getPositionX(), W / divisors[i], 0.01f);
  }
}

TEST_F(HudTest, StarThresholds) {
  struct Case {
    int target, score;
    float percent;        // bar fill after one update
    const char* reached;  // stars reached by that update
    int storedStars;      // the level's star count afterwards
  };
  const Case cases[] = {
      {1000, 0, 0, "000", 0},      {1000, 990, 49, "000", 0},  {1000, 1000, 50, "100", 1},
      {1000, 1260, 63, "010", 2},  {1000, 1679, 83, "010", 2}, {1000, 1680, 84, "001", 3},
      {1000, 5000, 100, "001", 3},  // past twice the target the bar stays full
      {0, 5000, 0, "000", 0},       // no score target: nothing to measure against
  };
  GameScene* g = start(1000);
  ASSERT_NE(g, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE("target " + std::to_string(c.target) + ", score " + std::to_string(c.score));
    for (bool& p : g->starPending) p = true;
    CandyChain::no_of_stars[5] = 0;
    LevelReadFromJson::target = c.target;
    g->score = c.score;
    g->updateStarBar();
    EXPECT_FLOAT_EQ(g->starBar->getPercent(), c.percent);
    EXPECT_EQ(reached(g), c.reached);
    EXPECT_EQ(CandyChain::no_of_stars[5], c.storedStars);
  }
}

TEST_F(HudTest, OneStarPerUpdateHighestFirst) {
  GameScene* g = start(1000);
  ASSERT_NE(g, nullptr);
  const size_t childrenBefore = g->starBar->getChildrenCount();
  g->score = 1700;  // one jump to 85 percent
  g->updateStarBar();
  EXPECT_EQ(reached(g), "001");
  EXPECT_EQ(CandyChain::no_of_stars[5], 3);
  g->updateStarBar();
  EXPECT_EQ(reached(g), "011");
  g->updateStarBar();
  EXPECT_EQ(reached(g), "111");
  g->updateStarBar();
  EXPECT_EQ(g->starBar->getChildrenCount(), childrenBefore + 3) << "each star is shown once";
  EXPECT_EQ(CandyChain::no_of_stars[5], 3) << "later stars never lower the count";
  // The reached picture sits over the locked one, at the same place.
  EXPECT_NEAR(g->starMarks[0]->getPositionX(), g->starBar->getContentSize().width / 2.0f, 0.01f);
}

TEST_F(HudTest, StoredStarsAreNeverLowered) {
  GameScene* g = start(1000);
  ASSERT_NE(g, nullptr);
  CandyChain::no_of_stars[5] = 3;  // won with three stars before
  g->score = 1000;
  g->updateStarBar();
  EXPECT_EQ(reached(g), "100");
  EXPECT_EQ(CandyChain::no_of_stars[5], 3);
}

}  // namespace
