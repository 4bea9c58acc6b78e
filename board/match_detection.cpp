// Match detection: finds every run of three or more equal colours on the 8 x 8 playing area and
// sorts the runs into CandyChain's lists (threes, fours, fives and longer, T/L shapes).
//
// Detection never moves or removes a candy. When it finds anything it switches input off and
// raises Utility::fill_Matrix 0.32 s later through an action on the game board layer itself
// (the tick's busy test looks only at the layer's children, so the wait does not stall it).

#include <algorithm>

#include "board/Candy.h"
#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "board/Utility.h"
#include "engine/actions.h"
#include "engine/director.h"


CandyChain::~CandyChain() = default;

Utility::Utility() = default;
Utility::~Utility() = default;

namespace {

constexpr float kRefillDelay = 0.32f;

inline Candy* cell(int row, int column) { return GameScene::candy_List[row][column]; }
inline int kindAt(int row, int column) {
  const Candy* c = cell(row, column);
  return c ? c->kind : -1;
}
using board::isColour;

bool groupHas(const CandyChain::MatchGroup& group, const Candy* candy) {
  return std::find(group.begin(), group.end(), candy) != group.end();
}

bool listHas(const std::vector<eng::RefPtr<Candy>>& list, const Candy* candy) {
  for (const auto& c : list)
    if (c.get() == candy) return true;
  return false;
}

// Moves every group of exactly four from `threes` to the back of `fours`, keeping the order of
// the rest.
void moveFours(std::vector<CandyChain::MatchGroup>& threes,
               std::vector<CandyChain::MatchGroup>& fours) {
  auto keep = threes.begin();
  for (auto it = threes.begin(); it != threes.end(); ++it) {
    if (it->size() == 4) {
      fours.push_back(std::move(*it));
    } else {
      if (keep != it) *keep = std::move(*it);
      ++keep;
    }
  }
  threes.erase(keep, threes.end());
}

// Splits a flat run list into groups of consecutive cells (same kind, same line, next cell) and
// files each: up to four into `small`, five or more into the colour-bomb list.
template <class SameLine>
void fileGroups(const std::vector<eng::RefPtr<Candy>>& runs,
                std::vector<CandyChain::MatchGroup>& small, SameLine follows) {
  small.clear();
  size_t i = 0;
  while (i < runs.size()) {
    CandyChain::MatchGroup group{runs[i].get()};
    size_t j = i + 1;
    while (j < runs.size() && follows(group.back(), runs[j].get()))
      group.push_back(runs[j++].get());
    if (group.size() >= 5) {
      CandyChain::ColorBombList.push_back(std::move(group));
    } else {
      small.push_back(std::move(group));
    }
    i = j;
  }
}

}  // namespace

void Utility::detectHorizontalMatches() {
  horizontalRuns.clear();
  for (int r = 0; r < 8; ++r) {
    int j = 0;
    while (j <= 5) {
      Candy* first = cell(r, j);
      const int k = first ? first->kind : -1;
      if (isColour(k) && first->sprite && kindAt(r, j + 1) == k && kindAt(r, j + 2) == k) {
        while (j < 8 && kindAt(r, j) == k) horizontalRuns.emplace_back(cell(r, j++));
      } else {
        ++j;
      }
    }
  }
}

void Utility::detectVerticalMatches() {
  verticalRuns.clear();
  for (int c = 0; c < 8; ++c) {
    int i = 0;
    while (i <= 5) {
      Candy* first = cell(i, c);
      const int k = first ? first->kind : -1;
      if (isColour(k) && first->sprite && kindAt(i + 1, c) == k && kindAt(i + 2, c) == k) {
        while (i < 8 && kindAt(i, c) == k) verticalRuns.emplace_back(cell(i++, c));
      } else {
        ++i;
      }
    }
  }
}

void Utility::createhorizontalList(Utility& record) {
  fileGroups(record.horizontalRuns, CandyChain::candyhorizonatallist,
             [](const Candy* prev, const Candy* next) {
               return next->kind == prev->kind && next->row == prev->row &&
                      next->column == prev->column + 1;
             });
}

