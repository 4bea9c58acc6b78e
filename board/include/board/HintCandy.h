// HintCandy: one suggested swap, the two candy records whose exchange the hint scan found.
//
// The records are the board's own (GameScene::candy_List); they live as long as the level, so
// the hint only points at them. GameScene::currentHint holds the last scan's hint.
#pragma once

#include "engine/ref.h"

class Candy;

class HintCandy : public eng::Ref {
 public:
  HintCandy(Candy* a, Candy* b) : first(a), second(b) {}
  ~HintCandy() override = default;
  Candy* first;
  Candy* second;
};
