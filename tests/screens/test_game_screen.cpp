// The game screen as it is built: layers, the board cut out of the background, border pieces,
// exit arrows, the first-play guide, and the back key.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <tuple>

#include "backends/headless/headless.h"
#include "board/Candy.h"
#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Tiles.h"
#include "board/Utility.h"
#include "effects/MySprite.h"
#include "engine/clipping.h"
#include "engine/director.h"
#include "engine/label.h"
#include "engine/sprite.h"
#include "fixture.h"
#include "goals/GamePlayPanels.h"
#include "screens/Controller.h"
#include "screens/FirstAppearance.h"
#include "screens/Navigation.h"

namespace {

eng::ClippingNode* boardClipper() {
  for (const auto& child : GameScene::gamePlayLayer->getChildren())
    if (auto* clip = dynamic_cast<eng::ClippingNode*>(child.get())) return clip;
  return nullptr;
}

// The border pieces: frame name -> positions.
std::multiset<std::pair<std::string, std::pair<int, int>>> borderPieces() {
  std::multiset<std::pair<std::string, std::pair<int, int>>> out;
  auto* clip = boardClipper();
  auto* cache = eng::SpriteFrameCache::get();
  for (const auto& child : clip->getChildren()) {
    auto* s = dynamic_cast<eng::Sprite*>(child.get());
    if (!s || !s->getSpriteFrame()) continue;
    for (int m = 1; m <= 14; ++m)
      if (cache->getSpriteFrameByName("tile_" + std::to_string(m) + ".png") == s->getSpriteFrame())
        out.insert({"tile_" + std::to_string(m) + ".png",
                    {int(s->getPositionX()), int(s->getPositionY())}});
  }
  return out;
}

int countFrame(eng::Node* parent, const std::string& frame) {
  auto* f = eng::SpriteFrameCache::get()->getSpriteFrameByName(frame);
  int n = 0;
  for (const auto& child : parent->getChildren())
    if (auto* s = dynamic_cast<eng::Sprite*>(child.get()); s && f && s->getSpriteFrame() == f) ++n;
  return n;
}

const std::vector<std::string> kPlain = {"12312312", "45145145", "23423423", "51251251",
                                         "34534534", "12312312", "45145145", "23423423"};

}  // namespace

class GameScreen : public GameFixture {};

TEST_F(GameScreen, HelloWorld) {
  TestLevel level;
  level.board = kPlain;
  ASSERT_TRUE(startLevel(level));
  EXPECT_EQ(kinds(), kPlain);
  EXPECT_EQ(LevelReadFromJson::moves, 20);
}

TEST_F(GameScreen, LayersSitAtTheirZOrders) {
  TestLevel level;
  level.board = kPlain;
  ASSERT_TRUE(startLevel(level));
  GameScene* g = game();
  EXPECT_EQ(GameScene::gamePlayLayer->getParent(), controller());
  EXPECT_EQ(GameScene::gamePlayLayer->getLocalZOrder(), 1);
  EXPECT_EQ(g->effectsLayer->getLocalZOrder(), 2);
  EXPECT_EQ(g->panels->panelLayer->getLocalZOrder(), 3);
  EXPECT_EQ(g->introductionLayer->getParent() ? g->introductionLayer->getLocalZOrder() : 4, 4);
  // Candies at 11, the cut-out background at 100, the checker tiles at 0.
  Candy* c = GameScene::candy_List[3][4];
  ASSERT_TRUE(c->sprite);
  EXPECT_EQ(c->sprite->getLocalZOrder(), 11);
  EXPECT_EQ(c->sprite->getParent(), GameScene::gamePlayLayer);
  ASSERT_NE(boardClipper(), nullptr);
  EXPECT_EQ(boardClipper()->getLocalZOrder(), 100);
  EXPECT_TRUE(boardClipper()->isInverted());
  EXPECT_FLOAT_EQ(boardClipper()->getAlphaThreshold(), 0.3f);
  EXPECT_EQ(GameScene::tile_Array[0][0]->tileSprite->getLocalZOrder(), 0);
  // The reservoir's candies are on the board too, hidden under the background.
  EXPECT_EQ(GameScene::candy_List[12][3]->sprite->getParent(), GameScene::gamePlayLayer);
  // The game tick runs on the board layer.
  EXPECT_TRUE(GameScene::gamePlayLayer->isScheduled("detectmatchschedular"));
}

