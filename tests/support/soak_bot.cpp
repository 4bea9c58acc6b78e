/*
 * Plays whole levels with seeded random moves and checks the game's records and pictures after
 * each one. A level is started, its holes and score are remembered, and moves are made until input
 * is no longer expected; then the closing panel is answered and checked. Before each plain swipe
 * the board is judged, so the number of moves spent can be compared with what the rules call for.
 * After the board settles, one long check looks for contradictions between records, sprites, score
 * and goals. Failures carry the level, seed and swipe log, and the bot's choices come from its own
 * seeded generator.
 */
#include "soak_bot.h"

namespace soak {

// Text that is not a number reads as 0, so it falls back just as 0 and negative values do.
int seedsPerLevel(int fallback) {
  if (const char* env = std::getenv("SWEETSWAP_SOAK_SEEDS")) {
    int n = std::atoi(env);
    if (n > 0) return n;
  }
  return fallback;
}

bool SoakBot::startShippedLevel(int number, unsigned seed) {
  const std::string name = std::to_string(number) + ".json";
  fs::path source;
  // The first place that has the file wins, so the data root is preferred to the source tree.
  for (const fs::path& p : {fs::path(SWEETSWAP_DATA_ROOT) / "Level" / name,
                            fs::path(SWEETSWAP_SOURCE_DIR) / "data" / "Level" / name})
    if (fs::exists(p)) {
      source = p;
      break;
    }
  if (source.empty()) {
    ADD_FAILURE() << "no shipped level file " << name;
    return false;
  }
  // Overwriting is needed because one test may start the same level more than once with the same
  // overlay.
  fs::copy_file(source, fs::path(overlayDir_) / "Level" / name,
                fs::copy_options::overwrite_existing);

  eng::seedRandom(seed);
  // A star on levels 1-4 marks them as already played, as TestLevel::playedBefore does, which
  // keeps the first-play guide out of the bot's way.
  if (number <= 4) CandyChain::no_of_stars[number - 1] = 1;
  Controller::levelNo = number;
  if (!openScreen(Controller::createScene())) return false;
  if (!settle(10.0)) {
    ADD_FAILURE() << "level " << number << " did not settle after its introduction";
    return false;
  }
  // Holes are fixed for the whole level. brokenInvariant() compares against this picture to catch
  // a hole that fills or a cell that turns into one.
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) holes_[r][c] = GameScene::candy_List[r][c]->kind == 0;
  lastScore_ = game()->score;
  return true;
}

// Says whether the player should be able to move, not whether input is on. settleBoard() waits for
// the two to agree, and brokenInvariant() reports when they do not.
bool SoakBot::inputExpected() {
  return LevelReadFromJson::moves > 0 && !levelDone() && game()->panelShown == "none" &&
         !game()->boardStuck;
}

// The hint timer is left out because it runs while the board is idle; counting it would keep a
// resting board from ever looking still.
size_t SoakBot::layerStepsPending() {
  size_t n = 0;
  for (eng::Action* a : GameScene::gamePlayLayer->getRunningActions())
    if (a->getTag() != GameScene::kHintWaitTag) ++n;
  return n;
}

// Stricter than the fixture's settle(): it also needs no refill due and no pending layer step, for
// eight frames running. Input has to be on only while a move is expected, so a board behind a
// finished level can settle too.
bool SoakBot::settleBoard(double maxSeconds) {
  const int limit = int(maxSeconds * 60.0);
  int quiet = 0;
  for (int i = 0; i < limit; ++i) {
    frames(1);
    const bool still = !GameScene::isBoardMoving() && !Utility::fill_Matrix &&
                       layerStepsPending() == 0 && (!inputExpected() || inputEnabled());
    quiet = still ? quiet + 1 : 0;
    if (quiet >= 8) return true;
  }
  return false;
}

std::string SoakBot::unsettledWhy() {
  std::ostringstream out;
  out << "board busy " << boardBusy() << ", refill due " << Utility::fill_Matrix
      << ", board layer actions " << GameScene::gamePlayLayer->getNumberOfRunningActions()
      << ", input " << (inputEnabled() ? "on" : "off") << ", touched cell "
      << (GameScene::touchedRow ? "set" : "none") << ", swipe latch " << GameScene::moved;
  return out.str();
}

