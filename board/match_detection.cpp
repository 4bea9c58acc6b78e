// Match detection: finds every run of three or more equal colours on the 8 x 8 playing area and
// sorts the runs into CandyChain's lists (threes, fours, fives and longer, T/L shapes).
//
// Detection never moves or removes a candy. When it finds anything it switches input off and
// raises Utility::fill_Matrix 0.32 s later through an action on the game board layer itself
// (the tick's busy test looks only at the layer's children, so the wait does not stall it).

#include <algorithm>
#include <cstdint>

#include "board/Candy.h"
#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "board/Utility.h"
#include "board/swap_rules.h"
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

// The playing area as the scans read it, taken once per detection: kinds in a flat array (no
// pointer chasing), and from per-colour bitboards (bit row * 8 + column set where the colour
// lies) the cells where three of one colour start: two shifts and two ands per direction.
struct Snapshot {
  Candy* cells[64];
  int kind[64];
  uint64_t horizontalStarts = 0;  // cells that start three of one colour to their right
  uint64_t verticalStarts = 0;    // cells that start three of one colour above them
};

constexpr uint64_t bit(int index) { return uint64_t(1) << index; }

void takeSnapshot(Snapshot& s) {
  uint64_t colour[board::kLastColour + 1] = {};
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const int i = r * 8 + c;
      Candy* candy = cell(r, c);
      s.cells[i] = candy;
      const int k = candy ? candy->kind : -1;
      s.kind[i] = k;
      if (isColour(k)) colour[k] |= bit(i);
    }
  // Starts of a horizontal three lie in columns 0..5 (the shifts must not wrap into the next row).
  constexpr uint64_t kColumnsZeroToFive = 0x3f3f3f3f3f3f3f3full;
  s.horizontalStarts = s.verticalStarts = 0;
  for (int k = board::kFirstColour; k <= board::kLastColour; ++k) {
    const uint64_t m = colour[k];
    s.horizontalStarts |= m & (m >> 1) & (m >> 2) & kColumnsZeroToFive;
    s.verticalStarts |= m & (m >> 8) & (m >> 16);
  }
}

// Cell indices (row * 8 + column) of the scans' flat run lists, entry for entry.
struct RunCells {
  std::vector<uint8_t> horizontal, vertical;
};

// The scan of one line: eight cells `step` apart from `first`. A run starts at a colour whose
// candy has a picture and the next two cells of the same kind; it takes every following cell of
// that kind. `starts` marks the cells where three of one colour begin along this direction.
void scanLine(const Snapshot& s, int first, int step, uint64_t starts,
              std::vector<eng::RefPtr<Candy>>& runs, std::vector<uint8_t>* cells) {
  int j = 0;
  while (j <= 5) {
    const int i = first + j * step;
    const int k = s.kind[i];
    if ((starts & bit(i)) && s.cells[i]->sprite) {
      for (; j < 8 && s.kind[first + j * step] == k; ++j) {
        const int at = first + j * step;
        runs.emplace_back(s.cells[at]);
        if (cells) cells->push_back(uint8_t(at));
      }
    } else {
      ++j;
    }
  }
}

void scanRows(const Snapshot& s, std::vector<eng::RefPtr<Candy>>& runs,
              std::vector<uint8_t>* cells) {
  runs.clear();
  if (cells) cells->clear();
  if (!s.horizontalStarts) return;
  for (int r = 0; r < 8; ++r)
    if ((s.horizontalStarts >> (r * 8)) & 0xffu) scanLine(s, r * 8, 1, s.horizontalStarts, runs, cells);
}

void scanColumns(const Snapshot& s, std::vector<eng::RefPtr<Candy>>& runs,
                 std::vector<uint8_t>* cells) {
  runs.clear();
  if (cells) cells->clear();
  if (!s.verticalStarts) return;
  constexpr uint64_t kColumnZero = 0x0101010101010101ull;
  for (int c = 0; c < 8; ++c)
    if (s.verticalStarts & (kColumnZero << c)) scanLine(s, c, 8, s.verticalStarts, runs, cells);
}

// Match groups are small vectors made and dropped up to fifty times a second: the groups of the
// last detection are kept empty here and reused, so a detection allocates nothing once warm.
std::vector<CandyChain::MatchGroup>& spareGroups() {
  static std::vector<CandyChain::MatchGroup> spare;
  return spare;
}

