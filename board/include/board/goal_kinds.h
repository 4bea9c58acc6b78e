// The goal kinds, one entry each: its number (goal::Kind in board/BoardCodes.h; the level file's
// "target_2" list is indexed by it, entry k - 1 for kind k, so the numbers never change), its
// name in the designers' words, its counter icon, which part of the rules reports it and the
// event it counts. The rules report their events through the lookups below (clearing, the swap
// combinations, the collection), the blocker table names the goal a blocker's going counts for
// (board/blocker_kinds.h); the heads-up counters, the level reader and check, the asset manifest,
// the level bot's model and the soak judge read the same entries.
#pragma once

#include <array>
#include <iterator>

#include "board/BoardCodes.h"

namespace goal {

/// The part of the rules that reports a kind's events.
enum class Reporter {
  Clearing,    ///< a cleared candy (board/clearing.cpp)
  Collection,  ///< an object collected in the bottom row (goals/collectables.cpp)
  Blockers,    ///< a blocker that goes: the blocker table's `goal` (board/blockers.cpp)
  Swap,        ///< a swap of two specials (board/swap.cpp)
};

/// A special type as a swap goal names it: a row or a column clearer alike.
constexpr int kLineSpecial = board::kRowClearer;

struct GoalKind {
  /// Its goal::Kind, 1..kKindCount.
  int number = 0;
  /// What it counts, as the level check's messages say it ("stones").
  const char* name = "";
  /// Its counter's frame, "target_<number>.png" (the flying icon and the object that replaces a
  /// collected one show it too).
  const char* icon = "";
  Reporter reportedBy = Reporter::Clearing;
  /// For a goal the board can run out of (a blocker's, the markers'): what the level check says
  /// the board holds of it ("the board has 3 ice covers").
  const char* heldAs = "";
  // The event it counts (0 / false: not that one). A cleared colour bomb counts twice for its
  // kind, once as a candy of kind 12 and once as a special of type 4.
  /// A cleared candy of this Candy::kind (a colour 1..5, the colour bomb 12).
  int clearedKind = 0;
  /// A cleared special candy of this special type (1..4).
  int clearedSpecial = 0;
  /// A cleared candy that carried a collectable marker.
  bool clearedMarker = false;
  /// A collectable object of this kind (6..8) reaching the bottom row.
  int objectKind = 0;
  /// A swap of two specials of these types, in either order (kLineSpecial: a row or column one).
  int swapA = 0, swapB = 0;
};

// clang-format off
inline constexpr GoalKind kGoalKinds[] = {
    {.number = 1, .name = "colour 1 candies",
     .icon = "target_1.png", .reportedBy = Reporter::Clearing, .clearedKind = 1},
    {.number = 2, .name = "colour 2 candies",
     .icon = "target_2.png", .reportedBy = Reporter::Clearing, .clearedKind = 2},
    {.number = 3, .name = "colour 3 candies",
     .icon = "target_3.png", .reportedBy = Reporter::Clearing, .clearedKind = 3},
    {.number = 4, .name = "colour 4 candies",
     .icon = "target_4.png", .reportedBy = Reporter::Clearing, .clearedKind = 4},
    {.number = 5, .name = "colour 5 candies",
     .icon = "target_5.png", .reportedBy = Reporter::Clearing, .clearedKind = 5},
    {.number = 6, .name = "object 6",
     .icon = "target_6.png", .reportedBy = Reporter::Collection, .objectKind = 6},
    {.number = 7, .name = "object 7",
     .icon = "target_7.png", .reportedBy = Reporter::Collection, .objectKind = 7},
    {.number = 8, .name = "object 8",
     .icon = "target_8.png", .reportedBy = Reporter::Collection, .objectKind = 8},
    {.number = kRowSpecial, .name = "row specials",
     .icon = "target_9.png", .reportedBy = Reporter::Clearing,
     .clearedSpecial = board::kRowClearer},
    {.number = kColumnSpecial, .name = "column specials",
     .icon = "target_10.png", .reportedBy = Reporter::Clearing,
     .clearedSpecial = board::kColumnClearer},
    {.number = kAreaBomb, .name = "area bombs",
     .icon = "target_11.png", .reportedBy = Reporter::Clearing, .clearedSpecial = board::kAreaBomb},
    {.number = kColourBomb, .name = "colour bombs",
     .icon = "target_12.png", .reportedBy = Reporter::Clearing,
     .clearedKind = board::kColourBombKind, .clearedSpecial = board::kColourBomb},
    {.number = kMarkedCandy, .name = "marked candies",
     .icon = "target_13.png", .reportedBy = Reporter::Clearing, .heldAs = "markers",
     .clearedMarker = true},
    {.number = kStone, .name = "stones",
     .icon = "target_14.png", .reportedBy = Reporter::Blockers, .heldAs = "stones"},
    {.number = kIce, .name = "ice covers",
     .icon = "target_15.png", .reportedBy = Reporter::Blockers, .heldAs = "ice covers"},
    {.number = kFloor, .name = "floor layers",
     .icon = "target_16.png", .reportedBy = Reporter::Blockers, .heldAs = "floor-layer cells"},
    {.number = kSwapLineLine, .name = "line + line swaps",
     .icon = "target_17.png", .reportedBy = Reporter::Swap,
     .swapA = kLineSpecial, .swapB = kLineSpecial},
    {.number = kSwapAreaLine, .name = "area + line swaps",
     .icon = "target_18.png", .reportedBy = Reporter::Swap,
     .swapA = board::kAreaBomb, .swapB = kLineSpecial},
    {.number = kSwapBombLine, .name = "colour bomb + line swaps",
     .icon = "target_19.png", .reportedBy = Reporter::Swap,
     .swapA = board::kColourBomb, .swapB = kLineSpecial},
    {.number = kSwapAreaArea, .name = "area + area swaps",
     .icon = "target_20.png", .reportedBy = Reporter::Swap,
     .swapA = board::kAreaBomb, .swapB = board::kAreaBomb},
    {.number = kSwapAreaBomb, .name = "area + colour bomb swaps",
     .icon = "target_21.png", .reportedBy = Reporter::Swap,
     .swapA = board::kAreaBomb, .swapB = board::kColourBomb},
    {.number = kSwapBombBomb, .name = "colour bomb + colour bomb swaps",
     .icon = "target_22.png", .reportedBy = Reporter::Swap,
     .swapA = board::kColourBomb, .swapB = board::kColourBomb},
};
// clang-format on

static_assert(std::size(kGoalKinds) == kKindCount, "one entry per goal kind");

namespace detail {
constexpr bool numbered() {
  for (int k = 0; k < kKindCount; ++k)
    if (kGoalKinds[k].number != k + 1) return false;
  return true;
}
static_assert(numbered(), "entry k - 1 is goal kind k");

constexpr int lineOrType(int type) { return type == board::kColumnClearer ? kLineSpecial : type; }

// Goal kind per cleared candy kind / special type (0: none), made from the table once: slot v
// holds the first kind whose `field` is v.
constexpr int kKindSlots = board::kColourBombKind + 1;
template <int Slots>
constexpr std::array<int, Slots> indexBy(int GoalKind::*field) {
  std::array<int, Slots> out{};
  for (const GoalKind& g : kGoalKinds) {
    const int v = g.*field;
    if (v > 0 && v < Slots && !out[v]) out[v] = g.number;
  }
  return out;
}
inline constexpr auto kByClearedKind = indexBy<kKindSlots>(&GoalKind::clearedKind);
inline constexpr auto kByClearedSpecial =
    indexBy<board::kColourBomb + 1>(&GoalKind::clearedSpecial);
}  // namespace detail

/// The entry of goal kind `number`, or null for a number that is no goal kind.
constexpr const GoalKind* goalKindOf(int number) {
  return number >= 1 && number <= kKindCount ? &kGoalKinds[number - 1] : nullptr;
}

/// The goal kind a cleared candy of `kind` counts for, 0 for none.
constexpr int forClearedKind(int kind) {
  return kind > 0 && kind < detail::kKindSlots ? detail::kByClearedKind[kind] : 0;
}
/// The goal kind a cleared special of `type` counts for, 0 for none (or an ordinary candy).
constexpr int forClearedSpecial(int type) {
  return type > 0 && type <= board::kColourBomb ? detail::kByClearedSpecial[type] : 0;
}
/// The goal kind a cleared candy with a collectable marker counts for.
constexpr int forMarkedCandy() {
  for (const GoalKind& g : kGoalKinds)
    if (g.clearedMarker) return g.number;
  return 0;
}
/// The goal kind an object of `kind` collected in the bottom row counts for, 0 for none.
constexpr int forObject(int kind) {
  for (const GoalKind& g : kGoalKinds)
    if (kind > 0 && g.objectKind == kind) return g.number;
  return 0;
}
/// The goal kind a swap of two specials of types a and b counts for, 0 for none.
constexpr int forSwap(int a, int b) {
  a = detail::lineOrType(a), b = detail::lineOrType(b);
  for (const GoalKind& g : kGoalKinds)
    if (g.swapA && ((g.swapA == a && g.swapB == b) || (g.swapA == b && g.swapB == a)))
      return g.number;
  return 0;
}
/// Whether kind `g` asks for a special of `type` to be made: it counts that special's clearing,
/// or a swap of it with another (a row and a column clearer alike).
constexpr bool usesSpecial(const GoalKind& g, int type) {
  type = detail::lineOrType(type);
  return (g.clearedSpecial && detail::lineOrType(g.clearedSpecial) == type) ||
         (g.swapA && (g.swapA == type || g.swapB == type));
}

static_assert(forSwap(board::kColumnClearer, board::kRowClearer) == kSwapLineLine);
static_assert(forSwap(board::kColourBomb, board::kAreaBomb) == kSwapAreaBomb);
static_assert(forClearedKind(board::kColourBombKind) == kColourBomb);
static_assert(forMarkedCandy() == kMarkedCandy && forObject(7) == 7);

}  // namespace goal
