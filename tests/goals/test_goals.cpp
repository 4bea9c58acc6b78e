// Goal counters: slot order, goal events and their flying icons, the introduction panel with its
// timing and input switch, and the panel layouts for one, two and three goals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/label.h"
#include "fixture.h"
#include "goals/GamePlayPanels.h"
#include "goals/SpecialTargetSprite.h"

namespace {

// Kinds count from 1 and the vector from 0, so {14, 6} sets goals[13] to 6 and kinds not listed
// stay 0. The index is not checked: a kind must lie in 1 to 22, and a kind listed twice keeps its
// last count.
std::vector<int> goalsOf(std::initializer_list<std::pair<int, int>> kindCounts) {
  std::vector<int> goals(22, 0);
  for (auto [kind, count] : kindCounts) goals[kind - 1] = count;
  return goals;
}

// Children of the heads-up layer that are flying goal icons (their action carries tag 2000).
int flyingIcons(GameScene* game) {
  int n = 0;
  for (const auto& child : game->panels->panelLayer->getChildren())
    if (child->getActionByTag(2000)) ++n;
  return n;
}

// Looks at direct children only and needs the whole text to match: "23" would not find a label
// reading "in 23 moves". Children that are not labels fail the cast and are passed over.
bool hasLabelWithText(eng::Node* parent, const std::string& text) {
  for (const auto& child : parent->getChildren())
    if (auto* label = dynamic_cast<eng::Label*>(child.get()); label && label->getString() == text)
      return true;
  return false;
}

class GoalsTest : public GameFixture {};

TEST_F(GoalsTest, SlotsFollowGoalKindOrder) {
  TestLevel level;
  // Kind 14 is listed first on purpose of the check below: kind 1 must still come out in slot 0.
  level.goals = goalsOf({{14, 6}, {1, 20}});
  ASSERT_TRUE(startLevel(level));
  GameScene* g = game();
  for (SpecialTargetSprite* const* slots : {g->hudTargets, g->panelTargets}) {
    // These stop the test on a null slot, since the lines after them read through both pointers.
    ASSERT_NE(slots[0], nullptr);
    ASSERT_NE(slots[1], nullptr);
    EXPECT_EQ(slots[0]->targetKind, 1);
    EXPECT_EQ(slots[0]->remaining, 20);
    EXPECT_EQ(slots[1]->targetKind, 14);
    EXPECT_EQ(slots[1]->remaining, 6);
    EXPECT_EQ(slots[2], nullptr);
  }
  EXPECT_FALSE(g->hasCollectables);
  EXPECT_EQ(g->hudTargets[1]->countLabel->getString(), "6");
}

TEST_F(GoalsTest, EventCountsAtOnceAndLabelChangesWhenTheIconLands) {
  TestLevel level;
  level.goals = goalsOf({{2, 3}});
  ASSERT_TRUE(startLevel(level));
  GameScene* g = game();
  SpecialTargetSprite* counter = g->hudTargets[0];
  // Drops the calls recorded while the level started, so the list taken further down holds only
  // sounds made from here on.
  eng::Audio::recorder()->takeCalls();

  g->setTargetCandylabel(2, 3, 4);
  EXPECT_EQ(counter->remaining, 2);
  EXPECT_EQ(flyingIcons(g), 1);
  // The landing is bracketed: at 1.1 s the label still reads "3", and at 1.1 + 0.15 = 1.25 s it
  // reads "2" and the icon is gone.
  advance(1.1);
  EXPECT_EQ(counter->countLabel->getString(), "3") << "the number waits for the icon";
  advance(0.15);
  EXPECT_EQ(counter->countLabel->getString(), "2");
  EXPECT_EQ(flyingIcons(g), 0);
  auto calls = eng::Audio::recorder()->takeCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "effect sound/objectcollect.ogg"), calls.end());

  // A cascade of ten more: two count, the rest find the goal met and show nothing.
  for (int i = 0; i < 10; ++i) g->setTargetCandylabel(2, 0, i % 8);
  // The first event left 2 to collect, so two of the ten calls bring the count to 0 and the other
  // eight must neither push it below zero nor launch an icon.
  EXPECT_EQ(counter->remaining, 0);
  EXPECT_EQ(flyingIcons(g), 2);
  // Kinds that are not goals of the level are ignored.
  g->setTargetCandylabel(5, 0, 0);
  g->setTargetCandylabel(14, 0, 0);
  EXPECT_EQ(flyingIcons(g), 2);
  // Longer than the 1.25 s within which the first icon landed, so both remaining icons have
  // arrived and the label has caught up with the count.
  advance(1.3);
  EXPECT_EQ(counter->countLabel->getString(), "0");
}