CandyChain::MatchGroup newGroup() {
  auto& spare = spareGroups();
  if (spare.empty()) {
    CandyChain::MatchGroup g;
    g.reserve(8);
    return g;
  }
  CandyChain::MatchGroup g = std::move(spare.back());
  spare.pop_back();
  return g;
}

// Empties a match list, keeping its groups' storage for the next detection.
void recycle(std::vector<CandyChain::MatchGroup>& list) {
  auto& spare = spareGroups();
  for (auto& g : list) {
    g.clear();
    spare.push_back(std::move(g));
  }
  list.clear();
}

// Removes the groups whose bit is set in `merged` (bit n: group n), keeping the order of the rest.
void dropMerged(std::vector<CandyChain::MatchGroup>& list, uint32_t merged) {
  if (!merged) return;
  size_t keep = 0;
  for (size_t n = 0; n < list.size(); ++n) {
    if (merged >> n & 1u) {
      list[n].clear();
      spareGroups().push_back(std::move(list[n]));
    } else {
      if (keep != n) list[keep] = std::move(list[n]);
      ++keep;
    }
  }
  list.resize(keep);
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
// files each: up to four into `small`, five or more into the colour-bomb list. With the runs'
// cell indices given, the cells of the colour-bomb groups are added to `bombCells`.
template <class SameLine>
void fileGroups(const std::vector<eng::RefPtr<Candy>>& runs, const std::vector<uint8_t>* cells,
                std::vector<CandyChain::MatchGroup>& small, uint64_t& bombCells,
                int8_t* groupOfCell, SameLine follows) {
  recycle(small);
  size_t i = 0;
  while (i < runs.size()) {
    CandyChain::MatchGroup group = newGroup();
    group.push_back(runs[i].get());
    size_t j = i + 1;
    while (j < runs.size() && follows(group.back(), runs[j].get()))
      group.push_back(runs[j++].get());
    if (group.size() >= 5) {
      if (cells)
        for (size_t n = i; n < j; ++n) bombCells |= bit((*cells)[n]);
      CandyChain::ColorBombList.push_back(std::move(group));
    } else {
      if (cells && groupOfCell)
        for (size_t n = i; n < j; ++n) groupOfCell[(*cells)[n]] = int8_t(small.size());
      small.push_back(std::move(group));
    }
    i = j;
  }
}

// The wait that raises the refill flag. The last one is run again when nothing holds it any more
// (it has finished: the usual case, a detection after the board settled); while it still runs,
// a new one is made, as every detection has always started a wait of its own.
eng::Action* refillWait() {
  static eng::ActionPtr last;
  if (!last || last->getReferenceCount() > 1)
    last = eng::act::tagged(eng::act::sequence({eng::act::delay(kRefillDelay),
                                                eng::act::call([] { Utility::fill_Matrix = true; })}),
                            GameScene::kBoardBookkeepingTag);
  return last.get();
}

bool followsInRow(const Candy* prev, const Candy* next) {
  return next->kind == prev->kind && next->row == prev->row && next->column == prev->column + 1;
}

bool followsInColumn(const Candy* prev, const Candy* next) {
  return next->kind == prev->kind && next->column == prev->column && next->row == prev->row + 1;
}

}  // namespace

void Utility::detectHorizontalMatches() {
  Snapshot s;
  takeSnapshot(s);
  scanRows(s, horizontalRuns, nullptr);
}

void Utility::detectVerticalMatches() {
  Snapshot s;
  takeSnapshot(s);
  scanColumns(s, verticalRuns, nullptr);
}

void Utility::createhorizontalList(Utility& record) {
  uint64_t unused = 0;
  fileGroups(record.horizontalRuns, nullptr, CandyChain::candyhorizonatallist, unused, nullptr,
             followsInRow);
}

void Utility::createVerticalList(Utility& record) {
  uint64_t unused = 0;
  fileGroups(record.verticalRuns, nullptr, CandyChain::candyverticalList, unused, nullptr,
             followsInColumn);
}

