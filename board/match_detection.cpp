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

// The playing area as the scans read it, taken once per detection. Bit n of a mask is cell n,
// numbered row by row (n = row * 8 + column); the vertical scan reads its results transposed
// (n = column * 8 + row), so that in both directions the lowest bit comes first in scan order.
// Per direction:
//   same    cells of the same colour as the cell before them on their line (never a line's first)
//   starts  the first cell of each run (a run goes on through the `same` cells after it)
struct Lines {
  uint64_t same = 0, starts = 0;
};

struct Snapshot {
  Candy* cells[64];
  Lines rows, columns;  // `columns` numbered column by column
};

constexpr uint64_t bit(int index) { return uint64_t(1) << index; }

// Cell index (row * 8 + column) of bit `n` of a mask numbered column by column.
constexpr int cellOfColumnBit(int n) { return (n & 7) << 3 | n >> 3; }

// The 8 x 8 bit matrix mirrored on its diagonal: bit row * 8 + column moves to column * 8 + row
// (three exchanges of ever larger blocks).
constexpr uint64_t transposed(uint64_t x) {
  uint64_t t = (x ^ (x >> 7)) & 0x00aa00aa00aa00aaull;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000cccc0000ccccull;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000f0f0f0f0ull;
  return x ^ t ^ (t << 28);
}

// The line scan starts a run at a colour cell with a picture and the same colour in the next two
// cells, and takes the run to the end of that colour; a cell without a picture is skipped, so a
// run starts at the first cell of a line of one colour that may start one. Bitwise, along lines
// of cells `step` bits apart (1: rows, 8: columns):
//   lineStarts   cells with the same colour in the next two cells (`same` filled in too)
//   finishRuns   from the ones of those with a picture, a fill to the end of their colour
template <int step>
uint64_t lineStarts(const uint64_t (&colour)[board::kLastColour + 1], Lines& l) {
  // Shifts along a row must not reach into the next row; shifts along a column fall off the
  // board by themselves.
  constexpr uint64_t kNotFirst = step == 1 ? ~0x0101010101010101ull : ~uint64_t(0);
  constexpr uint64_t kMayStart = step == 1 ? 0x3f3f3f3f3f3f3f3full : ~uint64_t(0);
  uint64_t threes = 0, same = 0;
  for (int k = board::kFirstColour; k <= board::kLastColour; ++k) {
    const uint64_t m = colour[k];
    same |= m & (m << step);
    threes |= m & (m >> step) & (m >> 2 * step);
  }
  l.same = same & kNotFirst;
  return threes & kMayStart;
}

// `same` holds no line's first cell, so the fill (in doubling steps of 1, 2, then 4 cells)
// never runs on into the next line.
template <int step>
void finishRuns(uint64_t starts, Lines& l) {
  uint64_t g = starts, p = l.same;
  g |= p & (g << step);
  p &= p << step;
  g |= p & (g << 2 * step);
  p &= p << 2 * step;
  g |= p & (g << 4 * step);
  l.starts = g & ~((g << step) & l.same);
}

void takeSnapshot(Snapshot& s) {
  // Slot 0 gathers every kind that is not a colour.
  uint64_t colour[board::kLastColour + 1] = {};
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const int i = r * 8 + c;
      Candy* candy = cell(r, c);
      s.cells[i] = candy;
      if (!candy) continue;
      const int k = candy->kind;
      colour[isColour(k) ? k : 0] |= bit(i);
    }
  Lines up;
  const uint64_t acrossStarts = lineStarts<1>(colour, s.rows);
  const uint64_t upStarts = lineStarts<8>(colour, up);
  // Only a cell that may start a run needs its picture looked at (most boards have none).
  uint64_t pictures = 0;
  for (uint64_t m = acrossStarts | upStarts; m; m &= m - 1) {
    const int i = __builtin_ctzll(m);
    if (s.cells[i]->sprite) pictures |= bit(i);
  }
  finishRuns<1>(acrossStarts & pictures, s.rows);
  finishRuns<8>(upStarts & pictures, up);
  s.columns = Lines{transposed(up.same), transposed(up.starts)};
}

// A stretch of a flat run list: `length` entries from `first`.
struct Group {
  uint8_t first, length;
};

// One direction's runs: the flat list of cells (row * 8 + column) in scan order, and its groups.
struct RunList {
  uint8_t cell[64];
  Candy* candy[64];  // the record at each entry's cell
  int count = 0;
  Group group[64];
  int groups = 0;
};

