// GameFixture: plays a real level headless from a tiny level described in ASCII art.
//
//   TestLevel level;
//   level.number = 5;
//   level.board = {"12345123",   // row 7 (top)
//                  ...,
//                  "11211345"};  // row 0 (bottom)
//   startLevel(level);            // screen built, introduction over, board settled
//   swipe(0, 2, Dir::Left);       // the candy at row 0, column 2 moves left
//   settle();
//   EXPECT_EQ(kinds()[7], "........");
//
// Board characters: '1'..'5' colours, '.' hole (tile code 0), '6' '7' '8' collectable objects
// (their cell gets tile code 6-8 so the level draws the object), '*' colour bomb, '?' a random
// colour chosen by the game. Specials are set after the start with setCandy().
// The fixture writes the level file into a temporary overlay folder, keeps the settings store in
// a temporary file, and uses the generated asset pack when present; any frame the pack lacks is
// registered as a plain placeholder so the tests never depend on the art.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_judge.h"
#include "engine/geometry.h"

class GameScene;
class Controller;
namespace eng {
class Scene;
}

struct TestLevel {
  int number = 5;
  int moves = 20;
  int target = 5000;
  int gap = 0;
  /// Goal counts by goal kind (entry i = kind i + 1); padded with zeros to 22.
  std::vector<int> goals;
  /// 8 rows, top row (row 7) first, 8 characters each (see above). Empty = all random colours.
  std::vector<std::string> board;
  /// Tile codes, top row first, 8 per row. Empty = 1 for every cell, 0 under '.'.
  std::vector<std::vector<int>> codes;
  /// Stone values, top row first, 8 per row. Empty = none.
  std::vector<std::vector<int>> stones;
  /// Reservoir rows 15..8 (top first), same characters as the board. Empty = random colours.
  std::vector<std::string> reservoir;
  /// Wait out the goal introduction and settle the board before returning.
  bool skipIntro = true;
  /// Levels 1-4: count the level as played before (no first-play guide).
  bool playedBefore = true;
  unsigned seed = 7;
};

class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// Opens the level's game screen headless. False (with a test failure) if it could not.
  bool startLevel(const TestLevel& level);
  /// Runs a game screen made by Controller::createScene() and waits for its board to be built.
  /// False (with a test failure naming the level file's fault) when it was not.
  bool openScreen(eng::Scene* scene);
  /// Writes the level file for `level` into the overlay folder and returns its JSON text.
  std::string writeLevelFile(const TestLevel& level);
  /// Swipe from the centre of cell (row, col): touch down, move 40 points the next frame, lift
  /// on the frame after.
  void swipe(int row, int col, Dir dir, float distance = 40.0f);
  void advance(double seconds);
  void frames(int n);
  /// Advances until input is on and no child of the board layer is busy (max seconds). True
  /// when settled.
  bool settle(double maxSeconds = 30.0);
  /// The board's kinds as text rows, top row (row 7) first: '1'..'5', '.' hole, '-' empty,
  /// '#' stone, '6'..'8' objects, '*' colour bomb.
  std::vector<std::string> kinds() const;
  /// Special types as text rows, top row first: '0'..'4'.
  std::vector<std::string> specials() const;
  /// Sets a candy's kind and special type and gives it the matching picture.
  void setCandy(int row, int col, int kind, int specialType = 0);
  /// True when some child of the board layer runs an action not tagged 2000 or 3000.
  static bool boardBusy();
  /// Input dispatching is on.
  static bool inputEnabled();
  eng::Vec2 cellCentre(int row, int col) const;

  GameScene* game() const;
  Controller* controller() const { return controller_; }

  std::string overlayDir_;
  std::string settingsFile_;
  eng::Scene* scene_ = nullptr;
  Controller* controller_ = nullptr;
};
