// Keyboard play on the game screen, for players who cannot swipe: the arrow keys move a cursor
// over the board, Space or Enter picks the candy under it up (the frame turns gold), and an
// arrow then swaps it that way. Space or Enter again puts it down.
//
// A swap is played as the finger would play it: a touch put down on the picked cell, moved 40
// points that way and lifted, through the engine's dispatcher, so every rule of a swipe (the
// hint cancel, the board's input switch, a panel in front taking the touch) holds for the keys
// too. Nothing happens while a real finger is down.
//
// The cursor appears with the first of these keys (that key only shows it, at the board's
// middle), so a game played by touch, and every replay of a script without keys, never has one.
#pragma once

#include "engine/node.h"

namespace screens {

class BoardCursor : public eng::Node {
 public:
  static eng::RefPtr<BoardCursor> create();

  /// Handles a key of the game screen; true when it was one of the cursor's (arrows, Space,
  /// Enter). Shows the cursor on `layer` first if it is not there yet; does nothing while
  /// `boardReady` is false (a level that could not be opened, or not drawn yet), once the level
  /// has no moves left, or while the layer stands still (its time scale 0: the game paused).
  static bool keyPressed(eng::Node* layer, bool boardReady, int keyCode);
  /// The cursor of the running game screen, or null while none was shown.
  static BoardCursor* current();

  int row() const { return row_; }        ///< 0 = the bottom row
  int column() const { return column_; }  ///< 0 = the left column
  bool picked() const { return picked_; }

  void update(float dt) override;

 private:
  BoardCursor();
  void move(int rowStep, int columnStep);
  void swapPicked(int rowStep, int columnStep);
  void setPicked(bool picked);
  void place();
  int row_ = 3, column_ = 3;
  bool picked_ = false;
  eng::RefPtr<eng::Node> frame_[4];
};

}  // namespace screens
