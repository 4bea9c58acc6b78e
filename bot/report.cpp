/*
 * Turns the raw results of a level's runs into figures, writes them as a table or as JSON, and
 * reads that JSON back. The curve is filled first by loadCurve or parseCurve, because summarise
 * copies the level's band and pinch flag from it. table and jsonReport then only format the
 * LevelStats they are given and never go back to the runs. An entry with a non-empty error stands
 * for a level without figures, and both writers and parseReport branch on that. The functions
 * share no state; everything passes through parameters and return values.
 */
#include "bot/report.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace bot {

namespace {

// Sorts its own by-value copy, so the caller's order is kept. 3, 9, 4, 8 sorts to 3, 4, 8, 9 and
// gives (4 + 8) / 2 = 6; with an odd count n / 2 is the middle index itself. Empty input gives 0,
// which is what summarise stores for a level without wins.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Fixed decimals, so that reports of the same runs are equal byte for byte.
std::string num(double v, int decimals = 4) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}


}  // namespace

std::string jsonText(const std::string& s) {
  std::string out = "\"";
  for (unsigned char ch : s) {
    if (ch == '"' || ch == '\\') out += '\\', out += char(ch);
    else if (ch < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", ch);
      out += buf;
    } else out += char(ch);
  }
  return out + "\"";
}

// The curve is reset before the file is opened, so a missing file returns true with every band
// open. loaded is not set on that path, so a Curve that starts out fresh still tells a missing
// file from one that was read.
bool loadCurve(const std::string& path, Curve& out, std::string& error) {
  for (int i = 0; i <= 192; ++i) out.low[i] = 0, out.high[i] = 1, out.pinch[i] = false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;
  std::stringstream text;
  text << in.rdbuf();
  if (parseCurve(text.str(), out, error)) return true;
  error = path + ": " + error;
  return false;
}

bool parseCurve(const std::string& text, Curve& out, std::string& error) {
  for (int i = 0; i <= 192; ++i) out.low[i] = 0, out.high[i] = 1, out.pinch[i] = false;
  rapidjson::Document d;
  // The iterative parser keeps its own stack on the heap, so deeply nested input does not use up
  // the call stack.
  d.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  // Bands and pinch flags may already be half filled when a fault turns up, so each failure puts
  // the open curve back before returning.
  auto fail = [&](const std::string& why) {
    error = why;
    for (int i = 0; i <= 192; ++i) out.low[i] = 0, out.high[i] = 1, out.pinch[i] = false;
    return false;
  };
  if (d.HasParseError() || !d.IsObject()) return fail("not a JSON object");
  if (d.HasMember("bands")) {
    const auto& bands = d["bands"];
    // The limit also keeps i + 1 below within the 193 slots of the arrays. Slot 0 is not filled
    // from the file, since entry 0 of the list is level 1.
    if (!bands.IsArray() || bands.Size() > 192) return fail("\"bands\" must list up to 192 bands");
    for (rapidjson::SizeType i = 0; i < bands.Size(); ++i) {
      const auto& b = bands[i];
      if (!b.IsArray() || b.Size() != 2 || !b[0].IsNumber() || !b[1].IsNumber())
        return fail("band " + std::to_string(i + 1) + " must be [low, high]");
      const double lo = b[0].GetDouble(), hi = b[1].GetDouble();
      // Equal ends are accepted, so a band may be a single value.
      if (!(lo >= 0 && hi <= 1 && lo <= hi))
        return fail("band " + std::to_string(i + 1) + " must lie within 0-1, low first");
      out.low[i + 1] = lo;
      out.high[i + 1] = hi;
    }
  }
  if (d.HasMember("pinch")) {
    const auto& p = d["pinch"];
    if (!p.IsArray()) return fail("\"pinch\" must be a list of level numbers");
    for (const auto& v : p.GetArray()) {
      // The range is checked before the number is used as an index into pinch. A level listed
      // twice just sets the same flag again.
      if (!v.IsInt() || v.GetInt() < 1 || v.GetInt() > 192)
        return fail("\"pinch\" holds a level number outside 1-192");
      out.pinch[v.GetInt()] = true;
    }
  }
  out.loaded = true;
  return true;
}

