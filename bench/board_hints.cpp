// The hint scan and the shuffle, on a real headless game board (GameScene with its layers and
// 128 candy records, pictures from plain placeholder frames):
//
//   HintScanNoSwap      a full hint scan of a board without any possible swap (the pattern
//                       board): every one of the 112 neighbour pairs is tried
//   ShufflePlainBoard   the shuffle of that board: random orders of its 64 colours until one
//                       has a swap, then the new pictures and their flights
//   ShuffleCrowdedBoard the same with all but three rows under ice and those cut into pairs by
//                       stones: 18 candies to deal, few places where a swap can be made
//
// The counter "reshuffles" is the mean number of random orders that had no swap. The board is
// reset (untimed) between the passes.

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
#include "engine/random.h"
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

  // Everything under ice but rows 0, 3 and 6, and those cut by stones in columns 2 and 5 into
  // pairs of cells: the only swaps line a candy up with the two iced candies above and below.
  void crowd() {
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        const bool plainRow = r == 0 || r == 3 || r == 6;
        GameScene::tile_Array[r][c]->code = plainRow ? 1 : -1;
        GameScene::stones[r][c] = plainRow && (c == 2 || c == 5) ? 2 : 0;
      }
  }
  void uncrowd() {
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        GameScene::tile_Array[r][c]->code = 1;
        GameScene::stones[r][c] = 0;
      }
  }
};

Board& board() {
  static Board b;
  return b;
}

void BM_HintScanNoSwap(benchmark::State& state) {
  Board& b = board();
  b.reset();
  for (auto _ : state) benchmark::DoNotOptimize(b.game->hints());
  if (b.game->currentHint) state.SkipWithError("the pattern board has a swap");
}

void shuffleUntilASwap(benchmark::State& state, bool crowded) {
  Board& b = board();
  eng::seedRandom(1);
  double tries = 0;
  for (auto _ : state) {
    state.PauseTiming();
    b.reset();
    if (crowded) b.crowd();
    state.ResumeTiming();
    b.game->shuffle(false);
    state.PauseTiming();
    if (b.game->lastShuffleTries < 0) state.SkipWithError("no order gave a swap");
    tries += b.game->lastShuffleTries;
    if (crowded) b.uncrowd();
    state.ResumeTiming();
  }
  state.counters["reshuffles"] = benchmark::Counter(tries, benchmark::Counter::kAvgIterations);
  b.reset();
}

void BM_ShufflePlainBoard(benchmark::State& state) { shuffleUntilASwap(state, false); }
void BM_ShuffleCrowdedBoard(benchmark::State& state) { shuffleUntilASwap(state, true); }

BENCHMARK(BM_HintScanNoSwap)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_ShufflePlainBoard)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ShuffleCrowdedBoard)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
