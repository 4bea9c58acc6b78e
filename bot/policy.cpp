#include "bot/policy.h"

#include <algorithm>
#include <array>

#include "board/BoardCodes.h"
#include "board/blocker_kinds.h"
#include "board/goal_kinds.h"
#include "board/swap_rules.h"
#include "board/Candy.h"
#include "engine/random.h"
#include "board/GameScene.h"
#include "board/Tiles.h"
#include "goals/SpecialTargetSprite.h"

namespace bot {

namespace {

// The model asks the game's own predicates and codes (board/BoardCodes.h), so a rule changed
// there is changed here too.
using board::isColour;
using board::isCollectable;
using board::inPlayArea;

// The board under the model: the snapshot's arrays plus what the model has counted so far.
struct Model {
  Snapshot s;
  int progress[goal::kKindCount + 1] = {};  // goal events by kind
  double objectRows = 0;  // rows the needed objects came down
  int specialsMade = 0, specialsFired = 0, cleared = 0;
  int madeOfType[5] = {};  // specials made, by special type
  int usedOfType[5] = {};  // specials cleared or set off, by special type
  bool hit[8][8] = {};
  std::vector<std::array<int, 3>> blasts;  // (type, row, col) of specials set off

  // One hit on the stone (if any) of (r, c), as the blocker table says.
  void hitStone(int r, int c, const board::BlockerKind& stone) {
    int& v = s.stone[r][c];
    v = stone.codeAfterHit(v);
    if (v == stone.goneCode()) {
      if (stone.goal) ++progress[stone.goal];
      s.kind[r][c] = board::kEmpty;
      s.sprite[r][c] = false;
    }
  }

  void wearNeighbours(int r, int c) {
    const int n[4][2] = {{r, c + 1}, {r, c - 1}, {r + 1, c}, {r - 1, c}};
    for (auto& p : n)
      if (inPlayArea(p[0], p[1]))
        if (const board::BlockerKind* stone = board::stoneKindOf(s.stone[p[0]][p[1]]))
          hitStone(p[0], p[1], *stone);
  }

  void clearCandy(int r, int c) {
    const int k = s.kind[r][c];
    if (isCollectable(k)) return;  // objects leave only through the bottom row
    // The goal events of the game's clearing (board/goal_kinds.h); progress[0] takes the
    // events that count for no goal.
    ++progress[goal::forClearedKind(k)];
    const int t = s.special[r][c];
    if (t >= board::kRowClearer && t <= board::kColourBomb)
      ++progress[goal::forClearedSpecial(t)], ++usedOfType[t];
    if (s.marker[r][c]) ++progress[goal::forMarkedCandy()];
    if (t >= 1 && t <= 3) blasts.push_back({t, r, c});
    ++cleared;
    s.kind[r][c] = board::kEmpty;
    s.special[r][c] = 0;
    s.marker[r][c] = false;
    s.sprite[r][c] = false;
  }

  // One hit on a cell: the blocker rules, then the candy (once per cell per clearing round).
  void hitCell(int r, int c) {
    if (!inPlayArea(r, c) || hit[r][c]) return;
    hit[r][c] = true;
    if (!s.sprite[r][c]) return;
    int& code = s.code[r][c];
    // The game's own blocker table decides what a hit does (board/blocker_kinds.h).
    const board::BlockerKind* kind = board::blockerKindOf(code);
    const board::BlockerKind* stone = board::stoneKindOf(s.stone[r][c]);
    if (kind && (kind->takesHitBeforeStone || !stone)) {
      code = kind->codeAfterHit(code);
      if (code == kind->goneCode() && kind->goal) ++progress[kind->goal];
      if (!kind->covers) clearCandy(r, c);
    } else if (stone) {
      hitStone(r, c, *stone);
    } else if (code == board::kTilePlain) {
      clearCandy(r, c);
    }
    wearNeighbours(r, c);
  }

