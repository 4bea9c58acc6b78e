#include "app/game_app.h"

#include <cstdio>
#include <filesystem>
#include <random>

#include "board/LevelReadFromJson.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/random.h"
#include "engine/scheduler.h"
#include "engine/settings.h"
#include "engine/sprite.h"
#include "host/host.h"
#include "screens/LevelPage.h"
#include "screens/Controller.h"
#include "screens/Loading.h"
#include "screens/Notice.h"
#include "screens/Startup.h"

namespace app {

namespace {

// The host of a desktop or headless run: records every call, answers the rewarded-video
// question from --rewarded-video, ends the program on "closeApp" and shows "privacy" (what the
// game keeps, and that it stays on this computer) and "rateMe" (a thank-you: there is no store) as notices in the game.
std::unique_ptr<host::RecordingHost> makeHost(const Options& o) {
  auto h = std::make_unique<host::RecordingHost>();
  if (o.rewardedVideo == "missing") h->methods.erase("WatchRewardVideo");
  h->rewardedVideo = o.rewardedVideo == "available";
  h->onCall = [](const std::string& method) {
    if (method == "closeApp") eng::Director::get()->end();
    // No browser, no store: the desktop answers in the game itself.
    if (method == "privacy")
      screens::Notice::show("Your privacy",
                            screens::privacyLines(!eng::Settings::get()->path().empty()));
    if (method == "rateMe")
      screens::Notice::show("Thank you!", {"Glad you enjoy Sweetswap!", "",
                                           "The desktop game has no store", "page to rate it on:",
                                           "tell a friend instead."});
  };
  return h;
}

bool g_startLevelRefused = false;
// A little under the 3 s the refused-level message is shown for, so the run ends on it.
constexpr float kRefusedLevelMessageSeconds = 2.9f;

}  // namespace

bool startGame(const Options& o) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(fs::path(o.dataDir) / "res", ec)) {
    std::fprintf(stderr,
                 "sweetswap: no asset pack in '%s' (build it with scripts/build.sh, or name it "
                 "with --data DIR or SWEETSWAP_DATA)\n",
                 o.dataDir.c_str());
    return false;
  }
  auto* files = eng::FileUtils::get();
  files->clearSearchPaths();
  // Absolute folders: a resolved name is looked up again as it is by the loaders.
  files->setDataRoot(fs::absolute(o.dataDir, ec).string());
  files->setOverlay(o.overlayDir.empty() ? "" : fs::absolute(o.overlayDir, ec).string());
  screens::configureEngine();

  eng::seedRandom(o.seed ? *o.seed : std::random_device{}());
  // A headless run (a test, a bot, an agent) never touches the player's own save unless it is
  // named: its progress lives in memory for the run. A window run keeps the save as it is.
  if (o.settingsFile.empty() && o.headless) eng::Settings::openInMemory();
  else eng::Settings::open(o.settingsFile.empty() ? eng::Settings::defaultPath() : o.settingsFile);
  host::setHost(makeHost(o));
  Controller::firstAppearanceCards = true;

  if (o.level == 0) {
    // A normal start: the loading screen loads the sheets, then opens the level map.
    eng::Director::get()->runWithScene(Loading::createScene());
    return true;
  }
  // Straight into a level (designers, tests): the sheets first, as the loading screen would.
  screens::loadGameSheets();
  LevelPage::loadProgress();
  Controller::levelNo = o.level;
  LevelReadFromJson::lastError.clear();
  eng::RefPtr<eng::Scene> scene = Controller::createScene();
  g_startLevelRefused = !LevelReadFromJson::lastError.empty();
  if (g_startLevelRefused) {
    // The player (or the script) asked for this level by name: once its message has been on
    // screen, end the run so the caller can tell a refused level from one that played.
    eng::Director::get()->getScheduler()->schedule(
        scene.get(), "endAfterRefusedLevel", [](float) { eng::Director::get()->end(); }, 0.0f, 0,
        kRefusedLevelMessageSeconds, false);
  }
  eng::Director::get()->runWithScene(scene);
  return true;
}

bool startLevelRefused() { return g_startLevelRefused; }

bool playLevel(int level, std::optional<uint32_t> seed, std::string& error) {
  // What startGame does for --level, on a running game: the seed first (the attempt takes it),
  // the sheets (the loading screen may not have loaded them yet), the progress as saved.
  if (seed) eng::seedRandom(*seed);
  screens::loadGameSheets();
  LevelPage::loadProgress();
  Controller::levelNo = level;
  LevelReadFromJson::lastError.clear();
  eng::RefPtr<eng::Scene> scene = Controller::createScene();
  error = LevelReadFromJson::lastError;
  eng::Director::get()->replaceScene(scene);
  return error.empty();
}

void stopGame() { eng::Director::reset(); }

}  // namespace app