// Lists the cells of the runs of one direction in scan order. While every record in a run has
// its own cell in its row and column fields (as swaps and falls keep them), every run is one
// group; otherwise the groups are rebuilt from those fields, as a walk of the flat list does
// (the next entry joins while it has the same kind, the same line and the next place on it).
void listRuns(const Snapshot& s, const Lines& l, bool vertical, RunList& out) {
  out.count = out.groups = 0;
  bool inPlace = true;
  for (uint64_t m = l.starts; m; m &= m - 1) {
    const int n = __builtin_ctzll(m);
    // The run goes on while the next cell has the same colour (a line's first cell never has).
    const int length = 1 + __builtin_ctzll(~(l.same >> (n + 1)));
    out.group[out.groups++] = Group{uint8_t(out.count), uint8_t(length)};
    for (int j = 0; j < length; ++j) {
      const int at = vertical ? cellOfColumnBit(n + j) : n + j;
      Candy* candy = s.cells[at];
      inPlace &= candy->row == at >> 3 && candy->column == (at & 7);
      out.candy[out.count] = candy;
      out.cell[out.count++] = uint8_t(at);
    }
  }
  if (inPlace) return;
  out.groups = 0;
  for (int i = 0; i < out.count;) {
    int j = i + 1;
    for (; j < out.count; ++j) {
      const Candy* prev = out.candy[j - 1];
      const Candy* next = out.candy[j];
      const bool follows =
          next->kind == prev->kind &&
          (vertical ? next->column == prev->column && next->row == prev->row + 1
                    : next->row == prev->row && next->column == prev->column + 1);
      if (!follows) break;
    }
    out.group[out.groups++] = Group{uint8_t(i), uint8_t(j - i)};
    i = j;
  }
}

