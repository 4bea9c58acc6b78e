// The game layer: the root layer of the game screen. It reads the level file when it is made,
// builds the GameScene once the screen has entered, and owns the touch and back-key handling.
//
// The touch handlers (onTouchBegan / onTouchMoved / onTouchEnded) are the swipe logic
// (screens/swap_touch.cpp); the back key and the screen build are in screens/Controller.cpp.
#pragma once

#include <string>

#include "engine/events.h"
#include "engine/node.h"
#include "board/GameScene.h"

class GameScene;

class Controller : public eng::Layer {
 public:
  /// A scene holding a new game layer for level `levelNo`.
  static eng::RefPtr<eng::Scene> createScene();
  Controller();
  ~Controller() override;
  bool init() override;
  void onEnterTransitionDidFinish() override;
  void beginGame();

  // Swipe logic (screens/swap_touch.cpp).
  bool onTouchBegan(eng::Touch* touch, eng::Event* event);
  void onTouchMoved(eng::Touch* touch, eng::Event* event);
  void onTouchEnded(eng::Touch* touch, eng::Event* event);
  // Back key (screens/Controller.cpp).
  void onKeyReleased(int keyCode, eng::Event* event);

  GameScene* gameScene = nullptr;
  eng::Vec2 startPoint;
  eng::Vec2 latestPoint;

  /// The level to open, set by the level map (and by --level).
  static int levelNo;
  /// Show first-appearance cards (screens/FirstAppearance.h) before a level's introduction.
  /// The game program turns them on; tests and the bot, which tap no card, leave them off.
  static bool firstAppearanceCards;
  /// False when the level file could not be played; levelError says why (shown to the player).
  bool levelPlayable = true;
  std::string levelError;

 private:
  eng::RefPtr<GameScene> gameSceneRef_;  // keeps the level's logic object alive with the layer
};
