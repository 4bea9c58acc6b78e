// The designer tools' level check: any bytes as a level file, against the level schema. The
// check never crashes or hangs, names only cells of the board and goal kinds that exist, and
// refuses exactly what the game's reader refuses.
#include <fstream>
#include <sstream>
#include <string>

#include "board/level_check.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string schema = [] {
    std::ifstream in(SWEETSWAP_SOURCE_DIR "/data/Level/level.schema.json", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int level = size % 3 == 0 ? 2 : size % 3 == 1 ? 40 : 0;
  bool refused = false;
  for (const board::LevelProblem& p : board::checkLevelText(text, level, schema)) {
    FUZZ_CHECK(p.row == -1 ? p.column == -1 : p.row >= 0 && p.row < 16 && p.column >= 0 && p.column < 8,
               "a problem names a cell of the board or none");
    FUZZ_CHECK(p.goalKind >= 0 && p.goalKind <= goal::kKindCount, "a problem names a goal kind or none");
    FUZZ_CHECK(!p.message.empty(), "a problem says what is wrong");
    refused |= p.kind == "refused";
  }
  board::LevelFile file;
  std::string fault;
  const bool read = board::parseLevelText(text, level, file, fault);
  FUZZ_CHECK(refused == (!read || !file.hasBoard), "the check refuses what the reader refuses");
  return 0;
}
