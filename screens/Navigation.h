// Where the game screen goes when the player leaves it. The level map is a later screen; until it
// exists, leaving the game screen ends the program (a headless run reports it in the dump).
#pragma once

namespace screens {

/// Leaves the game screen for the level map, through a fade of `fadeSeconds` (0 = plain).
void goToLevelMap(float fadeSeconds);

/// True once goToLevelMap has been asked for (tests and the headless runner read it).
bool leftGameScreen();
void resetNavigation();

}  // namespace screens
