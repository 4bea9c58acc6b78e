// Building the game screen: the GameScene's layers, candy records, background with the board
// cut out of it, the game tick, and the first drawing of the board (with the first-play guide
// on levels 1 to 4).
#include <algorithm>
#include <cstdio>

#include "board/BoardState.h"
#include "board/Candy.h"
#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Tiles.h"
#include "board/Utility.h"
#include "effects/MySprite.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/clipping.h"
#include "engine/director.h"
#include "goals/GamePlayPanels.h"
#include "goals/SpecialTargetSprite.h"
#include "screens/LevelPage.h"
#include "screens/Controller.h"
#include "screens/WindowSides.h"

using eng::act::moveBy;
using eng::act::repeatForever;
using eng::act::sequence;

namespace {
bool activeCell(int row, int column) {
  if (row < 0 || row > 7 || column < 0 || column > 7) return false;
  Tiles* t = GameScene::tile_Array[row][column];
  return t && board::isActiveTile(t->code);
}
}  // namespace

GameScene::GameScene(eng::Layer* root) : rootLayer(root) {
  // The attempt's board state (the extra-moves offer, the hint counter, the swipe latch, ...)
  // was reset when the game layer started the attempt (BoardState::beginAttempt). The screen
  // that played the attempt before is gone by now, so its records can go too.
  BoardState& board = BoardState::current();
  board.releaseRetired();
  currentLevelNumber = Controller::levelNo;

  // The board, effects and introduction layers.
  boardLayer = eng::Layer::create();
  gamePlayLayer = boardLayer;
  effectsLayer = eng::Layer::create();
  introductionLayer = eng::Layer::create();
  root->addChild(boardLayer, 1);
  root->addChild(effectsLayer, 2);
  root->addChild(introductionLayer, 4);

  // The heads-up panels.
  panels = new GamePlayPanels();
  panelsRef_ = panels;
  root->addChild(panels->panelLayer, 3);

  // This screen's own counters.
  endCheckArmed = true;
  resultShown = false;
  cascadePoints = 0;
  score = 0;
  scoreLabel = nullptr;
  hasCollectables = false;
  swapMade = false;
  matchColour = 0;

  // The goal introduction starts sliding in (it switches input off while it plays).
  targetPanelLayer(introductionLayer);

  // One candy record per cell, owned by the attempt's board state; the sprites are added to the
  // board when it is first drawn.
  for (int row = 0; row < board::kRows; ++row)
    for (int column = 0; column < board::kColumns; ++column)
      board.adoptCandy(
          eng::RefPtr<Candy>(new Candy(LevelReadFromJson::level_Array[row][column], row, column)));

  // No heads-up counters until the board is drawn; the star bar starts empty.
  hudTargets[0] = hudTargets[1] = hudTargets[2] = nullptr;
  starBarPercent = 0.0f;

  // The board's size and place on this screen, then the checker tiles, the background with the
  // board cut out, the rim.
  Utility::layOutBoard();
  Utility::placeBoardLayer(boardLayer);
  createBackGroundTile(boardLayer);

  // The game tick.
  boardLayer->schedule([this](float dt) { detectmatchschedular(dt); }, "detectmatchschedular",
                       0.02f, eng::Node::kRepeatForever, 0.02f);

  // The level's music.
  if (LevelPage::musicOn) eng::Audio::get()->playBackgroundMusic(LevelPage::kGameMusic, true);
}


