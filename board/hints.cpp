// Hints and shuffle: the scan for a swap the player could make, the wiggle that shows it after a
// while of doing nothing, and the shuffle that keeps the board playable when no swap is left.
//
// The scan runs from the end check (goals/end_of_level.cpp) while moves are left; the
// touch-begin handler (board/swap_touch.cpp) stops a wiggle and cancels a waiting display or
// shuffle. A hint only names swaps the game would accept: both cells open (a plain tile or a
// floor layer, no cover, no stone), both candies with a picture, and a colour bomb never with
// a collectable object. A floor layer swaps like a plain tile, so it counts: a board made of
// floor layers is never taken for one without a swap (shuffled after every move, or ended).
//
// The trial swap of the scan looks for a line through the two exchanged cells only, by kinds.
// On the idle board the scan runs on there is no other line, so this finds exactly the swaps
// that make a match; unlike a full detection it switches no input off and asks for no refill,
// and a scan of a board without a swap stays in the microseconds.
//
// A touch on a board without a swap does not cancel the wait before the shuffle (the touch
// handler asks waitsForShuffle): it starts that wait if none runs yet, so the shuffle comes 1 s
// after the first touch however the player goes on swiping. (Cancelled by every touch and put
// off by every touch's restart of the idle count, the shuffle never came for a player who kept
// trying.) The shuffle waits for the board to be at rest: a refused swipe swaps back first.
// Without touches it comes when it always did, 1 s after the end check found no hint.
//
// The shuffle keeps every colour count, blocker, object and special where it was: it only deals
// the colours of the ordinary candies out again. It tries kMaxReshuffles random orders; if none
// has a swap it places three candies of one colour so that one swap lines them up, and deals
// the rest at random. When even that is impossible (too few candies of any colour, or no free
// place for such a line) no order of these colours can ever give a swap: the level cannot go
// on and ends as lost (the loss panel), rather than leaving the player in front of a dead board.
#include <algorithm>
#include <vector>

#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Utility.h"
#include "board/goal_hooks.h"
#include "effects/MySprite.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/random.h"

