// Timed command: headless game time per CPU time while the board cascades.
//
//   build/bench_game_cascade [moves]
//
// Opens a plain level (random colours) that never ends, then plays `moves` (default 150) swaps
// that each make a line (found with the game's own trial swap), letting every cascade run to
// the end. Prints the game time, the CPU time, their ratio, and the peak resident size.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "backends/headless/headless.h"
#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Tiles.h"
#include "board/Utility.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/random.h"
#include "engine/settings.h"
#include "engine/sprite.h"
#include "screens/AssetList.h"
#include "screens/Controller.h"

namespace {

void settle() {
  int quiet = 0;
  for (int i = 0; i < 60 * 30 && quiet < 6; ++i) {
    eng::Director::get()->step();
    quiet = GameScene::isBoardSettled() ? quiet + 1 : 0;
  }
}

bool swappable(int r, int c) {
  Candy* candy = GameScene::candy_List[r][c];
  return candy && candy->sprite && candy->kind >= 1 && candy->kind <= 5 &&
         GameScene::stones[r][c] == 0 && GameScene::tileAtColumn(r, c) > 0;
}

// Swipes the first pair (scanning the board) whose swap makes a line. False when none exists.
bool playOneMove(GameScene* game) {
  auto* events = eng::Director::get()->getEventDispatcher();
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      for (int d = 0; d < 2; ++d) {
        int r2 = r + (d == 0 ? 1 : 0), c2 = c + (d == 1 ? 1 : 0);
        if (r2 > 7 || c2 > 7 || !swappable(r, c) || !swappable(r2, c2)) continue;
        if (!game->isMakeChain(r, c, r2, c2)) continue;
        eng::Vec2 p = Utility::get_X_and_Y(r, c);
        eng::Vec2 to = d == 0 ? eng::Vec2(p.x, p.y + 40) : eng::Vec2(p.x + 40, p.y);
        events->dispatchTouchBegan(0, p);
        eng::Director::get()->step();
        events->dispatchTouchMoved(0, to);
        eng::Director::get()->step();
        events->dispatchTouchEnded(0, to);
        return true;
      }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The level below holds the most moves a level file may give; a longer run would go on past
  // the level's end and measure a board at rest.
  constexpr int kLevelMoves = 9999;
  int moves = argc > 1 ? std::atoi(argv[1]) : 150;
  if (moves < 1 || moves > kLevelMoves) {
    std::fprintf(stderr, "usage: bench_game_cascade [MOVES]   (1 to %d, default 150)\n", kLevelMoves);
    return 2;
  }
  namespace fs = std::filesystem;
  fs::path root = SWEETSWAP_DATA_ROOT;
  if (!fs::exists(root / "res")) {
    std::printf("no asset pack at %s: build the assets target first\n", root.c_str());
    return 0;
  }
  fs::path overlay = fs::temp_directory_path() / ("sweetswap-cascade-" + std::to_string(getpid()));
  fs::create_directories(overlay / "Level");
  {
    // Level 5's board with moves and a score target that never run out, and no goal counters:
    // the level never ends, so every move is played on a live board.
    std::ofstream level(overlay / "Level" / "5.json");
    level << "{\"target\": 99999999, \"gap\": 0, \"move\": " << kLevelMoves << ", \"a\": [";
    for (int r = 0; r < 16; ++r) level << (r ? "," : "") << "[1,1,1,1,1,1,1,1]";
    level << "], \"target_2\": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0], \"b\": []}";
  }

  eng::headless::install();
  eng::seedRandom(11);
  auto* files = eng::FileUtils::get();
  files->setDataRoot(root.string());
  files->setOverlay(overlay.string());
  files->addSearchPath("res");
  files->addSearchPath("res/panelccs");
  eng::Settings::open((overlay / "settings.json").string());
  for (const char* sheet : screens::kSpriteSheets)
    eng::SpriteFrameCache::get()->addSpriteFramesWithFile(sheet);
  for (const char* anim : screens::kAnimationFiles)
    eng::AnimationCache::get()->addAnimationsWithFile(anim);
  Controller::levelNo = 5;
  auto scene = Controller::createScene();
  eng::Director::get()->runWithScene(scene);
  eng::Director::get()->step();
  auto* layer = dynamic_cast<Controller*>(scene->getChildren()[0].get());
  settle();

  double startGame = eng::Director::get()->getTime();
  std::clock_t startCpu = std::clock();
  int played = 0;
  for (; played < moves && playOneMove(layer->gameScene); ++played) {
    double t0 = eng::Director::get()->getTime();
    settle();
    if (std::getenv("CASCADE_DEBUG"))
      std::printf("move %d: settled after %.2f s, score %d, moves %d, input %d busy %d fill %d\n", played, eng::Director::get()->getTime() - t0, layer->gameScene->score, LevelReadFromJson::moves, (int)eng::Director::get()->getEventDispatcher()->isEnabled(), (int)GameScene::isBoardBusy(), (int)Utility::fill_Matrix);
  }
  double cpu = double(std::clock() - startCpu) / CLOCKS_PER_SEC;
  double game = eng::Director::get()->getTime() - startGame;

  if (played < moves)
    std::fprintf(stderr, "bench_game_cascade: only %d of %d moves could be played (no swap left)\n",
                 played, moves);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%d moves, score %d: game time %.1f s in %.3f s of CPU = %.0fx real time; "
              "peak resident %.1f MB\n",
              played, layer->gameScene->score, game, cpu, game / (cpu > 0 ? cpu : 1e-9),
              usage.ru_maxrss / 1024.0);
  eng::Director::reset();
  fs::remove_all(overlay);
  return 0;
}