// level indexes the curve directly, so it must lie within 0-192. The result depends on the order
// of runs only where the ranking of the best runs ends in a tie.
LevelStats summarise(int level, const std::vector<RunResult>& runs, const Curve& curve) {
  LevelStats s;
  s.level = level;
  s.band[0] = curve.low[level];
  s.band[1] = curve.high[level];
  s.pinch = curve.pinch[level];
  s.runs = int(runs.size());
  // Leaves with band and pinch filled in but all figures 0; the shares and rates below divide by
  // the number of runs.
  if (runs.empty()) return s;
  std::vector<double> movesLeft, scores, winScores;
  for (const RunResult& r : runs) {
    s.wins += r.won;
    s.stuck += r.stuck;
    // The comma joins both pushes under the one condition, so the two lists hold wins only and
    // stay equally long.
    if (r.won) movesLeft.push_back(r.movesLeft), winScores.push_back(r.score);
    scores.push_back(r.score);
    // Each run adds an equal share, so the four values add up to 1 apart from rounding: 3 of 4
    // runs with two stars make stars[2] 0.75. The clamp keeps an odd star count from indexing
    // outside the array.
    s.stars[std::clamp(r.stars, 0, 3)] += 1.0 / runs.size();
    s.gameSeconds += r.gameSeconds;
  }
  s.winRate = double(s.wins) / s.runs;
  s.medianMovesLeft = median(movesLeft);
  s.medianScore = median(scores);
  s.medianWinScore = median(winScores);
  // The best 5 % of runs by goal progress (a win first, then the score breaks ties; then the
  // run order, so the choice never depends on how the runs were shared out).
  std::vector<size_t> order(runs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Indices are sorted rather than the runs themselves. They start in rising order and the sort is
  // stable, so runs equal in progress, win and score keep their run order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const RunResult &x = runs[a], &y = runs[b];
    if (x.progress != y.progress) return x.progress > y.progress;
    if (x.won != y.won) return x.won;
    return x.score > y.score;
  });
  // Rounds 5 % up, with at least one run: 100 runs give 119 / 20 = 5, 101 give 6, and 10 give 1.
  const size_t best = std::max<size_t>(1, (runs.size() + 19) / 20);
  int bestWins = 0;
  for (size_t i = 0; i < best; ++i) bestWins += runs[order[i]].won;
  s.best5WinRate = double(bestWins) / best;
  return s;
}

std::string table(const std::vector<LevelStats>& levels) {
  std::ostringstream out;
  char line[256];
  std::snprintf(line, sizeof line, "%5s %5s %6s %6s %6s %8s %5s %5s %5s %5s %9s %11s\n", "level",
                "runs", "win%", "best5%", "moves", "score", "0*%", "1*%", "2*%", "3*%", "game s",
                "band%");
  out << line;
  for (const LevelStats& s : levels) {
    // Such a level has no figures, so its row carries the message in place of the columns.
    if (!s.error.empty()) {
      std::snprintf(line, sizeof line, "%5d  cannot be played: %s\n", s.level, s.error.c_str());
      out << line;
      continue;
    }
    char band[32];
    // Band ends are shown as whole percentages: 0.35 and 0.6 print as 35-60.
    std::snprintf(band, sizeof band, "%.0f-%.0f", s.band[0] * 100, s.band[1] * 100);
    // The last two fields are flags after the columns. A pinch level reads "pinch" inside its band
    // and "OUT pinch" outside it, the leading space being added only when OUT comes before it.
    std::snprintf(line, sizeof line,
                  "%5d %5d %6.1f %6.1f %6.1f %8.0f %5.0f %5.0f %5.0f %5.0f %9.0f %9s %s%s\n",
                  s.level, s.runs, s.winRate * 100, s.best5WinRate * 100, s.medianMovesLeft,
                  s.medianScore, s.stars[0] * 100, s.stars[1] * 100, s.stars[2] * 100,
                  s.stars[3] * 100, s.gameSeconds, band, s.inBand() ? "" : "OUT",
                  s.pinch ? (s.inBand() ? "pinch" : " pinch") : "");
    out << line;
    if (s.stuck) {
      std::snprintf(line, sizeof line, "      %d runs did not settle\n", s.stuck);
      out << line;
    }
  }
  return out.str();
}

