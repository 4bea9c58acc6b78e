#include "screens/Navigation.h"

#include "engine/director.h"

namespace screens {
namespace {
bool left = false;
}

void goToLevelMap(float fadeSeconds) {
  left = true;
  // No level map yet: closing the game screen ends the run.
  eng::Director::get()->end();
}

bool leftGameScreen() { return left; }
void resetNavigation() { left = false; }

}  // namespace screens