TEST_F(GameScreen, CheckerTilesAndStencilCoverEveryActiveCell) {
  TestLevel level;
  level.board = kPlain;
  level.board[0][0] = '.';  // a hole in the top-left corner
  ASSERT_TRUE(startLevel(level));
  EXPECT_EQ(boardClipper()->getStencil()->getChildrenCount(), 63u);
  EXPECT_EQ(GameScene::tile_Array[7][0]->tileSprite, nullptr);
  EXPECT_EQ(GameScene::candy_List[7][0]->kind, 0);
  // Even cells get "tile.png", odd ones "tile2.png".
  auto* even = eng::SpriteFrameCache::get()->getSpriteFrameByName("tile.png");
  auto* odd = eng::SpriteFrameCache::get()->getSpriteFrameByName("tile2.png");
  EXPECT_EQ(GameScene::tile_Array[0][0]->tileSprite->getSpriteFrame(), even);
  EXPECT_EQ(GameScene::tile_Array[0][1]->tileSprite->getSpriteFrame(), odd);
  EXPECT_EQ(GameScene::tile_Array[3][4]->tileSprite->getPosition(), Utility::get_X_and_Y(3, 4));
}

TEST_F(GameScreen, BorderPiecesFollowTheCornerMasks) {
  TestLevel level;
  level.board = kPlain;
  ASSERT_TRUE(startLevel(level));
  // A full board: 4 corners (masks 2, 1, 8, 4) and 7 edge pieces on each side (3, 12, 10, 5).
  auto pieces = borderPieces();
  EXPECT_EQ(pieces.size(), 4u + 4u * 7u);
  auto at = [](int j, int k) {
    eng::Vec2 p = Utility::get_X_and_Y(j, k) - eng::Vec2(42, 42);
    return std::make_pair(int(p.x), int(p.y));
  };
  EXPECT_EQ(pieces.count({"tile_2.png", at(0, 0)}), 1u);   // lower-left corner of the board
  EXPECT_EQ(pieces.count({"tile_5.png", at(4, 8)}), 1u);   // right edge: active cells to the left
  EXPECT_EQ(pieces.count({"tile_10.png", at(4, 0)}), 1u);  // left edge
  // Corners inside the board (mask 15) get no piece.
  for (const auto& p : pieces) EXPECT_NE(p.second, at(4, 4));
}

TEST_F(GameScreen, HolesGetRimPiecesInside) {
  TestLevel level;
  level.board = kPlain;
  level.board[3] = "1231.312";  // one hole at row 4, column 4
  ASSERT_TRUE(startLevel(level));
  auto pieces = borderPieces();
  auto at = [](int j, int k) {
    eng::Vec2 p = Utility::get_X_and_Y(j, k) - eng::Vec2(42, 42);
    return std::make_pair(int(p.x), int(p.y));
  };
  // The hole's four corners: all cells active but the hole, so masks 15 minus its bit.
  EXPECT_EQ(pieces.count({"tile_13.png", at(4, 4)}), 1u);  // the hole is its upper-right cell
  EXPECT_EQ(pieces.count({"tile_14.png", at(4, 5)}), 1u);  // upper-left
  EXPECT_EQ(pieces.count({"tile_7.png", at(5, 4)}), 1u);   // lower-right
  EXPECT_EQ(pieces.count({"tile_11.png", at(5, 5)}), 1u);  // lower-left
}

TEST_F(GameScreen, FirstLevelsHaveNoBlockersAndPlainCodes) {
  TestLevel level;
  level.number = 3;
  level.board = kPlain;
  level.stones = std::vector<std::vector<int>>(8, std::vector<int>(8, 0));
  level.stones[7 - 2][2] = 3;
  ASSERT_TRUE(startLevel(level));
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) EXPECT_EQ(GameScene::tileAtColumn(r, c), 1) << r << "," << c;
  EXPECT_NE(GameScene::candy_List[2][2]->kind, -2);
  EXPECT_EQ(countFrame(GameScene::gamePlayLayer, "stone_3.png"), 0);
  // No invisible stone is left behind: the candy swaps and clears like any other.
  EXPECT_EQ(GameScene::stones[2][2], 0);
}