std::string jsonReport(const std::vector<LevelStats>& levels, const std::string& policy,
                       int runsPerLevel, unsigned seed) {
  std::ostringstream out;
  out << "{\"policy\": " << jsonText(policy) << ", \"runsPerLevel\": " << runsPerLevel
      << ", \"seed\": " << seed << ", \"levels\": [";
  bool first = true;
  for (const LevelStats& s : levels) {
    // The separator goes before each entry and first is cleared at once, so the early continue for
    // a level with an error cannot upset the commas.
    out << (first ? "\n  " : ",\n  ");
    first = false;
    out << "{\"level\": " << s.level;
    if (!s.error.empty()) {
      out << ", \"error\": " << jsonText(s.error) << "}";
      continue;
    }
    // Shares and rates get four decimals, so 2 wins in 3 runs are written as 0.6667. inBand is
    // worked out from the unrounded values.
    out << ", \"runs\": " << s.runs << ", \"wins\": " << s.wins
        << ", \"winRate\": " << num(s.winRate) << ", \"best5WinRate\": " << num(s.best5WinRate)
        << ", \"medianMovesLeft\": " << num(s.medianMovesLeft, 1)
        << ", \"medianScore\": " << num(s.medianScore, 1)
        << ", \"medianWinScore\": " << num(s.medianWinScore, 1) << ", \"stars\": [" << num(s.stars[0])
        << ", " << num(s.stars[1]) << ", " << num(s.stars[2]) << ", " << num(s.stars[3])
        << "], \"gameSeconds\": " << num(s.gameSeconds, 2) << ", \"band\": [" << num(s.band[0], 2)
        << ", " << num(s.band[1], 2) << "], \"pinch\": " << (s.pinch ? "true" : "false")
        << ", \"inBand\": " << (s.inBand() ? "true" : "false") << ", \"stuck\": " << s.stuck
        << "}";
  }
  out << "\n]}\n";
  return out.str();
}

bool parseReport(const std::string& text, std::vector<LevelStats>& levels, std::string& policy,
                 int& runsPerLevel, std::string& error) {
  levels.clear();
  rapidjson::Document d;
  d.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  auto fail = [&](const std::string& why) {
    error = why;
    levels.clear();
    return false;
  };
  if (d.HasParseError() || !d.IsObject()) return fail("not a JSON object");
  // A missing or mistyped policy or run count is no fault; it falls back to an empty text or 0.
  // Both are set before the levels are checked, so they may have changed even when the call fails.
  policy = d.HasMember("policy") && d["policy"].IsString() ? d["policy"].GetString() : "";
  runsPerLevel = d.HasMember("runsPerLevel") && d["runsPerLevel"].IsInt() ? d["runsPerLevel"].GetInt() : 0;
  if (!d.HasMember("levels") || !d["levels"].IsArray()) return fail("no \"levels\" list");
  const auto& list = d["levels"];
  if (list.Size() > 192) return fail("more than 192 levels");
  // An absent key counts as success and leaves the field at its default, so only a value of the
  // wrong type or one that is not finite is refused.
  auto number = [](const rapidjson::Value& v, const char* key, double& out) {
    if (!v.HasMember(key)) return true;
    if (!v[key].IsNumber()) return false;
    out = v[key].GetDouble();
    return std::isfinite(out);
  };
  for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
    const auto& v = list[i];
    const std::string where = "level entry " + std::to_string(i + 1);
    if (!v.IsObject() || !v.HasMember("level") || !v["level"].IsInt() || v["level"].GetInt() < 1 ||
        v["level"].GetInt() > 192)
      return fail(where + " needs a \"level\" from 1 to 192");
    LevelStats s;
    s.level = v["level"].GetInt();
    // Demanding a strict rise also rules out a level listed twice.
    if (!levels.empty() && s.level <= levels.back().level)
      return fail(where + ": the levels must be listed in rising order");
    if (v.HasMember("error")) {
      // An empty message is refused because LevelStats takes an empty error to mean that the level
      // was played.
      if (!v["error"].IsString() || !*v["error"].GetString())
        return fail(where + ": \"error\" must be a message");
      s.error = v["error"].GetString();
      levels.push_back(s);
      continue;
    }
    // Without the key the win rate stays 0 and passes. The file's own inBand value is not read;
    // LevelStats works it out again from the win rate and band.
    if (!number(v, "winRate", s.winRate) || !(s.winRate >= 0 && s.winRate <= 1))
      return fail(where + ": \"winRate\" must lie within 0-1");
    if (v.HasMember("band")) {
      const auto& b = v["band"];
      if (!b.IsArray() || b.Size() != 2 || !b[0].IsNumber() || !b[1].IsNumber() ||
          !(b[0].GetDouble() >= 0 && b[1].GetDouble() <= 1 && b[0].GetDouble() <= b[1].GetDouble()))
        return fail(where + ": \"band\" must be [low, high] within 0-1");
      s.band[0] = b[0].GetDouble();
      s.band[1] = b[1].GetDouble();
    }
    if (v.HasMember("pinch")) {
      if (!v["pinch"].IsBool()) return fail(where + ": \"pinch\" must be true or false");
      s.pinch = v["pinch"].GetBool();
    }
    // The plot needs no more; the counts are kept when they are there.
    if (v.HasMember("runs") && v["runs"].IsInt()) s.runs = v["runs"].GetInt();
    if (v.HasMember("wins") && v["wins"].IsInt()) s.wins = v["wins"].GetInt();
    levels.push_back(s);
  }
  return true;
}

}  // namespace bot
