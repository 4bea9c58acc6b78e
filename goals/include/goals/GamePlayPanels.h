// GamePlayPanels: the heads-up panel layer of the game screen and its fixed pictures (the top
// panels, the invisible anchors "newscoregl" and "newtargetgl" that place the score label and the
// goal counters, and the score target on levels without goals).
//
// Made by the GameScene constructor, which adds panelLayer to the game layer at z-order 3 (above
// the board at 1 and the effects at 2, below the goal introduction at 4). The score and moves
// labels, the star bar and the goal counters are added to panelLayer later (goals/hud.cpp,
// goals/targets.cpp).
#pragma once

#include "engine/node.h"

class GamePlayPanels : public eng::Ref {
 public:
  /// Creates panelLayer and lays the panel pictures out on it.
  GamePlayPanels();
  ~GamePlayPanels() override;

  /// Adds the panel pictures to `layer`; positions follow the visible size and origin.
  void addPanelsOnLayer(eng::Layer* layer);

  /// The heads-up panel layer (score, moves, goals, result panels).
  eng::RefPtr<eng::Layer> panelLayer;
};