TEST_F(GoalsTest, IntroductionPlaysWithInputOffThenHandsOver) {
  TestLevel level;
  level.goals = goalsOf({{3, 10}});
  level.skipIntro = false;
  ASSERT_TRUE(startLevel(level));
  GameScene* g = game();
  eng::Layer* hud = g->panels->panelLayer;
  EXPECT_FALSE(inputEnabled());
  EXPECT_TRUE(GameScene::moved);
  EXPECT_NE(hud->getChildByName("backScreen"), nullptr);
  const float w = eng::Director::get()->getVisibleSize().width;
  // The layer starts 1.3 screen widths left of its resting place at x = 0.
  EXPECT_FLOAT_EQ(g->introductionLayer->getPositionX(), -1.3f * w);

  advance(1.2);  // slid in and resting
  EXPECT_NEAR(g->introductionLayer->getPositionX(), 0.0f, 0.5f);
  // Only the address matters: it makes both touch pointers non-null, so the null checks at the end
  // prove that the handover cleared them.
  int fakeCell = 0;  // a touch made while the panel shows
  GameScene::touchedRow = &fakeCell;
  GameScene::touchedColumn = &fakeCell;

  advance(1.4);  // 2.6 s in: still playing
  EXPECT_FALSE(inputEnabled());
  EXPECT_TRUE(GameScene::moved);
  // Now 1.2 + 1.4 + 0.15 = 2.75 s in, so the handover has to fall between 2.6 s and 2.75 s.
  advance(0.15);
  EXPECT_TRUE(inputEnabled());
  EXPECT_FALSE(GameScene::moved);
  EXPECT_TRUE(GameScene::hintCheck);
  EXPECT_EQ(GameScene::touchedRow, nullptr);
  EXPECT_EQ(GameScene::touchedColumn, nullptr);
  EXPECT_EQ(hud->getChildByName("backScreen"), nullptr);
  // The layer is read here after it has left the scene tree, so the object must outlive its
  // removal from its parent.
  EXPECT_EQ(g->introductionLayer->getParent(), nullptr);
}

// Parameter: the number of goals, 1 to 3.
class PanelLayout : public GameFixture, public ::testing::WithParamInterface<int> {};

