#include "screens/Navigation.h"

#include "board/BoardState.h"
#include "engine/director.h"

namespace screens {

// The flag is part of the level attempt's state: a new attempt starts with it down.
void goToLevelMap(float fadeSeconds) {
  BoardState::current().leftGameScreen = true;
  // No level map yet: closing the game screen ends the run.
  eng::Director::get()->end();
}

bool leftGameScreen() { return BoardState::current().leftGameScreen; }
void resetNavigation() { BoardState::current().leftGameScreen = false; }

}  // namespace screens
