/*
 * Builds a real level from a small description and drives it headless, one frame at a time.
 * Starting a level writes its JSON into a temporary overlay, lets the game create the scene,
 * overwrites the drawn colours, and then runs the scene so that candy records are made from them.
 * From there a test sends touches, advances frames until the board is quiet, and reads the records
 * back as text. Much of the game's state is static and outlives a single test, so setup resets the
 * parts that tests depend on. Art is listed top row first while the game counts rows from the
 * bottom, hence the flipped indexes.
 */
#include "fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "backends/headless/headless.h"
#include "board/Candy.h"
#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Tiles.h"
#include "board/Utility.h"
#include "effects/MySprite.h"
#include "screens/LevelPage.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/random.h"
#include "engine/settings.h"
#include "engine/sprite.h"
#include "screens/AssetList.h"
#include "screens/Controller.h"
#include "screens/Navigation.h"

namespace fs = std::filesystem;

namespace {

// Every frame name the board and the HUD ask for.
std::vector<std::string> frameNames() {
  std::vector<std::string> names;
  // Both ends of the range are included: add("row", 1, 5) yields row1.png to row5.png.
  auto add = [&](const std::string& prefix, int from, int to) {
    for (int i = from; i <= to; ++i) names.push_back(prefix + std::to_string(i) + ".png");
  };
  add("simple", 1, 5);
  add("row", 1, 5);
  add("column", 1, 5);
  add("tandl_", 1, 5);
  add("special_", 6, 8);
  add("target_", 1, 22);
  add("stone_", 1, 29);
  add("ice-", 1, 9);
  add("ice_", 2, 12);
  add("tile_", 1, 14);
  add("explosion", 0, 2);
  for (const char* n :
       {"12.png", "green.png", "yellow.png", "purple.png", "blue.png", "red.png", "tile.png",
        "tile2.png", "collect.png", "defaultsprite.png", "nomorematch.png", "hint_3.png",
        "hint_4.png", "hint_5.png", "hint_tl.png", "movebonus.png", "good.png", "perfect.png",
        "excellent.png", "delicious.png", "sugarrush.png", "whoops.png", "win_panel.png", "target_home.png", "target_next.png",
        "target_retry.png", "newtarget.png", "newscoregl.png", "newtargetgl.png",
        "map_marker.png", "map_startotal.png", "map_worldheader.png"})
    names.push_back(n);
  // Two values for each of six kinds give twelve names, from points70_0.png to points120_5.png.
  for (int kind = 0; kind <= 5; ++kind)
    for (int value : {70, 120})
      names.push_back("points" + std::to_string(value) + "_" + std::to_string(kind) + ".png");
  return names;
}

// Loads the generated sheets once per process; registers a plain 84 x 84 frame for any name the
// pack does not have.
void loadFrames() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  auto* cache = eng::SpriteFrameCache::get();
  for (const char* sheet : screens::kSpriteSheets)
    if (eng::FileUtils::get()->isFileExist(sheet)) cache->addSpriteFramesWithFile(sheet);
  for (const char* anim : screens::kAnimationFiles)
    if (eng::FileUtils::get()->isFileExist(anim))
      eng::AnimationCache::get()->addAnimationsWithFile(anim);
  // The blank texture is made at the first missing name and shared by the later ones, so a
  // complete pack never creates it.
  eng::RefPtr<eng::Texture> blank;
  for (const std::string& name : frameNames()) {
    if (cache->getSpriteFrameByName(name)) continue;
    if (!blank)
      blank = eng::Texture::createFromPixels(84, 84, std::vector<uint8_t>(84 * 84 * 4, 255),
                                             "placeholder");
    cache->addSpriteFrame(
        eng::SpriteFrame::create(blank, eng::Rect(0, 0, 84, 84), false, {}, eng::Size(84, 84)),
        name);
  }
}

// Returns -100 for '?' and for any character it does not know. Callers treat that as "leave the
// game's own choice", so a mistyped character behaves like a random cell.
int kindOf(char ch) {
  switch (ch) {
    case '.': return 0;
    case '*': return 12;
    case '?': return -100;  // random
    default:
      if (ch >= '1' && ch <= '8') return ch - '0';
      return -100;
  }
}

// Covers more than kindOf() reads: '-' for an emptied cell and '#' for a stone appear in output,
// but mean random when used in a level's art.
char charOf(int kind) {
  switch (kind) {
    case 0: return '.';
    case -1: return '-';
    case -2: return '#';
    case 12: return '*';
    default:
      if (kind >= 1 && kind <= 8) return char('0' + kind);
      return '?';
  }
}

// The special type is looked at before the kind, so type 4 gives the bomb picture whatever the
// kind is. Kinds without a picture of their own fall back to the default sprite.
std::string frameFor(int kind, int specialType) {
  switch (specialType) {
    case 1: return "row" + std::to_string(kind) + ".png";
    case 2: return "column" + std::to_string(kind) + ".png";
    case 3: return "tandl_" + std::to_string(kind) + ".png";
    case 4: return "12.png";
    default:
      if (kind >= 1 && kind <= 5) return "simple" + std::to_string(kind) + ".png";
      if (kind >= 6 && kind <= 8) return "special_" + std::to_string(kind) + ".png";
      if (kind == 12) return "12.png";
      return "defaultsprite.png";
  }
}

}  // namespace