TEST_P(PanelLayout, CountersSitWhereTheGoalCountPutsThem) {
  const std::vector<std::vector<int>> levels = {goalsOf({{4, 12}}), goalsOf({{1, 5}, {15, 3}}),
                                                goalsOf({{2, 5}, {9, 2}, {22, 1}})};
  const int n = GetParam();
  TestLevel level;
  level.goals = levels[n - 1];
  level.moves = 23;
  ASSERT_TRUE(startLevel(level));
  GameScene* g = game();

  // The introduction panel: the first child of the introduction layer. It names the level and
  // its moves; its goals stand in one row centred on it, each count beside its icon (never over
  // it) and level with it, all inside the panel.
  eng::Node* panel = g->introductionLayer->getChildren().front();
  // This box is compared directly with those of the icons and counts, which holds only while all
  // of them are measured in the same coordinate space.
  const eng::Rect box = panel->getBoundingBox();
  EXPECT_TRUE(hasLabelWithText(g->introductionLayer,
                               "Level " + std::to_string(GameScene::currentLevelNumber)));
  EXPECT_TRUE(hasLabelWithText(g->introductionLayer, "in 23 moves"));
  // Starting from reversed extremes lets the first rectangle replace both values.
  float rowLeft = 1e9f, rowRight = -1e9f;
  for (int j = 0; j < n; ++j) {
    SpecialTargetSprite* t = g->panelTargets[j];
    ASSERT_NE(t, nullptr);
    const eng::Rect icon = t->icon->getBoundingBox(), count = t->countLabel->getBoundingBox();
    EXPECT_GE(count.getMinX(), icon.getMaxX()) << "slot " << j;
    EXPECT_NEAR(count.getMidY(), icon.getMidY(), 1.0f) << "slot " << j;
    EXPECT_FLOAT_EQ(t->icon->getScale(), 1.1f);
    if (j > 0) {
      // Each icon starts right of the previous slot's count, so neighbouring goals cannot overlap
      // however wide the number is.
      EXPECT_GT(icon.getMinX(), g->panelTargets[j - 1]->countLabel->getBoundingBox().getMaxX());
    }
    for (const eng::Rect& r : {icon, count}) {
      // Two opposite corners are enough, because an upright rectangle lies inside another when
      // both of these do.
      EXPECT_TRUE(box.containsPoint({r.getMinX(), r.getMinY()}) &&
                  box.containsPoint({r.getMaxX(), r.getMaxY()}))
          << "slot " << j;
      rowLeft = std::min(rowLeft, r.getMinX());
      rowRight = std::max(rowRight, r.getMaxX());
    }
  }
  // Centring is judged on the outer edges of the whole row, from the first icon to the last count,
  // not on the icons alone.
  EXPECT_NEAR((rowLeft + rowRight) * 0.5f, box.getMidX(), 1.0f);

  // The heads-up counters, spread over the invisible anchor "newtargetgl".
  eng::Node* anchor = g->panels->panelLayer->getChildByName("newtargetgl");
  ASSERT_NE(anchor, nullptr);
  const float aw = anchor->getContentSize().width;
  // The width is split into n + 1 parts and each step widened by 10. With a width of 300 and two
  // goals the step is 300 / 3 + 10 = 110; with the anchor at x = 200, left is |200 - 150| = 50, so
  // the icons belong at 110 + 50 - 15 = 145 and 220 + 50 - 15 = 255.
  const float hudStep = aw / (n + 1) + 10.0f;
  const float left = std::fabs(anchor->getPositionX() - aw * 0.5f);
  const float base = anchor->getPositionY() + eng::Director::get()->getVisibleSize().height * 0.01f;
  for (int j = 0; j < n; ++j) {
    SpecialTargetSprite* t = g->hudTargets[j];
    EXPECT_NEAR(t->icon->getPositionX(), (j + 1) * hudStep + left - 15.0f, 0.01f);
    // Relative to the shared base the icon sits 5 up and the count 10 down, so the two are 15
    // apart in height, unlike the introduction panel where they are level.
    EXPECT_NEAR(t->icon->getPositionY(), base + 5.0f, 0.01f);
    EXPECT_NEAR(t->countLabel->getPositionY(), base - 10.0f, 0.01f);
  }
}

// The values must stay within 1 to 3, because the test uses n - 1 as an index into its list of
// three levels.
INSTANTIATE_TEST_SUITE_P(Goals, PanelLayout, ::testing::Values(1, 2, 3));

TEST_F(GoalsTest, LevelWithoutGoalsShowsItsScoreTarget) {
  TestLevel level;
  level.target = 4321;
  level.skipIntro = false;
  ASSERT_TRUE(startLevel(level));
  GameScene* g = game();
  EXPECT_TRUE(hasLabelWithText(g->introductionLayer, "4321"));
  EXPECT_TRUE(hasLabelWithText(g->panels->panelLayer, "4321"));
  // With no goals every slot stays null, so the event sent next has no counter to reach and must
  // pass without launching an icon.
  for (SpecialTargetSprite* t : g->hudTargets) EXPECT_EQ(t, nullptr);
  g->setTargetCandylabel(1, 0, 0);
  EXPECT_EQ(flyingIcons(g), 0);
}

TEST_F(GoalsTest, LevelWithGoalsHidesTheScoreTarget) {
  TestLevel level;
  level.target = 4321;
  level.goals = goalsOf({{1, 9}});
  ASSERT_TRUE(startLevel(level));
  // Only the heads-up layer is searched here; the introduction layer is not covered by this check.
  EXPECT_FALSE(hasLabelWithText(game()->panels->panelLayer, "4321"));
}

TEST_F(GoalsTest, MoreThanThreeGoalsKeepsTheFirstThree) {
  TestLevel level;
  // Goals fill slots in kind order, so kinds 1, 2 and 3 take the three slots and kind 6, the
  // fourth, gets none.
  level.goals = goalsOf({{1, 3}, {2, 3}, {3, 3}, {6, 1}});
  ASSERT_TRUE(startLevel(level));
  GameScene* g = game();
  EXPECT_EQ(g->hudTargets[2]->targetKind, 3);
  EXPECT_FALSE(g->hasCollectables);
}

}  // namespace
