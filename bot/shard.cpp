/*
 * Splits a set of runs into shards and joins their files again. The share comes from
 * parseShardPart or shardFromEnvironment, and shardJson writes the results played for it with a
 * full description of the set. parseShard accepts a file only if it holds exactly its share of the
 * tasks, and mergeShards relies on that when it fills the whole result list by task index. A task
 * index therefore has to mean the same level and run in every shard, which is why the merge
 * compares the set descriptions before it copies anything. The digest functions condense files and
 * texts into short strings that can be compared.
 */
#include "bot/shard.h"

#include <rapidjson/document.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace bot {

namespace {

// Bounds the shard count wherever it is read as text, and with it the owner list that mergeShards
// allocates for parsed shards.
constexpr int kMaxShards = 100000;
// parseShard compares this text exactly and refuses a file with any other before looking at the
// rest of its fields.
constexpr const char* kFormat = "sweetswap-bot shard 1";

// A whole decimal number in [lo, hi], nothing else (no sign, no spaces, no trailing text).
bool wholeNumber(const char* text, long lo, long hi, long& out) {
  // Null is accepted as input and simply fails, so the result of getenv can be passed straight in.
  // out is written only on success, which lets callers keep a default in it.
  if (!text || !*text) return false;
  long v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9' || p - text > 9) return false;
    v = v * 10 + (*p - '0');
  }
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

// Doubles written so that they read back as the same double.
std::string exact(double v) {
  char buf[40];
  // 17 significant digits are enough to tell any two doubles apart; 0.1 is written as
  // 0.10000000000000001.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}


}  // namespace

// Splits at the first slash, so in "1/2/3" the second part is "2/3" and fails as a number. out is
// left untouched on failure.
bool parseShardPart(const std::string& text, ShardPart& out, std::string& error) {
  const auto slash = text.find('/');
  long k = 0, n = 0;
  if (slash == std::string::npos ||
      !wholeNumber(text.substr(0, slash).c_str(), 0, kMaxShards - 1, k) ||
      !wholeNumber(text.substr(slash + 1).c_str(), 1, kMaxShards, n) || k >= n) {
    error = "--shard wants K/N with 0 <= K < N (the first of four shards is 0/4), got '" +
            text + "'";
    return false;
  }
  out.index = int(k);
  out.count = int(n);
  out.requested = true;
  return true;
}

// The Slurm variable is looked at first and wins when both are set; shards plays no part there.
// With neither variable and no shard count, the call succeeds with found false and out unchanged.
bool shardFromEnvironment(int shards, ShardPart& out, bool& found, std::string& from,
                          std::string& error) {
  found = false;
  if (const char* id = std::getenv("SLURM_ARRAY_TASK_ID")) {
    from = "SLURM_ARRAY_TASK_ID";
    // min and step hold the values used when their variables are not set: ids from 0, one apart.
    long task = 0, count = 0, min = 0, step = 1;
    const char* countText = std::getenv("SLURM_ARRAY_TASK_COUNT");
    const char* minText = std::getenv("SLURM_ARRAY_TASK_MIN");
    const char* stepText = std::getenv("SLURM_ARRAY_TASK_STEP");
    // The order of the tests matters: all numbers are read first, step is at least 1 before it
    // divides, and task is known not to lie below min before the difference is used. A missing
    // count fails, as it has no default.
    if (!wholeNumber(id, 0, 999999999, task) ||
        !wholeNumber(countText, 1, kMaxShards, count) ||
        (minText && !wholeNumber(minText, 0, 999999999, min)) ||
        (stepText && !wholeNumber(stepText, 1, 999999999, step)) || task < min ||
        (task - min) % step != 0 || (task - min) / step >= count) {
      error = "SLURM_ARRAY_TASK_ID/_COUNT/_MIN/_STEP do not name a shard (" +
              std::string(id) + " of " + (countText ? countText : "no count") + ")";
      return false;
    }
    // Turns the array id into an index from 0. An array with ids 1, 3, 5 and 7 has min 1, step 2
    // and count 4, so task 5 becomes shard (5 - 1) / 2 = 2 of 4.
    out.index = int((task - min) / step);
    out.count = int(count);
    out.requested = true;
    found = true;
    return true;
  }
  if (const char* index = std::getenv("JOB_COMPLETION_INDEX")) {
    from = "JOB_COMPLETION_INDEX";
    long k = 0;
    // This variable gives only the index, so the count has to come from the caller. The check also
    // keeps shards - 1 below from becoming negative.
    if (shards < 1) {
      error = "JOB_COMPLETION_INDEX is set: give the number of shards with --shards N";
      return false;
    }
    if (!wholeNumber(index, 0, shards - 1, k)) {
      error = "JOB_COMPLETION_INDEX '" + std::string(index) + "' is not a shard of --shards " +
              std::to_string(shards);
      return false;
    }
    out.index = int(k);
    out.count = shards;
    out.requested = true;
    found = true;
    return true;
  }
  // A count alone does not say which share to play, so it is refused rather than ignored.
  if (shards > 0) {
    error = "--shards N goes with a Kubernetes Indexed Job (JOB_COMPLETION_INDEX); use --shard K/N";
    return false;
  }
  return true;
}

// results[i] must be the result of task tasks[i], so results needs at least as many entries as
// tasks. Apart from the shard index and the run rows, the text depends only on the set and the
// shard count.
std::string shardJson(const RunSet& set, const ShardPart& part,
                      const std::vector<size_t>& tasks, const std::vector<RunResult>& results) {
  std::ostringstream out;
  out << "{\"format\": " << jsonText(kFormat) << ", \"shard\": " << part.index
      << ", \"shards\": " << part.count << ",\n \"policy\": " << jsonText(set.policy)
      << ", \"seed\": " << set.seed << ", \"runsPerLevel\": " << set.runsPerLevel
      << ", \"onlyRun\": " << set.onlyRun << ", \"quickEnd\": " << (set.quickEnd ? "true" : "false")
      << ", \"tasks\": " << set.taskCount << ",\n \"build\": " << jsonText(set.build)
      << ", \"content\": " << jsonText(set.content) << ",\n \"levels\": [";
  for (size_t i = 0; i < set.levels.size(); ++i) {
    const int l = set.levels[i];
    out << (i ? ",\n  " : "\n  ") << "[" << l << ", " << exact(set.curve.low[l]) << ", "
        << exact(set.curve.high[l]) << ", " << (set.curve.pinch[l] ? "true" : "false");
    // A fifth element marks a level that could not be played. Such levels are still listed, so
    // parseShard can work out how many tasks the set has.
    const auto b = set.broken.find(l);
    if (b != set.broken.end()) out << ", " << jsonText(b->second);
    out << "]";
  }
  out << "],\n \"runs\": [";
  for (size_t i = 0; i < tasks.size(); ++i) {
    const RunResult& r = results[i];
    out << (i ? ",\n  " : "\n  ") << "[" << tasks[i] << ", " << int(r.won) << ", "
        << int(r.stuck) << ", " << r.movesLeft << ", " << r.movesMade << ", " << r.refused
        << ", " << r.score << ", " << r.stars << ", " << exact(r.progress) << ", "
        << exact(r.gameSeconds) << "]";
  }
  out << "]}\n";
  return out.str();
}

// Works from the outside in: set description, levels, the task count that follows from them, then
// the runs checked against that count and the share. out is cleared at the start and again on each
// failure, so no half-read shard gets out.
bool parseShard(const std::string& text, Shard& out, std::string& error) {
  out = Shard();
  rapidjson::Document d;
  d.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  auto fail = [&](const std::string& why) {
    error = why;
    out = Shard();
    return false;
  };
  if (d.HasParseError() || !d.IsObject()) return fail("not a JSON object");
  // Returns a pointer into the document, or null when the name is absent. Texts are copied into
  // the set, so nothing points into the document after the return.
  auto member = [&](const char* name) -> const rapidjson::Value* {
    auto it = d.FindMember(name);
    return it == d.MemberEnd() ? nullptr : &it->value;
  };
  const auto* format = member("format");
  if (!format || !format->IsString() || std::strcmp(format->GetString(), kFormat) != 0)
    return fail("not a shard of sweetswap-bot (no \"format\": \"" + std::string(kFormat) + "\")");
  // Reads as 64 bits because a seed may be as large as UINT32_MAX, which does not fit an int. v is
  // not written on failure, so callers must return before using it.
  auto intField = [&](const char* name, int64_t lo, int64_t hi, int64_t& v) {
    const auto* f = member(name);
    if (!f || !f->IsInt64() || f->GetInt64() < lo || f->GetInt64() > hi) return false;
    v = f->GetInt64();
    return true;
  };
  int64_t index, count, seed, runs, onlyRun, tasks;
  if (!intField("shard", 0, kMaxShards - 1, index) || !intField("shards", 1, kMaxShards, count) ||
      index >= count)
    return fail("\"shard\" and \"shards\" must be 0 <= shard < shards");
  if (!intField("seed", 0, UINT32_MAX, seed)) return fail("\"seed\" must be a 32-bit number");
  if (!intField("runsPerLevel", 1, 100000, runs)) return fail("\"runsPerLevel\" must be 1-100000");
  if (!intField("onlyRun", -1, 99999, onlyRun)) return fail("\"onlyRun\" must be -1-99999");
  const auto* policy = member("policy");
  const auto* quick = member("quickEnd");
  const auto* build = member("build");
  const auto* content = member("content");
  if (!policy || !policy->IsString()) return fail("\"policy\" must be a text");
  if (!quick || !quick->IsBool()) return fail("\"quickEnd\" must be true or false");
  if (!build || !build->IsString() || !content || !content->IsString())
    return fail("\"build\" and \"content\" must be texts");
  out.part.index = int(index);
  out.part.count = int(count);
  out.part.requested = true;
  RunSet& set = out.set;
  set.policy = policy->GetString();
  set.seed = uint32_t(seed);
  set.runsPerLevel = int(runs);
  set.onlyRun = int(onlyRun);
  set.quickEnd = quick->GetBool();
  set.build = build->GetString();
  set.content = content->GetString();
  // A new Curve has high at 0, so levels the file does not list are given the open band here.
  for (int i = 0; i <= 192; ++i) set.curve.low[i] = 0, set.curve.high[i] = 1;
  set.curve.loaded = true;

  const auto* levels = member("levels");
  if (!levels || !levels->IsArray() || levels->Empty() || levels->Size() > 192)
    return fail("\"levels\" must list 1 to 192 levels");
  bool seen[193] = {};
  size_t playable = 0;
  for (const auto& row : levels->GetArray()) {
    if (!row.IsArray() || row.Size() < 4 || row.Size() > 5 || !row[0].IsInt() ||
        !row[1].IsNumber() || !row[2].IsNumber() || !row[3].IsBool() ||
        (row.Size() == 5 && !row[4].IsString()))
      return fail("a row of \"levels\" must be [level, low, high, pinch] or with an error text");
    const int l = row[0].GetInt();
    // The range test comes before seen[l], which would otherwise be read out of bounds.
    if (l < 1 || l > 192 || seen[l]) return fail("\"levels\" names a level outside 1-192 or twice");
    seen[l] = true;
    const double lo = row[1].GetDouble(), hi = row[2].GetDouble();
    if (!(lo >= 0 && hi <= 1 && lo <= hi)) return fail("level " + std::to_string(l) +
                                                       "'s band must lie within 0-1, low first");
    set.levels.push_back(l);
    set.curve.low[l] = lo;
    set.curve.high[l] = hi;
    set.curve.pinch[l] = row[3].GetBool();
    if (row.Size() == 5) set.broken[l] = row[4].GetString();
    else ++playable;
  }
  // With onlyRun set, each playable level has a single task. Ten levels of which two are broken
  // make 8 * 50 = 400 tasks at 50 runs per level, but 8 with onlyRun.
  const size_t perLevel = set.onlyRun >= 0 ? 1 : size_t(set.runsPerLevel);
  set.taskCount = playable * perLevel;
  // The stored number has to match the one worked out from the levels, because taskCount later
  // limits the task indices and sizes the merged list.
  if (!intField("tasks", 0, int64_t(192) * 100000, tasks) || size_t(tasks) != set.taskCount)
    return fail("\"tasks\" must be the number of runs of the levels that can be played");

  const auto* rows = member("runs");
  if (!rows || !rows->IsArray()) return fail("\"runs\" must be a list");
  for (const auto& row : rows->GetArray()) {
    if (!row.IsArray() || row.Size() != 10 || !row[0].IsUint64()) return fail("a run must be a row of 10 numbers");
    for (int i = 1; i < 8; ++i)
      if (!row[i].IsInt()) return fail("a run's fields 2-8 must be whole numbers");
    if (!row[8].IsNumber() || !row[9].IsNumber()) return fail("a run's progress and time must be numbers");
    const uint64_t task = row[0].GetUint64();
    if (task >= set.taskCount) return fail("a run's task " + std::to_string(task) + " lies past the set");
    // A task belongs to the share when its remainder by the shard count equals the shard index:
    // task 13 fits shard 3 of 5, task 14 does not.
    if (!inShard(size_t(task), out.part))
      return fail("run " + std::to_string(task) + " is not in shard " +
                  std::to_string(out.part.index) + "/" + std::to_string(out.part.count));
    RunResult r;
    const int won = row[1].GetInt(), stuck = row[2].GetInt();
    if ((won != 0 && won != 1) || (stuck != 0 && stuck != 1))
      return fail("a run's won and stuck must be 0 or 1");
    r.won = won;
    r.stuck = stuck;
    r.movesLeft = row[3].GetInt();
    r.movesMade = row[4].GetInt();
    r.refused = row[5].GetInt();
    r.score = row[6].GetInt();
    r.stars = row[7].GetInt();
    r.progress = row[8].GetDouble();
    r.gameSeconds = row[9].GetDouble();
    if (r.stars < 0 || r.stars > 3) return fail("a run's stars must be 0-3");
    if (!std::isfinite(r.progress) || !std::isfinite(r.gameSeconds))
      return fail("a run's progress and time must be finite");
    // emplace does not overwrite, so a task that is already there shows up as false in second.
    if (!out.results.emplace(size_t(task), r).second)
      return fail("run " + std::to_string(task) + " is listed twice");
  }
  // Counts the share by stepping through it: with 10 tasks, shard 1 of 4 owns 1, 5 and 9, so 3. As
  // the rows are already known to be distinct and within the share, an equal count means none is
  // missing. A shard whose index lies past the last task expects no rows.
  size_t expected = 0;
  for (size_t t = size_t(out.part.index); t < set.taskCount; t += size_t(out.part.count)) ++expected;
  if (out.results.size() != expected)
    return fail("shard " + std::to_string(out.part.index) + "/" + std::to_string(out.part.count) +
                " holds " + std::to_string(out.results.size()) + " of its " +
                std::to_string(expected) + " runs");
  return true;
}

// set and results are written only after all checks have passed, so a failure leaves them as they
// were. names needs an entry for each shard.
bool mergeShards(const std::vector<Shard>& shards, const std::vector<std::string>& names,
                 RunSet& set, std::vector<RunResult>& results, std::string& error) {
  if (shards.empty()) {
    error = "merge needs at least one shard file";
    return false;
  }
  const Shard& first = shards[0];
  // Holds, per shard index, the position in shards of the file that supplied it, or -1 while none
  // has. The position is kept so that the message about a duplicate can name the earlier file.
  std::vector<int> owner(size_t(first.part.count), -1);
  for (size_t i = 0; i < shards.size(); ++i) {
    const Shard& s = shards[i];
    const RunSet &a = first.set, &b = s.set;
    std::string what;
    // The shard count is compared first and a mismatch returns below, so the index of a parsed
    // shard fits the owner list, which is sized by the first one. The first shard is compared with
    // itself and passes.
    if (s.part.count != first.part.count) what = "the number of shards differs";
    else if (b.policy != a.policy) what = "the policy differs";
    else if (b.seed != a.seed) what = "the seed differs";
    else if (b.runsPerLevel != a.runsPerLevel || b.onlyRun != a.onlyRun) what = "the runs per level differ";
    else if (b.quickEnd != a.quickEnd) what = "the end of level (--quick-end) differs";
    else if (b.levels != a.levels || b.broken != a.broken) what = "the levels differ";
    else if (b.build != a.build) what = "the build of sweetswap-bot differs";
    else if (b.content != a.content) what = "the level files or the curve differ";
    else
      for (int l : a.levels)
        if (a.curve.low[l] != b.curve.low[l] || a.curve.high[l] != b.curve.high[l] ||
            a.curve.pinch[l] != b.curve.pinch[l])
          what = "the curve differs";
    if (!what.empty()) {
      error = names[i] + ": " + what + " from " + names[0] + "'s";
      return false;
    }
    int& slot = owner[size_t(s.part.index)];
    if (slot >= 0) {
      error = names[i] + ": shard " + std::to_string(s.part.index) + "/" +
              std::to_string(s.part.count) + " is given twice (also " + names[size_t(slot)] + ")";
      return false;
    }
    slot = int(i);
  }
  // Duplicates were refused above, so an owner still at -1 is a share that no file supplied; the
  // lowest such index is reported.
  for (size_t k = 0; k < owner.size(); ++k)
    if (owner[k] < 0) {
      error = "shard " + std::to_string(k) + "/" + std::to_string(owner.size()) + " is missing";
      return false;
    }
  set = first.set;
  // Sized for the whole set, then filled by task index, so the order in which the files were given
  // has no effect. With shards accepted by parseShard, the shares together cover each slot once.
  results.assign(set.taskCount, RunResult());
  for (const Shard& s : shards)
    for (const auto& [task, r] : s.results) results[task] = r;
  return true;
}

namespace {

// Keeps the running hash between calls of add, so feeding data in pieces gives the same digest as
// feeding it at once.
struct Fnv {
  uint64_t h = 0xcbf29ce484222325ull;
  void add(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      // The cast to uint8_t matters: a negative char would be sign-extended and flip the upper
      // bits of the hash too. The xor has to come before the multiplication, as the other order is
      // a different hash.
      h ^= uint8_t(p[i]);
      h *= 0x100000001b3ull;
    }
  }
  std::string hex() const {
    char out[20];
    // Padded with zeros to 16 digits, so digests all have the same length.
    std::snprintf(out, sizeof out, "%016" PRIx64, h);
    return out;
  }
};

}  // namespace

// An empty file still gives 16 digits, the hash's starting value, so it differs from a file that
// cannot be opened.
std::string fileDigest(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  Fnv f;
  char buf[1 << 16];
  while (in) {
    in.read(buf, sizeof buf);
    // The last block is usually shorter than the buffer. gcount gives the bytes really read, so
    // leftovers from the block before are not hashed.
    f.add(buf, size_t(in.gcount()));
  }
  return f.hex();
}

std::string textDigest(const std::string& text) {
  Fnv f;
  f.add(text.data(), text.size());
  return f.hex();
}

}  // namespace bot
