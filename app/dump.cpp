/*
 * Serialises the running game into a single JSON object and answers the questions a script's
 * waiting commands ask. Everything starts from the director's running scene: runningLayer finds
 * which screen's layer it holds, and a null result turns into zeros, false, null or empty arrays
 * rather than an error. stateDump writes the fields in a fixed order through one rapidjson writer,
 * handing the board, end-of-level and label parts to helpers that append to that same open object.
 * The board itself is read from static arrays of GameScene, which the helpers touch only when a
 * game exists. sceneSettled, swapsOnOffer and awaitOver only read state, whereas stateDump also
 * empties the host and audio call logs.
 */
#include "app/dump.h"

#include <algorithm>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "app/buttons.h"
#include "board/BoardState.h"
#include "board/Candy.h"
#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Tiles.h"
#include "board/Utility.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/label.h"
#include "engine/renderer.h"
#include "goals/GamePlayPanels.h"
#include "goals/SpecialTargetSprite.h"
#include "host/host.h"
#include "screens/LevelPage.h"
#include "engine/widgets.h"
#include "screens/BoardCursor.h"
#include "screens/Controller.h"
#include "screens/Loading.h"
#include "screens/Notice.h"
#include "screens/PausePanel.h"

namespace app {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// The running scene's layer of type T (each screen is a scene holding its one layer), or null.
template <class T>
T* runningLayer() {
  // Only the scene's direct children are tested, and the first one that is a T or derives from it
  // wins. The scene keeps ownership, so the pointer must not be held past a scene change.
  eng::Scene* scene = eng::Director::get()->getRunningScene();
  if (!scene) return nullptr;
  for (const auto& child : scene->getChildren())
    if (auto* c = dynamic_cast<T*>(child.get())) return c;
  return nullptr;
}

Controller* runningGameLayer() { return runningLayer<Controller>(); }

// Writes an array of `rows` arrays with 8 numbers each, row 0 first, so 16 rows give 128 numbers.
// `value` is called for each cell, filled or not, and has to cope with an empty one itself.
template <class F>
void grid(Writer& w, const char* key, int rows, F value) {
  w.Key(key);
  w.StartArray();
  for (int r = 0; r < rows; ++r) {
    w.StartArray();
    for (int c = 0; c < 8; ++c) w.Int(value(r, c));
    w.EndArray();
  }
  w.EndArray();
}

// The key is written even for an empty list, as [], so a reader can rely on the field being there.
void calls(Writer& w, const char* key, const std::vector<std::string>& list) {
  w.Key(key);
  w.StartArray();
  for (const auto& s : list) w.String(s.c_str());
  w.EndArray();
}

// The pictures that come and go over the board: praise, banners, popups.
const char* const kPopups[] = {"good.png",       "perfect.png", "excellent.png", "movebonus.png",
                               "nomorematch.png", "nice.png",    "whoops.png",
                               "delicious.png",   "sugarrush.png"};

// Appends to `out`, so several layers can share one list. Only direct children are looked at, and
// two visible children with the same name are listed twice.
void popupsOn(eng::Node* layer, std::vector<std::string>& out) {
  if (!layer) return;
  for (const auto& child : layer->getChildren())
    for (const char* name : kPopups)
      if (child->getName() == name && child->isVisible()) out.push_back(name);
}

// Hints, popups, the panel and the end-of-level flags.
void endOfLevel(Writer& w, GameScene* game) {
  w.Key("hint");
  // Slot 0 is the candy whose sprite runs the action tagged kHintTagA, slot 1 the one tagged
  // kHintTagB, so the order in the dump follows the tags and not the board. The `game &&` in the
  // loop condition keeps the static array from being read without a game.
  Candy* wiggling[2] = {nullptr, nullptr};
  for (int r = 0; game && r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      Candy* candy = GameScene::candy_List[r][c];
      if (!candy || !candy->sprite) continue;
      if (candy->sprite->getActionByTag(GameScene::kHintTagA)) wiggling[0] = candy;
      if (candy->sprite->getActionByTag(GameScene::kHintTagB)) wiggling[1] = candy;
    }
  // A hint is a pair: with just one of the two actions running the field is null. Candies at row
  // 2, columns 3 and 4 come out as [[2,3],[2,4]].
  if (wiggling[0] && wiggling[1]) {
    w.StartArray();
    for (Candy* candy : wiggling) {
      w.StartArray();
      w.Int(candy->row);
      w.Int(candy->column);
      w.EndArray();
    }
    w.EndArray();
  } else {
    w.Null();
  }
  std::vector<std::string> popups;
  if (game) {
    popupsOn(game->effectsLayer, popups);
    popupsOn(game->panels ? game->panels->panelLayer.get() : nullptr, popups);
  }
  calls(w, "popups", popups);
  // A first-appearance card or the pause panel waits for the player like the end-of-level
  // panels do, so it is named here too: whoever drives the game by the dump sees a panel
  // with buttons to press rather than a board that takes no swipe.
  const char* panel = game ? game->panelShown.c_str() : "none";
  // The game's own panel takes precedence, then the card, then the pause panel. `panel` may point
  // into game->panelShown, so that string must not change before it is written below.
  if (game && std::string(panel) == "none") {
    eng::Scene* scene = eng::Director::get()->getRunningScene();
    PausePanel* pause = PausePanel::current();
    if (scene && scene->getChildByName("firstAppearance")) panel = "card";
    else if (pause && pause->isPaused()) panel = "pause";
  }
  w.Key("panel");
  w.String(panel);
  w.Key("panelReady");
  w.Bool(game && game->panelReady);
  w.Key("finalBonus");
  w.Bool(game && game->finalBonusRunning);
  w.Key("resultShown");
  w.Bool(game && game->resultShown);
  w.Key("cascadePoints");
  w.Int(game ? game->cascadePoints : 0);
}

// True while something of the screen lies over the board and takes every touch: the pause
// panel, a first-appearance card, a notice.
bool boardCovered() {
  eng::Scene* scene = eng::Director::get()->getRunningScene();
  PausePanel* pause = PausePanel::current();
  return (pause && pause->isPaused()) || (scene && scene->getChildByName("firstAppearance")) ||
         screens::Notice::current();
}

// What an outside player needs beside the full arrays: the swaps the game would take now, what
// became of the latest swipe, the outcome, and the visible 8 x 8 part of the board.
void playerView(Writer& w, GameScene* game) {
  w.Key("swaps");
  w.StartArray();
  // With the board covered the list of swaps is empty although the board may hold some, since no
  // swipe would get through.
  const bool reachable = game && !boardCovered();
  for (const GameScene::Swap& s : reachable ? game->acceptedSwaps() : std::vector<GameScene::Swap>{}) {
    w.StartArray();
    w.Int(s.row);
    w.Int(s.column);
    w.String(s.up ? "up" : "right");
    w.EndArray();
  }
  w.EndArray();
  using Swipe = BoardState::Swipe;
  const Swipe last = game ? BoardState::current().lastSwipe : Swipe::None;
  w.Key("lastSwipe");
  w.String(last == Swipe::Accepted ? "accepted" : last == Swipe::Refused ? "refused" : "none");
  w.Key("outcome");
  // The order matters: a completed level is "won" whatever panel is up. An "offer" panel still
  // counts as "playing", because the player can yet go on.
  w.String(!game                    ? "playing"
           : game->levelComplete()  ? "won"
           : game->panelShown == "loss" ? "lost"
                                        : "playing");
  auto candy = [&](int r, int c) -> Candy* { return game ? GameScene::candy_List[r][c] : nullptr; };
  w.Key("board");
  w.StartObject();
  // These are rows 0 to 7 of the arrays that stateDump writes with 16 rows. The keys are the same
  // but sit inside "board", so they don't clash with the outer ones.
  grid(w, "kinds", 8, [&](int r, int c) { return candy(r, c) ? candy(r, c)->kind : 0; });
  grid(w, "specials", 8,
       [&](int r, int c) { return candy(r, c) ? candy(r, c)->specialType : 0; });
  grid(w, "codes", 8, [&](int r, int c) {
    Tiles* t = game ? GameScene::tile_Array[r][c] : nullptr;
    return t ? t->code : 0;
  });
  w.EndObject();
}

// The visible texts of the screen, in drawing order: every label shown (it and all its
// parents visible) whose centre is on screen, with that centre in design units.
void visibleLabels(eng::Node* node, const eng::Rect& screen, Writer& w) {
  // Returning here skips the whole subtree, which is how a hidden parent hides its labels without
  // any walk up the tree.
  if (!node->isVisible()) return;
  if (auto* label = dynamic_cast<eng::Label*>(node); label && !label->getString().empty()) {
    const eng::Size size = label->getContentSize();
    // The centre is taken in the label's own space and then converted, so the transforms of its
    // parents count: a 200 x 40 label converts the point (100, 20).
    const eng::Vec2 centre = label->convertToWorldSpace({size.width / 2, size.height / 2});
    if (screen.containsPoint(centre)) {
      w.StartObject();
      w.Key("text");
      w.String(label->getString().c_str());
      w.Key("x");
      w.Double(centre.x);
      w.Key("y");
      w.Double(centre.y);
      w.EndObject();
    }
  }
  // Children are visited even when this node is a label that was empty or off screen, since they
  // may be on screen themselves.
  for (const auto& child : node->getChildren()) visibleLabels(child.get(), screen, w);
}

}  // namespace

