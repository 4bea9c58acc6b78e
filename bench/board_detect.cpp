// One full match detection (Utility::detectHorz_VertMatches) on an 8 x 8 board, as the game tick
// runs it up to fifty times a second.
//
//   Typical      a mid-game board that has settled: colours, a stone, a colour bomb, a couple of
//                specials and empty cells, no line of three (what almost every tick sees)
//   TypicalRun   the same board just after a swap made one line of three
//   ManyRuns     a board crossed by runs everywhere (threes, fours, T/L shapes, long lines)
//
// A detection that finds runs switches input off and starts a 0.32 s wait on the board layer, so
// the benchmark runs a real headless scene with a board layer; the wait is dropped after every
// call, as it has finished by the time the settled board is detected again in the game.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "board/BoardState.h"
#include "board/Candy.h"
#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "board/Utility.h"
#include "effects/MySprite.h"
#include "engine/director.h"
#include "engine/node.h"

namespace {

std::vector<eng::RefPtr<Candy>> records;

// Rows top first: '1'..'5' colours, '.' empty, '#' stone, 'B' colour bomb, 'R'/'C' a row- or
// column-clearing candy of colour 1.
void setBoard(const std::vector<std::string>& art) {
  records.clear();
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 8; ++c) {
      const char ch = r < 8 ? art[7 - r][c] : 'x';
      eng::RefPtr<Candy> candy(new Candy(0, r, c));
      int kind = 0, special = 0;
      if (ch >= '1' && ch <= '5')
        kind = ch - '0';
      else if (ch == '.')
        kind = -1;
      else if (ch == '#')
        kind = -2;
      else if (ch == 'B')
        kind = 12, special = 4;
      else if (ch == 'R')
        kind = 1, special = 1;
      else if (ch == 'C')
        kind = 1, special = 2;
      candy->kind = kind;
      candy->specialType = special;
      if (kind != 0 && kind != -1) {
        candy->sprite = eng::RefPtr<MySprite>(new MySprite());
        candy->sprite->initOptions(kind, r, c);
      }
      GameScene::candy_List[r][c] = candy;
      records.push_back(candy);
    }
}

struct Stage {
  eng::RefPtr<eng::Scene> scene = eng::Scene::create();
  eng::RefPtr<eng::Layer> layer = eng::Layer::create();
  Stage() {
    BoardState::current().resetForLevel();
    eng::headless::install();
    scene->addChild(layer);
    eng::Director::get()->runWithScene(scene);
    eng::headless::advanceFrames(1);
    GameScene::gamePlayLayer = layer;
  }
};

void runDetection(benchmark::State& state, const std::vector<std::string>& art) {
  static Stage stage;
  setBoard(art);
  for (auto _ : state) {
    Utility::detectHorz_VertMatches();
    benchmark::DoNotOptimize(CandyChain::candyhorizonatallist.data());
    // The game detects again only once the board has settled, when the last wait is over: drop
    // it, so each call starts from that state (its cost is counted with the detection's).
    stage.layer->stopAllActions();
    eng::Director::get()->getEventDispatcher()->setEnabled(true);
  }
  stage.layer->stopAllActions();
  eng::Director::get()->getEventDispatcher()->setEnabled(true);
  state.counters["lists"] =
      double(CandyChain::candyhorizonatallist.size() + CandyChain::candyverticalList.size() +
             CandyChain::row_Eliminator.size() + CandyChain::column_Eliminator.size() +
             CandyChain::ColorBombList.size() + CandyChain::T_LCandyList.size());
}

const std::vector<std::string> kTypical = {
    "31425314", "1#253142", "25R14253", "42531.25", "14B25314", "3142.4C1", "53142531", "21534213",
};

// kTypical after the 4 at row 1, column 0 swapped with the 1 beside it: 1 1 1 along row 1.
const std::vector<std::string> kTypicalRun = {
    "31425314", "1#253142", "25R14253", "42531.25", "14B25314", "3142.4C1", "11142531", "21534213",
};

const std::vector<std::string> kManyRuns = {
    "22233344", "22233344", "44455511", "44455511", "44455511", "11122233", "11122233", "11122233",
};

void BM_DetectTypical(benchmark::State& state) { runDetection(state, kTypical); }
void BM_DetectTypicalRun(benchmark::State& state) { runDetection(state, kTypicalRun); }
void BM_DetectManyRuns(benchmark::State& state) { runDetection(state, kManyRuns); }

BENCHMARK(BM_DetectTypical)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_DetectTypicalRun)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_DetectManyRuns)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
