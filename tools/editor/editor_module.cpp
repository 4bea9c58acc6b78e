// The browser level editor's WebAssembly module (build-web/sweetswap-editor.*): the designer
// tools' level check and the level bot, compiled with the headless backend, so the page checks a
// draft with the same code as `sweetswap-assets check` and estimates it with the same runs as
// `sweetswap-bot`. The page uses one instance for the checks and the report; each of its Web
// Workers (tools/editor/editor_worker.js) has one for the bot's runs. Only built by Emscripten
// (scripts/web.sh); the game's own module does not carry any of this.
//
// The asset pack is at /data; a draft is written to /overlay/Level/<n>.json, which the game's
// file lookup tries before the pack (as --overlay does on the desktop).
#ifdef __EMSCRIPTEN__

#include <emscripten.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/LevelReadFromJson.h"
#include "board/level_check.h"
#include "bot/play.h"
#include "bot/policy.h"
#include "bot/report.h"
#include "engine/files.h"
#include "engine/sprite.h"
#include "engine/texture.h"

namespace {

namespace fs = std::filesystem;

std::string gOut;  // the text the last call returned (valid until the next call)
bool gReady = false;

const char* answer(std::string text) {
  gOut = std::move(text);
  return gOut.c_str();
}

std::string draftName(int level) { return LevelReadFromJson::fileName(level); }

// %.17g: a double read back is the same double, so a report made from the results is exact.
std::string exact(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

}  // namespace

extern "C" {

/// Sets up the headless game on the pack at /data with the overlay /overlay. 1 when ready.
EMSCRIPTEN_KEEPALIVE int editor_init() {
  if (gReady) return 1;
  std::error_code ec;
  fs::create_directories("/overlay/Level", ec);
  std::string error;
  if (!bot::setUpGame("/data", "/overlay", error)) {
    std::fprintf(stderr, "sweetswap-editor: %s\n", error.c_str());
    return 0;
  }
  gReady = true;
  return 1;
}

/// The problems of a draft played as level `level`, as the JSON array of problemsJson.
EMSCRIPTEN_KEEPALIVE const char* editor_check(const char* levelJson, int level) {
  static const std::string schema =
      eng::FileUtils::get()->getStringFromFile("Level/level.schema.json");
  return answer(board::problemsJson(board::checkLevelText(levelJson ? levelJson : "", level, schema)));
}

/// The text of a shipped level file (the pack's, never a draft's); empty when there is none.
EMSCRIPTEN_KEEPALIVE const char* editor_shipped_level(int level) {
  std::ifstream in("/data/" + draftName(level), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return answer(text);
}

/// Where each named sprite-sheet frame lies in its page, for the page to draw the board with the
/// game's own pictures: {"name": {"page", "x", "y", "w", "h", "rotated", "ow", "oh", "ox", "oy"}}
/// with the page's path relative to the pack. `names` is a list separated by spaces.
EMSCRIPTEN_KEEPALIVE const char* editor_frames(const char* names) {
  rapidjson::StringBuffer buf;
  rapidjson::Writer<rapidjson::StringBuffer> w(buf);
  w.StartObject();
  std::string list = names ? names : "";
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find(' ', at);
    if (end == std::string::npos) end = list.size();
    const std::string name = list.substr(at, end - at);
    at = end + 1;
    eng::SpriteFrame* f = eng::SpriteFrameCache::get()->getSpriteFrameByName(name);
    if (!f || !f->getTexture()) continue;
    std::string page = f->getTexture()->getPath();
    if (page.rfind("/data/", 0) == 0) page = page.substr(6);
    const eng::Rect r = f->getRect();
    w.Key(name.c_str());
    w.StartObject();
    w.Key("page");
    w.String(page.c_str());
    const std::pair<const char*, double> fields[] = {
        {"x", r.origin.x}, {"y", r.origin.y}, {"w", r.size.width}, {"h", r.size.height},
        {"ow", f->getOriginalSize().width}, {"oh", f->getOriginalSize().height},
        {"ox", f->getOffset().x}, {"oy", f->getOffset().y}};
    for (const auto& [k, v] : fields) {
      w.Key(k);
      w.Double(v);
    }
    w.Key("rotated");
    w.Bool(f->isRotated());
    w.EndObject();
  }
  w.EndObject();
  return answer(buf.GetString());
}

/// Puts a draft in the overlay as level `level`. Empty when the game can play it, else why not.
EMSCRIPTEN_KEEPALIVE const char* editor_prepare(const char* levelJson, int level) {
  {
    std::ofstream out("/overlay/" + draftName(level), std::ios::binary | std::ios::trunc);
    out << (levelJson ? levelJson : "");
  }
  eng::FileUtils::filesChanged();
  std::string error;
  if (!bot::levelPlayable(level, error)) return answer(error.empty() ? "cannot be played" : error);
  return answer("");
}

/// Plays run `run` of the prepared level as `sweetswap-bot --seed base` plays it; the result
/// as JSON ({"won", "stuck", "movesLeft", "movesMade", "refused", "score", "stars",
/// "progress", "gameSeconds"}).
EMSCRIPTEN_KEEPALIVE const char* editor_run(int level, unsigned base, int run,
                                            const char* policyName) {
  bot::Policy policy = bot::Policy::Greedy;
  bot::policyFromName(policyName ? policyName : "greedy", policy);
  const bot::RunResult r = bot::playRun(level, bot::runSeed(base, level, run), policy, false);
  std::string s = "{\"won\":" + std::string(r.won ? "true" : "false") +
                  ",\"stuck\":" + (r.stuck ? "true" : "false") +
                  ",\"movesLeft\":" + std::to_string(r.movesLeft) +
                  ",\"movesMade\":" + std::to_string(r.movesMade) +
                  ",\"refused\":" + std::to_string(r.refused) +
                  ",\"score\":" + std::to_string(r.score) + ",\"stars\":" + std::to_string(r.stars) +
                  ",\"progress\":" + exact(r.progress) + ",\"gameSeconds\":" + exact(r.gameSeconds) +
                  "}";
  return answer(s);
}

/// Plays `runs` runs of shipped level `level` (the pack's file, never a draft's) and forgets
/// them: a worker's warm-up, so that a fresh module's first-run costs do not fall on an estimate.
/// The number of runs that played to an end.
EMSCRIPTEN_KEEPALIVE int editor_warm_up(int level, int runs) {
  std::string error;
  if (fs::exists("/overlay/" + draftName(level)) || !bot::levelPlayable(level, error)) return 0;
  int played = 0;
  for (int i = 0; i < runs; ++i)
    if (!bot::playRun(level, bot::runSeed(0x5eed, level, i), bot::Policy::Greedy, false).stuck)
      ++played;
  return played;
}

/// The bot's report of level `level` from the results of its runs (a JSON array of editor_run
/// answers, in run order): {"table": the lines sweetswap-bot prints, "report": its JSON report}.
EMSCRIPTEN_KEEPALIVE const char* editor_report(int level, const char* resultsJson,
                                               const char* policyName, int runsPerLevel,
                                               unsigned seed) {
  rapidjson::Document d;
  d.Parse(resultsJson ? resultsJson : "");
  std::vector<bot::RunResult> runs;
  if (!d.HasParseError() && d.IsArray()) {
    for (const auto& v : d.GetArray()) {
      if (!v.IsObject()) continue;
      bot::RunResult r;
      auto num = [&](const char* k) { return v.HasMember(k) && v[k].IsNumber() ? v[k].GetDouble() : 0.0; };
      auto flag = [&](const char* k) { return v.HasMember(k) && v[k].IsBool() && v[k].GetBool(); };
      r.won = flag("won");
      r.stuck = flag("stuck");
      r.movesLeft = int(num("movesLeft"));
      r.movesMade = int(num("movesMade"));
      r.refused = int(num("refused"));
      r.score = int(num("score"));
      r.stars = int(num("stars"));
      r.progress = num("progress");
      r.gameSeconds = num("gameSeconds");
      runs.push_back(r);
    }
  }
  bot::Curve curve;
  std::string error;
  bot::loadCurve(eng::FileUtils::get()->fullPathForFilename("Level/curve.json"), curve, error);
  std::vector<bot::LevelStats> stats{bot::summarise(level, runs, curve)};
  const std::string table = bot::table(stats);
  const std::string report = bot::jsonReport(stats, policyName ? policyName : "greedy",
                                             runsPerLevel, seed);
  rapidjson::StringBuffer buf;
  rapidjson::Writer<rapidjson::StringBuffer> w(buf);
  w.StartObject();
  w.Key("table");
  w.String(table.c_str());
  w.Key("report");
  w.String(report.c_str());
  w.EndObject();
  return answer(buf.GetString());
}

}  // extern "C"

#endif  // __EMSCRIPTEN__