// The flat run list of one direction as counted references (the scans' working record).
void fillRuns(const Snapshot& s, const Lines& l, bool vertical,
              std::vector<eng::RefPtr<Candy>>& runs) {
  RunList list;
  listRuns(s, l, vertical, list);
  runs.clear();
  for (int n = 0; n < list.count; ++n) runs.emplace_back(list.candy[n]);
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

// Writes a match list group by group over the groups it already holds (their storage is
// reused in place); on leaving, the groups left over from the last detection go to the spares.
class ListWriter {
 public:
  explicit ListWriter(std::vector<CandyChain::MatchGroup>& list) : list_(list) {}
  ListWriter(const ListWriter&) = delete;
  ListWriter& operator=(const ListWriter&) = delete;
  ~ListWriter() {
    if (used_ == list_.size()) return;
    auto& spare = spareGroups();
    for (size_t n = used_; n < list_.size(); ++n) {
      list_[n].clear();
      spare.push_back(std::move(list_[n]));
    }
    list_.resize(used_);
  }
  // A new empty group at the back of the list.
  CandyChain::MatchGroup& add() {
    if (used_ < list_.size()) {
      CandyChain::MatchGroup& g = list_[used_++];
      g.clear();
      return g;
    }
    ++used_;
    return list_.emplace_back(newGroup());
  }

 private:
  std::vector<CandyChain::MatchGroup>& list_;
  size_t used_ = 0;
};

// Splits a flat run list into groups of consecutive cells (same kind, same line, next cell) and
// files each: up to four into `small`, five or more into the colour-bomb list.
template <class SameLine>
void fileGroups(const std::vector<eng::RefPtr<Candy>>& runs,
                std::vector<CandyChain::MatchGroup>& small, SameLine follows) {
  recycle(small);
  size_t i = 0;
  while (i < runs.size()) {
    CandyChain::MatchGroup group = newGroup();
    group.push_back(runs[i].get());
    size_t j = i + 1;
    while (j < runs.size() && follows(group.back(), runs[j].get()))
      group.push_back(runs[j++].get());
    (group.size() >= 5 ? CandyChain::ColorBombList : small).push_back(std::move(group));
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
  fillRuns(s, s.rows, false, horizontalRuns);
}

void Utility::detectVerticalMatches() {
  Snapshot s;
  takeSnapshot(s);
  fillRuns(s, s.columns, true, verticalRuns);
}

void Utility::createhorizontalList(Utility& record) {
  fileGroups(record.horizontalRuns, CandyChain::candyhorizonatallist, followsInRow);
}

void Utility::createVerticalList(Utility& record) {
  fileGroups(record.verticalRuns, CandyChain::candyverticalList, followsInColumn);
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

// The full detection works on cell indices only: it scans both directions, sorts the groups
// (colour bombs, T/L shapes, fours, threes) by index, then writes each match list once, in the
// order the step-by-step detection (the two scans, createhorizontalList, createVerticalList,
// createTLlist at each crossing, then the fours moved out) leaves them.
void Utility::detectHorz_VertMatches() {
  Snapshot s;
  takeSnapshot(s);
  RunList h, v;
  listRuns(s, s.rows, false, h);
  listRuns(s, s.columns, true, v);

  if (h.count || v.count) {
    // The board is about to change under the player's finger: no input until the refill ends.
    eng::Director::get()->getEventDispatcher()->setEnabled(false);
    if (GameScene::gamePlayLayer) GameScene::gamePlayLayer->runAction(refillWait());
  }
  // Vertical runs first, then horizontal ones. While the refill wait runs the tick detects the
  // same runs again every 0.02 s: only the entries that change are rewritten.
  {
    Candy* matched[128];
    const int count = v.count + h.count;
    std::copy(v.candy, v.candy + v.count, matched);
    std::copy(h.candy, h.candy + h.count, matched + v.count);
    auto& all = all_CandyMatches;
    const size_t same = std::min(all.size(), size_t(count));
    for (size_t n = 0; n < same; ++n)
      if (all[n].get() != matched[n]) all[n] = matched[n];
    if (all.size() > size_t(count)) all.resize(size_t(count));
    for (size_t n = same; n < size_t(count); ++n) all.emplace_back(matched[n]);
  }

  // Groups of five or more are colour bombs; the others are numbered in their direction's list
  // of small groups, and each of their cells knows its small group.
  uint64_t bombCells = 0;
  int8_t horizontalOf[64], verticalOf[64];
  int hSmall[64], vSmall[64];  // group numbers of the small groups, in order
  int hSmallCount = 0, vSmallCount = 0;
  auto sortGroups = [&](const RunList& list, int8_t* groupOf, int* small, int& smallCount) {
    std::fill(groupOf, groupOf + 64, int8_t(-1));
    for (int g = 0; g < list.groups; ++g) {
      const Group& group = list.group[g];
      if (group.length >= 5) {
        for (int n = group.first; n < group.first + group.length; ++n) bombCells |= bit(list.cell[n]);
      } else {
        for (int n = group.first; n < group.first + group.length; ++n)
          groupOf[list.cell[n]] = int8_t(smallCount);
        small[smallCount++] = g;
      }
    }
  };
  sortGroups(h, horizontalOf, hSmall, hSmallCount);
  sortGroups(v, verticalOf, vSmall, vSmallCount);

  {
    ListWriter bombs(CandyChain::ColorBombList);
    for (const RunList* list : {&h, &v})
      for (int g = 0; g < list->groups; ++g) {
        const Group& group = list->group[g];
        if (group.length < 5) continue;
        const auto from = list->candy + group.first;
        bombs.add().assign(from, from + group.length);
      }
  }

  // T and L shapes: walking the vertical runs, a crossing cell (in a horizontal run too) that
  // is not in a colour bomb merges its small horizontal group, then the other cells of its
  // small vertical group, into one shape. A group merged once is used up: a second crossing of
  // a used vertical group makes a shape of its horizontal group alone, and a crossing of a used
  // horizontal group makes none.
  uint64_t mergedH = 0, mergedV = 0;  // bit n: small group n is in a shape
  CandyChain::specialCandyPositions.clear();
  {
    ListWriter shapes(CandyChain::T_LCandyList);
    for (int n = 0; n < v.count; ++n) {
      const int at = v.cell[n];
      const int hs = horizontalOf[at];
      if (hs < 0 || (bombCells & bit(at)) || (mergedH >> hs & 1u)) continue;
      CandyChain::MatchGroup& shape = shapes.add();
      const Group& across = h.group[hSmall[hs]];
      shape.assign(h.candy + across.first, h.candy + across.first + across.length);
      const int vs = verticalOf[at];
      if (vs >= 0 && !(mergedV >> vs & 1u)) {
        const Group& up = v.group[vSmall[vs]];
        for (int m = up.first; m < up.first + up.length; ++m) {
          if (v.cell[m] == at)
            CandyChain::specialCandyPositions.emplace_back(v.candy[m]);
          else
            shape.push_back(v.candy[m]);
        }
        mergedV |= uint64_t(1) << vs;
      }
      mergedH |= uint64_t(1) << hs;
    }
  }

  // What is left of the small groups: fours to the eliminator lists, the rest stay threes.
  auto fileSmall = [&](const RunList& list, const int* small, int smallCount, uint64_t merged,
                       std::vector<CandyChain::MatchGroup>& threes,
                       std::vector<CandyChain::MatchGroup>& fours) {
    ListWriter three(threes), four(fours);
    for (int n = 0; n < smallCount; ++n) {
      if (merged >> n & 1u) continue;
      const Group& group = list.group[small[n]];
      const auto from = list.candy + group.first;
      (group.length == 4 ? four.add() : three.add()).assign(from, from + group.length);
    }
  };
  fileSmall(h, hSmall, hSmallCount, mergedH, CandyChain::candyhorizonatallist,
            CandyChain::row_Eliminator);
  fileSmall(v, vSmall, vSmallCount, mergedV, CandyChain::candyverticalList,
            CandyChain::column_Eliminator);
}

bool Utility::has_ChainatColumnRow(int row, int column, int kind) {
  return board::hasLineThrough(kindAt, row, column, kind);
}

bool Utility::check_valid_RowColumn_Swap(int row, int column) {
  if (row < 0 || row > 7 || column < 0 || column > 7) return false;
  const Candy* c = cell(row, column);
  return c && c->sprite;
}
