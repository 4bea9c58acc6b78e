// Start-up of the game for the program: files, settings, random seed, host, sheets, the first
// screen. Shared by the desktop and the headless runs (and the app tests).
#pragma once

#include <memory>

#include "app/options.h"
#include "engine/audio.h"

namespace app {

/// Sets up the services and opens the game screen of options.level. False (with one line on
/// stderr) when the asset pack is missing.
bool startGame(const Options& options);
/// Saves what needs saving and tears the screens down.
void stopGame();
/// Window runs: SDL_mixer audio (recording what it plays for the dump) and the desktop host.
void installDesktopServices(const Options& options);
/// Plays sounds through `out` (null: silent) while recording every call for the dump.
void installRecordedAudio(std::unique_ptr<eng::AudioEngine> out);

}  // namespace app
