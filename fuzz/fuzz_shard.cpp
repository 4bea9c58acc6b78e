// A shard file of the level bot: any bytes. Either it is refused with a reason and holds
// nothing, or every run it holds lies inside its share of the set, and merging it alone (when
// it is the only shard of its set) gives a result for every task of the set.
#include "bot/shard.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  bot::Shard shard;
  std::string error;
  const bool ok = bot::parseShard(text, shard, error);
  FUZZ_CHECK(ok || !error.empty(), "a refused shard says why");
  if (!ok) {
    FUZZ_CHECK(shard.results.empty() && shard.set.levels.empty(), "a refused shard holds nothing");
    return 0;
  }
  for (const auto& [task, r] : shard.results) {
    FUZZ_CHECK(task < shard.set.taskCount, "runs lie inside the set");
    FUZZ_CHECK(bot::inShard(task, shard.part), "runs lie inside the shard's share");
    FUZZ_CHECK(r.stars >= 0 && r.stars <= 3, "stars are 0-3");
  }
  for (int l : shard.set.levels)
    FUZZ_CHECK(shard.set.curve.low[l] <= shard.set.curve.high[l], "a band's low end comes first");
  if (shard.part.count == 1) {
    bot::RunSet set;
    std::vector<bot::RunResult> results;
    FUZZ_CHECK(bot::mergeShards({shard}, {"shard"}, set, results, error), "a whole set merges");
    FUZZ_CHECK(results.size() == set.taskCount, "a result for every task");
  }
  return 0;
}
