// Gravity and refill.
//
// objectFilling decides every fall at once, pass after pass, until nothing can move (the rules
// are in falls.h and run on a copy of the board): straight down into an empty cell, diagonally past a blocker, or across a gap of holes.
// Each move queues its animation step on the record the candy now stands in (pendingMoves);
// afterwards every moved sprite walks its steps and lands with a small hop. A closing sequence
// on the board layer switches input back on once the longest walk is over, then collects the
// objects that reached the bottom row. fillTopRow refills the hidden reservoir rows 8-15.
#include <algorithm>
#include <initializer_list>

#include "board/Candy.h"
#include "board/falls.h"
#include "board/goal_hooks.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Tiles.h"
#include "board/Utility.h"
#include "effects/MySprite.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/random.h"

namespace {

constexpr float kCell = 84.0f;
constexpr float kStepSeconds = 0.1f;      // one cell of a fall or a slide
constexpr float kJumpSeconds = 0.01f;     // the hidden drop across a band of holes
constexpr float kWaitPerStep = 0.15f;     // closing sequence: per step of the longest walk
constexpr float kCollectDelay = 0.4f;     // from the end of the falls to the collection

// Moves the contents of `from` into the empty `to`, carrying the steps queued so far and
// appending this move's steps.
void fall(Candy* from, Candy* to, std::initializer_list<eng::ActionPtr> steps) {
  to->pendingMoves = std::move(from->pendingMoves);
  from->pendingMoves.clear();
  for (const eng::ActionPtr& s : steps) to->pendingMoves.push_back(s);
  GameScene::moveCandy(from, to);
}

// Replays each decided move on the candy records with its animation steps.
struct RecordMoves final : board::FallListener {
  void moved(int r, int c, const board::FallMove& m) override {
    using eng::act::moveBy;
    Candy* self = GameScene::candy_List[r][c];
    Candy* to = GameScene::candy_List[m.toRow][m.toColumn];
    switch (m.step) {
      case board::FallStep::kDown:
        fall(self, to, {moveBy(kStepSeconds, {0.0f, -kCell})});
        break;
      case board::FallStep::kDownRight:
        fall(self, to, {moveBy(kStepSeconds, {kCell, -kCell})});
        break;
      case board::FallStep::kDownLeft:
        fall(self, to, {moveBy(kStepSeconds, {-kCell, -kCell})});
        break;
      case board::FallStep::kJump:
        fall(self, to,
             {moveBy(kJumpSeconds, {0.0f, float(m.toRow + 1 - r) * kCell}),
              moveBy(kStepSeconds, {0.0f, -kCell})});
        break;
      case board::FallStep::kNone:
        break;
    }
  }
};

board::FallGrid gridOfBoard() {
  board::FallGrid g;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 8; ++c) {
      g.kind[r][c] = GameScene::candy_List[r][c]->kind;
      Tiles* t = GameScene::tile_Array[r][c];
      g.tile[r][c] = t ? t->code : 0;
    }
  return g;
}

}  // namespace

namespace board {

FallMove nextFall(const FallGrid& g, int r, int c) {
  auto kindAt = [&](int row, int column) { return g.kind[row][column]; };
  if (kindAt(r - 1, c) == kEmpty) return {FallStep::kDown, r - 1, c};
  if (r != 15 && c != 7 && kindAt(r - 1, c + 1) == -1 && slideAllowed(g, r, c, c + 1))
    return {FallStep::kDownRight, r - 1, c + 1};
  if (r != 15 && c != 0 && kindAt(r - 1, c - 1) == -1 && slideAllowed(g, r, c, c - 1))
    return {FallStep::kDownLeft, r - 1, c - 1};
  // A band of holes at least two cells wide right below: drop through it to the first empty
  // cell under a hole of the band.
  const bool holeBand = kindAt(r - 1, c) == 0 && ((c != 0 && kindAt(r - 1, c - 1) == 0) ||
                                                  (c != 7 && kindAt(r - 1, c + 1) == 0));
  if (!holeBand) return {};
  for (int n = r - 2; n >= 0; --n) {
    if (kindAt(n, c) != -1 || kindAt(n + 1, c) != 0) continue;
    const bool besideHole =
        (c != 0 && kindAt(n + 1, c - 1) == 0) || (c != 7 && kindAt(n + 1, c + 1) == 0);
    if (!besideHole) continue;
    return {FallStep::kJump, n, c};
  }
  return {};
}

bool slideAllowed(const FallGrid& g, int row, int column, int besideColumn) {
  if (besideColumn < 0 || besideColumn > 7) return false;
  const int n = g.kind[row][besideColumn];
  // Nothing can fall through N into the target cell.
  const int code = g.tile[row][besideColumn];
  if (n == kStone || n == kHole || !isActiveTile(code) || stopsFalls(code)) return true;
  if (n != -1) return false;
  // N is empty: slide only when a stone above in the candy's own column stops the supply.
  if (row + 1 > 7) return false;
  for (int k = row + 1; k <= 7; ++k)
    if (g.kind[k][column] == -2) return true;
  return false;
}

bool settleFalls(FallGrid& g, FallListener* listener) {
  int candidates[15 * 8];
  bool movedEver = false;
  for (;;) {
    int count = 0;
    for (int r = 1; r < 16; ++r)
      for (int c = 0; c < 8; ++c)
        if (g.kind[r][c] >= 1 && isActiveTile(g.tile[r][c]) && !stopsFalls(g.tile[r][c]))
          candidates[count++] = r * 8 + c;
    if (count == 0) break;
    bool movedAny = false;
    for (int i = 0; i < count; ++i) {
      const int r = candidates[i] / 8, c = candidates[i] % 8;
      if (g.kind[r][c] < 1) continue;
      const FallMove m = nextFall(g, r, c);
      if (m.step == FallStep::kNone) continue;
      // The candy's contents go to the empty cell; the cell it left is empty.
      g.kind[m.toRow][m.toColumn] = g.kind[r][c];
      g.kind[r][c] = kEmpty;
      if (listener) listener->moved(r, c, m);
      movedAny = true;
    }
    if (!movedAny) break;
    movedEver = true;
  }
  return movedEver;
}

}  // namespace board

