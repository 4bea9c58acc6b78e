// Candy: the record of what occupies one board cell, and its picture.
//
// One record per cell of the 16 x 8 board (GameScene::candy_List); records are created once per
// level and never replaced during play: only their fields change. A swap exchanges two records
// in the array together with their row/column fields; everything else moves contents.
//
// Kinds: -2 stone, -1 empty (cleared), 0 hole, 1..5 colours, 6..8 collectable objects,
// 12 colour bomb. Special types: 0 ordinary, 1 row-clearing, 2 column-clearing, 3 area bomb,
// 4 colour bomb.
//
// Ownership: `sprite` and `marker` are counted references. The constructor makes the sprite
// before the game screen puts it into the board layer, so the record has to keep it alive on
// its own; afterwards the layer holds it too. Removing a candy means
// `sprite->removeFromParent(); sprite = nullptr;` (likewise for `marker`, a child of `sprite`).
// Assigning a freshly created sprite (`candy->sprite = MySprite::createWithFrameCache(...)`) is
// safe in any order with adding it to a layer.
#pragma once

#include <string>
#include <vector>

#include "effects/MySprite.h"
#include "engine/actions.h"
#include "engine/ref.h"
#include "engine/sprite.h"

class Candy : public eng::Ref {
 public:
  /// A record for cell (row, column) with the given kind. For a kind other than 0 it also makes
  /// the sprite (frame get_NormalCandy_Name(), placed at the cell centre, tag = kind); the sprite
  /// is not added to any layer. Kind 0 (hole) has no sprite. Only kinds 0..5 have a picture:
  /// any other kind gets no sprite.
  Candy(int kind, int row, int column);
  /// Releases the queued fall steps.
  ~Candy() override;
  /// Candy records alive in the process (leak checks).
  static size_t liveCount();

  int row;
  int column;
  int kind;
  int specialType = 0;
  /// Fall steps gravity has queued for the sprite now standing in this cell.
  std::vector<eng::RefPtr<eng::Action>> pendingMoves;
  /// The candy's picture (child of the game board layer), or null when the cell shows nothing.
  eng::RefPtr<MySprite> sprite;
  /// The collectable marker ("collect.png"), a child of `sprite`, or null.
  eng::RefPtr<eng::Sprite> marker;

  /// "1.png" .. "5.png": entry kind - 1.
  static std::string image_Name[5];

  /// Frame name of an ordinary candy of this kind: "simple1.png" .. "simple5.png". Kinds 1..5
  /// only; any other kind gives an empty string.
  std::string get_NormalCandy_Name();

  /// True when kind, row and column all equal other's.
  bool isCandyEqual(Candy& other);
};
