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

#include "pattern_board.h"

namespace {

struct Board : bench::PatternBoard {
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
