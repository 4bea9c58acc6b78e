// Timed command: from the start of the program to the level map taking input, headless.
//
// The loading screen's bar fills by one percent a frame (100 frames, about 1.7 s of game time);
// headless runs step frames as fast as they go, so what is measured is the work, not the
// designed wait. Two measures:
//  - in process: app::startGame, then frames until the map is the running screen, no fade is
//    under way and input is on. The first run is cold (files read, sheets parsed); later runs
//    find the files in the system's cache like a second start of the program;
//  - the whole program: `sweetswap --headless --script` with a script that settles on the map
//    and quits, wall time of the process (loader, start-up, frames, exit).
//
// Run: build/bench_app_startup [runs]   (default 15)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/options.h"
#include "backends/headless/headless.h"
#include "engine/director.h"
#include "engine/events.h"
#include "screens/LevelPage.h"

namespace fs = std::filesystem;

namespace {

double nowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool mapTakesInput() {
  auto* d = eng::Director::get();
  eng::Scene* scene = d->getRunningScene();
  if (!scene || scene->getChildren().empty() || d->isInTransition()) return false;
  return dynamic_cast<LevelPage*>(scene->getChildren()[0].get()) &&
         d->getEventDispatcher()->isEnabled();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  fs::path dir = fs::temp_directory_path() / ("sweetswap-bench-startup-" + std::to_string(getpid()));
  fs::create_directories(dir);

  std::vector<double> inProcess;
  int frames = 0;
  for (int i = 0; i < runs; ++i) {
    fs::path settings = dir / "settings.json";
    fs::remove(settings);
    eng::Director::reset();
    app::Options o;
    o.headless = true;
    o.dataDir = SWEETSWAP_DATA_ROOT;
    o.settingsFile = settings.string();
    o.seed = 1;
    double t0 = nowMs();
    eng::headless::install(768.0f, 1136.0f);
    if (!app::startGame(o)) return 1;
    frames = 0;
    while (!mapTakesInput() && frames < 1000) {
      eng::Director::get()->step();
      ++frames;
    }
    inProcess.push_back(nowMs() - t0);
    app::stopGame();
  }

  fs::path script = dir / "script.txt";
  std::ofstream(script) << "settle\nquit\n";
  std::vector<double> whole;
  for (int i = 0; i < runs; ++i) {
    fs::remove(dir / "settings.json");
    std::string cmd = std::string(SWEETSWAP_BINARY) + " --headless --seed 1 --data " +
                      SWEETSWAP_DATA_ROOT + " --settings " + (dir / "settings.json").string() +
                      " --script " + script.string() + " > /dev/null 2>&1";
    double t0 = nowMs();
    int status = std::system(cmd.c_str());
    whole.push_back(nowMs() - t0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "bench_app_startup: the program failed: %s\n", cmd.c_str());
      return 1;
    }
  }
  fs::remove_all(dir);

  std::printf("start to the level map taking input, headless (%d frames of game time, %d runs)\n",
              frames, runs);
  std::printf("  in process, first (cold) run : %7.2f ms\n", inProcess.front());
  std::printf("  in process, median           : %7.2f ms\n", median(inProcess));
  std::printf("  whole program, median        : %7.2f ms  (settle on the map, then quit)\n",
              median(whole));
  std::printf("  whole program, slowest       : %7.2f ms\n",
              *std::max_element(whole.begin(), whole.end()));
  return 0;
}
