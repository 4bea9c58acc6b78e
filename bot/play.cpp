#include "bot/play.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "backends/headless/headless.h"
#include "board/Candy.h"
#include "board/CandyChain.h"
#include "effects/MySprite.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Utility.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/random.h"
#include "engine/settings.h"
#include "engine/sprite.h"
#include "goals/SpecialTargetSprite.h"
#include "host/host.h"
#include "screens/AssetList.h"
#include "screens/Controller.h"
#include "screens/asset_manifest.h"

namespace bot {

namespace {

constexpr int kQuietFrames = 6;          // frames of stillness that count as settled
constexpr int kMaxSettleFrames = 60 * 60;  // a move that has not settled in a minute is stuck

void step(int& frames) {
  eng::Director::get()->step();
  ++frames;
}

// Runs frames until the board is settled for the player, or (when `stopWhenMet`) the goals are
// met. False when neither happened in time.
bool settle(GameScene* game, int& frames, bool stopWhenMet) {
  int quiet = 0;
  for (int i = 0; i < kMaxSettleFrames; ++i) {
    step(frames);
    if (stopWhenMet && game->levelComplete()) return true;
    // With no move left input stays off: then the board is done when nothing moves any more
    // and the board layer's own steps (collecting, refilling) have played.
    const bool still = LevelReadFromJson::moves > 0
                           ? GameScene::isBoardSettled()
                           : !GameScene::isBoardBusy() && !Utility::fill_Matrix &&
                                 GameScene::gamePlayLayer->getNumberOfRunningActions() == 0;
    quiet = still ? quiet + 1 : 0;
    if (quiet >= kQuietFrames) return true;
  }
  return false;
}

// Waits while the game finds the board without a swap and shuffles it. True when a settled
// board with a swap came back; false when the game gave the level up (or nothing happened).
bool waitForShuffle(GameScene* game, int& frames) {
  int quiet = 0;
  for (int i = 0; i < 60 * 20; ++i) {
    step(frames);
    if (game->boardStuck || game->panelShown != "none" || game->levelComplete()) return false;
    quiet = GameScene::isBoardSettled() ? quiet + 1 : 0;
    if (quiet >= kQuietFrames && !legalMoves(takeSnapshot(game)).empty()) return true;
  }
  return false;
}

// --quick-end: after the goals are met only the cascade still running is let finish.
void finishCascade(int& frames) {
  int quiet = 0;
  for (int i = 0; i < 60 * 20 && quiet < kQuietFrames; ++i) {
    step(frames);
    quiet = !GameScene::isBoardBusy() && !Utility::fill_Matrix ? quiet + 1 : 0;
  }
}

// After the goals are met the game plays its end of level: the moves bonus, the final bonus
// (a special for every move left), the sweep that sets off every special, then the win panel.
// The score (and the stars) are read when the win panel opens.
void playTheEndOfLevel(GameScene* game, int& frames) {
  for (int i = 0; i < 60 * 180 && game->panelShown != "win"; ++i) step(frames);
}

double goalProgress(const GameScene* game, const int* start) {
  double sum = 0;
  int goals = 0;
  for (const SpecialTargetSprite* t : game->hudTargets) {
    if (!t) continue;
    const int k = t->targetKind;
    const int need = k >= 1 && k <= goal::kKindCount ? start[k - 1] : 0;
    if (need <= 0) continue;
    ++goals;
    sum += double(need - std::max(0, t->remaining)) / need;
  }
  if (goals) return sum / goals;
  const int target = LevelReadFromJson::target;
  return target > 0 ? std::min(1.0, double(game->score) / target) : 1.0;
}

}  // namespace

uint32_t runSeed(uint32_t base, int level, int run) {
  uint64_t x = (uint64_t(base) << 32) ^ (uint64_t(level) << 16) ^ uint64_t(run);
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  x ^= x >> 31;
  return uint32_t(x) | 1u;
}

int starsFor(int score, int target) {
  if (target <= 0) return 3;
  const long long p = (long long)score * 50 / target;
  return p >= 84 ? 3 : p >= 63 ? 2 : p >= 50 ? 1 : 0;
}

bool setUpGame(const std::string& dataDir, const std::string& overlayDir, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(fs::path(dataDir) / "res", ec)) {
    error = "no asset pack in '" + dataDir + "' (build it, or name it with --data DIR)";
    return false;
  }
  eng::headless::install(768.0f, 1136.0f);
  // Thousands of runs: the game's own lines ("Game ...", "No order of the board's candies
  // leaves a swap ...") would bury the table. A level file's fault is reported by the bot.
  eng::setLogSink([](int, const std::string&) {});
  auto* files = eng::FileUtils::get();
  files->clearSearchPaths();
  files->setDataRoot(fs::absolute(dataDir, ec).string());
  files->setOverlay(overlayDir.empty() ? "" : fs::absolute(overlayDir, ec).string());
  for (const std::string& path : screens::assetManifest().searchPaths) files->addSearchPath(path);
  openOwnSettings();
  auto host = std::make_unique<host::RecordingHost>();
  host->rewardedVideo = false;
  host::setHost(std::move(host));
  for (const char* sheet : screens::kSpriteSheets)
    eng::SpriteFrameCache::get()->addSpriteFramesWithFile(sheet);
  for (const char* anim : screens::kAnimationFiles)
    eng::AnimationCache::get()->addAnimationsWithFile(anim);
  return true;
}

