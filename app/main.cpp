// sweetswap: the game. A desktop window by default; --headless plays the same game with no
// window, GPU or sound device, driven by an input script (tests, replays, bots, benchmarks).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <algorithm>
#include <random>
#include <sstream>

#include "app/data_root.h"
#include "app/dump.h"
#include "app/game_app.h"
#include "app/options.h"
#include "app/script.h"
#include "app/window_size.h"
#include "backends/headless/headless.h"
#include "board/GameScene.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/settings.h"

#ifdef SWEETSWAP_HAVE_SDL
#include "backends/sdl/sdl_app.h"
#endif

namespace {

bool loadScript(const std::string& name, std::vector<app::ScriptCommand>& commands) {
  std::string error;
  bool ok;
  if (name == "-") {
    ok = app::parseScript(std::cin, commands, error);
  } else {
    // Only a regular file within the cap: a folder, a device or /proc/self/mem is refused
    // instead of being read as an empty script or without end.
    std::string text, why;
    if (!eng::readFileCapped(name, app::kMaxScriptBytes, text, why)) {
      std::fprintf(stderr, "sweetswap: cannot read the script '%s': %s\n", name.c_str(),
                   why.c_str());
      return false;
    }
    std::istringstream in(text);
    ok = app::parseScript(in, commands, error);
  }
  if (!ok) std::fprintf(stderr, "sweetswap: script %s: %s\n", name == "-" ? "<stdin>" : name.c_str(),
                        error.c_str());
  return ok;
}

void printDump() {
  std::string line = app::stateDump();
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // Flushed at once, so that a program reading through a pipe gets the line now and not when the
  // buffer fills.
  std::fflush(stdout);
}

bool playHook(int level, const double* seed, std::string& error) {
  std::optional<uint32_t> s;
  if (seed) s = uint32_t(*seed);
  return app::playLevel(level, s, error);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SWEETSWAP_HEADLESS_ONLY
  // sweetswap-headless: every run is headless, with or without --headless.
  std::vector<char*> args(argv, argv + argc);
  if (std::none_of(args.begin(), args.end(), [](const char* a) { return std::string(a) == "--headless"; }))
    args.insert(args.begin() + 1, const_cast<char*>("--headless"));
  args.push_back(nullptr);
  argc = int(args.size()) - 1;
  argv = args.data();
#endif
  app::Options options;
  if (auto code = app::parseOptions(argc, argv, options)) return *code;
  options.dataDir = app::dataRoot(options.dataDir, argv[0]);

  std::vector<app::ScriptCommand> commands;
  if (!options.script.empty() && !loadScript(options.script, commands)) return app::kExitBadScript;

  if (options.headless) {
    eng::headless::install(float(options.screenWidth), float(options.screenHeight));
    if (!app::startGame(options)) return 1;
    app::ScriptHooks hooks;
    hooks.frame = [] { eng::Director::get()->step(); };
    hooks.dump = printDump;
    hooks.settled = app::sceneSettled;
    hooks.quitting = [] { return eng::Director::get()->isEnding(); };
    hooks.play = playHook;
    hooks.decided = app::awaitOver;
    hooks.hasSwaps = app::swapsOnOffer;
    if (options.interactive) {
      int ended = app::runInteractive(std::cin, hooks, [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
      });
      app::stopGame();
      return ended == app::kExitBadScript ? app::kExitBadScript : 0;
    }
    if (options.script.empty()) {
      // Nothing to play: show the first screen once it has settled.
      app::ScriptCommand settle{0, "settle", {}, ""}, dump{0, "dump", {}, ""};
      commands = {settle, dump};
    }
    int status = 0;
    app::runScript(commands, hooks, &status);
    if (status == 0 && app::startLevelRefused()) status = app::kExitLevelRefused;
    app::stopGame();
    return status;
  }

#ifdef SWEETSWAP_HAVE_SDL
  const char* noDisplay =
      "sweetswap: no display to open a window on; run it under a display server (for example: "
      "xvfb-run -a sweetswap) or play headless: sweetswap --headless --script FILE\n";
  // Said before SDL is asked, which would add lines of its own while it looks for a display.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
    std::fputs(noDisplay, stderr);
    return 1;
  }
  eng::Director::reset();
  eng::sdl::SdlApp window;
  eng::sdl::SdlAppConfig config;
  // Shader programs linked by an earlier run are loaded instead of compiled (less memory).
  if (const std::string cache = app::cacheFolder(); !cache.empty())
    config.renderer.programCache = cache + "/programs";
  // The window file is the user's state; one left beside the save by an earlier version moves.
  std::string windowFile, readWindowFrom;
  if (options.settingsFile.empty()) {
    windowFile = readWindowFrom = app::stateWindowFile();
    const std::string old = app::windowFileFor(eng::Settings::defaultPath());
    if (!app::moveOldWindowFile(old, windowFile)) readWindowFrom = old;
  } else {
    windowFile = readWindowFrom = app::windowFileFor(options.settingsFile);
  }
  if (auto remembered = app::loadWindowSize(readWindowFrom)) {
    config.width = remembered->width;
    config.height = remembered->height;
    config.fullscreen = remembered->fullscreen;
  }
  if (options.windowWidth > 0) {  // --window asks for a window of that size
    config.width = options.windowWidth;
    config.height = options.windowHeight;
    config.fullscreen = false;
  }
  // The size the window ends with is the next start's (in screen units, as --window takes it);
  // a full-screen window keeps the size it had before, to come back to.
  auto rememberSize = [&] {
    if (window.windowedWidth() > 0 && window.windowedHeight() > 0)
      app::saveWindowSize(windowFile, {std::max(window.windowedWidth(), app::kMinWindowSide),
                                       std::max(window.windowedHeight(), app::kMinWindowSide),
                                       window.isFullscreen()});
  };
  if (!window.init(config)) {
    std::fputs(noDisplay, stderr);
    return 1;
  }
  app::installDesktopServices(options);
  // On every way out, before the window (and SDL) and the engine's singletons go.
  struct StopServices {
    ~StopServices() { app::stopDesktopServices(); }
  } stopServices;
  if (!app::startGame(options)) return 1;
  if (!commands.empty()) {
    app::ScriptHooks hooks;
    hooks.frame = [&] { window.stepAndDraw(1); };
    hooks.dump = printDump;
    hooks.settled = app::sceneSettled;
    hooks.quitting = [&] { return window.quitRequested() || eng::Director::get()->isEnding(); };
    hooks.play = playHook;
    hooks.decided = app::awaitOver;
    hooks.hasSwaps = app::swapsOnOffer;
    hooks.screenshot = [&](const std::string& file) {
      window.drawFrame();
      bool ok = window.saveScreenshot(file);
      window.present();
      return ok;
    };
    int status = 0;
    bool quitCommand = app::runScript(commands, hooks, &status);
    if (status != 0 || quitCommand || window.quitRequested() || eng::Director::get()->isEnding()) {
      rememberSize();
      if (status == 0 && app::startLevelRefused()) status = app::kExitLevelRefused;
      app::stopGame();
      return status;
    }
  }
  window.run();
  rememberSize();
  app::stopGame();
  return app::startLevelRefused() ? app::kExitLevelRefused : 0;
#else
  std::fprintf(stderr,
               "sweetswap: this build has no window support; play headless: sweetswap "
               "--headless --script FILE\n");
  return 1;
#endif
}