  void hitRow(int r) {
    for (int c = 0; c < 8; ++c) hitCell(r, c);
  }
  void hitColumn(int c) {
    for (int r = 0; r < 8; ++r) hitCell(r, c);
  }
  void hitArea(int r, int c, int reach) {
    for (int y = r - reach; y <= r + reach; ++y)
      for (int x = c - reach; x <= c + reach; ++x) hitCell(y, x);
  }
  void hitColour(int k) {
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        if (s.kind[r][c] == k) hitCell(r, c);
  }

  // Sets off the specials the hits reached, until none is left.
  void runBlasts() {
    for (size_t i = 0; i < blasts.size() && i < 64; ++i) {
      auto [t, r, c] = blasts[i];
      ++specialsFired;
      if (t == 1) hitRow(r);
      else if (t == 2) hitColumn(c);
      else hitArea(r, c, 1);
    }
    blasts.clear();
  }

  // Lines of three or more in the playing area; marks their cells in `in`. Returns the count.
  int findLines(bool in[8][8], int* longest = nullptr) {
    int lines = 0;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        const int k = s.kind[r][c];
        if (!isColour(k)) continue;
        if (c == 0 || s.kind[r][c - 1] != k) {
          int n = 1;
          while (c + n < 8 && s.kind[r][c + n] == k) ++n;
          if (n >= 3) {
            ++lines;
            if (longest) *longest = std::max(*longest, n);
            for (int i = 0; i < n; ++i) in[r][c + i] = true;
          }
        }
        if (r == 0 || s.kind[r - 1][c] != k) {
          int n = 1;
          while (r + n < 8 && s.kind[r + n][c] == k) ++n;
          if (n >= 3) {
            ++lines;
            if (longest) *longest = std::max(*longest, n);
            for (int i = 0; i < n; ++i) in[r + i][c] = true;
          }
        }
      }
    return lines;
  }

  int runLength(int r, int c, int dr, int dc) const {
    const int k = s.kind[r][c];
    int n = 1;
    for (int y = r + dr, x = c + dc; inPlayArea(y, x) && s.kind[y][x] == k; y += dr, x += dc) ++n;
    for (int y = r - dr, x = c - dc; inPlayArea(y, x) && s.kind[y][x] == k; y -= dr, x -= dc) ++n;
    return n;
  }

  // The special a swapped cell turns into (0 none), from the lines through it.
  int specialAt(int r, int c) const {
    if (!isColour(s.kind[r][c])) return 0;
    const int across = runLength(r, c, 0, 1), up = runLength(r, c, 1, 0);
    if (across >= 5 || up >= 5) return 4;
    if (across >= 3 && up >= 3) return 3;
    if (across == 4) return 1;
    if (up == 4) return 2;
    return 0;
  }

  // Clears every line on the board; `keep` cells become specials instead of clearing.
  bool clearLines(int keepR = -1, int keepC = -1, int keepType = 0, int keep2R = -1,
                  int keep2C = -1, int keep2Type = 0) {
    bool in[8][8] = {};
    int longest = 0;
    if (!findLines(in, &longest)) return false;
    std::fill(&hit[0][0], &hit[0][0] + 64, false);
    // Without swapped cells (a cascade) a long line still makes a special somewhere.
    if (keepR < 0 && longest >= 4) ++specialsMade;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        if (!in[r][c]) continue;
        if ((r == keepR && c == keepC && keepType) || (r == keep2R && c == keep2C && keep2Type)) {
          hit[r][c] = true;  // the new special stays
          continue;
        }
        hitCell(r, c);
      }
    for (auto [r, c, t] : {std::array<int, 3>{keepR, keepC, keepType},
                           std::array<int, 3>{keep2R, keep2C, keep2Type}})
      if (t && inPlayArea(r, c) && !board::isCover(s.code[r][c])) {
        ++specialsMade;
        ++madeOfType[t];
        s.special[r][c] = t;
        if (t == board::kColourBomb) s.kind[r][c] = board::kColourBombKind;
      }
    runBlasts();
    return true;
  }

