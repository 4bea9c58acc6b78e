#include "screens/Navigation.h"

#include "engine/director.h"
#include "progress/LevelPage.h"

namespace screens {
namespace {
bool left = false;
}

void goToLevelMap(float fadeSeconds) {
  left = true;
  auto* director = eng::Director::get();
  if (fadeSeconds > 0.0f)
    director->replaceScene(LevelPage::createScene(), fadeSeconds);
  else
    director->replaceScene(LevelPage::createScene());
}

bool leftGameScreen() { return left; }
void resetNavigation() { left = false; }

}  // namespace screens