void GameFixture::SetUp() {
  eng::headless::install(768.0f, 1136.0f);
  screens::resetNavigation();
  // The process id and test name keep test processes running side by side out of each other's
  // folders. Whatever an earlier run left under the same name is removed before use.
  auto base = fs::temp_directory_path() /
              ("sweetswap-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(base);
  fs::create_directories(base / "overlay" / "Level");
  overlayDir_ = (base / "overlay").string();
  settingsFile_ = (base / "settings.json").string();
  eng::Settings::open(settingsFile_);

  auto* files = eng::FileUtils::get();
  // Search paths are cleared first because they would otherwise pile up from test to test. The
  // frames are loaded last, since finding the sheets depends on these paths.
  files->clearSearchPaths();
  files->setDataRoot(SWEETSWAP_DATA_ROOT);
  files->setOverlay(overlayDir_);
  files->addSearchPath("res");
  files->addSearchPath("res/panelccs");
  loadFrames();

  // These are static and keep their values between tests in one process, so stars or scores won in
  // one test would show up in the next.
  for (int i = 0; i < 192; ++i) CandyChain::no_of_stars[i] = CandyChain::bestScores[i] = 0;
  LevelPage::markerShownAt = 0;  // each test's first map shows its marker standing still
  LevelReadFromJson::drawing_Gap = 0;
}

void GameFixture::TearDown() {
  // The director is reset before the pointers are cleared. Both are borrowed from the running
  // scene and must not be used after this.
  eng::Director::reset();
  scene_ = nullptr;
  controller_ = nullptr;
  // With an error code, a failed removal does not throw, so leftover files cannot fail a test that
  // has passed.
  std::error_code ec;
  fs::remove_all(fs::path(overlayDir_).parent_path(), ec);
}

std::string GameFixture::writeLevelFile(const TestLevel& level) {
  std::ostringstream json;
  json << "{\"target\": " << level.target << ", \"gap\": " << level.gap
       << ", \"move\": " << level.moves << ", \"a\": [";
  // The file lists rows from the bottom up and the art from the top down. File row 0 reads
  // board[7], and file row 15 reads reservoir[0].
  for (int row = 0; row < 16; ++row) {
    json << (row ? ", [" : "[");
    for (int col = 0; col < 8; ++col) {
      int value = 1;
      if (row < 8) {
        char ch = level.board.empty() ? '?' : level.board[7 - row][col];
        int kind = kindOf(ch);
        // Explicit codes override the art. Without them '.' gives 0, '6' gives 6 and other cells
        // keep 1. In levels 1-4 the colour itself is written, so '3' becomes 3 in level 2 but 1 in
        // level 5.
        if (!level.codes.empty()) value = level.codes[7 - row][col];
        else if (kind == 0) value = 0;
        else if (kind >= 6 && kind <= 8) value = kind;
        // Levels 1-4 take their starting colours from the file.
        if (level.number <= 4 && level.codes.empty())
          value = (kind >= 1 && kind <= 5) ? kind : (kind == 0 ? 0 : 1);
      } else if (!level.reservoir.empty() && level.reservoir[15 - row][col] == '.') {
        // In the reservoir only holes matter to the file; the colours there are set later by
        // startLevel().
        value = 0;
      }
      json << (col ? ", " : "") << value;
    }
    json << "]";
  }
  json << "], \"target_2\": [";
  // The list is always 22 entries long: goals {0, 5} become 0, 5 and twenty zeros.
  for (int i = 0; i < 22; ++i)
    json << (i ? ", " : "") << (i < int(level.goals.size()) ? level.goals[i] : 0);
  json << "], \"b\": [";
  for (int row = 0; row < 8; ++row) {
    json << (row ? ", [" : "[");
    for (int col = 0; col < 8; ++col)
      json << (col ? ", " : "") << (level.stones.empty() ? 0 : level.stones[7 - row][col]);
    json << "]";
  }
  json << "]}";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the game opens the file.
  std::ofstream(fs::path(overlayDir_) / "Level" / (std::to_string(level.number) + ".json"))
      << json.str();
  return json.str();
}

bool GameFixture::startLevel(const TestLevel& level) {
  // Seeding comes before the scene is created because creation draws random colours; the same seed
  // then gives the same board.
  eng::seedRandom(level.seed);
  writeLevelFile(level);
  if (level.playedBefore && level.number >= 1 && level.number <= 4)
    CandyChain::no_of_stars[level.number - 1] = 1;

  Controller::levelNo = level.number;
  eng::RefPtr<eng::Scene> scene = Controller::createScene();
  // Force the drawn colours (levels 5+ draw random ones) before the candy records are made.
  for (int row = 0; row < 16; ++row) {
    const std::vector<std::string>& rows = row < 8 ? level.board : level.reservoir;
    if (rows.empty()) continue;
    for (int col = 0; col < 8; ++col) {
      char c = row < 8 ? rows[7 - row][col] : rows[15 - row][col];
      int kind = kindOf(c);
      // '?' keeps the colour the game drew, so a board can mix fixed and random cells.
      if (kind == -100) continue;
      // Objects and bombs are placed after the start: the record starts as a colour.
      LevelReadFromJson::level_Array[row][col] = (kind >= 6 || kind == 12) ? 1 : kind;
    }
  }
  if (!openScreen(scene)) return false;
  // Colour bombs from the art ('*'); objects come from the level's tile codes.
  for (int row = 0; row < 8 && !level.board.empty(); ++row)
    for (int col = 0; col < 8; ++col)
      if (level.board[7 - row][col] == '*') setCandy(row, col, 12, 4);
  // The bombs are in place before this wait. Without skipIntro the function returns while the
  // introduction may still be running, and the test must do its own waiting.
  if (level.skipIntro && !settle(10.0)) {
    ADD_FAILURE() << "the level did not settle after its introduction";
    return false;
  }
  return true;
}

bool GameFixture::openScreen(eng::Scene* scene) {
  eng::Director::get()->runWithScene(scene);
  scene_ = scene;
  // One frame lets the scene build its board. Only after it can the controller and its gameScene
  // be checked.
  frames(1);
  // The controller has to be the scene's first child. A scene without children, or with another
  // type in that place, leaves the pointer null and is reported below.
  controller_ = scene_->getChildren().empty()
                    ? nullptr
                    : dynamic_cast<Controller*>(scene_->getChildren()[0].get());
  if (!controller_ || !controller_->gameScene) {
    ADD_FAILURE() << "level " << Controller::levelNo << ": the game screen was not built: "
                  << (controller_ ? controller_->levelError : "no game layer");
    return false;
  }
  return true;
}

GameScene* GameFixture::game() const { return controller_ ? controller_->gameScene : nullptr; }

eng::Vec2 GameFixture::cellCentre(int row, int col) const { return Utility::cellOnScreen(row, col); }

// Takes two frames in all. None is run after the finger lifts, so the caller must advance or
// settle before looking at the result.
void GameFixture::swipe(int row, int col, Dir dir, float distance) {
  eng::Vec2 p = cellCentre(row, col);
  eng::Vec2 d;
  switch (dir) {
    case Dir::Left: d = {-distance, 0}; break;
    case Dir::Right: d = {distance, 0}; break;
    case Dir::Up: d = {0, distance}; break;
    case Dir::Down: d = {0, -distance}; break;
  }
  eng::headless::touchDown(p);
  frames(1);
  eng::headless::touchMove(p + d);
  frames(1);
  eng::headless::touchUp(p + d);
}

void GameFixture::advance(double seconds) { eng::headless::advanceSeconds(seconds); }
void GameFixture::frames(int n) { eng::headless::advanceFrames(n); }

bool GameFixture::inputEnabled() {
  return eng::Director::get()->getEventDispatcher()->isEnabled();
}

bool GameFixture::boardBusy() { return GameScene::isBoardBusy(); }

bool GameFixture::settle(double maxSeconds) {
  // Game time is counted at 60 frames a second and rounded to the nearest frame, so 10.0 seconds
  // is 600 frames.
  int limit = int(maxSeconds * 60.0 + 0.5);
  // A few quiet frames in a row: the tick may start a new cascade right after one ends.
  int quiet = 0;
  for (int i = 0; i < limit; ++i) {
    frames(1);
    if (GameScene::isBoardSettled()) {
      if (++quiet >= 6) return true;
    } else {
      // A single busy frame starts the count again, so the six quiet frames must be consecutive.
      quiet = 0;
    }
  }
  return false;
}

// The first string is row 7, so kinds()[7] is the bottom row. A cell without a record shows as
// '?'.
std::vector<std::string> GameFixture::kinds() const {
  std::vector<std::string> rows;
  for (int row = 7; row >= 0; --row) {
    std::string line;
    for (int col = 0; col < 8; ++col) {
      Candy* c = GameScene::candy_List[row][col];
      line += c ? charOf(c->kind) : '?';
    }
    rows.push_back(line);
  }
  return rows;
}

std::vector<std::string> GameFixture::specials() const {
  std::vector<std::string> rows;
  for (int row = 7; row >= 0; --row) {
    std::string line;
    for (int col = 0; col < 8; ++col) {
      Candy* c = GameScene::candy_List[row][col];
      line += c ? char('0' + c->specialType) : '?';
    }
    rows.push_back(line);
  }
  return rows;
}

// Writes straight into the record without running any game rule, so a line made this way is not
// cleared here. The record must exist.
void GameFixture::setCandy(int row, int col, int kind, int specialType) {
  Candy* c = GameScene::candy_List[row][col];
  c->kind = kind;
  c->specialType = specialType;
  // An emptied cell has no sprite: its record changes but no picture is created. The tag is kept
  // equal to the kind.
  if (c->sprite) {
    c->sprite->setSpriteFrame(frameFor(kind, specialType));
    c->sprite->setTag(kind);
  }
}