  // Candies fall straight down within each column, past holes, stopped by stones and covered
  // cells; the refill is not known, so the new cells stay empty. Objects in row 0 are collected.
  void fall() {
    for (int c = 0; c < 8; ++c) {
      int r = 0;
      while (r < 16) {
        // One segment: the cells between fixed cells (stones, covers), holes left out.
        std::vector<int> cells;
        for (; r < 16; ++r) {
          if (!board::isActiveTile(s.code[r][c])) continue;
          const bool fixed = s.kind[r][c] == board::kStone || board::stopsFalls(s.code[r][c]);
          if (fixed) {
            ++r;
            break;
          }
          cells.push_back(r);
        }
        size_t put = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
          const int from = cells[i];
          if (s.kind[from][c] == board::kEmpty) continue;
          const int to = cells[put++];
          if (to == from) continue;
          if (isCollectable(s.kind[from][c]) && s.need[goal::forObject(s.kind[from][c])] > 0)
            objectRows += std::min(from, 8) - std::min(to, 8);
          s.kind[to][c] = s.kind[from][c];
          s.special[to][c] = s.special[from][c];
          s.sprite[to][c] = s.sprite[from][c];
          if (from < 8 && to < 8) s.marker[to][c] = s.marker[from][c];
          s.kind[from][c] = -1;
          s.special[from][c] = 0;
          s.sprite[from][c] = false;
          if (from < 8) s.marker[from][c] = false;
        }
      }
      if (isCollectable(s.kind[0][c])) {
        ++progress[goal::forObject(s.kind[0][c])];
        s.kind[0][c] = -1;
        s.sprite[0][c] = false;
      }
    }
  }

  double value() const {
    double goal = 0;
    if (s.anyGoal) {
      // Which specials the needed goals ask for (to clear them, or to swap them with another),
      // and which of them only a combination uses, from the goal table.
      bool wants[5] = {}, combo[5] = {};
      int combos = 0;
      for (const goal::GoalKind& g : goal::kGoalKinds) {
        const int k = g.number;
        if (g.reportedBy == goal::Reporter::Swap) combos += progress[k];
        if (s.need[k] > 0)
          goal += std::min(progress[k], s.need[k]) * (1.0 + 10.0 / s.need[k]);
        if (!s.need[k]) continue;
        for (int t = board::kRowClearer; t <= board::kColourBomb; ++t)
          if (goal::usesSpecial(g, t)) {
            wants[t] = true;
            if (g.reportedBy == goal::Reporter::Swap) combo[t] = true;
          }
      }
      goal += objectRows * 0.4;
      // A special of a type a goal asks for is half way there.
      goal += 0.5 * ((wants[1] ? madeOfType[1] + madeOfType[2] : 0) +
                     (wants[3] ? madeOfType[3] : 0) + (wants[4] ? madeOfType[4] : 0));
      // A special that a combination goal needs is not spent on anything else.
      if (!combos)
        goal -= 0.7 * ((combo[1] ? usedOfType[1] + usedOfType[2] : 0) +
                       (combo[3] ? usedOfType[3] : 0) + (combo[4] ? usedOfType[4] : 0));
    } else {
      goal = cleared;  // a score-only level: every cleared candy scores
    }
    return goal * 10000.0 + (specialsMade * 3 + specialsFired) * 100.0 + cleared;
  }
};

board::SwapCell cellOf(const Snapshot& s, int r, int c) {
  board::SwapCell cell;
  cell.shown = s.sprite[r][c];
  cell.kind = s.kind[r][c];
  cell.specialType = s.special[r][c];
  cell.tileCode = s.code[r][c];
  cell.stone = s.stone[r][c];
  return cell;
}

// The game's own swap rules (board/swap_rules.h) on the snapshot: the path of the swap, and for
// an ordinary one a line of three through either cell once the two candies have changed places.
SwapKind judge(const Snapshot& s, int r, int c, int r2, int c2) {
  if (!inPlayArea(r, c) || !inPlayArea(r2, c2)) return SwapKind::Refused;
  switch (board::swapPathOf(cellOf(s, r, c), cellOf(s, r2, c2))) {
    case board::SwapPath::Blocked:
    case board::SwapPath::Refused: return SwapKind::Refused;
    case board::SwapPath::ColourBomb: return SwapKind::ColourBomb;
    case board::SwapPath::SpecialPair: return SwapKind::SpecialPair;
    case board::SwapPath::Ordinary: break;
  }
  auto swappedKindAt = [&](int y, int x) {
    if (y == r && x == c) return s.kind[r2][c2];
    if (y == r2 && x == c2) return s.kind[r][c];
    return s.kind[y][x];
  };
  return board::hasLineThrough(swappedKindAt, r, c, s.kind[r2][c2]) ||
                 board::hasLineThrough(swappedKindAt, r2, c2, s.kind[r][c])
             ? SwapKind::Ordinary
             : SwapKind::Refused;
}

