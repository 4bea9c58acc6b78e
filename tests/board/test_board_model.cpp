// Board model: cell centres, candy records, moving a candy between cells.

#include <gtest/gtest.h>

#include "backends/headless/headless.h"
#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Tiles.h"
#include "board/Utility.h"
#include "board_ascii.h"
#include "engine/sprite.h"
#include "engine/texture.h"

namespace {

// The board, the screen size and the drawing gap are global state, so each test starts from an
// empty board on a 768 x 1136 headless screen with gap 0, and the board and gap are reset again
// afterwards.
class BoardModel : public ::testing::Test {
 protected:
  void SetUp() override {
    board_ascii::clearBoard();
    eng::headless::install(768.0f, 1136.0f);
    LevelReadFromJson::drawing_Gap = 0;
  }
  void TearDown() override {
    board_ascii::clearBoard();
    LevelReadFromJson::drawing_Gap = 0;
  }
};

struct CentreCase {
  int row, column, gap;
  float x, y;
};

// The expected values follow x = 90 + 84 * column + 42 * gap and y = 232 + 84 * row, so one gap
// unit shifts the board by half a cell and a negative one shifts it left. Cell (3,2) with gap 2
// gives 90 + 168 + 84 = 342 and 232 + 252 = 484. Row 15 lies above the visible screen.
TEST_F(BoardModel, CellCentreFollowsScreenAndGap) {
  const CentreCase cases[] = {
      {0, 0, 0, 90.0f, 232.0f},  {7, 7, 0, 678.0f, 820.0f}, {15, 0, 0, 90.0f, 1492.0f},
      {0, 0, 1, 132.0f, 232.0f}, {7, 7, 1, 720.0f, 820.0f}, {3, 2, 2, 342.0f, 484.0f},
      {0, 0, -1, 48.0f, 232.0f},
  };
  for (const auto& c : cases) {
    LevelReadFromJson::drawing_Gap = c.gap;
    const eng::Vec2 p = Utility::get_X_and_Y(c.row, c.column);
    EXPECT_FLOAT_EQ(p.x, c.x) << "cell " << c.row << "," << c.column << " gap " << c.gap;
    EXPECT_FLOAT_EQ(p.y, c.y) << "cell " << c.row << "," << c.column << " gap " << c.gap;
  }
}

// Up to the design height the board is centred; on a taller screen the HUD grows (up to 1.2
// times) and the board moves down by half of what the HUD gained: the band between the board's
// nine rows and the star bar (156 units from the top at full size) and the band under the board
// change by the same amount.
TEST_F(BoardModel, CellCentreOnATallerScreen) {
  struct Case {
    float height, hud;
  } cases[] = {{1024.0f, 1.0f}, {1136.0f, 1.0f}, {1366.0f, 1.2f}, {1662.0f, 1.2f}, {1250.0f, 1250.0f / 1136.0f}};
  for (const Case& c : cases) {
    eng::headless::install(768.0f, c.height);
    const eng::Vec2 p = Utility::get_X_and_Y(0, 0);
    EXPECT_FLOAT_EQ(p.x, 90.0f);
    EXPECT_NEAR(Utility::hudScale(), c.hud, 1e-5f) << c.height;
    // The bands under the board and between it and the star bar, and the same for a centred
    // board under a HUD of the design size: both bands give up the same room.
    const float below = p.y - 42.0f, above = c.height - 156.32f * c.hud - (below + 756.0f);
    const float centred = (c.height - 756.0f) * 0.5f;
    const float plainAbove = c.height - 156.32f - (centred + 756.0f);
    EXPECT_NEAR(above - below, plainAbove - centred, 0.01f) << c.height;
    EXPECT_LE(below, centred) << c.height;
    if (c.height <= 1136.0f) {
      EXPECT_FLOAT_EQ(below, centred) << c.height;
    }
  }
}

TEST_F(BoardModel, CandyRecordMakesItsPicture) {
  // A placeholder frame stands in for the sprite sheet.
  auto tex = eng::Texture::createFromPixels(84, 84, std::vector<uint8_t>(84 * 84 * 4, 255));
  auto frame = eng::SpriteFrame::create(tex, eng::Rect(0, 0, 84, 84), false, {}, eng::Size(84, 84));
  auto* cache = eng::SpriteFrameCache::get();
  // Holds a reference to the real frame, if one is loaded, because the next line replaces its
  // entry in the shared cache.
  eng::RefPtr<eng::SpriteFrame> previous = cache->getSpriteFrameByName("simple3.png");
  cache->addSpriteFrame(frame, "simple3.png");

  // The arguments are kind, row and column; the kind also becomes the sprite's tag.
  eng::RefPtr<Candy> candy(new Candy(3, 2, 5));
  EXPECT_EQ(candy->get_NormalCandy_Name(), "simple3.png");
  EXPECT_EQ(candy->specialType, 0);
  EXPECT_TRUE(candy->pendingMoves.empty());
  EXPECT_EQ(candy->marker, nullptr);
  ASSERT_NE(candy->sprite, nullptr);
  EXPECT_EQ(candy->sprite->getSpriteFrame(), frame.get());
  EXPECT_EQ(candy->sprite->getTag(), 3);
  EXPECT_EQ(candy->sprite->cellRow, 2);
  EXPECT_EQ(candy->sprite->cellColumn, 5);
  EXPECT_EQ(candy->sprite->getPosition(), Utility::get_X_and_Y(2, 5));
  EXPECT_EQ(candy->sprite->getParent(), nullptr);  // the game screen adds it
  // The record alone keeps the picture alive until a layer takes it.
  EXPECT_EQ(candy->sprite->getReferenceCount(), 1);

  // Kind 0 makes a record without a picture, which lets the tests below build candies that need no
  // frames.
  eng::RefPtr<Candy> hole(new Candy(0, 4, 4));
  EXPECT_EQ(hole->sprite, nullptr);

  // The name is worked out from the kind at the time of the call, so changing the kind after
  // construction is enough.
  for (int k = 1; k <= 5; ++k) {
    eng::RefPtr<Candy> c(new Candy(0, 0, 0));
    c->kind = k;
    EXPECT_EQ(c->get_NormalCandy_Name(), "simple" + std::to_string(k) + ".png");
  }
  if (previous) cache->addSpriteFrame(previous, "simple3.png");  // other tests share the cache
}

TEST_F(BoardModel, CandyWithAMissingFrameStillHasASprite) {
  // The frame cache is shared by the whole run, so the missing-frame path can be tested only while
  // no sheet has supplied this frame.
  if (eng::SpriteFrameCache::get()->getSpriteFrameByName("simple2.png"))
    GTEST_SKIP() << "the candy frames are loaded in this run";
  eng::RefPtr<Candy> candy(new Candy(2, 1, 1));
  ASSERT_NE(candy->sprite, nullptr);
  EXPECT_EQ(candy->sprite->getTag(), 2);
  EXPECT_EQ(candy->sprite->getPosition(), Utility::get_X_and_Y(1, 1));
}

TEST_F(BoardModel, CandiesAreEqualOnlyInTheSameCellWithTheSameKind) {
  eng::RefPtr<Candy> a(new Candy(0, 3, 4)), b(new Candy(0, 3, 4)), c(new Candy(0, 3, 5)),
      d(new Candy(0, 4, 4));
  a->kind = b->kind = c->kind = d->kind = 2;
  EXPECT_TRUE(a->isCandyEqual(*b));
  EXPECT_FALSE(a->isCandyEqual(*c));
  EXPECT_FALSE(a->isCandyEqual(*d));
  b->kind = 3;
  EXPECT_FALSE(a->isCandyEqual(*b));
}

TEST_F(BoardModel, MoveCandyCarriesContentsNotRecords) {
  // The strings run from the top row down: the last is row 0, so the 4 in the seventh sits at row
  // 1, column 0.
  board_ascii::setBoard({"xxxxxxxx", "xxxxxxxx", "xxxxxxxx", "xxxxxxxx", "xxxxxxxx", "xxxxxxxx",
                         "4xxxxxxx", ".xxxxxxx"});
  Candy* from = GameScene::candy_List[1][0];
  Candy* to = GameScene::candy_List[0][0];
  from->specialType = 2;
  from->marker = eng::Sprite::createEmpty();
  from->sprite->addChild(from->marker);
  // Both pointers are taken before the move, since it empties the source record; they show later
  // that the same objects arrived, not copies.
  MySprite* picture = from->sprite;
  eng::Sprite* marker = from->marker;

  GameScene::moveCandy(from, to);

  EXPECT_EQ(from->kind, -1);
  EXPECT_EQ(from->specialType, 0);
  EXPECT_EQ(from->sprite, nullptr);
  EXPECT_EQ(from->marker, nullptr);
  EXPECT_EQ(to->kind, 4);
  EXPECT_EQ(to->specialType, 2);
  EXPECT_EQ(to->sprite.get(), picture);
  EXPECT_EQ(to->marker.get(), marker);
  EXPECT_EQ(picture->cellRow, 0);
  EXPECT_EQ(picture->cellColumn, 0);
  // The records keep their own row and their slot in candy_List. Only the contents travel, and the
  // sprite's cellRow changes from 1 to 0 with them.
  EXPECT_EQ(from->row, 1);
  EXPECT_EQ(to->row, 0);
  EXPECT_EQ(GameScene::candy_List[1][0], from);
  EXPECT_EQ(GameScene::candy_List[0][0], to);
}

TEST_F(BoardModel, TileAtColumnReadsTheBackgroundRecord) {
  Tiles* saved[16][8];
  // 128 is 16 rows of 8 columns, the whole array.
  std::copy(&GameScene::tile_Array[0][0], &GameScene::tile_Array[0][0] + 128, &saved[0][0]);
  eng::RefPtr<Tiles> ice(new Tiles(-1, 2, 3));
  EXPECT_EQ(ice->tileSprite, nullptr);
  EXPECT_EQ(ice->overlaySprite, nullptr);
  GameScene::tile_Array[2][3] = ice;
  EXPECT_EQ(GameScene::tileAtColumn(2, 3), -1);
  // The lookup must give the record's current code, not the one it was built with.
  ice->code = 1;
  EXPECT_EQ(GameScene::tileAtColumn(2, 3), 1);
  GameScene::tile_Array[2][4] = nullptr;
  EXPECT_EQ(GameScene::tileAtColumn(2, 4), 0);  // no record: treated as a hole
  // The ice record belongs to this test, so the shared array gets its old entries back before that
  // record goes out of scope.
  std::copy(&saved[0][0], &saved[0][0] + 128, &GameScene::tile_Array[0][0]);
}

}  // namespace