bool GameScene::checkValidright(int row, int column) {
  return board::slideAllowed(gridOfBoard(), row, column, column + 1);
}

bool GameScene::checkValidleft(int row, int column) {
  return board::slideAllowed(gridOfBoard(), row, column, column - 1);
}

void GameScene::objectFilling(eng::Layer*) {
  // No fall steps are left over from the last run.
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 8; ++c) candy_List[r][c]->pendingMoves.clear();

  // Every fall is decided on a copy of the board by the falling rules and replayed on the
  // records as it is decided.
  board::FallGrid grid = gridOfBoard();
  RecordMoves record;
  board::settleFalls(grid, &record);

  // Every moved sprite walks its steps and lands.
  size_t longest = 0;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 8; ++c) {
      Candy* candy = candy_List[r][c];
      if (candy->pendingMoves.empty()) continue;
      using namespace eng::act;
      candy->pendingMoves.push_back(
          spawn({jumpTo(0.16f, Utility::get_X_and_Y(r, c), 9.0f, 1),
                 easeOut(scaleTo(0.14f, 0.9f, 0.9f), 2.0f), easeIn(scaleTo(0.14f, 1.0f, 1.0f), 2.0f)}));
      longest = std::max(longest, candy->pendingMoves.size());
      if (candy->sprite) candy->sprite->runAction(sequence(candy->pendingMoves));
    }

  // Input is off while anything falls, whatever asked for the refill (a match, a collected
  // object, a gap left by an earlier run): a swipe now would swap a candy in mid fall and
  // leave its picture off its cell. The closing step switches it back on.
  if (longest > 0) eng::Director::get()->getEventDispatcher()->setEnabled(false);

  // Closing sequence: end of the falls, then the collection of objects in row 0.
  ++fallsUnderWay;
  using namespace eng::act;
  gamePlayLayer->runAction(tagged(sequence({delay(kWaitPerStep * float(longest)),
                                            call([this] { fallFinished(); }),
                                            delay(kCollectDelay),
                                            call([this] {
                                              if (auto hook = board::goalHooks().refillEnded)
                                                hook(*this);
                                            })}),
                                  kBoardBookkeepingTag));
}

void GameScene::fallFinished() {
  auto* dispatcher = eng::Director::get()->getEventDispatcher();
  // This closing step comes later than the landings, so the tick may already have found new
  // lines formed by the fall and started clearing them. Input then stays off: a touch now
  // would cancel the delayed refill on the board layer and leave the cleared cells empty.
  // The fall that follows that clear switches input on.
  const bool cascadePending = !Utility::all_CandyMatches.empty();
  // A refill with nothing to move closes at once, maybe while an earlier fall is still under
  // way. Its closing step must not switch input on then: the player would touch a candy in
  // mid fall, and the earlier fall's closing step would then forget that touch and the swipe
  // would be lost. The last fall to close decides.
  if (fallsUnderWay > 0) --fallsUnderWay;
  const bool otherFallUnderWay = fallsUnderWay > 0;
  if (LevelReadFromJson::moves > 0 && !cascadePending && !otherFallUnderWay) {
    dispatcher->setEnabled(true);
    if (touchedRow && touchedColumn) {
      touchedRow = nullptr;
      touchedColumn = nullptr;
    }
    moved = false;
  }
  // With the goals met the level is ending: input stays off, except for the win panel's
  // buttons once it is up with no move left.
  if (levelComplete()) dispatcher->setEnabled(LevelReadFromJson::moves == 0 && resultShown);
}

void GameScene::fillTopRow(int) {
  for (int r = 8; r < 16; ++r)
    for (int c = 0; c < 8; ++c) {
      Candy* candy = candy_List[r][c];
      if (GameScene::tileAtColumn(r, c) == board::kTileHole || candy->kind != board::kEmpty) continue;
      const int kind = eng::randomInt(1, 5);
      candy->kind = kind;
      auto sprite = MySprite::createOrEmpty(candy->get_NormalCandy_Name());
      sprite->initOptions(kind, r, c);
      candy->sprite = sprite;
      gamePlayLayer->addChild(sprite, board::kZCandy);
    }
}