// Together with the seed, the swipe log tells how the board got here. Hurried swipes also give the
// frames waited and the layer's action count, because their outcome depends on timing.
std::string SoakBot::context() const {
  std::ostringstream out;
  out << "level " << level_ << ", seed " << seed_ << ", moves left "
      << LevelReadFromJson::moves << "\nswipes so far (row col dir distance):";
  for (const Swipe& s : log_)
    out << " [" << s.row << ' ' << s.col << ' ' << dirName(s.dir) << ' ' << s.distance
        << (s.hurried >= 0 ? std::string(s.tap ? " tap" : "") + " hurried " +
                                 std::to_string(s.hurried) + " frames, board layer actions " +
                                 std::to_string(s.layerActions)
                           : std::string())
        << ']';
  out << "\nkinds     specials  tile codes (row 7 at the top)\n";
  const std::vector<std::string> k = kinds(), sp = specials();
  for (int i = 0; i < 8; ++i) {
    out << k[i] << "  " << sp[i] << " ";
    for (int c = 0; c < 8; ++c) out << ' ' << tileCode(7 - i, c);
    out << '\n';
  }
  return out.str();
}

// Returns the first contradiction found, or an empty string when everything holds. Call it only on
// a settled board, since falling candies break several of these rules for a while. It also stores
// the score and goal counters for the next call to compare with, so the calls have to follow the
// order of play.
std::string SoakBot::brokenInvariant() {
  std::ostringstream why;
  eng::Layer* layer = GameScene::gamePlayLayer;
  std::map<const eng::Node*, int> owners;  // candy sprite -> records showing it
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 8; ++c) {
      Candy* candy = GameScene::candy_List[r][c];
      if (!candy) return "no record at (" + std::to_string(r) + ", " + std::to_string(c) + ")";
      // Each cell's description is written ahead of its checks, so any of them can return it as a
      // prefix. It is wiped at the end of the cell.
      why << "cell (" << r << ", " << c << ") kind " << candy->kind << " special "
          << candy->specialType << ": ";
      if (candy->row != r || candy->column != c)
        return why.str() + "the record says (" + std::to_string(candy->row) + ", " +
               std::to_string(candy->column) + ")";
      const int kind = candy->kind;
      if (!knownKind(kind)) return why.str() + "no such kind";
      if (kind == 12 && candy->specialType != 4) return why.str() + "a colour bomb not of type 4";
      if (isColour(kind) && (candy->specialType < 0 || candy->specialType > 3))
        return why.str() + "a colour with a special type it cannot have";
      if ((kind == 0 || kind == -1) && candy->sprite) return why.str() + "has a sprite";
      if (canBeSpecial(kind) && !candy->sprite) return why.str() + "has no sprite";
      if (!canBeSpecial(kind) && candy->specialType != 0)
        return why.str() + "a special type on a kind that cannot be special";
      // The two sides must agree: a remembered hole still has kind 0, and no other cell may have
      // it. Reservoir rows are not compared.
      if (r < 8 && holes_[r][c] != (kind == 0))
        return why.str() + (holes_[r][c] ? "a hole changed kind" : "a cell became a hole");
      if (candy->marker && (!candy->sprite || candy->marker->getParent() != candy->sprite.get()))
        return why.str() + "its marker is not a child of its sprite";
      if (MySprite* s = candy->sprite) {
        // The sprite keeps its own copy of the cell. A swap or fall that updates only one of the
        // two leaves them disagreeing here.
        if (s->cellRow != r || s->cellColumn != c)
          return why.str() + "the sprite says (" + std::to_string(s->cellRow) + ", " +
                 std::to_string(s->cellColumn) + ")";
        const eng::Vec2 at = s->getPosition(), want = Utility::get_X_and_Y(r, c);
        // Half a point of tolerance absorbs rounding at the end of a move; a candy stopped between
        // two cells is far outside it.
        if (std::fabs(at.x - want.x) > 0.5f || std::fabs(at.y - want.y) > 0.5f) {
          why << "the sprite stands at (" << at.x << ", " << at.y << "), not (" << want.x
              << ", " << want.y << ")";
          return why.str();
        }
        // A hint animation changes scale and rotation while the board is at rest, so a hinted
        // candy is excused from the next check, though not from the position check above.
        const bool wiggling = s->getActionByTag(GameScene::kHintTagA) ||
                              s->getActionByTag(GameScene::kHintTagB);
        if (!wiggling && (std::fabs(s->getScaleX() - 1.0f) > 0.01f ||
                          std::fabs(s->getScaleY() - 1.0f) > 0.01f || s->getRotation() != 0.0f)) {
          why << "the sprite has scale (" << s->getScaleX() << ", " << s->getScaleY()
              << ") and rotation " << s->getRotation();
          return why.str();
        }
        if (s->getParent() != layer) return why.str() + "the sprite is not on the board layer";
        if (!s->isVisible() || s->getOpacity() != 255)
          return why.str() + "the sprite is hidden or faded (opacity " +
                 std::to_string(s->getOpacity()) + ")";
        // Stone values are looked up for the playing area only; reservoir rows pass 0.
        const std::string frame = expectedFrame(*candy, r < 8 ? GameScene::stones[r][c] : 0);
        if (!showsOneOf(*s, frame)) return why.str() + "the sprite does not show " + frame;
        ++owners[s];
      }
      why.str("");
    }

  // Every candy picture on the board belongs to exactly one record: no leftover picture of a
  // cleared candy, no picture shared by two cells.
  for (const auto& child : layer->getChildren()) {
    if (!dynamic_cast<MySprite*>(child.get())) continue;
    // A count of 0 is a picture left behind after its candy was cleared, and 2 means two records
    // share one sprite. Layer children that are not candy sprites were skipped above.
    const int n = owners.count(child.get()) ? owners[child.get()] : 0;
    if (n != 1) {
      why << "a candy picture at (" << child->getPosition().x << ", " << child->getPosition().y
          << ") belongs to " << n << " records";
      return why.str();
    }
  }

  // Empty cells: a settled board has none in the playing area unless nothing may fall into
  // them (a cover, a stone or a hole above them in their column; diagonal slides are the
  // gravity rules' business).
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      if (tileCode(r, c) == 0 || GameScene::candy_List[r][c]->kind != -1) continue;
      // Climbs past the empty cells to the first occupied one. If (2, c) and (3, c) are empty and
      // (4, c) holds a colour on tile code 1, that candy should have fallen and is reported. A
      // stone or hole at (4, c) explains the gap and is accepted.
      int up = r + 1;
      while (up < 16 && GameScene::candy_List[up][c]->kind == -1) ++up;
      why << "cell (" << r << ", " << c << ") is left empty: ";
      if (up == 16) return why.str() + "its column is empty up to the reservoir's top";
      Candy* above = GameScene::candy_List[up][c];
      if (above->kind >= 1 && tileCode(up, c) >= 1)
        return why.str() + "the candy at (" + std::to_string(up) + ", " + std::to_string(c) +
               ") above it did not fall";
      why.str("");
    }

  // Objects are collected at the end of every gravity run: none is left in the bottom row.
  for (int c = 0; c < 8; ++c) {
    const int k = GameScene::candy_List[0][c]->kind;
    if (k >= 6 && k <= 8)
      return "object " + std::to_string(k) + " is left uncollected at (0, " +
             std::to_string(c) + ")";
  }

  // A settled board cannot hold a line, because the cascade should have cleared it. The position
  // reported is the line's left or bottom end.
  int kind[8][8], lr = 0, lc = 0;
  boardKinds(kind);
  if (hasLine(kind, &lr, &lc)) {
    why << "a line of three is left at (" << lr << ", " << lc << ")";
    return why.str();
  }

  if (LevelReadFromJson::moves < 0)
    return "the moves went below 0: " + std::to_string(LevelReadFromJson::moves);
  if (inputExpected() && !inputEnabled()) return "input is off with moves left";
  // An equal score is fine, as a refused swipe earns nothing.
  if (game()->score < lastScore_)
    return "the score went down from " + std::to_string(lastScore_) + " to " +
           std::to_string(game()->score);
  lastScore_ = game()->score;
  // A growing child count points to effects or pictures that are added but not removed.
  if (layer->getChildrenCount() >= kMaxBoardChildren)
    return "the board layer has " + std::to_string(layer->getChildrenCount()) + " children";
  for (const auto& owned : game()->ownedTargets) {
    // Every entry is a goal counter (goals/targets.cpp makes them).
    auto* target = static_cast<const SpecialTargetSprite*>(owned.get());
    if (!target) continue;
    const std::string name = "goal counter " + std::to_string(target->targetKind);
    if (target->remaining < 0) return name + " is at " + std::to_string(target->remaining);
    // A counter seen for the first time has nothing to compare with and is only recorded. Later it
    // may stay or go down: 5 then 3 passes, 3 then 4 is reported.
    auto last = lastRemaining_.find(target);
    if (last != lastRemaining_.end() && target->remaining > last->second)
      return name + " went up from " + std::to_string(last->second) + " to " +
             std::to_string(target->remaining);
    lastRemaining_[target] = target->remaining;
  }
  // Runs only when all the checks above have passed, so it can count on consistent records.
  return extraInvariant();
}

