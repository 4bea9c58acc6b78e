// GameScene: the gameplay logic object of one game screen.
//
// One header for the whole class; its method bodies are split over files in the folders of the
// subsystems they belong to (board/ for the board rules, goals/ for goals and the HUD, ...).
// The board and swap state keep their static names, but each of them is a reference to a field
// of the one owner of a level attempt's state (board/BoardState.h), which resets them all
// together when an attempt starts. Per-screen state is in fields. Everything runs on the
// engine's main thread.
//
// Each block below belongs to one subsystem; keep additions inside the block they belong to.
// The blocks, in order (search for "// =====" ; their bodies' files in brackets):
//   Board model and level start  (board/board_model.cpp, screens/game_screen.cpp)
//   Goals, HUD, progress         (goals/targets.cpp, goals/hud.cpp, goals/collectables.cpp)
//   Swap, clearing, gravity, tick (board/swap.cpp, clearing.cpp, gravity.cpp, tick.cpp, moves.cpp)
//   Special candies and blockers (board/specials.cpp, special_effects.cpp, blockers.cpp)
//   Hints and shuffle            (board/hints.cpp)
//   End of level                 (goals/end_of_level.cpp)
//   Result panels                (goals/result_panels.cpp)
// docs/ARCHITECTURE.md has the layers, the state's owners and the path of a swipe.
#pragma once

#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/label.h"
#include "engine/widgets.h"
#include "engine/actions.h"
#include "board/BoardCodes.h"
#include "board/HintCandy.h"
#include "board/swap_rules.h"

class Candy;
class Tiles;
class MySprite;
class GamePlayPanels;
class SpecialTargetSprite;

class GameScene : public eng::Layer {
 public:
  /// Builds the screen's layers, records, background and game tick on `root` (the game layer).
  explicit GameScene(eng::Layer* root);
  ~GameScene() override;

  // ===== Board model and level start (board/board_model.cpp, screens/game_screen.cpp) =======
  // Fields of BoardState::current() (board/BoardState.cpp binds them).
  static Candy* (&candy_List)[16][8];
  static Tiles* (&tile_Array)[16][8];
  static int (&stones)[8][8];
  static eng::Layer*& gamePlayLayer;
  static int& currentLevelNumber;
  static bool& moved;
  static int*& touchedRow;
  static int*& touchedColumn;
  static bool& _isVideoIsWatched_inthatLevel;
  static int& hintcounter;
  static bool& hintCheck;

  /// How the game screen is left for the level map (a fade of the given seconds). The screen
  /// layer installs it (the game layer does, screens/Controller.cpp): the rules never include a
  /// screen.
  static void (*leaveForLevelMap)(float fadeSeconds);

  static void moveCandy(Candy* from, Candy* to);
  static int tileAtColumn(int row, int column);
  void createBackGroundTile(eng::Layer* layer);
  void scene_draw();
  static void particle_run(eng::Sprite* sprite);

  // Fields set by the constructor.
  bool endCheckArmed = true;
  bool resultShown = false;
  bool hasCollectables = false;
  int score = 0;
  int cascadePoints = 0;
  float starBarPercent = 0.0f;
  eng::Label* scoreLabel = nullptr;
  SpecialTargetSprite* hudTargets[3] = {nullptr, nullptr, nullptr};
  eng::RefPtr<eng::Layer> effectsLayer;
  eng::RefPtr<eng::Layer> introductionLayer;
  eng::RefPtr<eng::Layer> boardLayer;  // owner of gamePlayLayer for this screen
  GamePlayPanels* panels = nullptr;
  bool swapMade = false;
  int matchColour = 0;
  eng::Sprite* guideArrowA = nullptr;
  eng::Sprite* guideArrowB = nullptr;
  eng::Sprite* guideShade = nullptr;
  eng::Sprite* guidePicture = nullptr;
  eng::Layer* rootLayer = nullptr;
  /// Draws the first-play guide of levels 1 to 4 (arrows, shade, raised candies, picture).
  void drawFirstPlayGuide();

