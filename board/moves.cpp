// Counting moves and telling whether the level's goals are met.
#include <cstdio>

#include "board/GameScene.h"
#include "board/Utility.h"
#include "board/LevelReadFromJson.h"
#include "engine/actions.h"
#include "goals/SpecialTargetSprite.h"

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
  bool anyGoal = false;
  for (SpecialTargetSprite* target : hudTargets) {
    if (!target) continue;
    anyGoal = true;
    if (target->remaining != 0) return false;
  }
  if (anyGoal) return true;
  // A level without goal counters shows its score target instead: reaching it completes the
  // level (a target of 0 or less asks for nothing more).
  return score >= LevelReadFromJson::target;
}
