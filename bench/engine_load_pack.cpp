// Loading the asset pack's sprite sheets and frame animations, as the loading screen does:
// parse every sheet, decode its page, build the frames, then the animations. Each iteration
// starts from empty caches.
//
// Run: build-xxx/bench_engine_load_pack (reads the pack at SWEETSWAP_DATA_ROOT).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/files.h"
#include "engine/sprite.h"
#include "engine/texture.h"

namespace {

// The first entry doubles as the probe main() uses to decide whether the pack is there, so it has
// to name a file that the pack contains.
const char* const kSheets[] = {
    "res/assests/gameplayimages.plist", "res/assests/levelpageElements.plist",
    "res/assests/match.plist",          "res/assests/panelplist.plist",
    "res/assests/panels.plist",         "res/assests/panelsnew.plist",
    "res/assests/worlds.plist",         "res/assests/noticepanels.plist",
};
const char* const kAnimations[] = {"res/assests/myanimatio.plist",
                                   "res/assests/levelpageanimation.plist"};

// Called with the timer paused, so emptying the caches is not counted as loading.
void clearCaches() {
  eng::AnimationCache::get()->removeAll();
  eng::SpriteFrameCache::get()->removeAll();
  eng::TextureCache::get()->removeAllTextures();
}

void BM_LoadPack(benchmark::State& state) {
  // Declared outside the loop so that the counts of the last completed iteration are still there
  // for the counters below.
  size_t frames = 0, textures = 0;
  for (auto _ : state) {
    state.PauseTiming();
    clearCaches();
    state.ResumeTiming();
    bool ok = true;
    // The &= does not short-circuit: after one failure the remaining files are still tried, and a
    // later success cannot turn ok back to true.
    for (const char* s : kSheets) ok &= eng::SpriteFrameCache::get()->addSpriteFramesWithFile(s);
    for (const char* a : kAnimations) ok &= eng::AnimationCache::get()->addAnimationsWithFile(a);
    if (!ok) {
      // SkipWithError() does not leave the loop by itself, hence the break.
      state.SkipWithError("a sheet or animation file did not load (see stderr)");
      break;
    }
    // The caches were emptied before this pass, so the counts cover one load, not a running total.
    frames = eng::SpriteFrameCache::get()->count();
    textures = eng::TextureCache::get()->count();
  }
  state.counters["frames"] = double(frames);
  state.counters["pages"] = double(textures);
}
BENCHMARK(BM_LoadPack)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the file check and the benchmarks, which name their files by relative path.
  eng::FileUtils::get()->setDataRoot(SWEETSWAP_DATA_ROOT);
  if (!eng::FileUtils::get()->isFileExist(kSheets[0])) {
    std::printf("asset pack not found at %s (no %s): nothing to measure\n", SWEETSWAP_DATA_ROOT,
                kSheets[0]);
    // A missing pack ends the run with success and no figures.
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