// The rank of a move under the specials-first policy (higher is better): a pair of specials
// above any colour bomb with an ordinary candy (ranked by how many candies of the partner's
// colour the board holds), above any ordinary swap (ranked by the longest line it makes).
long specialsFirstRank(const Snapshot& s, const Move& mv, const int (&colourCount)[6]) {
  const int r = mv.row, c = mv.col, r2 = mv.row + mv.dr, c2 = mv.col + mv.dc;
  if (s.special[r][c] != 0 && s.special[r2][c2] != 0) return 3000;
  if (mv.kind == SwapKind::ColourBomb) {
    const int partner = s.kind[r][c] == board::kColourBombKind ? s.kind[r2][c2] : s.kind[r][c];
    return 2000 + (isColour(partner) ? colourCount[partner] : 0);
  }
  Model m;
  m.s = s;
  std::swap(m.s.kind[r][c], m.s.kind[r2][c2]);
  int longest = 0;
  for (auto [y, x] : {std::pair{r, c}, std::pair{r2, c2}})
    if (isColour(m.s.kind[y][x]))
      longest = std::max({longest, m.runLength(y, x, 0, 1), m.runLength(y, x, 1, 0)});
  return 1000 + longest;
}

Move chooseSpecialsFirst(const Snapshot& s, const std::vector<Move>& moves, std::mt19937& rng) {
  int colourCount[6] = {};
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      if (isColour(s.kind[r][c])) ++colourCount[s.kind[r][c]];
  std::vector<size_t> top;
  long best = -1;
  for (size_t i = 0; i < moves.size(); ++i) {
    const long rank = specialsFirstRank(s, moves[i], colourCount);
    if (rank > best) best = rank, top.clear();
    if (rank == best) top.push_back(i);
  }
  return moves[top[eng::uniformBelow(rng, uint32_t(top.size()))]];
}

}  // namespace

bool policyFromName(const std::string& name, Policy& out) {
  if (name == "random") out = Policy::Random;
  else if (name == "greedy") out = Policy::Greedy;
  else if (name == "cascade") out = Policy::Cascade;
  else if (name == "specials") out = Policy::Specials;
  else return false;
  return true;
}

const char* policyName(Policy p) {
  switch (p) {
    case Policy::Random: return "random";
    case Policy::Greedy: return "greedy";
    case Policy::Cascade: return "cascade";
    case Policy::Specials: return "specials";
  }
  return "?";
}

Snapshot takeSnapshot(const GameScene* game) {
  Snapshot s;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 8; ++c) {
      Candy* candy = GameScene::candy_List[r][c];
      Tiles* tile = GameScene::tile_Array[r][c];
      s.kind[r][c] = candy ? candy->kind : 0;
      s.special[r][c] = candy ? candy->specialType : 0;
      s.sprite[r][c] = candy && candy->sprite;
      s.code[r][c] = tile ? tile->code : 0;
      if (r < 8) {
        s.stone[r][c] = GameScene::stones[r][c];
        s.marker[r][c] = candy && candy->marker;
      }
    }
  if (game)
    for (SpecialTargetSprite* t : game->hudTargets)
      if (t) {
        s.anyGoal = true;
        if (goal::goalKindOf(t->targetKind)) s.need[t->targetKind] = t->remaining;
      }
  return s;
}

std::vector<Move> legalMoves(const Snapshot& s) {
  std::vector<Move> out;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      for (auto [dr, dc] : {std::pair{0, 1}, std::pair{1, 0}}) {
        SwapKind k = judge(s, r, c, r + dr, c + dc);
        if (k != SwapKind::Refused) out.push_back({r, c, dr, dc, k});
      }
  return out;
}

