// The kinds of blocker a background cell can hold, one entry each: the rules (the hit in
// GameScene::applyBlockerHit, the pictures in GameScene::ice(), the swap and fall checks through
// the predicates in board/BoardCodes.h), the level checks, the level bot's model and the soak
// judge all read this table, so a new kind is a new entry (and its pictures and sound).
//
// A blocker lives in its cell's tile code (Tiles::code, the level file's "a"): a kind owns a
// range of codes, one code per layer left. A hit moves the code by `step`; a hit on the kind's
// `lastLayer` code takes the blocker away (the cell becomes plain, code 1) and counts for the
// kind's goal. Codes 0 (hole), 1 (plain) and 6..8 (the collectable objects' start cells, made
// plain when the level starts) belong to no kind.
//
// Stones are here too, as kinds of the stone grid (GameScene::stones, the level file's "b")
// rather than of the tile code: their code is the stone's strength. Value 30 of that grid is a
// collectable marker, which no kind claims.
#pragma once

#include <string>
#include <vector>

namespace board {

struct BlockerKind {
  const char* name;
  /// Its tile codes, firstCode <= lastCode.
  int firstCode, lastCode;
  /// A hit adds this to the code, except on `lastLayer`, from which the cell turns plain. The
  /// hits it takes from code c: |c - lastLayer| / |step| + 1.
  int step;
  int lastLayer;
  /// The goal kind (goal::Kind) counted once when the blocker goes; 0 for none.
  int goal;
  /// Played on each of its hits (null: none).
  const char* sound;
  /// An animation of the animation cache played over the cell on each hit (null: none).
  const char* hitAnimation;
  /// Its picture for code c is the frame "<picturePrefix><c>.png" ("ice-1.png", "ice_2.png").
  const char* picturePrefix;
  /// Lies over its candy: the candy stays when the cover takes the hit, and its picture is
  /// drawn over the candies. Otherwise it lies under the candy, which a hit clears as usual.
  bool covers;
  /// Its cells refuse a swap; its cells hold still in a fall (the candies above stop on them).
  bool stopsSwaps, stopsFalls;
  /// A hit on a cell that also has a stone goes to this blocker first (else to the stone).
  bool takesHitBeforeStone;

  /// Lives in the stone grid, not in the tile code: it stands in its cell in place of a candy
  /// (Candy::kind kStone, its picture on the cell's own sprite), a hit on each of its four
  /// neighbours wears it down as a hit on its own cell does, and when it goes its cell is left
  /// empty for the fall. Its codes are its strengths; no code means no stone (0).
  bool inStoneGrid = false;
  /// The codes the asset pack draws, when they are fewer than its codes (an open range of
  /// layers is drawn only so far): firstPicture..lastPicture; both 0: every code.
  int firstPicture = 0, lastPicture = 0;

  /// The code a cell is left with when the blocker goes: plain (1), or no stone (0).
  int goneCode() const { return inStoneGrid ? 0 : 1; }
  /// The code a hit leaves.
  int codeAfterHit(int code) const { return code == lastLayer ? goneCode() : code + step; }
  /// Its frame name for code c: "<picturePrefix><c>.png".
  std::string pictureOf(int code) const;
  /// The codes with a picture in the pack (see firstPicture).
  int firstDrawn() const { return firstPicture || lastPicture ? firstPicture : firstCode; }
  int lastDrawn() const { return firstPicture || lastPicture ? lastPicture : lastCode; }
};

/// The kind that owns a tile code, or null (hole, plain, object start cells, a code no kind
/// claims).
const BlockerKind* blockerKindOf(int code);
/// The kind of stone a stone-grid value is, or null (0 no stone, 30 a collectable marker).
const BlockerKind* stoneKindOf(int value);
/// Whether a level file may hold this tile code ("a") / stone-grid value ("b"): a kind claims
/// it, or it is one of the codes that belong to no kind.
bool isKnownTileCode(int code);
bool isKnownStoneValue(int value);

/// Every kind, the added ones first: for the tools that list them (the asset manifest).
std::vector<BlockerKind> blockerKinds();

/// Adds a kind in front of the built-in ones (its codes win over theirs): for tests and trials
/// of a new kind before it gets its line in the table. removeAddedBlockerKinds() takes them out.
void addBlockerKind(const BlockerKind& kind);
void removeAddedBlockerKinds();

}  // namespace board