// Returns false after recording a failure, which tells the caller to stop playing. True can also
// mean that the closing show has begun and the checks are left to finishLevel().
bool SoakBot::play(const Swipe& s) {
  log_.push_back(s);
  const bool inputWasOn = inputEnabled();
  // Judged before the touch, because the swipe changes the records it reads. Of the distances
  // randomSwipe() gives, 40 is judged by the rules and 20 is expected to do nothing.
  const SwapKind expect = s.distance > 30.0f ? judgeSwap(s.row, s.col, s.dir) : SwapKind::Refused;
  const int movesBefore = LevelReadFromJson::moves;
  swipe(s.row, s.col, s.dir, s.distance);
  if (!settleBoard()) {
    if (endShowRunning()) return true;  // finishLevel checks the board on the panel
    ADD_FAILURE() << "the board did not settle: " << unsettledWhy() << "\n" << context();
    return false;
  }
  const int used = movesBefore - LevelReadFromJson::moves;
  // A legal swap costs one move and anything else costs none, including a legal swap tried while
  // input was off.
  const int want = inputWasOn && expect != SwapKind::Refused ? 1 : 0;
  // Once the goals are met the final bonus counts the moves left down on its own.
  if (used != want && !game()->finalBonusRunning) {
    ADD_FAILURE() << "the swipe used " << used << " moves, expected " << want << " ("
                  << unsettledWhy() << ")\n"
                  << context();
    return false;
  }
  const std::string broken = brokenInvariant();
  if (!broken.empty()) {
    ADD_FAILURE() << broken << "\n" << context();
    return false;
  }
  return true;
}

