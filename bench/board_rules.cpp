// The board rules' two hot paths, on a real headless game board (GameScene with its layers and
// 128 candy records, pictures from plain placeholder frames):
//
//   ClearAndFallAfterColourBomb  one clearing pass with the refill flag up, as the game tick runs
//                                it after a colour bomb cleared a colour: the pass finds no match
//                                and runs gravity over the 16 emptied cells of a full board
//                                (every column falls, the reservoir included, and every moved
//                                candy gets its fall and landing actions)
//   IdleTick                     one game tick on a settled board: the busy test over every
//                                picture on the board layer, detection, refill, clearing pass
//
// The game tick itself is not scheduled here: the benchmark calls the rules directly and resets
// the board (untimed) between the passes.

#include <benchmark/benchmark.h>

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

namespace {

// ((column + 2 row) mod 4) + 1: no line of three anywhere, however far each column falls.
int patternKind(int row, int column) { return (column + 2 * row) % 4 + 1; }

struct Board {
  eng::RefPtr<eng::Scene> scene = eng::Scene::create();
  eng::RefPtr<eng::Layer> root = eng::Layer::create();
  std::vector<eng::RefPtr<Tiles>> tiles;
  GameScene* game = nullptr;

  Board() {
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

  // What a colour bomb leaves behind: every colour-3 candy of the playing area cleared.
  void clearColour(int kind) {
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        Candy* candy = GameScene::candy_List[r][c];
        if (candy->kind != kind) continue;
        candy->kind = -1;
        candy->sprite->removeFromParent();
        candy->sprite = nullptr;
      }
  }
};

Board& board() {
  static Board b;
  return b;
}

void BM_ClearAndFallAfterColourBomb(benchmark::State& state) {
  Board& b = board();
  for (auto _ : state) {
    state.PauseTiming();
    b.reset();
    b.clearColour(3);
    Utility::detectHorz_VertMatches();  // finds nothing: the lists are empty
    Utility::fill_Matrix = true;
    state.ResumeTiming();
    b.game->removeMatchedCandy();
  }
  int moved = 0;
  for (auto& row : GameScene::candy_List)
    for (Candy* c : row) moved += c->pendingMoves.empty() ? 0 : 1;
  state.counters["moved"] = moved;
  b.reset();
}

void BM_IdleTick(benchmark::State& state) {
  Board& b = board();
  b.reset();
  GameScene::hintcounter = 0;
  b.game->endCheckArmed = false;  // the counter just climbs
  for (auto _ : state) b.game->detectmatchschedular(0.02f);
  if (Utility::all_CandyMatches.size() != 0 || GameScene::hintcounter == 0)
    state.SkipWithError("the board was not idle");
}

BENCHMARK(BM_ClearAndFallAfterColourBomb)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_IdleTick)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
