// The game tick ("detectmatchschedular", every 0.02 s on the game board layer).
//
// While any picture on the board layer is still animating the tick does nothing. On an idle
// board it runs match detection, the reservoir refill and the clearing pass (which starts
// gravity once the refill flag is up), and counts idle ticks: the 80th runs the end check.
// Actions tagged 2000 (goal icons flying to their counters) and 3000 (the bobbing exit arrows)
// never make the board busy; actions on the layer itself (delayed flags, the closing sequence
// of a fall) do not either.
#include "board/Candy.h"
#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "board/Utility.h"
#include "board/goal_hooks.h"
#include "engine/actions.h"
#include "engine/director.h"

namespace {
constexpr int kIdleTicksBeforeEndCheck = 80;
constexpr int kExemptFlight = board::kTagGoalFlight;
constexpr int kExemptExitArrow = board::kTagExitArrow;
}  // namespace

bool GameScene::isBoardBusy() {
  if (!gamePlayLayer) return false;
  // The walk only reads the children, so it needs no snapshot of them.
  for (const auto& child : gamePlayLayer->getChildren()) {
    if (!child->hasRunningActions()) continue;
    if (child->getActionByTag(kExemptFlight) || child->getActionByTag(kExemptExitArrow)) continue;
    return true;
  }
  return false;
}

// True when an empty cell of the board has a candy straight above it that could fall into it.
// A gravity run leaves such a gap when the reservoir candies of a column slid into a neighbour
// column on their way down: the column ran out before its top cells were filled.
static bool hasGapToFill() {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      Candy* cell = GameScene::candy_List[r][c];
      Candy* above = GameScene::candy_List[r + 1][c];
      if (cell && above && cell->kind == board::kEmpty &&
          board::isOpenTile(GameScene::tileAtColumn(r, c)) && above->kind >= 1 &&
          board::isOpenTile(GameScene::tileAtColumn(r + 1, c)))
        return true;
    }
  return false;
}

// True while the board layer still runs one of its own bookkeeping steps (a refill about to be
// asked for, the end of a fall, the refill after a collection): those fill the board on time.
static bool bookkeepingPending() {
  for (eng::Action* action : GameScene::gamePlayLayer->getRunningActions())
    if (action->getTag() == GameScene::kBoardBookkeepingTag) return true;
  return false;
}

bool GameScene::isBoardMoving() {
  if (!gamePlayLayer) return false;
  for (const auto& child : gamePlayLayer->getChildren()) {
    const int running = int(child->getNumberOfRunningActions());
    if (running == 0) continue;
    if (child->getActionByTag(kExemptFlight) || child->getActionByTag(kExemptExitArrow)) continue;
    // A hint wiggles until the next touch: the board is still waiting for the player.
    if (running == 1 && (child->getActionByTag(kHintTagA) || child->getActionByTag(kHintTagB)))
      continue;
    return true;
  }
  return false;
}

bool GameScene::isBoardSettled() {
  return eng::Director::get()->getEventDispatcher()->isEnabled() && !isBoardMoving() &&
         !Utility::fill_Matrix;
}

void GameScene::detectmatchschedular(float) {
  if (!gamePlayLayer || isBoardBusy()) return;

  Utility::detectHorz_VertMatches();
  fillTopRow(15);
  // The reservoir is full again: let it fill a gap an earlier gravity run left, now, rather than
  // leaving the hole on the board until the player's next match. Input stays off while the
  // candies fall, as after a match; the end of the falls switches it back on.
  if (!Utility::fill_Matrix && Utility::all_CandyMatches.empty() && !bookkeepingPending() &&
      hasGapToFill()) {
    eng::Director::get()->getEventDispatcher()->setEnabled(false);
    Utility::fill_Matrix = true;
  }
  removeMatchedCandy();

  // The idle count also runs in the pauses of a cascade (the wait before a refill, the end of
  // a fall). The end check must see the board at rest: a level whose last cascade is about to
  // meet its goals is not lost, and a hint is not shown on a board about to change. So the 80th
  // tick waits for a tick on which nothing is pending.
  const bool atRest = !Utility::fill_Matrix && Utility::all_CandyMatches.empty() &&
                      !bookkeepingPending();
  if (hintcounter + 1 == kIdleTicksBeforeEndCheck && endCheckArmed && !atRest) return;
  if (++hintcounter == kIdleTicksBeforeEndCheck && endCheckArmed) {
    if (auto hook = board::goalHooks().endCheck) hook(*this);
    hintcounter = 0;
  }
}