 private:
  eng::RefPtr<eng::Ref> panelsRef_;  // keeps `panels` alive for the level

 public:

  // ===== Goals, HUD, progress (goals/, progress/) ===========================================
  // Goal counters, introduction panel, collectables: goals/targets.cpp, goals/collectables.cpp.
  // HUD labels and star bar: goals/hud.cpp. Progress text format: progress/progress.cpp.
  SpecialTargetSprite* panelTargets[3] = {nullptr, nullptr, nullptr};
  eng::Label* movesLabel = nullptr;
  eng::Sprite* starBarBack = nullptr;
  eng::LoadingBar* starBar = nullptr;
  eng::Sprite* starMarks[3] = {nullptr, nullptr, nullptr};
  bool starPending[3] = {true, true, true};
  /// Keeps the panel and HUD counters alive for the whole level (the slots above are views; held
  /// as plain references, like panelsRef_, so the board's destructor needs no goals class).
  std::vector<eng::RefPtr<eng::Ref>> ownedTargets;
  /// Collectable replacements still owed (goal kinds). A replacement goes to the top row, else
  /// to the highest row below with a candy to replace; when rows 1-7 have none at all it waits
  /// here and the next collection pass (after the next refill) places it.
  std::vector<int> pendingReplacements;

  /// Plays the goal introduction on `layer` (the introduction layer): 2.7 s, input off.
  void targetPanelLayer(eng::Layer* layer);
  /// Lays the goal counters (or the score target) out on the introduction panel.
  void targetdraw(const int* values, eng::Layer* layer);
  /// Creates the heads-up goal counters from the 22 goal values; sets hasCollectables.
  void targetdrawongl(const int* values);
  /// One goal event of `goalKind` at board cell (row, col). Kinds that are not goals, and
  /// events after the goal reached 0, are ignored.
  void setTargetCandylabel(int goalKind, int row, int col);
  /// Turns the level's collectable start cells (tile codes 6-8) into objects.
  void bombAndSpecial();
  /// Collects the objects standing in the bottom row (last step of every refill).
  void specialcollect();
  /// Puts a new collectable object of `goalKind` (6-8) into a random top-row cell (see above).
  void specialGenerate(int goalKind);
  /// The bobbing exit arrow under bottom-row cell (0, column); called by scene_draw.
  void addExitArrow(int column);
  /// Score and moves labels, the star bar and its three locked star marks.
  void progressBar();
  /// Star bar update after a cleared candy has raised `score`: fills the bar to
  /// score * 50 / target percent and reaches at most one star per call.
  void updateStarBar();
  /// `count` entries of `values` in the number-list format ("3,2,1,0").
  static std::string starValueToString(const int* values, int count);

  // ===== Swap, clearing, gravity, game tick (board/swap.cpp, board/clearing.cpp, ...) =======
  // The game layer's touch handlers are Controller::onTouchBegan / onTouchMoved / onTouchEnded
  // (screens/Controller.h); their bodies, the swipe rule, are in the screen layer that owns
  // them (screens/swap_touch.cpp) and call into the swap below. The tick is scheduled by the constructor under the key
  // "detectmatchschedular" and calls detectmatchschedular(dt) below.
  void detectmatchschedular(float dt);
  /// Tag of the board layer's own bookkeeping actions: the delayed refill-flag arming, the end of
  /// a fall with the collection of objects, and the refill after a collection. A touch cancels
  /// every other action of the board layer (a waiting hint or shuffle), never these: cancelling
  /// them would lose a collected object or leave cells empty.
  static constexpr int kBoardBookkeepingTag = board::kTagBookkeeping;
  /// The tick's busy test: some child of the game board layer runs an action, and none of its
  /// actions is tagged 2000 (goal icon flight) or 3000 (exit arrow).
  static bool isBoardBusy();
  /// The board is still and the player may move: input is on, nothing on the board layer is
  /// busy but a wiggling hint, and no refill is waiting to start (scripts' `settle`, tests and
  /// bots wait for this).
  static bool isBoardSettled();
  /// True when some child of the board layer runs an action that is neither exempt from the
  /// busy test nor a hint's wiggle.
  static bool isBoardMoving();

