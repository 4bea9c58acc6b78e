// GameScene: the gameplay logic object of one game screen.
//
// One header for the whole class; its method bodies are split over files in the folders of the
// subsystems they belong to (board/ for the board rules, goals/ for goals and the HUD, ...).
// The process-wide board and swap state are static members; per-level state is in fields.
// Everything runs on the engine's main thread.
//
// Each block below belongs to one subsystem; keep additions inside the block they belong to.
#pragma once

#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/label.h"

class Candy;
class Tiles;
class MySprite;
class GamePlayPanels;
class SpecialTargetSprite;

class GameScene : public eng::Layer {
 public:
  /// Builds the screen's layers, records, background and game tick on `root` (the game layer).
  explicit GameScene(eng::Layer* root);
  ~GameScene() override;

  // ===== Board model and level start (board/board_model.cpp, screens/game_screen.cpp) =======
  static Candy* candy_List[16][8];
  static Tiles* tile_Array[16][8];
  static int stones[8][8];
  static eng::Layer* gamePlayLayer;
  static int currentLevelNumber;
  static bool moved;
  static int* touchedRow;
  static int* touchedColumn;
  static bool _isVideoIsWatched_inthatLevel;
  static int hintcounter;
  static bool hintCheck;

  static void moveCandy(Candy* from, Candy* to);
  static int tileAtColumn(int row, int column);
  void createBackGroundTile(eng::Layer* layer);
  void scene_draw();
  static void particle_run(eng::Sprite* sprite);

  // Fields set by the constructor.
  bool endCheckArmed = true;
  bool resultShown = false;
  bool hasCollectables = false;
  int score = 0;
  int cascadePoints = 0;
  float starBarPercent = 0.0f;
  eng::Label* scoreLabel = nullptr;
  SpecialTargetSprite* hudTargets[3] = {nullptr, nullptr, nullptr};
  eng::RefPtr<eng::Layer> effectsLayer;
  eng::RefPtr<eng::Layer> introductionLayer;
  eng::RefPtr<eng::Layer> boardLayer;  // owner of gamePlayLayer for this screen
  GamePlayPanels* panels = nullptr;
  bool swapMade = false;
  int matchColour = 0;
  eng::Sprite* guideArrowA = nullptr;
  eng::Sprite* guideArrowB = nullptr;
  eng::Sprite* guideShade = nullptr;
  eng::Sprite* guidePicture = nullptr;
  eng::Layer* rootLayer = nullptr;

  // ===== Goals, HUD, progress (goals/, progress/) ===========================================

  // ===== Swap, clearing, gravity, game tick (board/swap.cpp, board/clearing.cpp, ...) =======

  // ===== Special candies and blockers (board/specials.cpp, board/blockers.cpp) ==============

  // ===== End of level, hints, result panels (later) =========================================
};
