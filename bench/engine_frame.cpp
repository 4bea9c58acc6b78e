// One headless frame of a busy scene: N empty sprites, each running a repeat-forever sequence of
// moves, scales and fades (the kind of work the board does while candies fall and pulse).
//
//   bench_engine_frame --benchmark_filter=Step     actions, updates, timers only
//   bench_engine_frame --benchmark_filter=Frame    the same plus the drawing walk (null renderer)
//
// Runs at 300, 1000 and 3000 sprites and fits the cost against N (it should be linear).
#include <benchmark/benchmark.h>

#include "backends/headless/headless.h"
#include "engine/actions.h"
#include "engine/node.h"
#include "engine/scheduler.h"
#include "engine/sprite.h"

using namespace eng;

namespace {

void buildScene(int sprites) {
  headless::install();
  auto scene = Scene::create();
  auto layer = Layer::create();
  scene->addChild(layer);
  for (int i = 0; i < sprites; ++i) {
    auto s = Sprite::createEmpty();
    s->setContentSize(Size(80, 80));
    s->setPosition(float(i % 8) * 90.0f, float(i / 8 % 16) * 70.0f);
    // Offsets spread the loop phases so not every sprite changes step on the same frame.
    float k = 0.2f + 0.01f * float(i % 17);
    s->runAction(act::repeatForever(act::sequence({
        act::moveBy(k, Vec2(0, -70)),
        act::scaleTo(0.1f, 1.1f),
        act::fadeTo(0.15f, 128),
        act::spawn({act::moveBy(k, Vec2(0, 70)), act::scaleTo(k, 1.0f), act::fadeTo(k, 255)}),
    })));
    layer->addChild(s);
  }
  Director::get()->runWithScene(scene);
}

void BM_StepFrame(benchmark::State& state) {
  buildScene(int(state.range(0)));
  auto* d = Director::get();
  for (auto _ : state) d->step();
  state.counters["actions"] = double(d->getActionManager()->totalActions());
  state.SetComplexityN(state.range(0));
  headless::install();
}

void BM_StepAndDrawFrame(benchmark::State& state) {
  buildScene(int(state.range(0)));
  headless::NullRenderer renderer;
  auto* d = Director::get();
  d->setRenderer(&renderer);
  for (auto _ : state) {
    d->step();
    d->drawFrame();
  }
  state.counters["quads"] = renderer.lastFrameQuads();
  state.SetComplexityN(state.range(0));
  headless::install();
}

}  // namespace

BENCHMARK(BM_StepFrame)->Arg(300)->Arg(1000)->Arg(3000)->Complexity(benchmark::oN)
    ->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepAndDrawFrame)->Arg(300)->Arg(1000)->Arg(3000)->Complexity(benchmark::oN)
    ->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