void GameScene::createBackGroundTile(eng::Layer*) {
  auto* director = eng::Director::get();
  const eng::Size visible = director->getVisibleSize();
  const eng::Vec2 origin = director->getVisibleOrigin();

  // The background covers the visible area.
  char name[64];
  std::snprintf(name, sizeof name, "%s%d.jpg", "bgs/portrait/", 12);
  auto background = eng::Sprite::create(name);
  eng::Size pic = background->getContentSize();
  // It lies on the board layer (cut out where the cells are) but fills the screen as it is,
  // however large the board is drawn.
  const float boardScale = Utility::boardScale();
  if (pic.width > 0 && pic.height > 0)
    background->setScale(std::max(visible.width / pic.width, visible.height / pic.height) /
                         boardScale);
  background->setAnchorPoint({0.5f, 0.5f});
  background->setPosition(Utility::screenToBoard(
      {origin.x + visible.width * 0.5f, origin.y + visible.height * 0.5f}));

  if (auto* scene = rootLayer ? dynamic_cast<eng::Scene*>(rootLayer->getParent()) : nullptr) {
    screens::dressWindowSides(scene);
    // The goal introduction's dimmer ("black.png": a violet black at 0.78) darkens a wide
    // window's bars too while it shows.
    if (panels && panels->panelLayer)
      screens::shadeWindowSides(panels->panelLayer->getChildByName("backScreen"),
                                eng::Color4B{13, 0, 26, 199}, scene);
  }

  // It shows only outside the board's cells.
  auto stencil = eng::Node::create();
  auto clipper = eng::ClippingNode::create(stencil);
  clipper->setInverted(true);
  clipper->setAlphaThreshold(0.3f);
  clipper->addChild(background);

  // Checker tiles on the board, and the matching holes in the background.
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column) {
      if (tileAtColumn(row, column) == board::kTileHole) continue;
      eng::Vec2 centre = Utility::get_X_and_Y(row, column);
      auto tile = eng::Sprite::createWithSpriteFrameName((row + column) % 2 == 0 ? "tile.png"
                                                                                 : "tile2.png");
      tile->setAnchorPoint({0.5f, 0.5f});
      tile->setPosition(centre);
      tile_Array[row][column]->tileSprite = tile;
      gamePlayLayer->addChild(tile, board::kZTile);
      auto hole = eng::Sprite::createWithSpriteFrameName("tile.png");
      hole->setAnchorPoint({0.5f, 0.5f});
      hole->setPosition(centre);
      stencil->addChild(hole);
    }

  // The cut-out background goes over the tiles' edges, under the candies' covers.
  gamePlayLayer->addChild(clipper, board::kZCover);

  // The board's rim: one piece at every grid corner where active and inactive cells meet.
  for (int j = 0; j <= 8; ++j)
    for (int k = 0; k <= 8; ++k) {
      int mask = (activeCell(j, k - 1) ? 1 : 0) | (activeCell(j, k) ? 2 : 0) |
                 (activeCell(j - 1, k - 1) ? 4 : 0) | (activeCell(j - 1, k) ? 8 : 0);
      if (mask == 0 || mask == 15) continue;
      std::snprintf(name, sizeof name, "tile_%d.png", mask);
      auto piece = eng::Sprite::createWithSpriteFrameName(name);
      piece->setAnchorPoint({0.5f, 0.5f});
      piece->setPosition(Utility::get_X_and_Y(j, k) - eng::Vec2(42.0f, 42.0f));
      clipper->addChild(piece);
    }
}

namespace {
// One row of the first-play guide table.
struct GuideArrow {
  int row, column;
  float xOffset, rotation, firstMove, secondMove;
};
struct Guide {
  GuideArrow a, b;
  const char* picture;
  float f;
};
const Guide kGuides[4] = {
    {{2, 1, -10, -90, 40, -40}, {3, 1, 10, 90, -40, 40}, "hint_3.png", 0.5f},
    {{2, 1, -10, -90, 40, -40}, {3, 1, 10, 90, -40, 40}, "hint_4.png", 0.5f},
    {{2, 2, -10, -90, 40, -40}, {3, 2, 10, 90, -40, 40}, "hint_5.png", 0.5f},
    {{5, 2, -10, 90, -40, 40}, {4, 2, 10, -90, 40, -40}, "hint_tl.png", 0.75f},
};
}  // namespace

