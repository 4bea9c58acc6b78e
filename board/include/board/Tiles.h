// Tiles: the background record of one board cell.
//
// `code` is the cell's value from the level file (0 hole, 1 plain, 2+ floor layer except 6..8,
// 6..8 collectable start, -1 ice, -2 chain, -3 and below multi-layer cover) and is changed
// during play by the blocker rules.
//
// Ownership: GameScene::tile_Array holds one counted reference per cell (taken by the level
// reader, which releases the previous level's records when it replaces them). The two picture
// pointers are counted references as well, so a picture can be created and stored here before
// it is added to a layer; to take a picture away use
// `overlaySprite->removeFromParent(); overlaySprite = nullptr;`.
#pragma once

#include "engine/ref.h"
#include "engine/sprite.h"

class Tiles : public eng::Ref {
 public:
  /// A record with both pictures null.
  Tiles(int code, int row, int column);
  ~Tiles() override;
  /// Background records alive in the process (leak checks).
  static size_t liveCount();

  int code;
  int row;
  int column;
  /// The checker background picture ("tile.png" / "tile2.png"), or null.
  eng::RefPtr<eng::Sprite> tileSprite;
  /// The cover or floor-layer picture, or null.
  eng::RefPtr<eng::Sprite> overlaySprite;
};
