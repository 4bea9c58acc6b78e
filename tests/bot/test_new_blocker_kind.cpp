// A blocker kind added through the blocker table alone (a test-only entry and its two pictures)
// is played by the game and by the level bot with no other change: it takes two hits, counts
// for its goal when it goes, refuses swaps, and the bot's moves go around it. The same holds for
// a kind of the stone grid, which the level reader then takes in "b" and the neighbours' hits
// wear down.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "board/BoardCodes.h"
#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Tiles.h"
#include "board/blocker_kinds.h"
#include "board/level_check.h"
#include "board_judge.h"
#include "bot/policy.h"
#include "engine/sprite.h"
#include "fixture.h"
#include "specials_util.h"

using namespace specials_test;

namespace {

// A plate of two layers, codes -41 (whole) and -40 (cracked), counted for the ice goal.
constexpr int kWhole = -41, kCracked = -40;
const board::BlockerKind kPlate = {"test plate", kWhole, kCracked, 1, kCracked, goal::kIce,
                                   "sound/plate.ogg", nullptr, "plate", true, true, true, true};

// A boulder of the stone grid, values 41 (whole) and 40 (cracked), counted for the stone goal.
constexpr int kBoulder = 41, kCrackedBoulder = 40;
board::BlockerKind boulderKind() {
  board::BlockerKind k = {"test boulder", kCrackedBoulder, kBoulder, -1, kCrackedBoulder,
                          goal::kStone, nullptr, nullptr, "boulder_", false, true, true, false};
  k.inStoneGrid = true;
  return k;
}

class NewBlockerKind : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    board::addBlockerKind(kPlate);
    board::addBlockerKind(boulderKind());
    // Their pictures: any frame of the pack will do under the new names.
    auto* frames = eng::SpriteFrameCache::get();
    eng::SpriteFrame* any = frames->getSpriteFrameByName("ice-1.png");
    ASSERT_NE(any, nullptr);
    for (int code : {kWhole, kCracked})
      frames->addSpriteFrame(any, "plate" + std::to_string(code) + ".png");
    eng::SpriteFrame* stone = frames->getSpriteFrameByName("stone_1.png");
    ASSERT_NE(stone, nullptr);
    for (int code : {kBoulder, kCrackedBoulder})
      frames->addSpriteFrame(stone, "boulder_" + std::to_string(code) + ".png");
  }
  void TearDown() override {
    board::removeAddedBlockerKinds();
    GameFixture::TearDown();
  }
};

TEST_F(NewBlockerKind, TakesTwoHitsCountsForItsGoalAndTheBotPlaysAroundIt) {
  TestLevel level;
  // (4, 4) swapped right would make a line of 3s if the plate let it; (0, 2) swapped up makes
  // one in row 1.
  level.board = with(baseBoard(), {{4, 6, '3'}, {4, 7, '3'}, {1, 1, '3'}});
  level.codes = codes({{4, 4, kWhole}});
  level.goals = goalsOf({{goal::kIce, 3}});
  ASSERT_TRUE(startLevel(level));
  clearSounds();
  Tiles* tile = GameScene::tile_Array[4][4];
  ASSERT_NE(tile->overlaySprite, nullptr);
  EXPECT_TRUE(shows(tile->overlaySprite, "plate-41.png"));
  EXPECT_EQ(tile->overlaySprite->getLocalZOrder(), board::kZCover) << "a cover lies over";

  // The rules refuse a swap of the covered cell; so do the bot's model and the soak judge.
  const int movesBefore = LevelReadFromJson::moves;
  swipe(4, 4, Dir::Right);
  ASSERT_TRUE(settle());
  EXPECT_EQ(LevelReadFromJson::moves, movesBefore);
  EXPECT_EQ(soak::judgeSwap(4, 4, Dir::Right), soak::SwapKind::Refused);
  const bot::Snapshot snap = bot::takeSnapshot(game());
  const std::vector<bot::Move> moves = bot::legalMoves(snap);
  EXPECT_FALSE(moves.empty());
  for (const bot::Move& m : moves) {
    const bool touches = (m.row == 4 && m.col == 4) || (m.row + m.dr == 4 && m.col + m.dc == 4);
    EXPECT_FALSE(touches) << "the bot swaps (" << m.row << ", " << m.col << ")";
  }

  // Two hits: the first cracks it (the candy stays), the second frees the cell.
  const int kind = GameScene::candy_List[4][4]->kind;
  game()->checkRemovingCandy(GameScene::candy_List[4][4]);
  EXPECT_EQ(tile->code, kCracked);
  EXPECT_TRUE(shows(tile->overlaySprite, "plate-40.png"));
  EXPECT_EQ(GameScene::candy_List[4][4]->kind, kind);
  EXPECT_EQ(remaining(game(), goal::kIce), 3);
  game()->checkRemovingCandy(GameScene::candy_List[4][4]);
  EXPECT_EQ(tile->code, board::kTilePlain);
  EXPECT_EQ(tile->overlaySprite, nullptr);
  EXPECT_EQ(GameScene::candy_List[4][4]->kind, kind) << "a cover keeps its candy";
  EXPECT_EQ(remaining(game(), goal::kIce), 2) << "one goal event, when the last layer goes";
  EXPECT_EQ(played("sound/plate.ogg"), 2);
  EXPECT_FALSE(board::isCover(tile->code));
}