  // Swap (board/swap.cpp). The selected cell of the last swap that passed the board checks is
  // the to-cell; its neighbour the from-cell.
  static int& swapToRow;
  static int& swapToCol;
  static int& swapFromRow;
  static int& swapFromCol;
  /// One swap attempt of the selected candy with its neighbour (row + rowStep, column +
  /// columnStep); exactly one step is +-1. Refusals are silent and use no move.
  void swap(int rowStep, int columnStep);
  /// The kind of move a swap of (row, column) with its neighbour (row + rowStep, column +
  /// columnStep) would be: Blocked by the board checks (cells, stones, covers), Refused by the
  /// path table (a colour bomb with an object), else its path; an Ordinary swap still needs a
  /// line of three. swap() decides by this (board::swapPathOf on the two cells); changes nothing.
  using SwapPath = board::SwapPath;
  SwapPath swapPathFor(int row, int column, int rowStep, int columnStep);
  /// True when swap() would accept that swap now (use a move): the same checks, with the
  /// trial swap for an ordinary one. Changes nothing (not even matchColour).
  bool swapAccepted(int row, int column, int rowStep, int columnStep);
  /// A swap as a player names it: the candy at (row, column) with its right or upper neighbour.
  /// (Left from (r, c + 1) is right from (r, c); down from (r + 1, c) is up from (r, c).)
  struct Swap {
    int row, column;
    bool up;
  };
  /// Every swap a swipe would get accepted now (swapAccepted), rows then columns, right before
  /// up; empty while a swipe cannot reach the swap (input off, no move left, a scene change or
  /// a panel). Changes nothing.
  std::vector<Swap> acceptedSwaps();
  /// Whether exchanging the kinds of the two cells puts any cell of the board in a line of
  /// three; the board is left as it was. Records the first matching kind in matchColour.
  bool isMakeChain(int row1, int column1, int row2, int column2);
  /// The trial swap behind isMakeChain: the kind of the first cell (board order) in a line of
  /// three after exchanging the two kinds, or 0; the board is left as it was.
  int chainKindAfterSwap(int row1, int column1, int row2, int column2);
  /// Exchanges only the kind codes of two cells' records (`restoring` changes nothing).
  void swapCandyForChainDetection(int row1, int column1, int row2, int column2, bool restoring);
  /// Colour bomb swapped with a candy: goal event, then the colour clear of the partner's kind.
  void colorBombSwapAction();
  /// Two line specials swapped: goal event 17, a row clear at the to-cell, a column clear at
  /// the from-cell.
  void lineSpecialPairAction();
  /// An area bomb swapped with an area bomb (two 5 x 5 blasts) or a line special (gather).
  void areaBombPairAction();

  // Clearing and scoring (board/clearing.cpp).
  /// Points a candy earns on top of 70 when it is not cleared by the player's own swap.
  static int& insceseScore;
  /// One clearing pass over the match lists of the last detection; starts gravity when
  /// Utility::fill_Matrix is up.
  void removeMatchedCandy();
  /// One hit on a candy's cell (the blocker rules decide whether the candy is cleared).
  void checkRemovingCandy(Candy* candy);
  /// Clears one candy: goal events, 70 / 120 points, star bar, clearing effect, empty record.
  void _resetCandyProprty(Candy* candy);
  /// The clearing effect at a cell: floating points, sound, explosion and shake for an area
  /// bomb, colour burst.
  void blast(int row, int column, int kind);
  /// Colour name of a kind ("green", "yellow", "purple", "blue", "red"; "purple" otherwise).
  static std::string getMatchSpriteName(int kind);

