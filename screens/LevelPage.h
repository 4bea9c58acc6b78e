// LevelPage: the level map page. The progress it loads and shows (LevelPage::unlockLevelNumber,
// the sound switch, ...) is the player's progress (progress/PlayerProgress.h), which the page
// takes over by name from its base.
#pragma once

#include <string>
#include <vector>

#include "engine/node.h"
#include "progress/PlayerProgress.h"

namespace eng {
struct Affine;
class Event;
class Renderer;
class ImageButton;
class ScrollView;
class TMXTiledMap;
}  // namespace eng

class LevelPage : public eng::Layer, public PlayerProgress {
 public:
  // ===== The level map page itself (screens/level_map.cpp) ==================================
  // A tall scroll view of 13 pictures that draw the path, the tiled map whose object group
  // "Object Layer 1" places one button per level on it, and fixed buttons at the top of the
  // screen (settings with its drop-down of sound and rate, privacy). Built from scratch each
  // time it is shown; the build reloads the progress.

  /// A new scene whose only child is a newly built page.
  static eng::RefPtr<eng::Scene> createScene();
  LevelPage();
  ~LevelPage() override;
  bool init() override;
  /// The back key (code 6) asks the host to close the app; other keys are ignored.
  void onKeyReleased(int keyCode, eng::Event* event);
  /// One button per object of the map's group `groupName` (objects named "1", "2", ...; at most
  /// kLevelCount): unlocked ones from `unlockedImage` with a star badge, locked ones from
  /// `lockedImage`, each with its number.
  void object_draw(const std::string& groupName, const std::string& unlockedImage,
                   const std::string& lockedImage, eng::TMXTiledMap* map);
  /// Fills the scene's surround (a wide window's bars) with the meadow beside the path.
  void dressMapSides(eng::Scene* scene);
  /// The world headers across the path and the marker (gliding after a win; see markerShownAt).
  void placeWorldsAndMarker();
  /// Starts `level` when it is unlocked: opens its game screen (no transition), then asks the
  /// host to have a rewarded video ready. A locked level does nothing.
  void bttntouch(int level);
  /// Opens or closes the settings drop-down (sound switch and rate button).
  void moveBtns();
  /// The sound-effects switch: pauses or resumes the effects and shows the matching picture.
  void soundToggle();
  /// The music switch, the same for the music.
  void musicToggle();
  /// The scroll percentage that shows the button placed at height `y` of the map
  /// kFirstViewHeight above the bottom of a view `viewHeight` tall (clamped to the ends).
  static float firstViewPercent(int y, float viewHeight);
  /// The scroll percentage of the first view, showing level `level`: the height above the bottom
  /// starts at kFirstViewHeight and moves in steps until the level's button shows whole and no
  /// world's ribbon is cut by the view's top or bottom edge; the first clear height wins.
  float firstViewFor(int level) const;
  /// The stars collected on every level (0-3 each).
  static int starTotal();
  /// The world (0 first) that level `level` belongs to, and each world's name.
  static int worldOf(int level) { return (level - 1) / kWorldLevels; }
  static const char* worldName(int world);
  /// The level the marker stands on; while it glides, the level it left. 0 without a map.
  int markerLevel = 0;
  /// The marker glides from the level it left to the newest unlocked one.
  bool markerMoving() const;
  /// Drawing: first hides the pictures and level buttons outside the view (where it is as this
  /// frame is drawn), so a frame draws only what shows.
  void visit(eng::Renderer& renderer, const eng::Affine& parentToWorld) override;

  /// The page's scroll view (null when no page is running).
  static eng::ScrollView* scrollView;
  eng::TMXTiledMap* tiledMap = nullptr;
  eng::ImageButton* rateButton = nullptr;
  eng::ImageButton* soundButton = nullptr;
  eng::ImageButton* musicButton = nullptr;
  eng::ImageButton* settingsButton = nullptr;
  eng::ImageButton* privacyButton = nullptr;
  /// The drop-down is open (false at every build).
  bool menuOpen = false;
  /// A level has been chosen on this page: its game screen replaces the page, and a second
  /// press that arrives before it does (a double tap within one frame) starts nothing more.
  bool levelChosen = false;
  /// The level buttons, entry i - 1 for level i.
  std::vector<eng::ImageButton*> levelButtons;
  /// The 13 pictures of the path, bottom first.
  std::vector<eng::Node*> pictures;
  /// Hide what lies outside the view when drawing (off only to measure what it saves).
  bool hideOutsideView = true;
  /// The bar across the top of the screen that holds the fixed buttons; the scroll view ends
  /// under it.
  eng::Node* topBar = nullptr;
  /// The marker, the star total and the world headers across the path (one per world).
  eng::Node* marker = nullptr;
  eng::Node* starTotalPlate = nullptr;
  std::vector<eng::Node*> worldHeaders;
  /// The meadow beside the path in a wide window's bars (in the scene's surround), and its pieces.
  eng::Node* mapSides = nullptr;
  std::vector<eng::Node*> sides;
  /// The newest unlocked level the last built map showed (0 before the first): a map built with
  /// a higher one lets the marker glide there from it.
  static int markerShownAt;

  static constexpr float kInnerWidth = 768.0f, kInnerHeight = 14729.0f;
  static constexpr int kPictureCount = 13;
  static constexpr float kPictureStep = 1133.0f;
  /// The map's object group with the level buttons, and the map file.
  static constexpr const char* kMapFile = "Sprites/untitled.tmx";
  static constexpr const char* kLevelGroup = "Object Layer 1";
  /// How far each step of the drop-down moves, and how long it takes.
  static constexpr float kMenuStep = 100.0f, kMenuStepSeconds = 0.2f;
  /// Height of the view above its bottom edge where the newest level opens.
  static constexpr float kFirstViewHeight = 180.0f;
  /// Levels per world; the map's worlds and their headers.
  static constexpr int kWorldLevels = 20;
  static constexpr int kWorldCount = (kLevelCount + kWorldLevels - 1) / kWorldLevels;
  /// The marker's glide (seconds) and the unlocked button's pop when it arrives.
  static constexpr float kMarkerGlideSeconds = 0.9f, kUnlockPopSeconds = 0.35f;
};
