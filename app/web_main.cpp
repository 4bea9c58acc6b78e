// sweetswap in a browser tab: the same game on a WebGL canvas (see platform/backends/web/).
// The page (platform/backends/web/index.html) gives the asset pack at /data (preloaded before
// this runs) and the player's saves at /save (the browser's IndexedDB, read back before this
// runs). Only built by Emscripten (scripts/web.sh).
#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "app/dump.h"
#include "app/game_app.h"
#include "app/options.h"
#include "board/GameScene.h"
#include "board/Utility.h"
#include "backends/web/web_app.h"
#include "backends/web/web_audio.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/files.h"
#include "engine/settings.h"
#include "screens/Controller.h"

namespace {

eng::web::WebApp* gApp = nullptr;
std::string gDump;

// Writes what changed under /save to IndexedDB. The browser applies one sync as a single
// transaction: the new save replaces the old one as a whole or not at all, so a tab closed in
// the middle keeps the old progress. Called after every stepped frame; it only looks at the
// few files in /save and syncs when one of them changed (afterFrame below says how often). After a refusal it tries again a
// little later (5 s), not on every frame, and the page tells the player (once).
EM_JS(void, sweetswap_sync_saves, (), {
  var s = Module.sweetswapSaves;
  if (!s || Date.now() < s.retryAt) return;
  var sig = "";
  try {
    FS.readdir('/save').forEach(function(n) {
      if (n === '.' || n === '..') return;
      var st = FS.stat('/save/' + n);
      sig += n + ':' + st.size + ':' + st.mtime.getTime() + ';';
    });
  } catch (e) { return; }
  if (sig === s.sig) return;
  if (s.busy) { s.again = true; return; }
  s.sig = sig;
  s.busy = true;
  FS.syncfs(false, function(err) {
    s.busy = false;
    if (err) {
      console.warn('sweetswap: the browser refused to store the progress: ' + err);
      s.sig = "";
      s.retryAt = Date.now() + 5000;
      Module.onSaveRefused && Module.onSaveRefused();
    }
    if (s.again) { s.again = false; Module._sweetswap_sync_now(); }
  });
});

// The browser's back button sends the back key: one extra history entry is kept, and going
// back from it is handled here (and the entry put back) while the game is running.
EM_JS(void, sweetswap_trap_back_button, (), {
  if (!window.history || !history.pushState) return;
  history.pushState({ sweetswap: 1 }, "");
  window.addEventListener('popstate', function() {
    if (Module.sweetswapEnded) return;
    Module._sweetswap_back();
    history.pushState({ sweetswap: 1 }, "");
  });
});

EM_JS(void, sweetswap_page_ready, (), {
  if (Module.onGameReady) Module.onGameReady();
});

EM_JS(void, sweetswap_page_ended, (), {
  Module.sweetswapEnded = true;
  if (Module.onGameEnded) Module.onGameEnded();
});

EM_JS(void, sweetswap_page_failed, (const char* why), {
  if (Module.onGameFailed) Module.onGameFailed(UTF8ToString(why));
});

// A whole number from `text`, or false (the page passes only digits, but check anyway).
bool parseInt(const char* text, long long lo, long long hi, long long& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (*end || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

extern "C" {

/// The state dump as the headless runner prints it (window.sweetswap.dump() in the page).
EMSCRIPTEN_KEEPALIVE const char* sweetswap_dump() {
  gDump = app::stateDump();
  return gDump.c_str();
}

EMSCRIPTEN_KEEPALIVE void sweetswap_back() {
  if (!gApp) return;
  gApp->key(eng::kKeyBack, true);
  gApp->key(eng::kKeyBack, false);
}

EMSCRIPTEN_KEEPALIVE void sweetswap_sync_now() { sweetswap_sync_saves(); }

/// Tests on the virtual clock (the page opened with ?clock=manual): steps exactly `frames`
/// frames; sweetswap_settled() is the script's "settle" condition.
EMSCRIPTEN_KEEPALIVE void sweetswap_step(int frames) {
  if (gApp) gApp->stepFrames(frames);
}
EMSCRIPTEN_KEEPALIVE int sweetswap_settled() { return GameScene::isBoardSettled() ? 1 : 0; }

/// The level editor (editor.html) plays its draft: the page has written it to
/// /overlay/Level/<level>.json, which the file lookup tries before the pack; the level opens at
/// once, without the map. The game was started with --editor (the overlay, saves kept apart).
EMSCRIPTEN_KEEPALIVE void sweetswap_play_draft(int level) {
  if (!gApp || level < 1 || level > 192) return;
  gApp->paused = false;
  eng::FileUtils::filesChanged();  // the page has just written the draft
  Controller::levelNo = level;
  auto* director = eng::Director::get();
  eng::RefPtr<eng::Scene> scene = Controller::createScene();
  if (director->getRunningScene()) director->replaceScene(scene);
  else director->runWithScene(scene);
}

/// The editor shows instead of the game (1) or the game again (0).
EMSCRIPTEN_KEEPALIVE void sweetswap_pause(int paused) {
  if (gApp) gApp->paused = paused != 0;
}

/// The centre of board cell (row, column) in design units (row 0 at the bottom), as two
/// doubles; the page's tests turn it into a place on the page to touch.
EMSCRIPTEN_KEEPALIVE const double* sweetswap_cell_centre(int row, int column) {
  static double xy[2];
  eng::Vec2 p = Utility::cellOnScreen(row, column);
  xy[0] = p.x;
  xy[1] = p.y;
  return xy;
}

}  // extern "C"

// Arguments come from the page's address (?level=N&seed=S&clock=manual): "--level N",
// "--seed S", "--manual-clock"; the level editor's page adds "--editor": drafts from /overlay,
// and the progress a played draft makes stays in memory (never mixed with the player's saves).
int main(int argc, char** argv) {
  app::Options options;
  options.dataDir = "/data";
  options.settingsFile = "/save/settings.json";
  bool manualClock = false, editor = false;
  for (int i = 1; i < argc; ++i) {
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    long long v = 0;
    if (std::strcmp(argv[i], "--manual-clock") == 0) {
      manualClock = true;
    } else if (std::strcmp(argv[i], "--editor") == 0) {
      editor = true;
    } else if (std::strcmp(argv[i], "--level") == 0 && parseInt(value, 1, 192, v)) {
      options.level = int(v);
      ++i;
    } else if (std::strcmp(argv[i], "--seed") == 0 && parseInt(value, 0, 4294967295LL, v)) {
      options.seed = uint32_t(v);
      ++i;
    } else {
      std::fprintf(stderr, "sweetswap: ignoring the page argument %s\n", argv[i]);
    }
  }

  if (editor) {
    options.overlayDir = "/overlay";
    options.settingsFile = "/tmp/editor-settings.json";
  }
  eng::Director::reset();
  static eng::web::WebApp window;
  gApp = &window;
  if (!window.init()) {
    sweetswap_page_failed("This browser cannot show the game (no WebGL).");
    return 1;
  }
  app::installRecordedAudio(eng::web::WebAudio::open());
  if (!app::startGame(options)) {
    sweetswap_page_failed("The game's files did not load. Reload the page to try again.");
    return 1;
  }
  window.manualClock = manualClock;
  // Looking at the save folder costs a walk of the file system in JavaScript: it is done after a
  // frame in which the game wrote a settings file, and once a second in any case (a refused
  // store is tried again, a file changed another way is still noticed).
  window.afterFrame = [] {
    static uint64_t seen = 0;
    static int frames = 0;
    const uint64_t changed = eng::Settings::filesChanged();
    if (changed == seen && ++frames < 60) return;
    seen = changed;
    frames = 0;
    sweetswap_sync_saves();
  };
  window.onGraphicsFailed = [] {
    sweetswap_page_failed("The graphics were reset and could not be set up again. Reload the page.");
  };
  window.onEnd = [] {
    sweetswap_sync_saves();
    sweetswap_page_ended();
  };
  if (!editor) sweetswap_trap_back_button();  // the editor page keeps its own history
  window.start();
  sweetswap_page_ready();
  return 0;
}

#endif  // __EMSCRIPTEN__