void Utility::createTLlist(Candy* crossing) {
  auto& horizontals = CandyChain::candyhorizonatallist;
  auto& verticals = CandyChain::candyverticalList;
  auto h = std::find_if(horizontals.begin(), horizontals.end(),
                        [&](const CandyChain::MatchGroup& g) { return groupHas(g, crossing); });
  if (h == horizontals.end()) return;

  CandyChain::MatchGroup shape = newGroup();
  shape.assign(h->begin(), h->end());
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
  // The working record and its index lists keep their storage from call to call; the record
  // lets go of its candies before returning, as a fresh one would.
  static Utility work;
  static RunCells cells;
  Snapshot s;
  takeSnapshot(s);

  all_CandyMatches.clear();
  recycle(CandyChain::T_LCandyList);
  CandyChain::specialCandyPositions.clear();
  recycle(CandyChain::row_Eliminator);
  recycle(CandyChain::column_Eliminator);
  recycle(CandyChain::ColorBombList);

  scanRows(s, work.horizontalRuns, &cells.horizontal);
  scanColumns(s, work.verticalRuns, &cells.vertical);

  if (!work.horizontalRuns.empty() || !work.verticalRuns.empty()) {
    // The board is about to change under the player's finger: no input until the refill ends.
    eng::Director::get()->getEventDispatcher()->setEnabled(false);
    if (GameScene::gamePlayLayer) GameScene::gamePlayLayer->runAction(refillWait());
    all_CandyMatches.insert(all_CandyMatches.end(), work.verticalRuns.begin(),
                            work.verticalRuns.end());
    all_CandyMatches.insert(all_CandyMatches.end(), work.horizontalRuns.begin(),
                            work.horizontalRuns.end());
  }

  // Beside the lists of threes and fours: which group (by its place in the list) holds each cell.
  int8_t horizontalOf[64], verticalOf[64];
  std::fill(std::begin(horizontalOf), std::end(horizontalOf), int8_t(-1));
  std::fill(std::begin(verticalOf), std::end(verticalOf), int8_t(-1));
  uint64_t bombCells = 0;
  fileGroups(work.horizontalRuns, &cells.horizontal, CandyChain::candyhorizonatallist, bombCells,
             horizontalOf, followsInRow);
  fileGroups(work.verticalRuns, &cells.vertical, CandyChain::candyverticalList, bombCells,
             verticalOf, followsInColumn);

  // T and L shapes: a crossing cell (in a horizontal and a vertical run) that is not part of a
  // run of five or more merges its horizontal group, then the other cells of its vertical group,
  // into one shape (as createTLlist does, found through the tables instead of by search). Merged
  // groups leave their lists after the walk, so the tables' places stay valid during it; groups
  // are disjoint, so each cell has at most one of each.
  uint64_t inHorizontal = 0;
  for (uint8_t i : cells.horizontal) inHorizontal |= bit(i);
  uint32_t mergedH = 0, mergedV = 0;  // bit n: group n of the list has been merged
  auto& horizontals = CandyChain::candyhorizonatallist;
  auto& verticals = CandyChain::candyverticalList;
  for (size_t n = 0; n < work.verticalRuns.size(); ++n) {
    const int at = cells.vertical[n];
    if (!(inHorizontal & bit(at)) || (bombCells & bit(at))) continue;
    const int h = horizontalOf[at];
    if (h < 0 || (mergedH >> h & 1u)) continue;
    Candy* crossing = work.verticalRuns[n].get();
    CandyChain::MatchGroup shape = newGroup();
    shape.assign(horizontals[size_t(h)].begin(), horizontals[size_t(h)].end());
    const int v = verticalOf[at];
    if (v >= 0 && !(mergedV >> v & 1u)) {
      for (Candy* member : verticals[size_t(v)]) {
        if (member == crossing) {
          CandyChain::specialCandyPositions.emplace_back(member);
        } else {
          shape.push_back(member);
        }
      }
      mergedV |= 1u << v;
    }
    CandyChain::T_LCandyList.push_back(std::move(shape));
    mergedH |= 1u << h;
  }
  dropMerged(horizontals, mergedH);
  dropMerged(verticals, mergedV);

  moveFours(CandyChain::candyhorizonatallist, CandyChain::row_Eliminator);
  moveFours(CandyChain::candyverticalList, CandyChain::column_Eliminator);
  work.horizontalRuns.clear();
  work.verticalRuns.clear();
}

bool Utility::has_ChainatColumnRow(int row, int column, int kind) {
  return board::hasLineThrough(kindAt, row, column, kind);
}

bool Utility::check_valid_RowColumn_Swap(int row, int column) {
  if (row < 0 || row > 7 || column < 0 || column > 7) return false;
  const Candy* c = cell(row, column);
  return c && c->sprite;
}