std::string sceneName() {
  if (runningLayer<Controller>()) return "game";
  if (runningLayer<LevelPage>()) return "levelmap";
  if (runningLayer<Loading>()) return "loading";
  return "none";
}

bool sceneSettled() {
  auto* director = eng::Director::get();
  // Checked before any screen's own state: during a transition or with input off, no screen counts
  // as settled.
  if (director->isInTransition() || !director->getEventDispatcher()->isEnabled()) return false;
  if (runningLayer<Controller>()) return GameScene::isBoardSettled();
  if (LevelPage* page = runningLayer<LevelPage>()) {
    if (LevelPage::scrollView && LevelPage::scrollView->isScrolling()) return false;
    // An action still running on one of these buttons means the drop-down is moving, and a tap
    // aimed at its position could miss. Null buttons are skipped.
    for (eng::Node* button : {page->soundButton, page->rateButton, page->musicButton})
      if (button && button->getNumberOfRunningActions() > 0) return false;
    return !page->markerMoving();
  }
  return false;
}

bool swapsOnOffer() {
  Controller* layer = runningGameLayer();
  GameScene* game = layer ? layer->gameScene : nullptr;
  // A game layer that has no GameScene counts as true, like any other screen.
  return !game || !game->acceptedSwaps().empty();
}

