#include "board/blocker_kinds.h"

#include <climits>
#include <vector>

#include "board/BoardCodes.h"

namespace board {
namespace {

// Each entry: name, its codes, step, last layer, goal; then sound, hit animation, picture
// prefix, covers, stops swaps, stops falls, takes the hit before a stone.
const BlockerKind kBuiltIn[] = {
    {"ice", -1, -1, 0, -1, goal::kIce,
     "sound/icebreak.ogg", "icebreak", "ice", true, true, true, true},
    {"chain", -2, -2, 0, -2, 0,
     "sound/chainbreak.ogg", nullptr, "ice", true, true, true, true},
    // A thick cover loses a layer a hit; at -2 it is a chain.
    {"thick cover", INT_MIN, -3, 1, INT_MIN, 0,
     nullptr, nullptr, "ice", true, true, true, false},
    // A floor loses a layer a hit, under candies that are cleared as usual.
    {"floor layer", 2, INT_MAX, -1, 2, goal::kFloor,
     nullptr, nullptr, "ice_", false, false, false, false},
};

std::vector<BlockerKind>& added() {
  static std::vector<BlockerKind> kinds;
  return kinds;
}

bool owns(const BlockerKind& k, int code) { return code >= k.firstCode && code <= k.lastCode; }

}  // namespace

const BlockerKind* blockerKindOf(int code) {
  if (code == kTileHole || code == kTilePlain || isCollectable(code)) return nullptr;
  for (const BlockerKind& k : added())
    if (owns(k, code)) return &k;
  for (const BlockerKind& k : kBuiltIn)
    if (owns(k, code)) return &k;
  return nullptr;
}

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
bool stopsFalls(int code) {
  const BlockerKind* k = blockerKindOf(code);
  return k && k->stopsFalls;
}

}  // namespace board
