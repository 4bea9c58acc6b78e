// The game tick ("detectmatchschedular", every 0.02 s on the game board layer).
//
// While any picture on the board layer is still animating the tick does nothing. On an idle
// board it runs match detection, the reservoir refill and the clearing pass (which starts
// gravity once the refill flag is up), and counts idle ticks: the 80th runs the end check.
// Actions tagged 2000 (goal icons flying to their counters) and 3000 (the bobbing exit arrows)
// never make the board busy; actions on the layer itself (delayed flags, the closing sequence
// of a fall) do not either.
#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "board/Utility.h"
#include "engine/actions.h"

namespace {
constexpr int kIdleTicksBeforeEndCheck = 80;
constexpr int kExemptFlight = 2000;
constexpr int kExemptExitArrow = 3000;
}  // namespace

bool GameScene::isBoardBusy() {
  if (!gamePlayLayer) return false;
  // The walk only reads the children, so it needs no snapshot of them.
  for (const auto& child : gamePlayLayer->getChildren()) {
    if (child->getNumberOfRunningActions() == 0) continue;
    if (child->getActionByTag(kExemptFlight) || child->getActionByTag(kExemptExitArrow)) continue;
    return true;
  }
  return false;
}

void GameScene::detectmatchschedular(float) {
  if (!gamePlayLayer || isBoardBusy()) return;

  Utility::detectHorz_VertMatches();
  fillTopRow(15);
  removeMatchedCandy();

  if (++hintcounter == kIdleTicksBeforeEndCheck && endCheckArmed) {
    check_level_completed_or_not();
    hintcounter = 0;
  }
}
