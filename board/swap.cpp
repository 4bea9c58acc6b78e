// Swap and move validation: one swap attempt of the selected candy, the trial swap that tells
// whether it makes a line of three, and the combination moves of two specials or a colour bomb.
//
// Every refusal is silent and uses no move. An ordinary swap that makes no line plays the
// no-match sound and swaps back. Accepted swaps use one move (movesNbomb) before they animate.
#include "board/BoardState.h"
#include "board/Candy.h"
#include "board/CommonActions.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Utility.h"
#include "board/goal_hooks.h"
#include "board/goal_kinds.h"
#include "board/sound_hook.h"
#include "effects/MySprite.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/events.h"


namespace {

using board::isCollectable;

// The cell of the selected candy. The selection points into a candy sprite's own cell numbers;
// it is read only when a sprite on the board really owns it, so a selection left over from a
// candy that has since been cleared is never followed.
bool selectedCell(int& row, int& column) {
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 8; ++c) {
      Candy* candy = GameScene::candy_List[r][c];
      if (candy && candy->sprite && &candy->sprite->cellRow == GameScene::touchedRow &&
          &candy->sprite->cellColumn == GameScene::touchedColumn) {
        row = *GameScene::touchedRow;
        column = *GameScene::touchedColumn;
        return true;
      }
    }
  return false;
}

}  // namespace

GameScene::SwapPath GameScene::swapPathFor(int r, int c, int rowStep, int columnStep) {
  const int r2 = r + rowStep, c2 = c + columnStep;
  if (!board::inPlayArea(r, c) || !board::inPlayArea(r2, c2)) return SwapPath::Blocked;
  auto cellAt = [](int row, int column) {
    const Candy* candy = candy_List[row][column];
    board::SwapCell cell;
    cell.shown = candy && candy->sprite;
    if (candy) cell.kind = candy->kind, cell.specialType = candy->specialType;
    cell.tileCode = tileAtColumn(row, column);
    cell.stone = stones[row][column];
    return cell;
  };
  return board::swapPathOf(cellAt(r, c), cellAt(r2, c2));
}

bool GameScene::swapAccepted(int row, int column, int rowStep, int columnStep) {
  // swap() follows the selection only into a candy that shows a sprite.
  if (!Utility::check_valid_RowColumn_Swap(row, column)) return false;
  switch (swapPathFor(row, column, rowStep, columnStep)) {
    case SwapPath::Blocked:
    case SwapPath::Refused:
      return false;
    case SwapPath::Ordinary:
      return chainKindAfterSwap(row, column, row + rowStep, column + columnStep) != 0;
    case SwapPath::ColourBomb:
    case SwapPath::SpecialPair:
      return true;
  }
  return false;
}

std::vector<GameScene::Swap> GameScene::acceptedSwaps() {
  std::vector<Swap> out;
  auto* director = eng::Director::get();
  // A swipe reaches the swap only with input on, a move left (the candies take no touch
  // otherwise), no scene change under way and no panel over the board.
  if (director->isInTransition() || !director->getEventDispatcher()->isEnabled() ||
      LevelReadFromJson::moves == 0 || panelShown != "none")
    return out;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      if (c < 7 && swapAccepted(r, c, 0, 1)) out.push_back({r, c, false});
      if (r < 7 && swapAccepted(r, c, 1, 0)) out.push_back({r, c, true});
    }
  return out;
}