  // Gravity and refill (board/gravity.cpp).
  /// Moves every candy down into empty cells (straight, diagonal slides, hole jumps), then plays
  /// the moves; the layer argument is not used.
  void objectFilling(eng::Layer* layer);
  /// New random candies for the empty active cells of the reservoir rows 8-15 (argument unused).
  void fillTopRow(int row);
  /// Whether the candy at (row, column) may slide down-right / down-left.
  bool checkValidright(int row, int column);
  bool checkValidleft(int row, int column);
  /// End of the falls: input back on while moves are left; off again once the goals are met.
  void fallFinished();
  /// Falls whose closing step (fallFinished) is still to come. Two refills can overlap (one
  /// with nothing to move closes at once); only the last closing step may switch input on.
  int fallsUnderWay = 0;

  // Moves and goals (board/moves.cpp).
  /// Counts one move: removes the first-play guide, lowers the moves and pulses their label.
  void movesNbomb();
  /// True when every goal counter of the level is at 0 (a level without goal counters: when
  /// the score has reached the score target).
  bool levelComplete();

  // ===== Special candies and blockers (board/specials.cpp, board/blockers.cpp) ==============
  // Creation (board/specials.cpp). Prefixes are "row", "column", "tandl_" and "" (colour
  // bomb); the frame is "%s%d.png" with the prefix and |colour|.
  /// A special earned by a match; nothing on a covered cell or a candy without a sprite.
  void generateSpecialCandy(Candy* candy, const std::string& prefix, int type, int colour);
  /// A special made by the final bonus or a colour-bomb combination: +800 points.
  void generateSpecial(Candy* candy, const std::string& prefix, int type, int colour);

  // Activation (board/special_effects.cpp). Every clear hits cells through
  // checkRemovingCandy; each effect lowers Utility::fill_Matrix and raises it after it played.
  /// Sets off the special of `type` (1 row, 2 column, 3 area bomb, 4 colour bomb) at a cell.
  void _handleSpecialCandy(int type, int row, int column);
  void _rowEliminatorAction(int row, int column);
  void _columnEliminatorAction(int row, int column);
  /// Blast over rows row-back .. row+reach-1 and columns column-back .. column+reach-1
  /// ((2, 1) = 3 x 3 around the cell, (3, 2) = 5 x 5 for two area bombs).
  void _TLEliminatorAnimation(int row, int column, int reach, int back);
  /// Colour clear from the bomb at (row, column); partner 0 plain, 1/2 line special,
  /// 3 area bomb, 4 second colour bomb.
  void _colorEliminatorAction(int row, int column, int colour, int partner);
  /// The colour bomb's beam to target (i, k); `callback` runs when the glow timer ends and
  /// again when the target's pulse ends (if the target still shows a sprite then).
  void fivematchANimation(int i, int k, int bombRow, int bombColumn, eng::ActionPtr callback);
  /// Area bomb swapped with a line special: the 3 x 3 block around (row, column) gathers at
  /// the centre and fires a row and a column clear through every block cell. Raises
  /// Utility::fill_Matrix at the end of the callbacks.
  void _TLLineGatherAction(int row, int column);
  /// End-of-level sweep: fires the lowest special every 3 s, then resultPannelCall().
  void specialCandiesRemove();

  // Blockers (board/blockers.cpp).
  /// Z-order the next new cover / floor picture gets (100 covers, 0 floor layers).
  static int& candyZorder;
  /// Draws stones (strength frames) and collectable markers (stone value 30) of the board.
  void stone();
  /// Draws / updates cover and floor-layer pictures of the board.
  void ice();
  /// Wears down the stones beside (row, col), then redraws the stones.
  void ice_remove(int row, int col);
  /// The blocker rules of one hit on a candy's cell: covers and floor layers, stones, and
  /// clearing the candy (_resetCandyProprty) where the rules allow it. checkRemovingCandy
  /// (clearing) is exactly one call of this.
  void applyBlockerHit(Candy* candy);

