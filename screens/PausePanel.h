// The pause of the game screen: its "pause" button, the pause panel (resume, restart, music,
// sound, map) with the question "Leave the level?", and the tap that skips the end-of-level show.
//
// It is a layer of the game screen's scene, in front of the game layer (Controller) and outside
// it: pausing sets the game layer's game speed to 0 (eng::Node::setTimeScale), so the board, its
// actions, the game tick and the idle counters stand still while this layer still plays. Nothing
// here draws a random number or changes the game's timing unless the player pauses or skips.
#pragma once

#include "engine/events.h"
#include "engine/node.h"
#include "engine/widgets.h"

class Controller;

class PausePanel : public eng::Layer {
 public:
  /// The pause layer of `game`'s screen, added to the game layer's scene at z-order 10.
  static PausePanel* attachTo(Controller* game);
  /// The pause layer of the running game screen, or null.
  static PausePanel* current();
  ~PausePanel() override;

  /// Stops the game and opens the panel (only while the pause button shows).
  void pauseGame();
  /// Closes the panel (and the question) and lets the game play on.
  void resumeGame();
  /// A new attempt of the same level (a new game screen, its own attempt seed).
  void restartLevel();
  /// Opens "Leave the level?" over the panel.
  void askToLeave();
  /// "no": back to the panel.
  void stayInLevel();
  /// "yes": the level map, as the back key used to go there.
  void leaveLevel();

  bool isPaused() const { return paused_; }
  /// The pause button shows: a level is being played, no panel or end of level is on screen.
  bool canPause() const;

  eng::ImageButton* pauseButton = nullptr;
  eng::ImageButton* musicButton = nullptr;
  eng::ImageButton* soundButton = nullptr;
  eng::Node* skipHint = nullptr;  // "Tap to skip" while the end show can be skipped
  eng::Node* panel = nullptr;     // the pause panel (null while playing)
  eng::Node* question = nullptr;  // "Leave the level?" (null unless asked)

 private:
  explicit PausePanel(Controller* game);
  void refreshPauseButton();
  void showPanelButtons(bool enabled);
  Controller* game_;
  bool paused_ = false;
  bool leaving_ = false;
  bool dispatchWasOn_ = true;
};
