// The state dump: one JSON object on one line, describing what the player would see and the
// game's bookkeeping. Field names are stable (tests, bots and bug reports rely on them); the
// README documents every field.
#pragma once

#include <string>

namespace app {

/// The dump of the current moment. Takes (and so clears) the host and audio call logs.
std::string stateDump();

/// The running screen as the dump names it: "loading", "levelmap", "game" or "none".
std::string sceneName();
/// What the script's `settle` waits for: no scene change under way, input on, and on the game
/// screen a still board, on the level map a still view and drop-down. Never on the loading
/// screen (it always moves on to the map).
bool sceneSettled();

}  // namespace app
