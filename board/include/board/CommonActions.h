// CommonActions: the two swap animations of the board.
//
// animateSprite plays an accepted swap (0.15 s) and exchanges the two candy records in
// GameScene::candy_List at once; reverseAnimate plays a refused swap there and back (0.3 s) and
// leaves the records alone. Both switch input off while the candies move and on again at the end
// of each move, clearing the selection and the swipe latch.
#pragma once

#include "engine/ref.h"

class Candy;

class CommonActions : public eng::Ref {
 public:
  ~CommonActions() override;

  /// Moves first's sprite to second's cell and second's to first's (0.15 s each) and trades the
  /// two records' cells (array slots, row / column fields and the sprites' cell numbers).
  /// `inputBackOn` false keeps input off after the move (a combination move plays its effects
  /// next; the end of the falls after them switches input on).
  static void animateSprite(Candy* first, Candy* second, bool inputBackOn = true);
  /// Moves both sprites towards each other's cell and back (0.15 s + 0.15 s); records unchanged.
  static void reverseAnimate(Candy* first, Candy* second);
};