TEST_F(NewBlockerKind, TheLevelCheckCountsItForItsGoal) {
  // Two plates hold two ice goals; the level check says so of three.
  board::LevelFile file;
  file.hasBoard = true;
  for (auto& row : file.cells) std::fill(std::begin(row), std::end(row), board::kTilePlain);
  file.cells[2][3] = kWhole;
  file.cells[5][5] = kCracked;
  file.move = 20;
  file.goals[goal::kIce - 1] = 2;
  EXPECT_TRUE(board::checkLevelGoals(file, 20).empty());
  file.goals[goal::kIce - 1] = 3;
  const std::vector<board::LevelProblem> problems = board::checkLevelGoals(file, 20);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].goalKind, goal::kIce);
  EXPECT_NE(problems[0].message.find("the board has 2 ice covers"), std::string::npos)
      << problems[0].message;
}

TEST_F(NewBlockerKind, AStoneGridKindIsWornByItsNeighboursAndCountsForItsGoal) {
  TestLevel level;
  level.board = baseBoard();
  level.stones = std::vector<std::vector<int>>(8, std::vector<int>(8, 0));
  level.stones[7 - 4][4] = kBoulder;  // (4, 4)
  level.goals = goalsOf({{goal::kStone, 2}});
  ASSERT_TRUE(startLevel(level)) << "the reader takes the new kind's value in \"b\"";
  Candy* boulder = cell(4, 4);
  EXPECT_EQ(boulder->kind, board::kStone);
  EXPECT_TRUE(shows(boulder->sprite, "boulder_41.png"));

  // It refuses a swap, in the game, the soak judge and the bot's model.
  const int movesBefore = LevelReadFromJson::moves;
  swipe(4, 4, Dir::Right);
  ASSERT_TRUE(settle());
  EXPECT_EQ(LevelReadFromJson::moves, movesBefore);
  EXPECT_EQ(soak::judgeSwap(4, 4, Dir::Right), soak::SwapKind::Refused);
  for (const bot::Move& m : bot::legalMoves(bot::takeSnapshot(game())))
    EXPECT_FALSE((m.row == 4 && m.col == 4) || (m.row + m.dr == 4 && m.col + m.dc == 4))
        << "the bot swaps (" << m.row << ", " << m.col << ")";

  // A hit beside it cracks it; a second one breaks it, once for the goal.
  game()->checkRemovingCandy(cell(4, 5));
  EXPECT_EQ(GameScene::stones[4][4], kCrackedBoulder);
  EXPECT_TRUE(shows(boulder->sprite, "boulder_40.png"));
  EXPECT_EQ(remaining(game(), goal::kStone), 2);
  game()->checkRemovingCandy(cell(3, 4));
  EXPECT_EQ(GameScene::stones[4][4], 0);
  EXPECT_EQ(boulder->kind, board::kEmpty);
  EXPECT_EQ(remaining(game(), goal::kStone), 1);
}

}  // namespace
