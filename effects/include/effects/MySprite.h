// MySprite: the picture of one candy on the board.
//
// It remembers the cell it stands in (cellRow, cellColumn; the sprite's tag holds the candy
// kind) and, when the player puts a finger on it, records itself as the touched cell for the
// swipe logic (GameScene::touchedRow / touchedColumn point at its two fields) and lights up with
// additive blending until the finger moves or lifts. Clearing the touched-cell pointers is the
// swipe logic's job.
//
// The sprite knows nothing of the board: where a cell is on screen, whether the board takes a
// touch and how the touched cell is recorded come from the board through MySprite::boardHooks
// (installed by board/board_model.cpp). With no hooks a sprite stays where it is and claims no
// touch.
#pragma once

#include <string>

#include "engine/events.h"
#include "engine/sprite.h"

class MySprite : public eng::Sprite {
 public:
  MySprite() = default;
  ~MySprite() override;

  /// A new candy sprite showing the named sprite-sheet frame, with its touch handling installed;
  /// null when the frame is not in the frame cache.
  static eng::RefPtr<MySprite> createWithFrameCache(const std::string& frameName);
  /// The game's candy-sprite factory, with the game's one rule for a missing picture: never
  /// null. A frame missing from the sheets is logged once per name (stderr) and gives an empty
  /// sprite with its touch handling installed, so the candy record stays whole and playable.
  /// The engine's own factories keep the same rule (Sprite::create and
  /// createWithSpriteFrameName give an empty sprite, a label with a bad font an empty label);
  /// a particle burst whose definition is missing is the one thing the game leaves out
  /// (ParticleSystem::create is null and the caller skips the burst).
  static eng::RefPtr<MySprite> createOrEmpty(const std::string& frameName);

  /// Places the sprite at the centre of cell (row, column), stores the cell and sets the tag to
  /// the candy kind.
  void initOptions(int kind, int row, int column);

  /// Installs the single-touch listener (not swallowing, scene-graph priority), so the game
  /// layer's own touch handling still sees every touch.
  void addEvents();

  int cellRow = 0;
  int cellColumn = 0;

  /// What a candy sprite asks of the board it stands on.
  struct BoardHooks {
    /// Centre of cell (row, column) on screen.
    eng::Vec2 (*cellCentre)(int row, int column) = nullptr;
    /// False while the board takes no touch on its candies (no moves left): the touch is then
    /// claimed and nothing is selected.
    bool (*takesTouches)() = nullptr;
    /// The finger went down on a sprite: records its cell fields as the touched cell, unless a
    /// cell is already touched. True when the sprite became the touched one.
    bool (*selectCell)(int* row, int* column) = nullptr;
  };
  static BoardHooks boardHooks;

 private:
  eng::RefPtr<eng::TouchListener> listener_;
};