namespace {

using board::isCollectable;
using board::isColour;

// A cell whose candy may take part in a hint: no stone, a plain tile or a floor layer, a
// picture to swap.
bool hintCell(int row, int column) {
  const Candy* candy = GameScene::candy_List[row][column];
  return GameScene::stones[row][column] == 0 &&
         board::isOpenTile(GameScene::tileAtColumn(row, column)) && candy && candy->sprite;
}

// A candy the shuffle deals a new colour to: an ordinary colour on a plain cell or a floor
// layer, with no stone and no special type.
bool shuffleCell(int row, int column) {
  const Candy* candy = GameScene::candy_List[row][column];
  return candy && board::isOpenTile(GameScene::tileAtColumn(row, column)) &&
         GameScene::stones[row][column] == 0 && isColour(candy->kind) &&
         candy->specialType == board::kOrdinary && !candy->marker;
}

struct Cell {
  int row, column;
};

// Some cell of the playing area stands in a line of three.
bool boardHasLine() {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      if (Utility::has_ChainatColumnRow(r, c, GameScene::candy_List[r][c]->kind)) return true;
  return false;
}

std::vector<Cell> shuffleCells() {
  std::vector<Cell> cells;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      if (shuffleCell(r, c)) cells.push_back({r, c});
  return cells;
}

void deal(const std::vector<Cell>& cells, const std::vector<int>& kinds) {
  for (size_t i = 0; i < cells.size(); ++i)
    GameScene::candy_List[cells[i].row][cells[i].column]->kind = kinds[i];
}

// Places three candies of one colour so that one swap lines them up, and deals the other
// colours at random to the other cells. False (board untouched) when no such place exists.
bool arrangeSwap(GameScene* scene, const std::vector<Cell>& cells, std::vector<int> kinds) {
  std::vector<int> index(64, -1);  // cell -> its position in `cells`, -1 when not dealt
  for (size_t i = 0; i < cells.size(); ++i) index[cells[i].row * 8 + cells[i].column] = int(i);
  auto kindAt = [](int r, int c) { return GameScene::candy_List[r][c]->kind; };
  const int steps[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};

  // The swap moves the candy of p into its neighbour q; the line is q and two more cells along
  // one axis (not p). Every cell of the three that must show colour k is dealt k or shows it.
  for (int pr = 0; pr < 8; ++pr)
    for (int pc = 0; pc < 8; ++pc) {
      if (!hintCell(pr, pc)) continue;
      for (const auto& step : steps) {
        const int qr = pr + step[0], qc = pc + step[1];
        if (qr < 0 || qr > 7 || qc < 0 || qc > 7 || !hintCell(qr, qc)) continue;
        if (kindAt(qr, qc) == 12 || kindAt(pr, pc) == 12) continue;
        for (int axis = 0; axis < 2; ++axis)
          for (int start = -2; start <= 0; ++start) {
            Cell need[3] = {{pr, pc}};
            int n = 1;
            bool fits = true;
            for (int k = start; k < start + 3 && fits; ++k) {
              if (k == 0) continue;  // q itself receives p's candy
              const int r = axis == 0 ? qr : qr + k, c = axis == 0 ? qc + k : qc;
              if (r < 0 || r > 7 || c < 0 || c > 7 || (r == pr && c == pc)) fits = false;
              else need[n++] = {r, c};
            }
            if (!fits) continue;
            for (int colour = 1; colour <= 5; ++colour) {
              int wanted = 0;
              bool possible = true;
              for (const Cell& cell : need) {
                if (index[cell.row * 8 + cell.column] >= 0) ++wanted;
                else if (kindAt(cell.row, cell.column) != colour) possible = false;
              }
              if (!possible || std::count(kinds.begin(), kinds.end(), colour) < wanted) continue;
              // Deal: the needed cells get the colour, the rest of the pool goes elsewhere.
              std::vector<int> pool = kinds;
              for (int i = 0; i < wanted; ++i) pool.erase(std::find(pool.begin(), pool.end(), colour));
              eng::shuffle(pool.begin(), pool.end(), eng::rng());
              size_t next = 0;
              for (size_t i = 0; i < cells.size(); ++i) {
                const bool needed = std::any_of(std::begin(need), std::end(need), [&](const Cell& x) {
                  return x.row == cells[i].row && x.column == cells[i].column;
                });
                GameScene::candy_List[cells[i].row][cells[i].column]->kind =
                    needed ? colour : pool[next++];
              }
              if (scene->hints()) return true;
              deal(cells, kinds);  // cannot happen; leave the board as it was
            }
          }
      }
    }
  return false;
}

}  // namespace

bool GameScene::isHintSwap(int r1, int c1, int r2, int c2) {
  if (!hintCell(r1, c1) || !hintCell(r2, c2)) return false;
  Candy* a = candy_List[r1][c1];
  Candy* b = candy_List[r2][c2];
  if (a->kind == board::kColourBombKind || b->kind == board::kColourBombKind)
    return !isCollectable(a->kind) && !isCollectable(b->kind);
  if (a->specialType > 0 && b->specialType > 0) return true;
  swapCandyForChainDetection(r1, c1, r2, c2, false);
  const bool line = Utility::has_ChainatColumnRow(r1, c1, a->kind) ||
                    Utility::has_ChainatColumnRow(r2, c2, b->kind);
  swapCandyForChainDetection(r1, c1, r2, c2, true);
  return line;
}

HintCandy* GameScene::hints() {
  currentHint = nullptr;
  for (int a = 0; a <= 6; ++a)
    for (int b = 0; b <= 7; ++b) {
      if (isHintSwap(a, b, a + 1, b)) {
        currentHint = new HintCandy(candy_List[a][b], candy_List[a + 1][b]);
        break;
      }
      if (isHintSwap(b, a, b, a + 1)) {
        currentHint = new HintCandy(candy_List[b][a], candy_List[b][a + 1]);
        break;
      }
    }
  return currentHint;
}

