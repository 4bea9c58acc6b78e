// What the board asks of the goals layer while it plays: goal events, the star bar, the
// collection of objects, the end check and the result panels. The goals sit above the board, so
// the board never includes them or calls their code by name: the goals layer installs these
// hooks (goals/targets.cpp) and the board calls through them. A hook left empty does nothing
// (a board played without goals: no counters, no panels).
#pragma once

class GameScene;
namespace eng {
class Layer;
}

namespace board {

struct GoalHooks {
  /// One goal event of `goalKind` at (row, column): GameScene::setTargetCandylabel.
  void (*goalEvent)(GameScene& game, int goalKind, int row, int column) = nullptr;
  /// The score rose: GameScene::updateStarBar.
  void (*scoreRose)(GameScene& game) = nullptr;
  /// A refill has ended: collect the objects in the bottom row (GameScene::specialcollect).
  void (*refillEnded)(GameScene& game) = nullptr;
  /// The idle tick's end check: GameScene::check_level_completed_or_not.
  void (*endCheck)(GameScene& game) = nullptr;
  /// The end-of-level sweep is over: the win panel (GameScene::resultPannelCall).
  void (*won)(GameScene& game) = nullptr;
  /// The board can give no swap any more: the loss panel (GameScene::ResultFailPanel).
  void (*stuck)(GameScene& game) = nullptr;
  /// The goal counters not yet at 0, or -1 when the level has no goal counters (a score level).
  int (*goalsOpen)(const GameScene& game) = nullptr;
  /// The heads-up layer the colour bomb's beams fly on (null: none).
  eng::Layer* (*hudLayer)(const GameScene& game) = nullptr;
};

/// Installs the hooks (the goals layer does, once).
void setGoalHooks(const GoalHooks& hooks);
/// The installed hooks.
const GoalHooks& goalHooks();
/// One goal event through the installed hook (nothing without one).
void countGoal(GameScene& game, int goalKind, int row, int column);

}  // namespace board