// Makes a second touch as soon as input returns, without waiting for the board to settle, to reach
// the moments when moves overlap the end of a cascade. What the second touch should do cannot be
// judged beforehand, so only the range of moves used is checked.
bool SoakBot::playHurried(const Swipe& first, int wait) {
  log_.push_back(first);
  const int movesBefore = LevelReadFromJson::moves;
  swipe(first.row, first.col, first.dir, first.distance);
  frames(wait);
  int waited = wait;
  // The frames already waited count towards the cap, so the wait for input ends at 600 in total.
  for (; waited < 600 && !inputEnabled(); ++waited) frames(1);
  // Sometimes a little later still, while the board may be finishing its moves.
  if (std::uniform_int_distribution<int>(0, 1)(bot_)) {
    const int more = std::uniform_int_distribution<int>(1, 90)(bot_);
    frames(more);
    waited += more;
  }
  Swipe second;
  // A tap needs no legal swap, so the board is searched only when this is false. If that search
  // finds nothing, the second touch is left out.
  const bool tap = std::uniform_int_distribution<int>(0, 1)(bot_) == 0;
  // An offer that came up meanwhile is the end of the level: finishLevel answers it.
  if (inputEnabled() && game()->panelShown == "none" && (tap || legalSwap(second))) {
    if (tap) second = randomSwipe();
    second.hurried = waited;
    second.tap = tap;
    // Read just before the touch, so the log shows how much was still running at that moment.
    second.layerActions = GameScene::gamePlayLayer->getNumberOfRunningActions();
    log_.push_back(second);
    if (tap) {
      eng::headless::touchDown(cellCentre(second.row, second.col));
      frames(1);
      eng::headless::touchUp(cellCentre(second.row, second.col));
    } else {
      swipe(second.row, second.col, second.dir, second.distance);
    }
  }
  return settledAfterOneOrTwoMoves(movesBefore, "two swipes");
}

