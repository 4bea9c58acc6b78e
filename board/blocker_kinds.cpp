#include "board/blocker_kinds.h"

#include <climits>
#include <iterator>
#include <vector>

#include "board/BoardCodes.h"

namespace board {
namespace {

// Each entry: name, its codes, step, last layer, goal; then sound, hit animation, picture
// prefix, covers, stops swaps, stops falls, takes the hit before a stone; then whether it lives
// in the stone grid, and the codes the pack draws when not all of them.
const BlockerKind kBuiltIn[] = {
    {"ice", -1, -1, 0, -1, goal::kIce,
     "sound/icebreak.ogg", "icebreak", "ice", true, true, true, true},
    {"chain", -2, -2, 0, -2, 0,
     "sound/chainbreak.ogg", nullptr, "ice", true, true, true, true},
    // A thick cover loses a layer a hit; at -2 it is a chain.
    {"thick cover", INT_MIN, -3, 1, INT_MIN, 0,
     nullptr, nullptr, "ice", true, true, true, false, false, -9, -3},
    // A floor loses a layer a hit, under candies that are cleared as usual.
    {"floor layer", 2, INT_MAX, -1, 2, goal::kFloor,
     nullptr, nullptr, "ice_", false, false, false, false, false, 2, 12},
    // A stone of strength 1..29 loses one a hit, on its cell or beside it; "stone_7.png". Its
    // cell holds the candy kind kStone, which the falls never move.
    {"stone", 1, kMarkerStoneValue - 1, -1, 1, goal::kStone,
     nullptr, nullptr, "stone_", false, true, true, false, true},
};

std::vector<BlockerKind>& added() {
  static std::vector<BlockerKind> kinds;
  return kinds;
}

bool owns(const BlockerKind& k, int code) { return code >= k.firstCode && code <= k.lastCode; }

const BlockerKind* kindIn(int code, bool stoneGrid) {
  for (const BlockerKind& k : added())
    if (k.inStoneGrid == stoneGrid && owns(k, code)) return &k;
  for (const BlockerKind& k : kBuiltIn)
    if (k.inStoneGrid == stoneGrid && owns(k, code)) return &k;
  return nullptr;
}

}  // namespace

std::string BlockerKind::pictureOf(int code) const {
  // The code keeps its minus sign: "ice-1.png".
  return picturePrefix + std::to_string(code) + ".png";
}

const BlockerKind* blockerKindOf(int code) {
  if (code == kTileHole || code == kTilePlain || isCollectable(code)) return nullptr;
  return kindIn(code, false);
}

const BlockerKind* stoneKindOf(int value) {
  if (value == 0 || value == kMarkerStoneValue) return nullptr;
  return kindIn(value, true);
}

bool isKnownTileCode(int code) {
  return code == kTileHole || code == kTilePlain || isCollectable(code) || blockerKindOf(code);
}
bool isKnownStoneValue(int value) {
  return value == 0 || value == kMarkerStoneValue || stoneKindOf(value);
}

std::vector<BlockerKind> blockerKinds() {
  std::vector<BlockerKind> all = added();
  all.insert(all.end(), std::begin(kBuiltIn), std::end(kBuiltIn));
  return all;
}

bool isStone(int value) { return stoneKindOf(value) != nullptr; }

void addBlockerKind(const BlockerKind& kind) { added().push_back(kind); }
void removeAddedBlockerKinds() { added().clear(); }

bool isCover(int code) {
  const BlockerKind* k = blockerKindOf(code);
  return k && k->covers;
}
bool isFloorLayer(int code) {
  const BlockerKind* k = blockerKindOf(code);
  return k && !k->covers;
}
bool isOpenTile(int code) {
  return isActiveTile(code) && !stopsSwaps(code) && !stopsFalls(code);
}
bool stopsSwaps(int code) {
  const BlockerKind* k = blockerKindOf(code);
  return k && k->stopsSwaps;
}
bool stoneStopsSwaps(int value) {
  const BlockerKind* k = stoneKindOf(value);
  return k && k->stopsSwaps;
}
bool stopsFalls(int code) {
  const BlockerKind* k = blockerKindOf(code);
  return k && k->stopsFalls;
}

}  // namespace board
