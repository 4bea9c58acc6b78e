// CandyChain: the match lists of the last detection, and the progress arrays.
//
// Never instantiated. A match group is a list of plain candy pointers in scan order (left to
// right for horizontal runs, bottom to top for vertical ones). After a detection:
//   candyhorizonatallist / candyverticalList  runs of exactly 3
//   row_Eliminator      horizontal runs of exactly 4 (become column-clearing specials)
//   column_Eliminator   vertical runs of exactly 4 (become row-clearing specials)
//   ColorBombList       runs of 5 or more, horizontal ones first
//   T_LCandyList        T, L and cross shapes: a horizontal run then the other cells of the
//                       vertical run crossing it
//   specialCandyPositions  the crossing cell of each T/L group, in the same order
#pragma once

#include <vector>

#include "engine/ref.h"

class Candy;

class CandyChain : public eng::Ref {
 public:
  using MatchGroup = std::vector<Candy*>;

  ~CandyChain() override;

  // Fields of the level attempt's owner (board/BoardState.h), reset when an attempt starts.
  static std::vector<MatchGroup>& candyhorizonatallist;
  static std::vector<MatchGroup>& candyverticalList;
  static std::vector<MatchGroup>& ColorBombList;
  static std::vector<MatchGroup>& row_Eliminator;
  static std::vector<MatchGroup>& column_Eliminator;
  static std::vector<MatchGroup>& T_LCandyList;
  static std::vector<eng::RefPtr<Candy>>& specialCandyPositions;

  // ===== Progress (stars and best score per level; defined and maintained in progress/) =====
  // These last across levels: they are the player's progress, not a level's state.
  static int no_of_stars[192];
  static int bestScores[192];
  // ===== end of progress block ==============================================================
};