// Like playHurried(), but the second finger stays down for a while before it moves, so the board
// can change under a touch that has already chosen its cell.
bool SoakBot::playHeld(const Swipe& first) {
  log_.push_back(first);
  const int movesBefore = LevelReadFromJson::moves;
  swipe(first.row, first.col, first.dir, first.distance);
  int waited = 0;
  for (; waited < 600 && !inputEnabled(); ++waited) frames(1);
  if (inputEnabled() && game()->panelShown == "none") {
    Swipe held = randomSwipe();
    // Forced to full length, since randomSwipe() sometimes returns a short one.
    held.distance = 40.0f;
    held.hurried = waited;
    held.layerActions = GameScene::gamePlayLayer->getNumberOfRunningActions();
    log_.push_back(held);
    std::uniform_int_distribution<int> hold(0, 90), coin(0, 1);
    const eng::Vec2 at = cellCentre(held.row, held.col);
    int dr, dc;
    stepOf(held.dir, dr, dc);
    // The column step moves along x and the row step along y, so Up from a cell adds 40 to y.
    const eng::Vec2 to = at + eng::Vec2(40.0f * float(dc), 40.0f * float(dr));
    eng::headless::touchDown(at);
    frames(hold(bot_));
    // Half the time another finger, with id 1, taps a cell in column 0 while the first is still
    // held. The first touch then carries on as if alone.
    if (coin(bot_)) {
      const eng::Vec2 other = cellCentre(std::uniform_int_distribution<int>(0, 7)(bot_), 0);
      eng::headless::touchDown(other, 1);
      frames(1);
      eng::headless::touchUp(other, 1);
    }
    eng::headless::touchMove(to);
    // Integer division turns the 0 to 90 range into 0 to 30 frames between the move and the lift.
    frames(hold(bot_) / 3);
    eng::headless::touchUp(to);
  }
  return settledAfterOneOrTwoMoves(movesBefore, "a held swipe after a swap");
}

bool SoakBot::settledAfterOneOrTwoMoves(int movesBefore, const char* what) {
  if (!settleBoard()) {
    if (endShowRunning()) return true;  // finishLevel checks the board on the panel
    ADD_FAILURE() << "the board did not settle: " << unsettledWhy() << "\n" << context();
    return false;
  }
  const int used = movesBefore - LevelReadFromJson::moves;
  // The first swap was legal and must cost one move; the second touch may cost one more or
  // nothing. The final bonus spends moves by itself, so the count says nothing while it runs.
  if ((used < 1 || used > 2) && !game()->finalBonusRunning) {
    ADD_FAILURE() << what << " used " << used << " moves\n" << context();
    return false;
  }
  const std::string broken = brokenInvariant();
  if (!broken.empty()) {
    ADD_FAILURE() << broken << "\n" << context();
    return false;
  }
  return true;
}

// Not checked for legality: it may point off the board or at a hole, which tests that the game
// refuses such swipes.
Swipe SoakBot::randomSwipe() {
  const Dir dirs[4] = {Dir::Left, Dir::Right, Dir::Up, Dir::Down};
  std::uniform_int_distribution<int> cell(0, 7), dir(0, 3), shortOne(0, 5);
  // Braces evaluate their items from left to right, so the random draws happen in a fixed order
  // and a seed replays the same swipes.
  Swipe s{cell(bot_), cell(bot_), dirs[dir(bot_)], 40.0f};
  if (shortOne(bot_) == 0) s.distance = 20.0f;  // too short to count as a swipe
  return s;
}

