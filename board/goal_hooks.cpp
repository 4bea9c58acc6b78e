#include "board/goal_hooks.h"

namespace board {
namespace {
// Constant-initialised (all empty), so it is ready before any installer runs.
GoalHooks installed;
}  // namespace

void setGoalHooks(const GoalHooks& hooks) { installed = hooks; }

const GoalHooks& goalHooks() { return installed; }

void countGoal(GameScene& game, int goalKind, int row, int column) {
  if (installed.goalEvent) installed.goalEvent(game, goalKind, row, column);
}

}  // namespace board