std::string openOwnSettings() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // In memory where the system has it: a won run saves the progress, and a synced file per win
  // would cost more than the run.
  const fs::path dir = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm")
                                                         : fs::temp_directory_path();
  const std::string path =
      (dir / ("sweetswap-bot-" + std::to_string(::getpid()) + ".json")).string();
  eng::Settings::open(path);
  // The process's own store (and its lock file) goes when the process ends normally; forked
  // workers end with _exit and remove theirs themselves.
  static std::string own;
  if (own.empty())
    std::atexit([] {
      std::error_code ignored;
      fs::remove(own, ignored);
      fs::remove(own + ".lock", ignored);
    });
  own = path;
  return path;
}

bool levelPlayable(int number, std::string& error) {
  const std::string name = LevelReadFromJson::fileName(number);
  if (!eng::FileUtils::get()->isFileExist(name)) {
    error = "no level file " + name;
    return false;
  }
  GameScene::currentLevelNumber = number;
  if (LevelReadFromJson::read_Json(name)) return true;
  error = LevelReadFromJson::lastError.empty() ? "damaged level file" : LevelReadFromJson::lastError;
  return false;
}

RunResult playRun(int number, uint32_t seed, Policy policy, bool quickEnd) {
  RunResult out;
  if (std::getenv("SWEETSWAP_BOT_TRACE"))
    std::fprintf(stderr, "level %d, game seed %u (sweetswap --headless --level %d --seed %u)\n",
                 number, seed, number, seed);
  eng::seedRandom(seed);
  std::mt19937 rng(seed ^ 0x5bd1e995u);
  if (number >= 1 && number <= 4) CandyChain::no_of_stars[number - 1] = 1;
  Controller::levelNo = number;
  eng::RefPtr<eng::Scene> scene = Controller::createScene();
  // The first run of a process starts the director; later ones replace the last run's screen
  // (each run is a level attempt of its own, from its own seed).
  auto* director = eng::Director::get();
  if (director->getRunningScene()) director->replaceScene(scene);
  else director->runWithScene(scene);
  int frames = 0;
  step(frames);
  Controller* controller = scene->getChildren().empty()
                               ? nullptr
                               : dynamic_cast<Controller*>(scene->getChildren()[0].get());
  GameScene* game = controller ? controller->gameScene : nullptr;
  if (!game) {
    out.stuck = true;
    return out;
  }
  int start[goal::kKindCount];
  for (int i = 0; i < goal::kKindCount; ++i) start[i] = LevelReadFromJson::target_Values[i];

  bool settled = settle(game, frames, true);
  std::vector<Move> refused;  // refused by the game on the current board
  while (settled && !game->levelComplete() && LevelReadFromJson::moves > 0) {
    Snapshot snap = takeSnapshot(game);
    std::vector<Move> moves = legalMoves(snap);
    moves.erase(std::remove_if(moves.begin(), moves.end(),
                               [&](const Move& a) {
                                 for (const Move& b : refused)
                                   if (a.row == b.row && a.col == b.col && a.dr == b.dr &&
                                       a.dc == b.dc)
                                     return true;
                                 return false;
                               }),
                moves.end());
    if (moves.empty()) {
      // No swap on the settled board: the game shuffles it (after its idle wait), or, when no
      // order of the colours gives a swap, ends the level as lost.
      if (refused.empty() && waitForShuffle(game, frames)) continue;
      break;
    }
    Move m = chooseMove(policy, snap, moves, rng);
    const eng::Vec2 p = Utility::cellOnScreen(m.row, m.col);
    const eng::Vec2 to = p + eng::Vec2(40.0f * float(m.dc), 40.0f * float(m.dr));
    const int before = LevelReadFromJson::moves;
    eng::headless::touchDown(p);
    step(frames);
    eng::headless::touchMove(to);
    step(frames);
    eng::headless::touchUp(to);
    settled = settle(game, frames, true);
    // SWEETSWAP_BOT_TRACE=1 prints every move (with --run, one run's moves).
    if (std::getenv("SWEETSWAP_BOT_TRACE"))
      std::fprintf(stderr, "move %d,%d %+d,%+d kind %d: moves %d -> %d settled %d\n", m.row, m.col,
                   m.dr, m.dc, int(m.kind), before, LevelReadFromJson::moves, settled);
    if (LevelReadFromJson::moves == before) {
      // The game refused a swap that makes a line (a picture in front of the candy took the
      // touch): try the others on this board.
      ++out.refused;
      refused.push_back(m);
      continue;
    }
    refused.clear();
    ++out.movesMade;
  }
  if (!settled) out.stuck = true;
  out.won = game->levelComplete();
  out.movesLeft = std::max(0, LevelReadFromJson::moves);  // before the bonus uses them up
  if (out.won && quickEnd) finishCascade(frames);
  else if (out.won) playTheEndOfLevel(game, frames);
  out.score = game->score;
  out.stars = out.won ? starsFor(out.score, LevelReadFromJson::target) : 0;
  out.progress = out.won ? 1.0 : goalProgress(game, start);
  out.gameSeconds = frames / 60.0;
  if (std::getenv("SWEETSWAP_BOT_TRACE")) {
    std::fprintf(stderr, "end: %s, %d moves left, score %d, goals left:", out.won ? "won" : "lost",
                 out.movesLeft, out.score);
    for (const SpecialTargetSprite* t : game->hudTargets)
      if (t) std::fprintf(stderr, " kind %d: %d", t->targetKind, t->remaining);
    std::fprintf(stderr, "\n");
  }
  return out;
}

}  // namespace bot