void GameScene::drawFirstPlayGuide() {
  auto* director = eng::Director::get();
  const eng::Size visible = director->getVisibleSize();
  const eng::Vec2 origin = director->getVisibleOrigin();
  const Guide& guide = kGuides[currentLevelNumber - 1];

  auto arrowA = eng::Sprite::create("arrw.png");
  auto arrowB = eng::Sprite::create("arrw.png");
  auto shade = eng::Sprite::create("black.png");
  shade->setScale(1.2f);
  // A light veil: the board stays readable under it, the two guided candies stand out.
  shade->setOpacity(140);
  for (eng::Sprite* s : {arrowA.get(), arrowB.get(), shade.get()}) {
    s->setAnchorPoint({0.5f, 0.5f});
    s->setPosition(Utility::screenToBoard({visible.width * 0.5f, visible.height * 0.5f}));
  }
  auto place = [](eng::Sprite* arrow, const GuideArrow& g) {
    arrow->setPosition(Utility::get_X_and_Y(g.row, g.column) + eng::Vec2(g.xOffset, 0.0f));
    arrow->setRotation(g.rotation);
    gamePlayLayer->addChild(arrow, board::kZGuideArrow);
    arrow->runAction(repeatForever(
        sequence({moveBy(1.0f, {0.0f, g.firstMove}), moveBy(1.0f, {0.0f, g.secondMove})})));
  };
  place(arrowA, guide.a);
  place(arrowB, guide.b);
  gamePlayLayer->addChild(shade, board::kZGuideShade);
  for (const GuideArrow* g : {&guide.a, &guide.b}) {
    Candy* candy = candy_List[g->row][g->column];
    if (candy && candy->sprite) candy->sprite->setLocalZOrder(board::kZCover);
  }
  auto picture = eng::Sprite::createWithSpriteFrameName(guide.picture);
  picture->setAnchorPoint({0.5f, 0.5f});
  // In its own gap under the board (every window shape has one there), never over the cells,
  // and right of the pause button in the corner (its right edge 112 in): the 540-wide ribbon is
  // drawn 1.17 times, from 124 in to 10 short of the right edge. Level 4's picture holds its
  // ribbon 148 left of the picture's centre.
  constexpr float kScale = 1.17f, kRibbonWidth = 540.0f, kLeftClear = 124.0f;
  // Below the board frame's rim (it reaches about 12 past the cells), where the gap allows.
  constexpr float kRimClear = 18.0f;
  picture->setScale(kScale);
  const float half = picture->getContentSize().height * kScale * 0.5f;
  const eng::Vec2 bottomCell = Utility::get_X_and_Y(0, 0);
  const float boardBottom = Utility::boardToScreen({bottomCell.x, bottomCell.y - 42.0f}).y;
  const float ribbonCentre = origin.x + kLeftClear + kRibbonWidth * kScale * 0.5f;
  const float shift = (guide.f - 0.5f) * 768.0f / 1.3f;  // where the picture holds its ribbon
  picture->setPosition(ribbonCentre + shift * kScale,
                       std::max(origin.y + half, boardBottom - kRimClear - half));
  effectsLayer->addChild(picture, 100);

  guideArrowA = arrowA;
  guideArrowB = arrowB;
  guideShade = shade;
  guidePicture = picture;
}

void GameScene::scene_draw() {
  // The heads-up goal counters (also tells whether the level has collectable objects).
  targetdrawongl(LevelReadFromJson::target_Values);

  // Every candy picture onto the board.
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 8; ++column) {
      Candy* candy = candy_List[row][column];
      if (!candy || !candy->sprite) continue;
      gamePlayLayer->addChild(candy->sprite, board::kZCandy);
      if (row == 0 && hasCollectables) addExitArrow(column);
      if (currentLevelNumber <= 4) {
        // The first levels have no obstacles at all: no cover or floor code, and no stone
        // value left over that would make the candy unswappable and wear away unseen.
        if (tile_Array[row][column]) tile_Array[row][column]->code = 1;
        if (row < 8) stones[row][column] = 0;
      }
    }

  // Score, moves and star bar.
  progressBar();

  // Blockers and collectables from level 5 on; the first-play guide before that.
  guideArrowA = guideArrowB = guideShade = guidePicture = nullptr;
  if (currentLevelNumber > 4) {
    stone();
    bombAndSpecial();
    ice();
  } else if (currentLevelNumber >= 1 && CandyChain::no_of_stars[currentLevelNumber - 1] == 0) {
    drawFirstPlayGuide();
  }
}
