// A sprite that can aim at a point (the colour-bomb beams).

#include "effects/SpriteExtend.h"

#include <cmath>

SpriteExtend::~SpriteExtend() = default;

eng::RefPtr<SpriteExtend> SpriteExtend::create() {
  return eng::RefPtr<SpriteExtend>(new SpriteExtend());
}

float SpriteExtend::rotateNodeToPoint(eng::Vec2 point) {
  const eng::Vec2 here = getPosition();
  pointAngle = -std::atan2(here.y - point.y, here.x - point.x) * 57.29578f;
  return pointAngle;
}