TEST_F(GameScreen, GuideOnFirstPlayOfLevelsOneToFourOnly) {
  struct Case {
    int level;
    bool playedBefore;
    bool guide;
  } cases[] = {{1, false, true}, {2, true, false}, {2, false, true}, {4, false, true},
               {5, false, false}};
  for (const Case& c : cases) {
    SetUp();
    TestLevel level;
    level.number = c.level;
    level.board = kPlain;
    level.playedBefore = c.playedBefore;
    level.skipIntro = false;
    ASSERT_TRUE(startLevel(level));
    advance(3.5);
    GameScene* g = game();
    EXPECT_EQ(g->guideArrowA != nullptr, c.guide) << "level " << c.level;
    EXPECT_EQ(g->guideShade != nullptr, c.guide) << "level " << c.level;
    if (c.guide) {
      EXPECT_EQ(g->guideArrowA->getLocalZOrder(), 102);
      EXPECT_EQ(g->guideShade->getLocalZOrder(), 99);
      EXPECT_EQ(g->guidePicture->getParent(), g->effectsLayer.get());
      // The guide's endless untagged arrows keep the board busy: the tick waits.
      EXPECT_TRUE(boardBusy());
    }
    TearDown();
  }
}

TEST_F(GameScreen, GuideRaisesTheTwoGuidedCandies) {
  TestLevel level;
  level.number = 4;
  level.board = kPlain;
  level.playedBefore = false;
  level.skipIntro = false;
  ASSERT_TRUE(startLevel(level));
  EXPECT_EQ(GameScene::candy_List[5][2]->sprite->getLocalZOrder(), 100);
  EXPECT_EQ(GameScene::candy_List[4][2]->sprite->getLocalZOrder(), 100);
  EXPECT_EQ(GameScene::candy_List[3][2]->sprite->getLocalZOrder(), 11);
  eng::Vec2 a = game()->guideArrowA->getPosition();
  EXPECT_FLOAT_EQ(a.x, Utility::get_X_and_Y(5, 2).x - 10);
  EXPECT_FLOAT_EQ(game()->guideArrowA->getRotation(), 90);
}

TEST_F(GameScreen, ExitArrowsUnderBottomCellsWhenObjectsAreAGoal) {
  TestLevel level;
  level.board = kPlain;
  level.board[7] = ".3423423";  // a hole in the bottom row gets no arrow
  level.goals = std::vector<int>(22, 0);
  level.goals[5] = 2;  // bring two objects of kind 6 down
  level.codes = std::vector<std::vector<int>>(8, std::vector<int>(8, 1));
  level.codes[7][0] = 0;
  level.codes[0][3] = 6;
  ASSERT_TRUE(startLevel(level));
  int arrows = 0;
  for (const auto& child : GameScene::gamePlayLayer->getChildren())
    if (child->getLocalZOrder() == 190) {
      ++arrows;
      ASSERT_NE(child->getActionByTag(3000), nullptr);
    }
  EXPECT_EQ(arrows, 7);
  // The bobbing arrows never make the board busy.
  EXPECT_FALSE(boardBusy());
}

TEST_F(GameScreen, BackKeyLeavesAndResetsTheGap) {
  TestLevel level;
  level.board = kPlain;
  level.gap = 1;
  ASSERT_TRUE(startLevel(level));
  EXPECT_EQ(LevelReadFromJson::drawing_Gap, 1);
  EXPECT_FLOAT_EQ(Utility::get_X_and_Y(0, 0).x, 90.0f + 42.0f);
  eng::Director::get()->getEventDispatcher()->dispatchKey(eng::kKeyBack, true);
  eng::Director::get()->getEventDispatcher()->dispatchKey(eng::kKeyBack, false);
  EXPECT_TRUE(screens::leftGameScreen());
  EXPECT_EQ(LevelReadFromJson::drawing_Gap, 0);
}

TEST_F(GameScreen, UnplayableLevelShowsAMessageAndLeaves) {
  // A broken file, and one that is not there at all (a pack without every level's file): the
  // player is told which.
  struct Case {
    int number;
    const char* contents;  // null: no file
    const char* detail;
  } cases[] = {{5, "{\"a\": [[1, 2", "Its level file is damaged."},
               {193, nullptr, "Its level file is missing."}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.number);
    TearDown();
    SetUp();
    if (tc.contents) {
      TestLevel level;
      level.number = tc.number;
      writeLevelFile(level);
      std::ofstream(overlayDir_ + "/Level/" + std::to_string(tc.number) + ".json") << tc.contents;
    }
    Controller::levelNo = tc.number;
    auto scene = Controller::createScene();
    eng::Director::get()->runWithScene(scene);
    frames(2);
    auto* layer = dynamic_cast<Controller*>(scene->getChildren()[0].get());
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->levelPlayable);
    EXPECT_EQ(layer->gameScene, nullptr);
    const std::string file = "Level/" + std::to_string(tc.number) + ".json";
    EXPECT_NE(layer->levelError.find(file), std::string::npos) << layer->levelError;
    std::vector<std::string> shown;
    for (const auto& child : layer->getChildren())
      if (auto* label = dynamic_cast<eng::Label*>(child.get())) shown.push_back(label->getString());
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Level " + std::to_string(tc.number) + " cannot be opened", tc.detail}));
    advance(2.9);
    EXPECT_FALSE(screens::leftGameScreen());
    advance(0.2);
    EXPECT_TRUE(screens::leftGameScreen());
  }
}

