// SpecialTargetSprite: one goal counter, an icon ("target_%d.png") and a count label, with the
// number of items still needed. The live counters are GameScene::hudTargets; goal events
// (GameScene::setTargetCandylabel) decrement `remaining` at once and refresh the label when the
// flying icon lands.
#pragma once

#include "engine/label.h"
#include "engine/sprite.h"

class SpecialTargetSprite : public eng::Ref {
 public:
  /// Icon from "target_<imageKind>.png" at scale 0.85, label "<count>" at scale 0.95,
  /// remaining = count, targetKind = index + 1. Callers pass imageKind = index + 1.
  SpecialTargetSprite(int imageKind, int count, int index);
  ~SpecialTargetSprite() override;

  eng::RefPtr<eng::Sprite> icon;
  eng::RefPtr<eng::Label> countLabel;
  int remaining = 0;
  int targetKind = 0;
};