void Utility::createVerticalList(Utility& record) {
  fileGroups(record.verticalRuns, CandyChain::candyverticalList,
             [](const Candy* prev, const Candy* next) {
               return next->kind == prev->kind && next->column == prev->column &&
                      next->row == prev->row + 1;
             });
}

void Utility::createTLlist(Candy* crossing) {
  auto& horizontals = CandyChain::candyhorizonatallist;
  auto& verticals = CandyChain::candyverticalList;
  auto h = std::find_if(horizontals.begin(), horizontals.end(),
                        [&](const CandyChain::MatchGroup& g) { return groupHas(g, crossing); });
  if (h == horizontals.end()) return;

  CandyChain::MatchGroup shape = *h;
  for (auto v = verticals.begin(); v != verticals.end();) {
    if (!groupHas(*v, crossing)) {
      ++v;
      continue;
    }
    for (Candy* member : *v) {
      if (member == crossing) {
        CandyChain::specialCandyPositions.emplace_back(member);
      } else {
        shape.push_back(member);
      }
    }
    v = verticals.erase(v);
  }
  CandyChain::T_LCandyList.push_back(std::move(shape));
  horizontals.erase(h);
}

void Utility::detectHorz_VertMatches() {
  Utility work;
  all_CandyMatches.clear();
  CandyChain::T_LCandyList.clear();
  CandyChain::specialCandyPositions.clear();
  CandyChain::row_Eliminator.clear();
  CandyChain::column_Eliminator.clear();
  CandyChain::ColorBombList.clear();

  work.detectHorizontalMatches();
  work.detectVerticalMatches();

  if (!work.horizontalRuns.empty() || !work.verticalRuns.empty()) {
    // The board is about to change under the player's finger: no input until the refill ends.
    eng::Director::get()->getEventDispatcher()->setEnabled(false);
    if (GameScene::gamePlayLayer) {
      GameScene::gamePlayLayer->runAction(eng::act::tagged(
          eng::act::sequence({eng::act::delay(kRefillDelay),
                              eng::act::call([] { Utility::fill_Matrix = true; })}),
          GameScene::kBoardBookkeepingTag));
    }
    all_CandyMatches.insert(all_CandyMatches.end(), work.verticalRuns.begin(),
                            work.verticalRuns.end());
    all_CandyMatches.insert(all_CandyMatches.end(), work.horizontalRuns.begin(),
                            work.horizontalRuns.end());
  }

  createhorizontalList(work);
  createVerticalList(work);

  // T and L shapes: a crossing cell that is not part of a run of five or more.
  for (const auto& b : work.verticalRuns) {
    Candy* crossing = b.get();
    if (!listHas(work.horizontalRuns, crossing)) continue;
    const bool inBomb =
        std::any_of(CandyChain::ColorBombList.begin(), CandyChain::ColorBombList.end(),
                    [&](const CandyChain::MatchGroup& g) { return groupHas(g, crossing); });
    if (inBomb) continue;
    createTLlist(crossing);
  }

  moveFours(CandyChain::candyhorizonatallist, CandyChain::row_Eliminator);
  moveFours(CandyChain::candyverticalList, CandyChain::column_Eliminator);
}

bool Utility::has_ChainatColumnRow(int row, int column, int kind) {
  if (!isColour(kind) || !board::inPlayArea(row, column)) return false;
  int count = 1;
  for (int c = column - 1; c >= 0 && kindAt(row, c) == kind; --c) ++count;
  for (int c = column + 1; c <= 7 && kindAt(row, c) == kind; ++c) ++count;
  if (count >= 3) return true;
  count = 1;
  for (int r = row - 1; r >= 0 && kindAt(r, column) == kind; --r) ++count;
  for (int r = row + 1; r <= 7 && kindAt(r, column) == kind; ++r) ++count;
  return count >= 3;
}

bool Utility::check_valid_RowColumn_Swap(int row, int column) {
  if (row < 0 || row > 7 || column < 0 || column > 7) return false;
  const Candy* c = cell(row, column);
  return c && c->sprite;
}
