// The candy sprite's touch handling, the beam angle and the particle burst.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "backends/headless/headless.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Utility.h"
#include "effects/MySprite.h"
#include "effects/SpriteExtend.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/particles.h"

namespace {

// Two candies sit side by side on a running scene, so a headless touch reaches them by position,
// as a player's would. Tests judge the result from two places: the blend function of the sprite,
// and the static GameScene pointers, which aim at the touched candy's own row and column fields.
// Those statics and the move count outlive a test, so they are set before each one and reset after
// it.
class CandySprite : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::headless::install();
    scene_ = eng::Scene::create();
    layer_ = eng::Layer::create();
    scene_->addChild(layer_);
    eng::Director::get()->runWithScene(scene_);
    LevelReadFromJson::drawing_Gap = 0;
    // Touch tests need moves left; with 0 a candy ignores the touch, as NoMovesLeftNoTouch checks.
    LevelReadFromJson::moves = 10;
    GameScene::touchedRow = GameScene::touchedColumn = nullptr;
    a_ = candyAt(0, 0);
    b_ = candyAt(0, 1);
    eng::headless::advanceFrames(1);
  }
  void TearDown() override {
    // These may point into a candy, so they are cleared before the fixture lets go of its scene
    // and layer.
    GameScene::touchedRow = GameScene::touchedColumn = nullptr;
    LevelReadFromJson::moves = 0;
  }
  // The local reference ends on return, so the layer's own reference keeps the candy alive and the
  // raw pointer valid.
  MySprite* candyAt(int row, int column) {
    eng::RefPtr<MySprite> s(new MySprite());
    s->setContentSize(eng::Size(84.0f, 84.0f));
    s->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    // The 3 ends up as the sprite's tag, and the row and column also place it on the cell's
    // centre. With the size above, it reaches 42 units each way from there.
    s->initOptions(3, row, column);
    s->addEvents();
    layer_->addChild(s, 11);
    return s;
  }
  static bool lit(const MySprite* s) { return s->getBlendFunc() == eng::BlendFunc::additive(); }
  eng::Vec2 centre(int row, int column) { return Utility::get_X_and_Y(row, column); }

  eng::RefPtr<eng::Scene> scene_;
  eng::RefPtr<eng::Layer> layer_;
  MySprite* a_ = nullptr;
  MySprite* b_ = nullptr;
};

TEST_F(CandySprite, TouchRecordsTheCellAndLightsUntilLift) {
  EXPECT_EQ(a_->getTag(), 3);
  // 30 units off centre on both axes is still inside the 42-unit half size, so the whole picture
  // takes touches, not just its middle.
  eng::headless::touchDown(centre(0, 0) + eng::Vec2(30.0f, -30.0f));
  // Addresses are compared, not values: both candies are in row 0, so equal numbers would not show
  // which one was touched.
  EXPECT_EQ(GameScene::touchedRow, &a_->cellRow);
  EXPECT_EQ(GameScene::touchedColumn, &a_->cellColumn);
  EXPECT_TRUE(lit(a_));
  EXPECT_FALSE(lit(b_));
  eng::headless::touchUp(centre(0, 0));
  EXPECT_FALSE(lit(a_));
  EXPECT_EQ(a_->getBlendFunc(), eng::BlendFunc::normal());
  // Clearing the touched cell is the swipe logic's job.
  EXPECT_EQ(GameScene::touchedRow, &a_->cellRow);
}

TEST_F(CandySprite, FirstMovementEndsTheHighlight) {
  eng::headless::touchDown(centre(0, 1));
  EXPECT_TRUE(lit(b_));
  // A 5-unit move stays well within the candy, so the light goes out because of the movement, not
  // because the finger left.
  eng::headless::touchMove(centre(0, 1) + eng::Vec2(5.0f, 0.0f));
  EXPECT_FALSE(lit(b_));
  eng::headless::touchUp(centre(0, 1) + eng::Vec2(5.0f, 0.0f));
}

TEST_F(CandySprite, TouchOutsideEveryCandyRecordsNothing) {
  eng::headless::touchDown(centre(3, 3));
  EXPECT_EQ(GameScene::touchedRow, nullptr);
  EXPECT_EQ(GameScene::touchedColumn, nullptr);
  EXPECT_FALSE(lit(a_));
  EXPECT_FALSE(lit(b_));
  eng::headless::touchUp(centre(3, 3));
}

TEST_F(CandySprite, ASecondCandyDoesNotReplaceTheFirst) {
  eng::headless::touchDown(centre(0, 0));
  eng::headless::touchUp(centre(0, 0));
  // The lift left a_ recorded, so this touch arrives while a cell is already taken: b_ neither
  // overwrites it nor lights up.
  eng::headless::touchDown(centre(0, 1));
  EXPECT_EQ(GameScene::touchedRow, &a_->cellRow);
  EXPECT_EQ(GameScene::touchedColumn, &a_->cellColumn);
  EXPECT_FALSE(lit(b_));
  eng::headless::touchUp(centre(0, 1));
}

TEST_F(CandySprite, NoMovesLeftNoTouch) {
  LevelReadFromJson::moves = 0;
  eng::headless::touchDown(centre(0, 0));
  EXPECT_EQ(GameScene::touchedRow, nullptr);
  EXPECT_EQ(GameScene::touchedColumn, nullptr);
  EXPECT_FALSE(lit(a_));
  eng::headless::touchUp(centre(0, 0));
}

