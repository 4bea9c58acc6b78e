// Moves between the screens that are not made by the screen itself: back to the level map from
// the game screen (its back key, a result panel, a level that cannot be opened).
#pragma once

namespace screens {

/// Replaces the running screen by a newly built level map, through a fade of `fadeSeconds`
/// (0 = plain, on the next frame).
void goToLevelMap(float fadeSeconds);

/// True once goToLevelMap has been asked for since the last resetNavigation (tests read it).
bool leftGameScreen();
void resetNavigation();

}  // namespace screens
