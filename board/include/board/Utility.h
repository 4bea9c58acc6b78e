// Utility: match detection on the 8 x 8 playing area and the small board helpers.
//
// A detection (detectHorz_VertMatches) scans the board for runs of three or more equal colours
// (kinds 1..5) and sorts them into the match lists of CandyChain; it also fills all_CandyMatches
// and, when anything was found, switches input off and raises fill_Matrix 0.32 s later (an
// action on GameScene::gamePlayLayer, so the game tick sees the board as busy until then).
// An instance is only the scan's working record: the two flat run lists. The static lists and
// flags are fields of the level attempt's owner (board/BoardState.h).
#pragma once

#include <vector>

#include "engine/geometry.h"
#include "engine/ref.h"

class Candy;
namespace eng {
class Node;
}

class Utility : public eng::Ref {
 public:
  Utility();
  ~Utility() override;

  /// Every cell of every horizontal run, runs in scan order (row by row, left to right).
  std::vector<eng::RefPtr<Candy>> horizontalRuns;
  /// Every cell of every vertical run, runs in scan order (column by column, bottom to top).
  std::vector<eng::RefPtr<Candy>> verticalRuns;

  /// Members of every run of the last detection: vertical ones first, then horizontal ones.
  static std::vector<eng::RefPtr<Candy>>& all_CandyMatches;
  /// A refill is due (raised 0.32 s after a detection that found runs).
  static bool& fill_Matrix;

  /// Centre of cell (row, column) on the board layer, reservoir rows included; follows
  /// LevelReadFromJson::drawing_Gap. On the design screen the board layer is the screen; see
  /// cellOnScreen for where a finger touches the cell.
  static eng::Vec2 get_X_and_Y(int row, int column);
  /// Works out how the board is drawn on this screen, for the level just read (its cells and
  /// shift): 1 : 1 up to the design screen's height; on a taller screen larger, to fill the room
  /// between the heads-up display and the bottom of the screen up to the screen's width, scaled
  /// about the centre of the cells. The game screen calls it as it is built.
  static void layOutBoard();
  /// How much larger than its board-layer size the board is drawn (1 on the design screen).
  static float boardScale();
  /// A point of the board layer (where get_X_and_Y and every board picture place things) on the
  /// screen, and back. The identity while the board is drawn 1 : 1.
  static eng::Vec2 boardToScreen(eng::Vec2 boardPoint);
  static eng::Vec2 screenToBoard(eng::Vec2 screenPoint);
  /// The centre of cell (row, column) on the screen: where a finger touches it.
  static eng::Vec2 cellOnScreen(int row, int column);
  /// Gives a layer of board pictures the board's scale and place.
  static void placeBoardLayer(eng::Node* layer);
  /// How much larger the heads-up display is drawn: 1 on screens up to the design's 1136 high,
  /// growing with a taller screen's height to 1.2 (phones in portrait use the height).
  static float hudScale();
  /// How far the board sits below the centre of a tall screen (0 up to 1136 high): the larger
  /// heads-up display takes room at the top, and the board moves down by half of it, keeping
  /// the bands above and below it as even as on the design screen.
  static float boardDrop();

  /// Full detection: rebuilds every match list from the current board.
  static void detectHorz_VertMatches();
  /// The two scans; each empties its own run list first.
  void detectHorizontalMatches();
  void detectVerticalMatches();
  /// Split a record's horizontal / vertical run list into groups and file them.
  static void createhorizontalList(Utility& record);
  static void createVerticalList(Utility& record);
  /// T/L merge for one crossing cell.
  static void createTLlist(Candy* crossing);

  /// Whether a candy of `kind` at (row, column) would stand in a line of three (by kinds only;
  /// the cell's own kind is not looked at). False for kinds outside 1..5.
  static bool has_ChainatColumnRow(int row, int column, int kind);
  /// True when (row, column) is in the playing area and its candy has a sprite.
  static bool check_valid_RowColumn_Swap(int row, int column);
};
