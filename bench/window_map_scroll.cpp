// Timed command: the level map in a window while the player drags it, next to the game screen.
//
// Per frame: the finger moves 12 units (turning back every 80 frames, so the view keeps
// scrolling through the middle of the map), one fixed step, one draw and a swap (vsync off).
// Timed as CPU time of the main thread (scene walk, batching, the driver's submission), CPU
// time of the whole process (with a software GL such as llvmpipe under Xvfb, its rasterizer
// threads too) and wall time; and the draw calls of the frame. The map is measured as the game
// draws it (pictures and buttons outside the view hidden) and with everything drawn, to show
// what hiding them saves; the game screen is level 6 after its introduction, standing still.
//
// Run: xvfb-run -a build/bench_window_map_scroll [frames]   (default 240)
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "backends/sdl/sdl_app.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/files.h"
#include "engine/settings.h"
#include "engine/widgets.h"
#include "screens/LevelPage.h"
#include "screens/Controller.h"
#include "screens/Loading.h"
#include "screens/Startup.h"

namespace {

double clockMs(clockid_t id) {
  timespec t{};
  clock_gettime(id, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}
double wallMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Result {
  double thread = 0, process = 0, wall = 0;
  int drawCalls = 0;
};

Result measure(eng::sdl::SdlApp& app, int frames, const std::function<void(int)>& input) {
  std::vector<double> th, pr, wa;
  std::vector<int> calls;
  for (int i = 0; i < frames; ++i) {
    double t0 = clockMs(CLOCK_THREAD_CPUTIME_ID), p0 = clockMs(CLOCK_PROCESS_CPUTIME_ID),
           w0 = wallMs();
    input(i);
    app.stepAndDraw(1);
    th.push_back(clockMs(CLOCK_THREAD_CPUTIME_ID) - t0);
    pr.push_back(clockMs(CLOCK_PROCESS_CPUTIME_ID) - p0);
    wa.push_back(wallMs() - w0);
    calls.push_back(app.renderer().lastFrameDrawCalls());
  }
  auto median = [](auto v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  return {median(th), median(pr), median(wa), median(calls)};
}

void print(const char* what, const Result& r) {
  std::printf("%-34s %8.3f %8.3f %8.3f %6d\n", what, r.thread, r.process, r.wall, r.drawCalls);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 240;
  namespace fs = std::filesystem;
  fs::path settings = fs::temp_directory_path() / "sweetswap-bench-map-settings.json";
  fs::remove(settings);

  eng::Director::reset();
  eng::sdl::SdlApp app;
  eng::sdl::SdlAppConfig cfg;
  cfg.vsync = false;
  if (!app.init(cfg)) return 1;
  auto* files = eng::FileUtils::get();
  files->clearSearchPaths();
  files->setDataRoot(SWEETSWAP_DATA_ROOT);
  screens::configureEngine();
  eng::Settings::open(settings.string());
  eng::Settings::get()->setIntegerForKey("unlockValue", 96);  // open in the middle of the map
  screens::loadGameSheets();

  auto* director = eng::Director::get();
  auto* events = director->getEventDispatcher();
  director->runWithScene(LevelPage::createScene());
  app.stepAndDraw(30);

  const eng::Vec2 start(384.0f, director->getVisibleSize().height * 0.5f);
  eng::Vec2 finger = start;
  auto drag = [&](int i) {
    if (i == 0) {
      finger = start;
      events->dispatchTouchBegan(0, finger);
    }
    finger.y += ((i / 80) % 2 == 0) ? 12.0f : -12.0f;
    events->dispatchTouchMoved(0, finger);
  };

  std::printf("window %d x %d, median of %d frames, ms per frame\n", app.windowWidth(),
              app.windowHeight(), frames);
  std::printf("%-34s %8s %8s %8s %6s\n", "", "thread", "process", "wall", "draws");
  print("level map, dragging", measure(app, frames, drag));
  events->dispatchTouchEnded(0, finger);
  app.stepAndDraw(60);

  // The same frames with every picture and button drawn.
  eng::Scene* scene = director->getRunningScene();
  auto* page = dynamic_cast<LevelPage*>(scene->getChildren()[0].get());
  page->hideOutsideView = false;
  for (eng::Node* n : page->pictures) n->setVisible(true);
  for (eng::Node* n : page->levelButtons) n->setVisible(true);
  print("level map, dragging, nothing hidden", measure(app, frames, drag));
  events->dispatchTouchEnded(0, finger);

  Controller::levelNo = 6;
  director->replaceScene(Controller::createScene());
  app.stepAndDraw(360);  // the goal introduction
  print("game screen (level 6), still", measure(app, frames, [](int) {}));
  fs::remove(settings);
  return 0;
}
