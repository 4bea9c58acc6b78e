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

#include "engine/random.h"
#include "pattern_board.h"

namespace {

struct Board : bench::PatternBoard {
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
