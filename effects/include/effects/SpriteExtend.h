// SpriteExtend: a sprite that can work out the angle from itself to a point (the colour-bomb
// beams use it). It does not turn itself; the caller applies the angle with setRotation.
#pragma once

#include "engine/geometry.h"
#include "engine/sprite.h"

class SpriteExtend : public eng::Sprite {
 public:
  SpriteExtend() = default;
  ~SpriteExtend() override;

  /// A new empty sprite (set a frame on it afterwards).
  static eng::RefPtr<SpriteExtend> create();

  /// Angle in degrees from this sprite's position to `point`, for a sprite anchored at (1, 0.5):
  /// a point straight to the left gives 0, straight above 90, straight below -90. Stored in
  /// pointAngle and returned.
  float rotateNodeToPoint(eng::Vec2 point);

  float pointAngle = 0.0f;
};
