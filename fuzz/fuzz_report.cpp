// The bot's JSON report read back for its plot: any bytes. Either it is refused with a reason
// and nothing is kept, or every level it gives is 1-192 in rising order with a win rate and a
// band within 0-1.
#include "bot/report.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<bot::LevelStats> levels;
  std::string policy, error;
  int runs = 0;
  const bool ok = bot::parseReport(text, levels, policy, runs, error);
  FUZZ_CHECK(ok || !error.empty(), "a refused report says why");
  FUZZ_CHECK(ok || levels.empty(), "a refused report keeps no level");
  int last = 0;
  for (const bot::LevelStats& s : levels) {
    FUZZ_CHECK(s.level > last && s.level <= 192, "levels 1-192 in rising order");
    last = s.level;
    FUZZ_CHECK(s.winRate >= 0 && s.winRate <= 1, "win rates lie within 0-1");
    FUZZ_CHECK(s.band[0] >= 0 && s.band[1] <= 1 && s.band[0] <= s.band[1], "bands within 0-1");
  }
  return 0;
}