// Returns false, leaving `out` alone, when the board offers no swap. The draws below only shape
// the choice among swaps that judgeSwap() accepted.
bool SoakBot::legalSwap(Swipe& out) {
  std::vector<Swipe> plain, combos;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      for (Dir d : {Dir::Left, Dir::Right, Dir::Up, Dir::Down}) {
        // A swap is normally found twice, once from each of its cells: (0, 2) Right and (0, 3)
        // Left are the same exchange.
        const SwapKind k = judgeSwap(r, c, d);
        if (k == SwapKind::Ordinary) plain.push_back({r, c, d, 40.0f});
        else if (k != SwapKind::Refused) combos.push_back({r, c, d, 40.0f});
      }
  if (plain.empty() && combos.empty()) return false;
  std::uniform_int_distribution<int> coin(0, 1);
  if (!plain.empty() && coin(bot_)) {
    // Half the time only the biggest matches on offer: more specials get made.
    int best = 0;
    // With rewards 3, 3 and 13 on offer, only the swap worth 13 stays in the list.
    for (const Swipe& s : plain) best = std::max(best, swapReward(s.row, s.col, s.dir));
    std::vector<Swipe> biggest;
    for (const Swipe& s : plain)
      if (swapReward(s.row, s.col, s.dir) == best) biggest.push_back(s);
    plain.swap(biggest);
  }
  if (preferSpecials_) {
    // A bot that hunts specials: combinations first, then swaps whose line fires a special.
    std::vector<Swipe> firing;
    for (const Swipe& s : plain)
      if (swapFiresSpecial(s.row, s.col, s.dir)) firing.push_back(s);
    std::uniform_int_distribution<int> oneIn4(0, 3);
    // Three times in four the ordinary swaps are dropped in favour of combinations. They are
    // cleared only when combinations exist, so the two lists are never both empty.
    if (!combos.empty() && oneIn4(bot_) != 0) plain.clear();
    else if (!firing.empty() && oneIn4(bot_) != 0) plain.swap(firing);
  }
  // With one list empty the other is used, and with both filled a coin decides. The list picked
  // therefore has at least one entry, which the size() - 1 below relies on.
  const std::vector<Swipe>& from = combos.empty() || (!plain.empty() && coin(bot_)) ? plain
                                                                                    : combos;
  out = from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(bot_)];
  return true;
}

void SoakBot::playLevel(int number, unsigned seed) {
  level_ = number;
  seed_ = seed;
  log_.clear();
  // The bot's generator is separate from the game's, so its choices do not use up the game's
  // random numbers.
  bot_.seed(seed);
  ASSERT_TRUE(startShippedLevel(number, seed));
  playMoves();
}

bool SoakBot::startCustomLevel(const TestLevel& level) {
  level_ = level.number;
  seed_ = level.seed;
  log_.clear();
  bot_.seed(level.seed);
  eng::seedRandom(level.seed);
  if (!startLevel(level)) return false;
  rememberStart();
  return true;
}

// Must run after the level has settled and before the first brokenInvariant() call. Goal counters
// are forgotten because they are keyed by pointer, and the old level's objects mean nothing here.
void SoakBot::rememberStart() {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) holes_[r][c] = GameScene::candy_List[r][c]->kind == 0;
  lastScore_ = game()->score;
  lastRemaining_.clear();
}

