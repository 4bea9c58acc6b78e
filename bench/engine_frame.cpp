// One headless frame of a busy scene: N sprites, each running a repeat-forever sequence of
// moves, scales and fades (the kind of work the board does while candies fall and pulse).
//
//   bench_engine_frame --benchmark_filter=StepFrame       actions, updates, timers only
//   bench_engine_frame --benchmark_filter=EmptySprites    the same plus the drawing walk (null
//                                                         renderer) of sprites with no picture:
//                                                         the walk alone, no quad is built
//   bench_engine_frame --benchmark_filter=SheetSprites    the walk of sprites showing frames of one
//                                                         sprite sheet, as the board's candies do:
//                                                         every sprite builds its quad
//
// Runs at 300, 1000 and 3000 sprites and fits the cost against N (it should be linear).
#include <benchmark/benchmark.h>

#include "backends/headless/headless.h"
#include "engine/actions.h"
#include "engine/node.h"
#include "engine/scheduler.h"
#include "engine/sprite.h"
#include "engine/texture.h"

using namespace eng;

namespace {

// A 512 x 512 sheet of 16 frames of 128 x 128 pixels (the pixels are never decoded or drawn).
std::vector<RefPtr<SpriteFrame>> sheetFrames() {
  static RefPtr<Texture> sheet =
      Texture::createFromPixels(512, 512, std::vector<uint8_t>(512 * 512 * 4, 255));
  std::vector<RefPtr<SpriteFrame>> frames;
  for (int f = 0; f < 16; ++f)
    frames.push_back(SpriteFrame::create(sheet, Rect(float(f % 4 * 128), float(f / 4 * 128), 128, 128),
                                         false, Vec2(), Size(128, 128)));
  return frames;
}

void buildScene(int sprites, bool textured = false) {
  headless::install();
  auto scene = Scene::create();
  auto layer = Layer::create();
  scene->addChild(layer);
  auto frames = textured ? sheetFrames() : std::vector<RefPtr<SpriteFrame>>{};
  for (int i = 0; i < sprites; ++i) {
    auto s = textured ? Sprite::createWithSpriteFrame(frames[size_t(i % 16)]) : Sprite::createEmpty();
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

void stepAndDraw(benchmark::State& state, bool textured) {
  buildScene(int(state.range(0)), textured);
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

void BM_StepAndDrawEmptySprites(benchmark::State& state) { stepAndDraw(state, false); }
void BM_StepAndDrawSheetSprites(benchmark::State& state) { stepAndDraw(state, true); }

}  // namespace

BENCHMARK(BM_StepFrame)->Arg(300)->Arg(1000)->Arg(3000)->Complexity(benchmark::oN)
    ->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepAndDrawEmptySprites)->Arg(300)->Arg(1000)->Arg(3000)->Complexity(benchmark::oN)
    ->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepAndDrawSheetSprites)->Arg(300)->Arg(1000)->Arg(3000)->Complexity(benchmark::oN)
    ->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