double moveValue(const Snapshot& snap, const Move& mv, bool cascades) {
  Model m;
  m.s = snap;
  Snapshot& s = m.s;
  const int r = mv.row, c = mv.col, r2 = mv.row + mv.dr, c2 = mv.col + mv.dc;
  if (mv.kind == SwapKind::Ordinary) {
    std::swap(s.kind[r][c], s.kind[r2][c2]);
    std::swap(s.special[r][c], s.special[r2][c2]);
    std::swap(s.marker[r][c], s.marker[r2][c2]);
    // An object swapped one row down is one row nearer its exit.
    if (mv.dr == 1) {
      if (isCollectable(s.kind[r][c]) && s.need[goal::forObject(s.kind[r][c])] > 0)
        m.objectRows += 1;
      if (isCollectable(s.kind[r2][c2]) && s.need[goal::forObject(s.kind[r2][c2])] > 0)
        m.objectRows -= 1;
    }
    const int t1 = m.specialAt(r, c), t2 = m.specialAt(r2, c2);
    m.clearLines(r, c, s.special[r][c] ? 0 : t1, r2, c2, s.special[r2][c2] ? 0 : t2);
  } else if (mv.kind == SwapKind::ColourBomb) {
    const bool aBomb = s.kind[r][c] == board::kColourBombKind;
    const int br = aBomb ? r : r2, bc = aBomb ? c : c2, pr = aBomb ? r2 : r, pc = aBomb ? c2 : c;
    const int partner = s.kind[pr][pc], partnerType = s.special[pr][pc];
    // The combination goals, by the game's own lookup (board/goal_kinds.h).
    if (partner == board::kColourBombKind) {
      ++m.progress[goal::forSwap(board::kColourBomb, board::kColourBomb)];
      for (int y = 0; y < 8; ++y) m.hitRow(y);
    } else {
      ++m.progress[goal::forSwap(board::kColourBomb, partnerType)];
      // Every candy of the partner's colour is hit (and, after a special, set off like it).
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          if (s.kind[y][x] == partner && partnerType) s.special[y][x] = partnerType;
      m.hitColour(partner);
      m.hitCell(br, bc);
    }
    m.runBlasts();
  } else if (mv.kind == SwapKind::SpecialPair) {
    const int a = s.special[r][c], b = s.special[r2][c2];
    const bool aLine = a == 1 || a == 2, bLine = b == 1 || b == 2;
    s.special[r][c] = s.special[r2][c2] = 0;
    ++m.progress[goal::forSwap(a, b)];
    if (aLine && bLine) {
      m.hitRow(r);
      m.hitColumn(c2);
    } else if (a == 3 && b == 3) {
      m.hitArea(r, c, 2);
    } else {
      for (int d = -1; d <= 1; ++d) {
        m.hitRow(r + d);
        m.hitColumn(c + d);
      }
    }
    m.runBlasts();
  }
  m.fall();
  if (cascades)
    for (int round = 0; round < 8 && m.clearLines(); ++round) m.fall();
  return m.value();
}

Move chooseMove(Policy p, const Snapshot& s, const std::vector<Move>& moves, std::mt19937& rng) {
  if (p == Policy::Random || moves.size() == 1)
    return moves[eng::uniformBelow(rng, uint32_t(moves.size()))];
  if (p == Policy::Specials) return chooseSpecialsFirst(s, moves, rng);
  const bool cascades = p == Policy::Cascade;
  std::vector<double> values;
  values.reserve(moves.size());
  double best = -1e300;
  for (const Move& m : moves) {
    values.push_back(moveValue(s, m, cascades));
    best = std::max(best, values.back());
  }
  // Greedy takes one of the best at random; cascade also takes near-ties (within 2 %), which
  // varies its play where the model cannot tell the swaps apart.
  const double slack = cascades ? std::abs(best) * 0.02 : 0.0;
  std::vector<size_t> top;
  for (size_t i = 0; i < moves.size(); ++i)
    if (values[i] >= best - slack) top.push_back(i);
  return moves[top[eng::uniformBelow(rng, uint32_t(top.size()))]];
}

}  // namespace bot
