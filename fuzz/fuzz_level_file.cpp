// Level files: any bytes as "Level/<n>.json". A refused file changes nothing and says which
// file; an accepted one leaves every value inside the ranges the game can play.
#include <cstring>

#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Tiles.h"
#include "fuzz_util.h"

namespace {

struct Snapshot {
  int target, gap, moves;
  int goals[goal::kKindCount];
  int cells[16][8];
  int stones[8][8];
  Tiles* tiles[16][8];
  static Snapshot take() {
    Snapshot s;
    std::memset(&s, 0, sizeof s);  // padding too: the snapshots are compared byte for byte
    s.target = LevelReadFromJson::target;
    s.gap = LevelReadFromJson::drawing_Gap;
    s.moves = LevelReadFromJson::moves;
    std::memcpy(s.goals, LevelReadFromJson::target_Values, sizeof s.goals);
    std::memcpy(s.cells, LevelReadFromJson::level_Array, sizeof s.cells);
    std::memcpy(s.stones, GameScene::stones, sizeof s.stones);
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 8; ++c) s.tiles[r][c] = GameScene::tile_Array[r][c];
    return s;
  }
  bool operator==(const Snapshot& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUp();
  // Levels 1 to 4 follow stricter colour rules: try both kinds.
  const int level = size % 2 == 0 ? 3 : 9;
  const std::string name = LevelReadFromJson::fileName(level);
  fuzz::write(name, data, size);
  GameScene::currentLevelNumber = level;
  Snapshot before = Snapshot::take();
  const bool ok = LevelReadFromJson::read_Json(name);
  if (!ok) {
    FUZZ_CHECK(Snapshot::take() == before, "a refused level changed the level state");
    FUZZ_CHECK(LevelReadFromJson::lastError.rfind(name + ": ", 0) == 0,
               "a refused level names its file");
    return 0;
  }
  FUZZ_CHECK(LevelReadFromJson::lastError.empty(), "a good read clears the message");
  FUZZ_CHECK(LevelReadFromJson::moves >= 0 && LevelReadFromJson::moves <= 9999, "moves in range");
  FUZZ_CHECK(LevelReadFromJson::target >= 0, "target not negative");
  for (int g : LevelReadFromJson::target_Values) FUZZ_CHECK(g >= 0 && g <= 9999, "goal in range");
  for (auto& row : GameScene::stones)
    for (int v : row) FUZZ_CHECK(v >= 0 && v <= 30, "stone in range");
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 8; ++c) FUZZ_CHECK(GameScene::tile_Array[r][c], "every cell has a record");
  if (level <= 4)
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        const int v = LevelReadFromJson::level_Array[r][c];
        FUZZ_CHECK(v >= 0 && v <= 5, "early-level colours 0 to 5");
      }
  return 0;
}
