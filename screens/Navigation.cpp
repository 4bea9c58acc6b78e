#include "screens/Navigation.h"

#include "board/BoardState.h"
#include "engine/director.h"
#include "screens/LevelPage.h"

namespace screens {

// The flag is part of the level attempt's state: a new attempt starts with it down.
void goToLevelMap(float fadeSeconds) {
  BoardState::current().leftGameScreen = true;
  auto* director = eng::Director::get();
  if (fadeSeconds > 0.0f)
    director->replaceScene(LevelPage::createScene(), fadeSeconds);
  else
    director->replaceScene(LevelPage::createScene());
}

bool leftGameScreen() { return BoardState::current().leftGameScreen; }
void resetNavigation() { BoardState::current().leftGameScreen = false; }

}  // namespace screens