// What a level's first-appearance cards cover, read from the board the level really built:
// covers by tile code, floor layers, collectable start cells, stones and markers, and the
// specials a goal asks for; in the cards' order, each once.
TEST_F(GameScreen, FirstAppearanceCardsCoverWhatTheLevelHas) {
  struct Case {
    const char* what;
    std::vector<std::vector<int>> codes;
    std::vector<std::vector<int>> stones;
    std::vector<int> goalKinds;
    std::vector<std::string> expected;
  };
  const std::vector<int> plain(8, 1);
  auto rowsWith = [&](std::vector<int> top) {
    std::vector<std::vector<int>> rows(8, plain);
    rows[0] = std::move(top);
    return rows;
  };
  auto stonesWith = [](int value) {
    std::vector<std::vector<int>> rows(8, std::vector<int>(8, 0));
    rows[3][3] = value;
    return rows;
  };
  const Case cases[] = {
      {"nothing new", {}, {}, {1}, {}},
      {"covers and floors", rowsWith({-2, -1, -4, 3, -1, 1, 1, 1}), {}, {1},
       {"ice", "chain", "cover", "floor"}},
      {"a stone and a marker", {}, stonesWith(4), {13}, {"stone", "marker"}},
      {"an object's start cell", rowsWith({1, 1, 7, 1, 1, 1, 1, 1}), {}, {7}, {"object7"}},
      {"special goals", {}, {}, {10, 21}, {"column", "areabomb", "colourbomb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestLevel level;
    level.codes = c.codes;
    level.stones = c.stones;
    level.goals = std::vector<int>(22, 0);
    for (int k : c.goalKinds) level.goals[k - 1] = 5;
    ASSERT_TRUE(startLevel(level));
    EXPECT_EQ(screens::thingsInLevel(), c.expected);
  }
}

// On every window shape (wide windows' 768 x 1024 column, the design's phone, the default
// 432 x 640 window, tall phones) the board is drawn inside the window, clear of the heads-up
// display, the pause button and the first-play guide, at 1 : 1 up to the design's height and
// larger on a tall one (it fills the width there); a finger put down at a cell's centre on the
// screen picks that cell, on a shifted board too.
TEST_F(GameScreen, TheBoardFitsEveryWindowShapeAndTouchesFindTheirCells) {
  struct Shape {
    float height, minScale, maxScale;
  } shapes[] = {{1024, 1, 1}, {1136, 1, 1}, {1138, 1, 1.01f}, {1663, 1.07f, 1.09f},
                {1664, 1.07f, 1.09f}};
  struct Board {
    int number, gap;
    bool guide;
  } boards[] = {{5, 0, false}, {5, 1, false}, {1, 0, true}};
  for (const Shape& shape : shapes)
    for (const Board& b : boards) {
      SetUp();
      eng::headless::install(768.0f, shape.height);
      TestLevel level;
      level.number = b.number;
      level.board = kPlain;
      level.gap = b.gap;
      if (b.gap)  // seven columns, shifted half a cell right to stand centred
        for (std::string& row : level.board) row[7] = '.';
      level.playedBefore = !b.guide;
      level.skipIntro = !b.guide;
      ASSERT_TRUE(startLevel(level));
      if (b.guide) advance(3.5);
      const std::string when = "screen height " + std::to_string(int(shape.height)) +
                               ", level " + std::to_string(b.number) + " gap " +
                               std::to_string(b.gap);
      const float scale = Utility::boardScale();
      EXPECT_GE(scale, shape.minScale) << when;
      EXPECT_LE(scale, shape.maxScale) << when;
      EXPECT_FLOAT_EQ(GameScene::gamePlayLayer->getScaleX(), scale) << when;

      // The board as drawn: every checker tile on the screen, and the rim around them.
      eng::Rect board = GameScene::tile_Array[0][0]->tileSprite->getWorldBoundingBox();
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
          if (eng::Sprite* tile = GameScene::tile_Array[r][c]->tileSprite) {
            const eng::Rect t = tile->getWorldBoundingBox();
            const float x0 = std::min(board.getMinX(), t.getMinX()), y0 = std::min(board.getMinY(), t.getMinY());
            const float x1 = std::max(board.getMaxX(), t.getMaxX()), y1 = std::max(board.getMaxY(), t.getMaxY());
            board = eng::Rect(x0, y0, x1 - x0, y1 - y0);
          }
      const float rim = 12.0f * scale;
      board = eng::Rect(board.getMinX() - rim, board.getMinY() - rim, board.size.width + 2 * rim,
                        board.size.height + 2 * rim);
      EXPECT_GE(board.getMinX(), 0.0f) << when;
      EXPECT_LE(board.getMaxX(), 768.0f) << when;
      EXPECT_GT(board.getMinY(), 0.0f) << when;
      EXPECT_LT(board.getMaxY(), shape.height) << when;
      // Clear of every piece of the heads-up display (its invisible anchors and screen-wide
      // shades aside), the star
      // bar, the pause button and the guide's picture.
      std::vector<const eng::Node*> clear = {game()->starBarBack};
      for (const auto& child : game()->panels->panelLayer->getChildren())
        if (child->isVisible() && child->getOpacity() > 0 &&
            child->getWorldBoundingBox().size.width < 768.0f)
          clear.push_back(child.get());
      for (const auto& child : controller()->getChildren())
        if (auto* pause = child->getChildByName("pause")) clear.push_back(pause);
      if (b.guide) {
        ASSERT_NE(game()->guidePicture, nullptr) << when;
        clear.push_back(game()->guidePicture);
      }
      EXPECT_GE(clear.size(), 4u) << when;
      for (const eng::Node* piece : clear)
        EXPECT_FALSE(piece->getWorldBoundingBox().intersectsRect(board))
            << piece->getName() << " over the board, " << when;

      // A touch at a cell's centre on the screen picks that cell, and so does one near its
      // corner towards the middle of the board (where a place worked out without the board's
      // scale would miss it).
      const float reach = 0.8f * 42.0f * scale;
      if (!b.guide)
        for (auto [r, c, toCorner] : {std::tuple{0, 0, false}, {7, 6, false}, {3, 4, false},
                                      {0, 0, true}, {7, 6, true}, {6, 1, true}}) {
          const eng::Vec2 at = cellCentre(r, c) +
              (toCorner ? eng::Vec2(c >= 3 ? -reach : reach, r >= 4 ? -reach : reach) : eng::Vec2());
          auto* events = eng::Director::get()->getEventDispatcher();
          events->dispatchTouchBegan(0, at);
          ASSERT_NE(GameScene::touchedRow, nullptr) << r << "," << c << " " << when;
          EXPECT_EQ(*GameScene::touchedRow, r) << when;
          EXPECT_EQ(*GameScene::touchedColumn, c) << when;
          events->dispatchTouchEnded(0, at);
          frames(1);
        }
      TearDown();
    }
}

// A level without goals shows its score target in the goals panel: inside the panel's box and
// under its caption, on every window shape (it spilled past the panel's edge and over the caption).
TEST_F(GameScreen, AScoreLevelsTargetSitsInsideItsPanel) {
  for (float height : {1024.0f, 1136.0f, 1664.0f}) {
    SetUp();
    eng::headless::install(768.0f, height);
    TestLevel level;
    level.board = kPlain;
    level.target = 11900;
    level.goals = std::vector<int>(22, 0);
    ASSERT_TRUE(startLevel(level));
    eng::Node* hud = game()->panels->panelLayer;
    const eng::Node* panel = hud->getChildByName("targetPanel");
    ASSERT_NE(panel, nullptr);
    const eng::Label* target = nullptr;
    for (const auto& child : hud->getChildren())
      if (auto* label = dynamic_cast<const eng::Label*>(child.get()); label && label->getString() == "11900")
        target = label;
    ASSERT_NE(target, nullptr) << height;
    const eng::Rect box = panel->getWorldBoundingBox(), text = target->getWorldBoundingBox();
    EXPECT_GE(text.getMinX(), box.getMinX()) << height;
    EXPECT_LE(text.getMaxX(), box.getMaxX()) << height;
    EXPECT_GE(text.getMinY(), box.getMinY()) << height;
    // Under the caption, which fills the panel's top fifth.
    EXPECT_LE(text.getMaxY(), box.getMaxY() - box.size.height * 0.2f) << height;
    TearDown();
  }
}