// Each round may try a random swipe, then perhaps a held one, then a legal swap. Whether input is
// expected is asked again after the optional steps, since either can end the level. Returning
// early means a failure was recorded, while breaking out leads on to finishLevel().
void SoakBot::playMoves() {
  {
    const std::string broken = brokenInvariant();
    ASSERT_TRUE(broken.empty()) << "at the start: " << broken << "\n" << context();
  }
  std::uniform_int_distribution<int> oneIn4(0, 3);
  for (int made = 0; made < kMaxMoves && inputExpected(); ++made) {
    if (oneIn4(bot_) == 0 && !play(randomSwipe())) return;
    if (!inputExpected()) break;
    if (heldTouches_ && oneIn4(bot_) == 0) {
      Swipe s;
      // The swap comes from the board as it is, or from the one a shuffle leaves. If neither
      // offers any, the loop ends.
      if (!legalSwap(s) && !waitForShuffle(s)) break;
      if (!playHeld(s)) return;
      if (!inputExpected()) break;
    }
    Swipe s;
    if (!legalSwap(s) && !waitForShuffle(s)) break;
    // One swap in four is followed by a hurried second touch, after a first wait of 0 to 90
    // frames.
    if (oneIn4(bot_) == 0) {
      if (!playHurried(s, std::uniform_int_distribution<int>(0, 90)(bot_))) return;
    } else if (!play(s)) {
      return;
    }
  }
  finishLevel();
}

// Returns true with a swap in `out` once the board has one. False means either that the level
// ended while waiting, which is normal, or that a failure was recorded.
bool SoakBot::waitForShuffle(Swipe& out) {
  int waited = 0;  // frames with input on (the shuffle's flight switches it off)
  for (int i = 0; i < 30 * 60; ++i) {
    if (game()->boardStuck || game()->panelShown != "none" || levelDone()) return false;
    // A swap is looked for only on a board at rest, because records read during the shuffle could
    // offer one that is gone a moment later.
    const bool atRest = inputEnabled() && GameScene::isBoardSettled() && layerStepsPending() == 0;
    if (atRest && legalSwap(out)) return true;
    // Imitates a player who keeps swiping at a stuck board. No legal swap exists at this point, so
    // none of these swipes may cost a move.
    if (keepsTrying_ && i % 24 == 0 && atRest) {
      const int moves = LevelReadFromJson::moves;
      const Swipe s = randomSwipe();
      log_.push_back(s);
      swipe(s.row, s.col, s.dir, s.distance);  // two frames
      waited += 2;
      if (LevelReadFromJson::moves != moves) {
        ADD_FAILURE() << "a swipe on a board without a swap used a move\n" << context();
        return false;
      }
    }
    frames(1);
    // Only frames with input on count towards the watchdog, so a long shuffle animation does not
    // trip it.
    if (inputEnabled()) ++waited;
    if (waited > int(kWatchdogSeconds * 60.0)) break;
  }
  ++watchdogStops_;
  ADD_FAILURE() << "watchdog: a board without a swap, input on, moves left, for more than "
                << kWatchdogSeconds << " s of game time without a shuffle or the level's end\n"
                << context();
  return false;
}

// Disabled buttons are passed over and reported as not found. The centre is converted to world
// coordinates because touches are sent in those.
bool SoakBot::buttonCentre(const std::string& name, eng::Vec2& at) {
  for (eng::ImageButton* b : game()->panelButtons)
    if (b->getName() == name && b->isEnabled()) {
      const eng::Size size = b->getContentSize();
      at = b->convertToWorldSpace({size.width * 0.5f, size.height * 0.5f});
      return true;
    }
  return false;
}

// Unlike buttonCentre(), this counts disabled buttons as well.
bool SoakBot::onAButton(const eng::Vec2& at) {
  for (eng::ImageButton* b : game()->panelButtons)
    if (b->getWorldBoundingBox().containsPoint(at)) return true;
  return false;
}

void SoakBot::press(const eng::Vec2& at) {
  eng::headless::touchDown(at);
  frames(1);
  eng::headless::touchUp(at);
}