void GameScene::swap(int rowStep, int columnStep) {
  // A selected candy in the playing area.
  if (!touchedRow || !touchedColumn) return;
  int r = 0, c = 0;
  if (!selectedCell(r, c)) return;
  const SwapPath path = swapPathFor(r, c, rowStep, columnStep);
  if (path == SwapPath::Blocked) return;

  // The attempt passed the board checks (recorded even when the path table then refuses it).
  const int r2 = r + rowStep, c2 = c + columnStep;
  swapToRow = r;
  swapToCol = c;
  swapFromRow = r2;
  swapFromCol = c2;
  Candy* a = candy_List[r][c];
  Candy* b = candy_List[r2][c2];
  // The swap step of the combination moves. Their clears and the falls after them still have
  // to play when the swap ends, so input stays off until the falls are over (fallFinished).
  eng::ActionPtr swapStep =
      eng::act::call([a, b] { CommonActions::animateSprite(a, b, /*inputBackOn=*/false); });

  switch (path) {
    case SwapPath::Blocked:
    case SwapPath::Refused:
      return;
    case SwapPath::Ordinary:
      if (isMakeChain(r, c, r2, c2)) {
        swapMade = true;
        BoardState::current().lastSwipe = BoardState::Swipe::Accepted;
        movesNbomb();
        CommonActions::animateSprite(a, b);
      } else {
        board::playSound("sound/no_match.ogg");
        CommonActions::reverseAnimate(a, b);
      }
      return;
    case SwapPath::ColourBomb: {
      BoardState::current().lastSwipe = BoardState::Swipe::Accepted;
      movesNbomb();
      auto fire = eng::act::call([this] { colorBombSwapAction(); });
      gamePlayLayer->runAction(eng::act::tagged(
          eng::act::sequence({swapStep, eng::act::delay(0.15f), fire}), kBoardBookkeepingTag));
      return;
    }
    case SwapPath::SpecialPair: {
      BoardState::current().lastSwipe = BoardState::Swipe::Accepted;
      movesNbomb();
      const bool areaBomb =
          a->specialType == board::kAreaBomb || b->specialType == board::kAreaBomb;
      auto fire = areaBomb ? eng::act::call([this] { areaBombPairAction(); })
                           : eng::act::call([this] { lineSpecialPairAction(); });
      gamePlayLayer->runAction(eng::act::tagged(
          eng::act::sequence({swapStep, eng::act::delay(0.15f), fire}), kBoardBookkeepingTag));
      return;
    }
  }
}

bool GameScene::isMakeChain(int row1, int column1, int row2, int column2) {
  const int kind = chainKindAfterSwap(row1, column1, row2, column2);
  if (kind != 0) matchColour = kind;
  return kind != 0;
}

int GameScene::chainKindAfterSwap(int row1, int column1, int row2, int column2) {
  // The trial exchange leaves matchColour alone, so asking (the dump's list of swaps) changes
  // nothing the game later reads.
  swapCandyForChainDetection(row1, column1, row2, column2, false);
  int found = 0;
  for (int r = 0; r < 8 && !found; ++r)
    for (int c = 0; c < 8; ++c) {
      const int kind = candy_List[r][c]->kind;
      if (Utility::has_ChainatColumnRow(r, c, kind)) {
        found = kind;
        break;
      }
    }
  swapCandyForChainDetection(row1, column1, row2, column2, true);
  return found;
}

void GameScene::swapCandyForChainDetection(int row1, int column1, int row2, int column2,
                                           bool) {
  Candy* first = candy_List[row1][column1];
  Candy* second = candy_List[row2][column2];
  const int kind = first->kind;
  first->kind = second->kind;
  second->kind = kind;
}

void GameScene::colorBombSwapAction() {
  Candy* to = candy_List[swapToRow][swapToCol];
  Candy* from = candy_List[swapFromRow][swapFromCol];
  // A colour bomb with another special is a combination the goal table may count.
  if (const int g = goal::forSwap(to->specialType, from->specialType))
    board::countGoal(*this, g, swapToRow, swapToCol);

  if (to->kind == board::kColourBombKind) {
    matchColour = from->kind;
    _colorEliminatorAction(swapToRow, swapToCol, matchColour, from->specialType);
  } else {
    matchColour = to->kind;
    _colorEliminatorAction(swapFromRow, swapFromCol, matchColour, to->specialType);
  }
}

void GameScene::lineSpecialPairAction() {
  const int t = candy_List[swapToRow][swapToCol]->specialType;
  const int f = candy_List[swapFromRow][swapFromCol]->specialType;
  if (const int g = goal::forSwap(t, f)) board::countGoal(*this, g, swapToRow, swapToCol);
  _handleSpecialCandy(1, swapToRow, swapToCol);
  _handleSpecialCandy(2, swapFromRow, swapFromCol);
  Utility::fill_Matrix = true;
}

void GameScene::areaBombPairAction() {
  const int t = candy_List[swapToRow][swapToCol]->specialType;
  const int f = candy_List[swapFromRow][swapFromCol]->specialType;
  const int g = goal::forSwap(t, f);
  if (t == board::kAreaBomb && f == board::kAreaBomb) {
    if (g) board::countGoal(*this, g, swapToRow, swapToCol);
    _TLEliminatorAnimation(swapToRow, swapToCol, 3, 2);
    _TLEliminatorAnimation(swapFromRow, swapFromCol, 3, 2);
    Utility::fill_Matrix = true;
    return;
  }
  if (g) board::countGoal(*this, g, swapToRow, swapToCol);
  _TLLineGatherAction(swapToRow, swapToCol);
}