bool GameScene::hasSwap() {
  for (int a = 0; a <= 6; ++a)
    for (int b = 0; b <= 7; ++b)
      if (isHintSwap(a, b, a + 1, b) || isHintSwap(b, a, b, a + 1)) return true;
  return false;
}

void GameScene::hint_or_shuffle() {
  if (!gamePlayLayer) return;
  // A shuffle already on its way (a touch on a board without a swap does not cancel it).
  if (gamePlayLayer->getActionByTag(kHintWaitTag)) return;
  using namespace eng::act;
  // Not bookkeeping: a touch on a board with a swap cancels the wait.
  if (currentHint)
    gamePlayLayer->runAction(
        tagged(sequence({delay(4.0f), call([this] { showHint(); })}), kHintWaitTag));
  else
    shuffleSoon();
}

void GameScene::shuffleSoon() {
  if (!gamePlayLayer || gamePlayLayer->getActionByTag(kHintWaitTag)) return;
  using namespace eng::act;
  gamePlayLayer->runAction(
      tagged(sequence({delay(1.0f), call([this] { shuffleAtRest(); })}), kHintWaitTag));
}

bool GameScene::waitsForShuffle() {
  return LevelReadFromJson::moves > 0 && endCheckArmed && panelShown == "none" &&
         !levelComplete() && !hasSwap();
}

void GameScene::shuffleAtRest() {
  // The level may have been decided meanwhile.
  if (!gamePlayLayer || LevelReadFromJson::moves <= 0 || levelComplete() || panelShown != "none")
    return;
  // A refused swipe may still be swapping back, or (should the swap rules ever accept a swap
  // the scan missed) a move may be clearing: the shuffle waits for the board to come to rest,
  // a frame at a time, and is not needed if that left a swap on the board.
  bool pending = isBoardBusy() || Utility::fill_Matrix || !Utility::all_CandyMatches.empty();
  for (eng::Action* action : gamePlayLayer->getRunningActions())
    pending = pending || action->getTag() == kBoardBookkeepingTag;
  using namespace eng::act;
  if (pending) {
    gamePlayLayer->runAction(
        tagged(sequence({delay(1.0f / 60.0f), call([this] { shuffleAtRest(); })}), kHintWaitTag));
    return;
  }
  if (hasSwap()) {
    hintCheck = true;
    return;
  }
  shuffle(true);
}

void GameScene::showHint() {
  if (!currentHint || !currentHint->first->sprite || !currentHint->second->sprite) return;
  // A wiggle keeps the tick waiting: never start one on a board that is about to change.
  if (Utility::fill_Matrix || !Utility::all_CandyMatches.empty()) {
    hintCheck = true;
    return;
  }
  using namespace eng::act;
  auto wiggle = [](float firstAngle, float firstScale, float secondAngle, float secondScale) {
    return repeatForever(sequence({spawn({rotateTo(1.0f, firstAngle), scaleTo(1.0f, firstScale)}),
                                   spawn({rotateTo(1.0f, secondAngle), scaleTo(1.0f, secondScale)})}));
  };
  currentHint->first->sprite->runAction(tagged(wiggle(60.0f, 0.9f, -60.0f, 0.7f), kHintTagA));
  currentHint->second->sprite->runAction(tagged(wiggle(-60.0f, 0.9f, 60.0f, 0.7f), kHintTagB));
}

