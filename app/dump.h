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

/// What `await` stops at besides a settled screen, on the game screen: the outcome is decided
/// (the dump's "outcome" is "won" or "lost"), the extra-moves offer or a first-appearance card
/// waits for an answer, or the first-play guide of levels 1-4 (which keeps the board animating)
/// waits for the first move.
bool awaitOver();
/// False on a game screen where no swap would be accepted now; true elsewhere.
bool swapsOnOffer();

}  // namespace app
