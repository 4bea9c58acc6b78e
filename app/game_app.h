// Start-up of the game for the program: files, settings, random seed, host, sheets, the first
// screen. Shared by the desktop and the headless runs (and the app tests).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/options.h"
#include "engine/audio.h"

namespace app {

/// Sets up the services and opens the first screen: the loading screen, or with --level that
/// level's game screen. False (with one line on stderr) when the asset pack is missing.
bool startGame(const Options& options);
/// True when the level named by --level could not be opened: its message shows for the time the
/// game screen gives it (3 s), then the program ends, with status 4.
bool startLevelRefused();
/// The exit status of a run whose --level could not be opened.
inline constexpr int kExitLevelRefused = 4;
/// A new attempt of `level` from whatever screen runs now, as `--level level --seed seed` would
/// start it (no seed: the session's next attempt seed, as a retry takes). The screen changes on
/// the next frame. False, with `error` set, when the level file cannot be played (the game
/// screen then shows its message and goes back to the map, as for a level pressed on the map).
bool playLevel(int level, std::optional<uint32_t> seed, std::string& error);
/// Saves what needs saving and tears the screens down.
void stopGame();
/// Window runs: SDL audio (recording what it plays for the dump) and the desktop host.
void installDesktopServices(const Options& options);
/// Closes what installDesktopServices opened: waits for the sound device if it is still
/// opening, then closes it. Called before the window and the engine go, since the device's own
/// thread looks files up and talks to SDL while it opens.
void stopDesktopServices();
/// Plays sounds through `out` (null: silent) while recording every call for the dump.
void installRecordedAudio(std::unique_ptr<eng::AudioEngine> out);

}  // namespace app