  // ===== Hints and shuffle (board/hints.cpp) ================================================
  /// Action tags of the two wiggles of a shown hint (first and second candy).
  static constexpr int kHintTagA = board::kTagHintFirst;
  static constexpr int kHintTagB = board::kTagHintSecond;
  /// Tag of the wait on the board layer before a hint shows or the board is shuffled (a touch
  /// cancels it like any other action of the layer that is not bookkeeping).
  static constexpr int kHintWaitTag = board::kTagHintWait;
  /// Random reshuffles tried before the shuffle arranges a swap on purpose (see board/hints.cpp).
  static constexpr int kMaxReshuffles = 100;
  /// The bound this screen uses (tests lower it to reach the arranged swap at once).
  int maxReshuffles = kMaxReshuffles;
  /// The hint found by the last scan, or null (a new scan replaces and frees it).
  eng::RefPtr<HintCandy> currentHint;
  /// The hint scan: the first swap of the highest outer index that would make a line, fire two
  /// specials or set off a colour bomb. Stores it in currentHint and returns it (null: none).
  HintCandy* hints();
  /// Whether the hint scan would accept the swap of these two neighbouring cells.
  bool isHintSwap(int row1, int column1, int row2, int column2);
  /// Whether the board has any swap the hint scan accepts (currentHint is left alone).
  bool hasSwap();
  /// After a scan: the hint display 4 s later, or the shuffle 1 s later when there is no hint
  /// (nothing when a wait is already running).
  void hint_or_shuffle();
  /// The shuffle 1 s from now, unless a wait before a hint or a shuffle already runs.
  void shuffleSoon();
  /// The shuffle once the board is at rest (a frame at a time until then); none if the board
  /// has a swap by then or the level has been decided.
  void shuffleAtRest();
  /// The level goes on, moves are left and the board has no swap: only a shuffle can help.
  bool waitsForShuffle();
  /// Exchanges the ordinary candies' colours until a swap exists and lets them fly to the centre
  /// and back; `showBanner` shows "nomorematch.png" first.
  void shuffle(bool showBanner);
  /// Starts the two candies of currentHint wiggling (tags 100 and 200).
  void showHint();
  /// Reshuffles the last shuffle needed (0: the first random order had a swap); -1 when no
  /// order of the board's colours can give a swap (the level then ends as lost).
  int lastShuffleTries = 0;
  /// Set when the last shuffle could find no order with a swap: the level ends as lost.
  bool boardStuck = false;

  // ===== End of level (goals/end_of_level.cpp) ==============================================
  /// True while the final bonus turns leftover moves into specials (read by generateSpecial).
  bool finalBonusRunning = false;
  /// The end check, run by the game tick on the 80th idle tick while endCheckArmed is set.
  void check_level_completed_or_not();
  /// Turns the moves left into bonus specials, then starts the special sweep.
  void lvlComplteteFinal();
  /// Shows the "nice" popup and then the win panel; called by the special sweep.
  void resultPannelCall();
  /// Asks the host whether a rewarded video can be shown (false when it cannot be asked).
  bool isVideoAvailable();
  /// Asks the host to show the rewarded video.
  void WatchRewardVideo();
  /// The extra-moves offer: watch (five more moves) or close (the loss panel).
  void showExtraMovesOffer();
  /// What the player sees of the level's end now: "none", "offer", "win" or "loss".
  std::string panelShown = "none";
  /// The panel's buttons answer touches (the panel has arrived).
  bool panelReady = false;
  /// The special sweep has asked for the win panel (it comes once).
  bool resultPanelDue = false;
  /// The offer's dimming layer while the offer is open.
  eng::LayerColor* offerLayer = nullptr;

  // ===== Result panels (goals/result_panels.cpp) ============================================
  /// The win panel: saves the progress, shows the score, the stars and fireworks.
  void ResultPanel();
  /// The loss panel: the score only.
  void ResultFailPanel();
  /// Puts the three star places on the panel inside `layer` and pops in the level's stars.
  void drawStar(eng::Node* layer, bool unused);
  /// Asks the host to load an interstitial advertisement.
  void loadInterstitialAdd();
  /// Asks the host to show the interstitial (the sender is not used).
  void callInterstitialAdd(eng::Ref* sender);
  /// The buttons of the open panel (offer or result panel), in the order they were made.
  std::vector<eng::ImageButton*> panelButtons;
  /// Set when the win panel's save could not be written.
  bool saveFailed = false;
};
