// The loading screen: the first screen of a normal start. It shows the title and a bar, loads
// every sprite sheet and frame animation into the caches one frame after it appears, then fills
// the bar by one percent a frame and opens the level map when the bar is full.
//
// The bar moves only after the sheets are in the caches, so it never shows progress that has not
// happened; with 100 frames to fill it the screen stays about 1.7 s.
#pragma once

#include "engine/node.h"
#include "engine/widgets.h"

class Loading : public eng::Layer {
 public:
  /// A new scene holding one loading layer (the scene stays empty if the layer cannot be set up).
  static eng::RefPtr<eng::Scene> createScene();
  bool init() override;
  /// The per-frame step: one percent more each frame, the level map once full and loaded.
  void update(float dt) override;

  eng::LoadingBar* loadingBar = nullptr;
  /// The percentage shown, 0 to 100.
  int progressCount = 0;
  /// True once every sprite sheet and animation file is in the caches.
  bool sheetsLoaded = false;

  /// Seconds between the screen's set-up and the loading step.
  static constexpr float kLoadDelay = 0.02f;
  /// Length of the fade into the level map.
  static constexpr float kFadeToMap = 0.2f;

 private:
  void loadStep();
  bool mapOpened_ = false;
};

namespace screens {

/// Loads the sprite sheets and animation files of AssetList.h into the caches, where they stay
/// for the life of the process. The loading screen's step calls it; a start straight into a
/// level calls it before the game screen.
void loadGameSheets();

}  // namespace screens
