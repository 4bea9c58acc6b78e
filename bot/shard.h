// Spreading the bot's runs over many machines: a shard plays only its share of the (level, run)
// pairs and writes their raw results; `merge` joins the shards into the report one run of the
// whole set would have written, byte for byte.
//
// A shard file is JSON: what the runs were asked to be (policy, seed, runs per level, levels,
// end of level, the program's build and a digest of the level files and curve played), the
// designed band of every level, the levels that could not be played, and one row per run played
// ([task, won, stuck, movesLeft, movesMade, refused, score, stars, progress, gameSeconds], the
// doubles written so that they read back exactly). Shards of one set differ only in their index
// and their rows; merge refuses anything else.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bot/play.h"
#include "bot/report.h"

namespace bot {

/// Which share of the runs one process plays: shard `index` of `count` (0 <= index < count).
struct ShardPart {
  int index = 0, count = 1;
  bool requested = false;  ///< a shard file is written (also for 0/1)
  bool on() const { return requested; }
};

/// "K/N" with 0 <= K < N <= 100000. False with `error` set otherwise.
bool parseShardPart(const std::string& text, ShardPart& out, std::string& error);

/// The shard a batch engine asked for through its own variables, when `--shard` is not given:
/// a Slurm job array (SLURM_ARRAY_TASK_ID, _COUNT, and _MIN and _STEP when set) or a
/// Kubernetes Indexed Job (JOB_COMPLETION_INDEX, with `shards` from `--shards`; 0 when not
/// given). `found` says whether a variable gave one; false with `error` set when a variable is
/// malformed or out of range. `from` names the variable used.
bool shardFromEnvironment(int shards, ShardPart& out, bool& found, std::string& from,
                          std::string& error);

/// Whether task `task` (its index in the full list, levels in order, runs in order within a
/// level) belongs to the shard. Tasks are dealt out in turn, so every shard gets about the same
/// share of every level (levels differ a lot in how long a run takes).
inline bool inShard(size_t task, const ShardPart& s) {
  return task % size_t(s.count) == size_t(s.index);
}

/// Everything that must agree between the shards of one set.
struct RunSet {
  std::string policy;
  uint32_t seed = 1;
  int runsPerLevel = 0;
  int onlyRun = -1;  ///< --run: every level plays only this run index
  bool quickEnd = false;
  std::vector<int> levels;
  std::string build;    ///< digest of the program that played
  std::string content;  ///< digest of the level files and the curve played
  std::map<int, std::string> broken;  ///< levels that could not be played, and why
  Curve curve;
  size_t taskCount = 0;  ///< runs of the whole set
};

struct Shard {
  RunSet set;
  ShardPart part;
  std::map<size_t, RunResult> results;  ///< by task index
};

/// The shard file's text.
std::string shardJson(const RunSet& set, const ShardPart& part,
                      const std::vector<size_t>& tasks, const std::vector<RunResult>& results);

/// Reads a shard file's text. False with `error` set when it is not one, or when it holds a
/// task outside its share, twice, or past the set.
bool parseShard(const std::string& text, Shard& out, std::string& error);

/// Joins shards into the results of the whole set, in task order. Every shard of the set must
/// be there exactly once and agree with the others; `names` (the files, for messages) is in
/// the order of `shards`. False with `error` naming the first shard that does not fit.
bool mergeShards(const std::vector<Shard>& shards, const std::vector<std::string>& names,
                 RunSet& set, std::vector<RunResult>& results, std::string& error);

/// A digest (64-bit FNV-1a, as hex) of a file's bytes; empty when it cannot be read.
std::string fileDigest(const std::string& path);
/// The same digest of a text.
std::string textDigest(const std::string& text);

}  // namespace bot