// Waits for a panel, answers it and checks the state it leaves. An offer leads either back into
// playMoves() with extra moves or into another call of this function for the result panel. Extra
// moves are accepted only while extraMovesTaken_ is false, so that path cannot repeat without end.
void SoakBot::finishLevel() {
  // Either the level is over or the bot stopped early (cap reached): in the latter case the
  // bot simply stops here, there is no panel to wait for.
  if (inputExpected()) return;
  std::string panel;
  // Allows 400 seconds of game time for the closing show. The panel must also be ready, because
  // its name can be set before it answers touches.
  for (int i = 0; i < 400 * 60; ++i) {
    frames(1);
    panel = game()->panelShown;
    if (panel != "none" && game()->panelReady) break;
  }
  ASSERT_TRUE(game()->panelReady) << "no panel answered after the level's end (panel " << panel
                                  << ")\n" << context();
  if (panel == "offer") {
    eng::Vec2 at;
    const bool watch = !extraMovesTaken_ && std::uniform_int_distribution<int>(0, 1)(bot_);
    ASSERT_TRUE(buttonCentre(watch ? "watch" : "close", at)) << context();
    const int moves = LevelReadFromJson::moves;
    press(at);
    if (watch) {
      extraMovesTaken_ = true;
      // Watching adds exactly five moves and closes the panel at once, before any further frame is
      // run.
      ASSERT_EQ(LevelReadFromJson::moves, moves + 5) << context();
      ASSERT_EQ(game()->panelShown, "none") << context();
      ASSERT_TRUE(settleBoard()) << unsettledWhy() << "\n" << context();
      playMoves();
      return;
    }
    finishLevel();
    return;
  }
  // A result panel at rest: the board behind it takes no move (the last cascades of the
  // sweep may still be landing: let them).
  ASSERT_TRUE(settleBoard()) << unsettledWhy() << "\n" << context();
  const std::vector<std::string> before = kinds();
  const int moves = LevelReadFromJson::moves;
  for (int i = 0; i < 3; ++i) {
    const Swipe s = randomSwipe();
    // A swipe that starts on a button could press it and leave the screen, so it is skipped and
    // not replaced. Fewer than three swipes may therefore be made.
    if (onAButton(cellCentre(s.row, s.col))) continue;
    swipe(s.row, s.col, s.dir, 40.0f);
    frames(30);
  }
  // Neither the moves nor the kinds may differ from the values taken before the swipes, whatever
  // cells they touched.
  ASSERT_EQ(LevelReadFromJson::moves, moves) << "a move was made behind the panel\n" << context();
  ASSERT_EQ(kinds(), before) << "the board changed behind the panel\n" << context();
  if (panel == "win") {
    ASSERT_TRUE(levelDone()) << context();
    EXPECT_EQ(LevelReadFromJson::moves, 0) << "moves left on the win panel\n" << context();
    EXPECT_TRUE(game()->resultShown) << context();
    EXPECT_TRUE(inputEnabled()) << context();
    // The stars in the settings store must match the table in memory by the time the win panel is
    // up, or progress would be lost on a restart.
    const std::string saved = eng::Settings::get()->getStringForKey("StarValues", "");
    EXPECT_EQ(saved, GameScene::starValueToString(CandyChain::no_of_stars, 192)) << context();
  } else {
    ASSERT_EQ(panel, "loss") << context();
    // A loss needs a reason: the goals were not met, or the board got stuck. Moves may be left
    // over only in the stuck case.
    EXPECT_TRUE(!levelDone() || game()->boardStuck) << "a met level lost\n" << context();
    EXPECT_TRUE(LevelReadFromJson::moves == 0 || game()->boardStuck) << context();
  }
  {
    // The last move may have returned from play() without this check because the closing show was
    // running, so it is made up for here.
    const std::string broken = brokenInvariant();
    ASSERT_TRUE(broken.empty()) << "on the " << panel << " panel: " << broken << "\n" << context();
  }
  eng::Vec2 at;
  // Home is offered on both panels; the other choice depends on the result.
  const std::string button = std::uniform_int_distribution<int>(0, 1)(bot_)
                                 ? "home"
                                 : (panel == "win" ? "next" : "retry");
  ASSERT_TRUE(buttonCentre(button, at)) << context();
  press(at);
  // Gives the button five seconds of game time to leave the game screen and stops as soon as it
  // has.
  for (int i = 0; i < 5 * 60 && !screens::leftGameScreen(); ++i) frames(1);
  EXPECT_TRUE(screens::leftGameScreen()) << "the " << button << " button did not open the map\n"
                                         << context();
}

}  // namespace soak
