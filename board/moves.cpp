// Counting moves and telling whether the level's goals are met.
#include <cstdio>

#include "board/GameScene.h"
#include "board/goal_hooks.h"
#include "board/Utility.h"
#include "board/LevelReadFromJson.h"
#include "engine/actions.h"

void GameScene::movesNbomb() {
  // The first accepted move takes the first-play guide away.
  if (guideArrowA && guideArrowB && guideShade) {
    for (eng::Sprite* s : {guideArrowA, guideArrowB, guideShade, guidePicture})
      if (s) s->removeFromParent();
    guideArrowA = guideArrowB = guideShade = guidePicture = nullptr;
  }

  --LevelReadFromJson::moves;
  if (movesLabel) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", LevelReadFromJson::moves);
    movesLabel->setString(text);
    using namespace eng::act;
    movesLabel->runAction(sequence(
        {scaleTo(0.07f, 0.5f * Utility::hudScale()), scaleTo(0.06f, Utility::hudScale())}));
  }
}

bool GameScene::levelComplete() {
  // The counters are the goals layer's: it tells how many are still open.
  const auto goalsOpen = board::goalHooks().goalsOpen;
  const int open = goalsOpen ? goalsOpen(*this) : -1;
  if (open >= 0) return open == 0;
  // A level without goal counters shows its score target instead: reaching it completes the
  // level (a target of 0 or less asks for nothing more).
  return score >= LevelReadFromJson::target;
}