void GameScene::shuffle(bool showBanner) {
  auto* director = eng::Director::get();
  const eng::Size visible = director->getVisibleSize();
  const eng::Vec2 origin = director->getVisibleOrigin();
  const eng::Vec2 middle(origin.x + visible.width * 0.5f, origin.y + visible.height * 0.5f);
  // The candies gather at the middle of the screen (on the board layer, which may be scaled).
  const eng::Vec2 centre = Utility::screenToBoard(middle);
  using namespace eng::act;

  if (showBanner && effectsLayer) {
    auto banner = eng::Sprite::createWithSpriteFrameName("nomorematch.png");
    banner->setAnchorPoint({0.5f, 0.5f});
    banner->setPosition(middle);
    banner->setScale(0.0f);
    banner->setName("nomorematch.png");
    effectsLayer->addChild(banner, 100);
    banner->runAction(sequence({easeElasticInOut(scaleTo(0.7f, 0.7f), 0.3f), delay(1.0f), removeSelf()}));
  }

  // Deal the colours out again until a swap exists.
  const std::vector<Cell> cells = shuffleCells();
  std::vector<int> kinds;
  for (const Cell& c : cells) kinds.push_back(candy_List[c.row][c.column]->kind);
  const std::vector<int> original = kinds;
  lastShuffleTries = 0;
  bool found = false;
  while (!found && lastShuffleTries < maxReshuffles) {
    eng::shuffle(kinds.begin(), kinds.end(), eng::rng());
    deal(cells, kinds);
    found = hints() != nullptr;
    if (!found) ++lastShuffleTries;
  }
  if (!found) found = arrangeSwap(this, cells, original);
  if (!found) {
    deal(cells, original);
    lastShuffleTries = -1;
    boardStuck = true;
    eng::logError("No order of the board's candies leaves a swap: the level ends.");
    endCheckArmed = false;
    if (auto hook = board::goalHooks().stuck) hook(*this);
    return;
  }

  // Every dealt candy gets its new picture and flies to the centre and back. Input stays off
  // meanwhile: a swipe would catch a candy in mid flight and leave its picture off its cell.
  auto* dispatcher = director->getEventDispatcher();
  dispatcher->setEnabled(false);
  // The selection points into a candy sprite about to be replaced: forget it.
  touchedRow = nullptr;
  touchedColumn = nullptr;
  for (const Cell& cell : cells) {
    Candy* candy = candy_List[cell.row][cell.column];
    if (!candy->sprite) continue;
    candy->sprite->removeFromParent();
    auto sprite = MySprite::createOrEmpty(candy->get_NormalCandy_Name());
    sprite->initOptions(candy->kind, cell.row, cell.column);
    candy->sprite = sprite;
    gamePlayLayer->addChild(sprite, 201);
    Utility::fill_Matrix = false;
    MySprite* raw = sprite;
    sprite->runAction(sequence(
        {spawn({moveTo(0.5f, centre), rotateBy(0.5f, 720.0f), scaleTo(0.5f, 1.5f)}),
         spawn({delay(0.5f), rotateBy(0.5f, 720.0f)}),
         spawn({moveTo(0.5f, Utility::get_X_and_Y(cell.row, cell.column)), rotateBy(0.5f, 720.0f),
                scaleTo(0.5f, 1.0f)}),
         call([raw] {
           raw->setLocalZOrder(11);
           raw->setRotation(0.0f);
           hintCheck = true;
         })}));
  }
  // The last candy has landed: the player may move again, unless the new order lined up
  // candies by chance; then the end of their fall switches input on. The tick has not looked
  // at the dealt board yet (it waits while candies fly), so the lines are looked for here: input
  // switched on now would go off again at the next tick and lose a swipe begun meanwhile.
  gamePlayLayer->runAction(
      tagged(sequence({delay(1.5f), call([] {
                         if (LevelReadFromJson::moves > 0 && !Utility::fill_Matrix &&
                             Utility::all_CandyMatches.empty() && !boardHasLine()) {
                           eng::Director::get()->getEventDispatcher()->setEnabled(true);
                           moved = false;  // a swipe begun before the shuffle is over
                         }
                       })}),
             kBoardBookkeepingTag));
}