TEST_F(CandySprite, CreateWithAMissingFrameGivesNull) {
  EXPECT_EQ(MySprite::createWithFrameCache("no-such-frame.png"), nullptr);
}

// The game's factory never gives null: a missing frame is an empty sprite that still takes the
// touch and names its cell, and the missing name is reported once however often it is asked.
TEST_F(CandySprite, GameFactoryGivesAnEmptyPlayableSpriteAndLogsOnce) {
  // The sink lambda captures nothing, so the list it fills has to be static; clearing it drops
  // lines from an earlier run in the same process.
  static std::vector<std::string> lines;
  lines.clear();
  eng::setLogSink([](int, const std::string& line) { lines.push_back(line); });
  eng::RefPtr<MySprite> first = MySprite::createOrEmpty("missing-candy-frame.png");
  eng::RefPtr<MySprite> second = MySprite::createOrEmpty("missing-candy-frame.png");
  // The sink comes off before the first ASSERT, which returns at once on failure and would leave
  // it installed for later tests.
  eng::setLogSink(nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->getSpriteFrame(), nullptr);
  EXPECT_EQ(lines.size(), 1u);
  first->initOptions(3, 2, 5);
  EXPECT_EQ(first->cellRow, 2);
  EXPECT_EQ(first->cellColumn, 5);
  EXPECT_EQ(first->getPosition(), Utility::get_X_and_Y(2, 5));
}

TEST(SpriteExtendAngle, PointsLeftUpAndDown) {
  eng::RefPtr<SpriteExtend> beam = SpriteExtend::create();
  ASSERT_NE(beam, nullptr);
  beam->setPosition(100.0f, 100.0f);
  // Zero points left and positive angles turn upwards. From (100, 100) the point (50, 150) lies 50
  // left and 50 up, hence 45 degrees.
  struct Case {
    eng::Vec2 point;
    float angle;
  } cases[] = {{{40.0f, 100.0f}, 0.0f},    // straight left
               {{100.0f, 300.0f}, 90.0f},  // straight above
               {{100.0f, 10.0f}, -90.0f},  // straight below
               {{50.0f, 150.0f}, 45.0f}};  // up and to the left
  for (const auto& c : cases) {
    const float got = beam->rotateNodeToPoint(c.point);
    EXPECT_NEAR(got, c.angle, 1e-3) << c.point.x << "," << c.point.y;
    EXPECT_EQ(beam->pointAngle, got);
  }
  EXPECT_EQ(beam->getRotation(), 0.0f);  // the caller turns it
}

TEST_F(CandySprite, ParticleBurstSitsOnTheSpriteForHalfASecond) {
  // A tiny endless emitter of our own stands in for the game's particle file.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("burst-" + std::to_string(::getpid()));
  // The process id in the folder name keeps test processes running side by side out of each
  // other's files.
  std::filesystem::create_directories(dir / "bgs");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before particle_run reads it.
  std::ofstream(dir / "bgs" / "particle_texture.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>maxParticles</key><real>50</real><key>duration</key><real>-1</real>"
         "<key>particleLifespan</key><real>1</real></dict></plist>\n";
  eng::FileUtils::get()->setOverlay(dir.string());
  eng::RefPtr<eng::Sprite> star = eng::Sprite::createEmpty();
  star->setContentSize(eng::Size(60.0f, 40.0f));
  layer_->addChild(star);
  GameScene::particle_run(star);
  ASSERT_EQ(star->getChildrenCount(), 1u);
  auto* burst = dynamic_cast<eng::ParticleSystem*>(star->getChildren()[0].get());
  ASSERT_NE(burst, nullptr);
  EXPECT_EQ(burst->getLocalZOrder(), 300);
  // Half of the star's 60 by 40 size: the burst is placed in the star's own coordinates.
  EXPECT_EQ(burst->getPosition(), eng::Vec2(30.0f, 20.0f));
  EXPECT_FLOAT_EQ(burst->getEmissionRate(), 200.0f);
  // The checks at 0.45 s and 0.55 s bracket the half second. The emitter's file sets no end, so
  // the removal has to come from particle_run.
  eng::headless::advanceSeconds(0.45);
  EXPECT_EQ(star->getChildrenCount(), 1u);
  eng::headless::advanceSeconds(0.1);
  EXPECT_EQ(star->getChildrenCount(), 0u);
  eng::FileUtils::get()->setOverlay("");
  std::filesystem::remove_all(dir);
}

TEST_F(CandySprite, ParticleBurstWithoutItsFileDoesNothing) {
  eng::FileUtils::get()->setOverlay("");
  // The file utility is shared by the whole process, so the real root is kept here and put back at
  // the end.
  const std::string root = eng::FileUtils::get()->getDataRoot();
  eng::FileUtils::get()->setDataRoot("/nonexistent");
  eng::RefPtr<eng::Sprite> star = eng::Sprite::createEmpty();
  layer_->addChild(star);
  GameScene::particle_run(star);
  EXPECT_EQ(star->getChildrenCount(), 0u);
  eng::FileUtils::get()->setDataRoot(root);
}

}  // namespace
