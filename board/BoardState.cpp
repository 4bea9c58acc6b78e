// The one owner of a level attempt's state, and the static names the rules use for its fields.

#include "board/BoardState.h"

#include <utility>

#include "board/Candy.h"
#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Tiles.h"
#include "board/Utility.h"
#include "engine/check.h"
#include "engine/random.h"

namespace {
BoardState theBoard;
}

// ----- The static names, bound to the owner's fields ------------------------------------------
// Binding a reference to a field of a namespace-scope object is constant initialization, so
// these are usable from any other file's code at any time.
Candy* (&GameScene::candy_List)[16][8] = theBoard.candy_List;
Tiles* (&GameScene::tile_Array)[16][8] = theBoard.tile_Array;
int (&GameScene::stones)[8][8] = theBoard.stones;
eng::Layer*& GameScene::gamePlayLayer = theBoard.gamePlayLayer;
int& GameScene::currentLevelNumber = theBoard.currentLevelNumber;
bool& GameScene::moved = theBoard.moved;
int*& GameScene::touchedRow = theBoard.touchedRow;
int*& GameScene::touchedColumn = theBoard.touchedColumn;
bool& GameScene::_isVideoIsWatched_inthatLevel = theBoard.videoWatchedThisLevel;
int& GameScene::hintcounter = theBoard.hintcounter;
bool& GameScene::hintCheck = theBoard.hintCheck;
int& GameScene::swapToRow = theBoard.swapToRow;
int& GameScene::swapToCol = theBoard.swapToCol;
int& GameScene::swapFromRow = theBoard.swapFromRow;
int& GameScene::swapFromCol = theBoard.swapFromCol;
int& GameScene::insceseScore = theBoard.insceseScore;
int& GameScene::candyZorder = theBoard.candyZorder;

std::vector<eng::RefPtr<Candy>>& Utility::all_CandyMatches = theBoard.all_CandyMatches;
bool& Utility::fill_Matrix = theBoard.fill_Matrix;

std::vector<CandyChain::MatchGroup>& CandyChain::candyhorizonatallist =
    theBoard.candyhorizonatallist;
std::vector<CandyChain::MatchGroup>& CandyChain::candyverticalList = theBoard.candyverticalList;
std::vector<CandyChain::MatchGroup>& CandyChain::ColorBombList = theBoard.ColorBombList;
std::vector<CandyChain::MatchGroup>& CandyChain::row_Eliminator = theBoard.row_Eliminator;
std::vector<CandyChain::MatchGroup>& CandyChain::column_Eliminator = theBoard.column_Eliminator;
std::vector<CandyChain::MatchGroup>& CandyChain::T_LCandyList = theBoard.T_LCandyList;
std::vector<eng::RefPtr<Candy>>& CandyChain::specialCandyPositions =
    theBoard.specialCandyPositions;

int& LevelReadFromJson::target = theBoard.target;
int& LevelReadFromJson::drawing_Gap = theBoard.drawing_Gap;
int& LevelReadFromJson::moves = theBoard.moves;
int (&LevelReadFromJson::target_Values)[goal::kKindCount] = theBoard.target_Values;
int (&LevelReadFromJson::level_Array)[16][8] = theBoard.level_Array;
std::string& LevelReadFromJson::lastError = theBoard.lastError;

// ----- The owner ------------------------------------------------------------------------------
BoardState& BoardState::current() { return theBoard; }

uint32_t BoardState::nextSeed(uint32_t previous) {
  // A fixed bit mix (the 32-bit finaliser of MurmurHash3 over previous + a Weyl step), so
  // neighbouring seeds give unrelated attempts and seed 0 does not repeat itself.
  uint32_t x = previous + 0x9E3779B9u;
  x ^= x >> 16;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  x *= 0xC2B2AE35u;
  x ^= x >> 16;
  return x;
}

void BoardState::beginAttempt() {
  BoardState& b = theBoard;
  uint32_t seed = 0;
  if (!eng::takeExplicitSeed(seed)) seed = nextSeed(b.attemptSeed);
  // The board layer of the screen being left stops playing now: its tick and actions would
  // otherwise run against the new attempt's arrays while it fades out.
  if (b.gamePlayLayer) b.gamePlayLayer->cleanup();
  b.resetForLevel();
  b.attemptSeed = seed;
  ++b.attemptNumber;
  eng::seedRandom(seed);
  eng::takeExplicitSeed(seed);  // this seeding is the attempt's own, not a new explicit one
}

void BoardState::resetForLevel() {
  BoardState fresh;
  // What a level file carries over and the attempt bookkeeping (see the header), whole.
  static_cast<BoardCarriedOver&>(fresh) = std::move(static_cast<BoardCarriedOver&>(*this));
  // This attempt's candies are retired; the ones retired before are freed here.
  fresh.retiredCandies_ = std::move(liveCandies_);
  *this = std::move(fresh);
}

void BoardState::adoptCandy(eng::RefPtr<Candy> candy) {
  if (!candy) return;
  const int r = candy->row, c = candy->column;
  // The screen makes one record per cell of the board, never one outside it.
  SWEETSWAP_FAIL_IF(!board::inBoard(r, c), "a candy record outside the board");
  candy_List[r][c] = candy.get();
  liveCandies_.push_back(std::move(candy));
}

void BoardState::retireTiles() {
  retiredTiles_.clear();
  for (auto& row : liveTiles_)
    for (auto& t : row)
      if (t) retiredTiles_.push_back(std::move(t));
}

void BoardState::adoptTile(int row, int column, eng::RefPtr<Tiles> tile) {
  SWEETSWAP_FAIL_IF(!board::inBoard(row, column), "a tile record outside the board");
  tile_Array[row][column] = tile.get();
  liveTiles_[row][column] = std::move(tile);
}

void BoardState::releaseRetired() {
  retiredCandies_.clear();
  retiredTiles_.clear();
}

size_t BoardState::ownedCandyCount() const { return liveCandies_.size() + retiredCandies_.size(); }

size_t BoardState::ownedTileCount() const {
  size_t n = retiredTiles_.size();
  for (const auto& row : liveTiles_)
    for (const auto& t : row)
      if (t) ++n;
  return n;
}