bool awaitOver() {
  Controller* layer = runningGameLayer();
  GameScene* game = layer ? layer->gameScene : nullptr;
  auto* director = eng::Director::get();
  // A first-appearance card waits for its "ok" (the game stands still until then).
  eng::Scene* scene = director->getRunningScene();
  // Tested before the null check on `game`, because the card needs only the game layer and the
  // scene. A card counts only once it can be answered, so not during a transition or with input
  // off.
  if (layer && scene && scene->getChildByName("firstAppearance") && !director->isInTransition() &&
      director->getEventDispatcher()->isEnabled())
    return true;
  if (!game) return false;
  // A decided outcome or an offer ends the wait at once, without asking for input to be on.
  if (game->levelComplete() || game->panelShown == "loss" || game->panelShown == "offer")
    return true;
  // The guide counts only when a move could be made: its arrow exists, no transition runs, input
  // is on and fill_Matrix is clear.
  return game->guideArrowA && !director->isInTransition() &&
         director->getEventDispatcher()->isEnabled() && !Utility::fill_Matrix;
}

std::string stateDump() {
  auto* director = eng::Director::get();
  Controller* layer = runningGameLayer();
  GameScene* game = layer ? layer->gameScene : nullptr;

  // The writer adds no whitespace and escapes control characters inside strings, which keeps the
  // dump on one line even when a label's text has line breaks.
  rapidjson::StringBuffer buf;
  Writer w(buf);
  w.StartObject();
  w.Key("time");
  w.Double(director->getTime());
  w.Key("scene");
  w.String(sceneName().c_str());
  // "loadingPercent" here and "map" below are present only on their own screens, so readers must
  // allow for their absence.
  if (Loading* loading = runningLayer<Loading>()) {
    w.Key("loadingPercent");
    w.Int(loading->progressCount);
  }
  if (runningLayer<LevelPage>()) {
    w.Key("map");
    w.StartObject();
    w.Key("unlocked");
    w.Int(LevelPage::unlockLevelNumber);
    w.Key("scrollPercent");
    w.Double(LevelPage::scrollView ? LevelPage::scrollView->getScrolledPercentVertical() : 0.0);
    w.Key("menuOpen");
    w.Bool(runningLayer<LevelPage>()->menuOpen);
    w.Key("starTotal");
    w.Int(LevelPage::starTotal());
    w.Key("marker");
    w.Int(runningLayer<LevelPage>()->markerLevel);
    w.EndObject();
  }
  w.Key("visible");
  w.StartObject();
  w.Key("width");
  w.Double(director->getVisibleSize().width);
  w.Key("height");
  w.Double(director->getVisibleSize().height);
  w.Key("x");
  w.Double(director->getVisibleOrigin().x);
  w.Key("y");
  w.Double(director->getVisibleOrigin().y);
  w.EndObject();
  w.Key("input");
  w.Bool(director->getEventDispatcher()->isEnabled());
  w.Key("busy");
  w.Bool(game && GameScene::isBoardBusy());
  w.Key("level");
  w.Int(GameScene::currentLevelNumber);
  w.Key("attemptSeed");
  w.Uint(BoardState::current().attemptSeed);
  w.Key("moves");
  w.Int(LevelReadFromJson::moves);
  w.Key("score");
  w.Int(game ? game->score : 0);
  w.Key("target");
  w.Int(LevelReadFromJson::target);
  w.Key("starBarPercent");
  // As the bar shows it: the raw value runs past 100 (and below 0 with an odd target).
  w.Double(game ? std::clamp(double(game->starBarPercent), 0.0, 100.0) : 0.0);
  w.Key("swapMade");
  w.Bool(game && game->swapMade);
  w.Key("fillMatrix");
  w.Bool(Utility::fill_Matrix);
  w.Key("hintcounter");
  w.Int(GameScene::hintcounter);
  w.Key("endCheckArmed");
  w.Bool(game && game->endCheckArmed);
  w.Key("goals");
  w.StartArray();
  // Empty slots are skipped, so with only slots 0 and 2 filled the array has two entries and a
  // position in it is not a slot number.
  for (int i = 0; game && i < 3; ++i) {
    SpecialTargetSprite* t = game->hudTargets[i];
    if (!t) continue;
    w.StartObject();
    w.Key("kind");
    w.Int(t->targetKind);
    w.Key("remaining");
    w.Int(t->remaining);
    w.EndObject();
  }
  w.EndArray();

  auto candy = [&](int r, int c) -> Candy* { return game ? GameScene::candy_List[r][c] : nullptr; };
  grid(w, "kinds", 16, [&](int r, int c) { return candy(r, c) ? candy(r, c)->kind : 0; });
  grid(w, "specials", 16,
       [&](int r, int c) { return candy(r, c) ? candy(r, c)->specialType : 0; });
  grid(w, "codes", 16, [&](int r, int c) {
    Tiles* t = game ? GameScene::tile_Array[r][c] : nullptr;
    return t ? t->code : 0;
  });
  grid(w, "stones", 8, [&](int r, int c) { return game ? GameScene::stones[r][c] : 0; });
  // Tells a cell that merely holds a candy from one whose candy also has a sprite: "kinds" can be
  // non-zero where this is 0.
  grid(w, "sprites", 16, [&](int r, int c) { return candy(r, c) && candy(r, c)->sprite ? 1 : 0; });
  grid(w, "markers", 8, [&](int r, int c) { return candy(r, c) && candy(r, c)->marker ? 1 : 0; });
  // Only once keys have shown it, so dumps of games played by touch are as they were.
  if (const screens::BoardCursor* cursor = game ? screens::BoardCursor::current() : nullptr) {
    w.Key("cursor");
    w.StartObject();
    w.Key("row");
    w.Int(cursor->row());
    w.Key("column");
    w.Int(cursor->column());
    w.Key("picked");
    w.Bool(cursor->picked());
    w.EndObject();
  }

  playerView(w, game);

  endOfLevel(w, game);

  int level = GameScene::currentLevelNumber;
  w.Key("stars");
  // Levels count from 1 and the array from 0, so level 192 reads index 191. The range check keeps
  // a level outside 1 to 192 from reading beyond those entries and gives 0 instead.
  w.Int(level >= 1 && level <= 192 ? CandyChain::no_of_stars[level - 1] : 0);
  w.Key("unlock");
  w.Int(LevelPage::unlockLevelNumber);
  w.Key("sound");
  w.Bool(LevelPage::soundVolume);
  w.Key("music");
  w.Bool(LevelPage::musicOn);
  // The game screen's pause and speed: 0 while paused, 8 while a skipped show runs, else 1.
  PausePanel* pause = layer ? PausePanel::current() : nullptr;
  w.Key("paused");
  w.Bool(pause && pause->isPaused());
  eng::Scene* scene = director->getRunningScene();
  w.Key("timeScale");
  // The two scales multiply, so a 0 in either gives 0, and 1 with 8 gives 8. Off the game screen
  // only the scene's own scale counts.
  w.Double(double(scene ? scene->getTimeScale() : 1.0f) * (layer ? layer->getTimeScale() : 1.0f));
  auto* hostLog = host::recorder();
  // takeCalls hands over the log and clears it, so each dump lists the calls made since the
  // previous one. Taking the log anywhere else would make those calls vanish from the next dump.
  calls(w, "host", hostLog ? hostLog->takeCalls() : std::vector<std::string>{});
  auto* audioLog = eng::Audio::recorder();
  calls(w, "audio", audioLog ? audioLog->takeCalls() : std::vector<std::string>{});
  w.Key("buttons");
  w.StartArray();
  for (const ReachableButton& b : reachableButtons()) {
    w.StartObject();
    w.Key("name");
    w.String(b.name.c_str());
    w.Key("x");
    w.Double(b.centre.x);
    w.Key("y");
    w.Double(b.centre.y);
    w.EndObject();
  }
  w.EndArray();
  w.Key("labels");
  w.StartArray();
  if (scene)
    visibleLabels(scene, eng::Rect(director->getVisibleOrigin().x, director->getVisibleOrigin().y,
                                   director->getVisibleSize().width, director->getVisibleSize().height),
                  w);
  w.EndArray();
  // What the last drawn frame cost the renderer (no renderer, as in headless runs: 0).
  const eng::Renderer* renderer = eng::Director::get()->getRenderer();
  w.Key("drawCalls");
  w.Int(renderer ? renderer->lastFrameDrawCalls() : 0);
  w.Key("quads");
  w.Int(renderer ? renderer->lastFrameQuads() : 0);
  w.EndObject();
  // The text is copied into the returned string, because the buffer is local and goes away with
  // this call.
  return buf.GetString();
}

}  // namespace app
