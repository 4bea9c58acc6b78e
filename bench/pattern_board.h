// A real headless game board for the board benchmarks: a GameScene with its layers and 128
// candy records on plain placeholder frames, coloured in a pattern with no line of three
// however the columns fall, past its goal introduction and with the game tick unscheduled.
#pragma once

#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "board/BoardState.h"
#include "board/Candy.h"
#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Tiles.h"
#include "board/Utility.h"
#include "effects/MySprite.h"
#include "engine/director.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "screens/Controller.h"

namespace bench {

// ((column + 2 row) mod 4) + 1: no line of three anywhere, however far each column falls.
inline int patternKind(int row, int column) { return (column + 2 * row) % 4 + 1; }

struct PatternBoard {
  eng::RefPtr<eng::Scene> scene = eng::Scene::create();
  eng::RefPtr<eng::Layer> root = eng::Layer::create();
  std::vector<eng::RefPtr<Tiles>> tiles;
  GameScene* game = nullptr;

  PatternBoard() {
    eng::headless::install();
    auto* frames = eng::SpriteFrameCache::get();
    auto blank = eng::Texture::createFromPixels(84, 84, std::vector<uint8_t>(84 * 84 * 4, 255));
    for (int k = 1; k <= 5; ++k)
      frames->addSpriteFrame(
          eng::SpriteFrame::create(blank, eng::Rect(0, 0, 84, 84), false, {}, eng::Size(84, 84)),
          "simple" + std::to_string(k) + ".png");

    BoardState::current().resetForLevel();
    Controller::levelNo = 5;
    GameScene::currentLevelNumber = 5;
    LevelReadFromJson::moves = 20;
    LevelReadFromJson::target = 5000;
    for (int& v : LevelReadFromJson::target_Values) v = 0;
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 8; ++c) {
        LevelReadFromJson::level_Array[r][c] = patternKind(r, c);
        eng::RefPtr<Tiles> t(new Tiles(1, r, c));
        tiles.push_back(t);
        GameScene::tile_Array[r][c] = t;
        if (r < 8) GameScene::stones[r][c] = 0;
      }

    scene->addChild(root);
    eng::Director::get()->runWithScene(scene);
    eng::headless::advanceFrames(1);
    game = new GameScene(root);
    game->scene_draw();
    GameScene::gamePlayLayer->unschedule("detectmatchschedular");
    eng::headless::advanceFrames(200);  // the goal introduction
  }

  // Every cell back to its pattern colour with a resting picture; no actions anywhere.
  void reset() {
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 8; ++c) {
        Candy* candy = GameScene::candy_List[r][c];
        candy->kind = patternKind(r, c);
        candy->specialType = 0;
        candy->pendingMoves.clear();
        if (!candy->sprite) {
          candy->sprite = MySprite::createWithFrameCache(candy->get_NormalCandy_Name());
          GameScene::gamePlayLayer->addChild(candy->sprite, 11);
        }
        candy->sprite->stopAllActions();
        candy->sprite->setScale(1.0f);
        candy->sprite->initOptions(candy->kind, r, c);
      }
    GameScene::gamePlayLayer->stopAllActions();
    game->fallsUnderWay = 0;  // the stopped falls will not close
    Utility::fill_Matrix = false;
    eng::headless::advanceFrames(1);  // lets the engine drop the stopped actions
  }
};

}  // namespace bench
