// The designer tools' level check (see level_check.h). The capacity rules follow the blocker
// and goal rules: one ice goal per ice cover (layered covers turn into a chain, which gives no
// goal), one stone goal per stone, one floor goal per floor-layer cell (when its last layer
// goes), one marked-candy goal per marker; objects come back while their goal needs more, so an
// object goal needs only one start cell of its kind.
#include "board/level_check.h"

#include <rapidjson/document.h>
#include <rapidjson/schema.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstdlib>

#include "board/BoardCodes.h"
#include "board/FillCheck.h"
#include "board/blocker_kinds.h"
#include "board/goal_kinds.h"
#include "json_text.h"

namespace board {

namespace {

const char* goalName(int kind) {
  const goal::GoalKind* g = goal::goalKindOf(kind);
  return g ? g->name : "?";
}

std::string n(int v) { return std::to_string(v); }

// Where the reader's fault names a cell ("\"a\" row 3 column 2 ..."), the cell it names.
void cellOfFault(const std::string& fault, LevelProblem& p) {
  const size_t r = fault.find(" row "), c = fault.find(" column ");
  if (r == std::string::npos || c == std::string::npos) return;
  p.row = std::atoi(fault.c_str() + r + 5);
  p.column = std::atoi(fault.c_str() + c + 8);
}

}  // namespace

int usedGoalCount(const LevelFile& file) {
  int used = 0;
  for (int v : file.goals) used += v != 0;
  return used;
}

std::vector<LevelProblem> checkLevelGoals(const LevelFile& f, int level) {
  std::vector<LevelProblem> out;
  auto add = [&](const char* kind, std::string message, int goalKind = 0) {
    LevelProblem p;
    p.kind = kind;
    p.message = std::move(message);
    p.goalKind = goalKind;
    out.push_back(std::move(p));
  };
  if (!f.hasBoard) add("refused", "the board (\"a\") is missing");
  if (f.move && *f.move <= 0 && (usedGoalCount(f) > 0 || f.target.value_or(0) > 0))
    add("moves", "the level gives no move to play");

  // What the board holds at the start, per goal it can run out of: the cells of each blocker
  // kind counted by its goal (the blocker table), the markers and the objects' start cells.
  int held[goal::kKindCount + 1] = {}, objects[3] = {0, 0, 0};
  const bool blockers = level >= 5 || level < 1;  // levels 1..4 take only colours
  for (int r = 0; r < kRows && f.hasBoard; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const int code = f.cells[r][c];
      if (!blockers && r < kPlayRows) continue;
      if (isCollectable(code)) ++objects[code - kFirstObject];
      if (r >= kPlayRows) continue;  // blockers live on the playing area only
      if (const BlockerKind* kind = blockerKindOf(code)) ++held[kind->goal];
      const int s = f.stones[r][c];
      if (code == kTileHole) continue;  // a stone or marker on a hole is dropped
      if (const BlockerKind* kind = stoneKindOf(s)) ++held[kind->goal];
      if (s == kMarkerStoneValue) ++held[goal::forMarkedCandy()];
    }
  }

  int shown = 0;
  std::string hidden;
  for (int k = 1; k <= goal::kKindCount; ++k) {
    const int want = f.goals[k - 1];
    if (want == 0) continue;
    if (++shown > goal::kSlotCount) {
      hidden += (hidden.empty() ? "" : ", ") + n(k) + " (" + goalName(k) + ")";
      continue;
    }
    auto capacity = [&](int have, const char* what) {
      if (want > have)
        add("goal",
            "goal " + n(k) + " asks for " + n(want) + " " + goalName(k) + " but the board has " +
                n(have) + " " + what,
            k);
    };
    const goal::GoalKind& g = *goal::goalKindOf(k);
    if (g.reportedBy == goal::Reporter::Blockers || g.clearedMarker) {
      capacity(held[k], g.heldAs);
    } else if (g.objectKind && objects[g.objectKind - kFirstObject] == 0) {
      add("goal",
          "goal " + n(k) + " asks for " + goalName(k) + " but no cell starts with one (tile "
          "code " + n(g.objectKind) + ")",
          k);
    }
  }
  if (!hidden.empty())
    add("counters", "the screen counts " + n(goal::kSlotCount) + " goals; goal kinds " + hidden +
                        " get no counter and are never counted");
  return out;
}

std::vector<LevelProblem> checkLevelFill(const LevelFile& f, int level) {
  // Levels 1 to 4 hold starting colours where later levels hold codes: every cell there is
  // plain for the falls.
  int tiles[kRows][kColumns];
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      tiles[r][c] = level >= 1 && level <= 4 && r < kPlayRows && f.cells[r][c] != kTileHole
                        ? kTilePlain
                        : f.cells[r][c];
  std::vector<LevelProblem> out;
  for (const UnfillableCell& cell : checkFill(tiles, f.stones).cells) {
    LevelProblem p;
    p.kind = "fill";
    p.message = "no falling candy fills " + describe(cell);
    p.row = cell.row;
    p.column = cell.column;
    out.push_back(std::move(p));
  }
  return out;
}

bool matchesLevelSchema(const std::string& text, const std::string& schemaText,
                        std::string& fault) {
  rapidjson::Document schemaDoc;
  schemaDoc.Parse(schemaText.data(), schemaText.size());
  if (schemaDoc.HasParseError()) {
    fault = "the level schema is not valid JSON";
    return false;
  }
  rapidjson::Document doc;
  if (!parseJsonText(text, doc, fault)) return false;
  rapidjson::SchemaDocument schema(schemaDoc);
  rapidjson::SchemaValidator validator(schema);
  if (doc.Accept(validator)) return true;
  rapidjson::StringBuffer where;
  validator.GetInvalidDocumentPointer().StringifyUriFragment(where);
  rapidjson::StringBuffer rule;
  validator.GetInvalidSchemaPointer().StringifyUriFragment(rule);
  fault = std::string(where.GetString()) + " breaks the rule \"" +
          validator.GetInvalidSchemaKeyword() + "\" (" + rule.GetString() + ")";
  return false;
}

std::vector<LevelProblem> checkLevelText(const std::string& text, int levelNumber,
                                         const std::string& schemaText) {
  // Only levels 1 to 4 have rules of their own (start colours); any other number is checked as
  // a level from 5 on.
  const int level = levelNumber >= 1 && levelNumber <= 4 ? levelNumber : 5;
  std::vector<LevelProblem> out;
  std::string fault;
  if (!schemaText.empty() && !matchesLevelSchema(text, schemaText, fault)) {
    LevelProblem p;
    p.kind = "schema";
    p.message = "the file does not follow the level format: " + fault;
    // "#/a/<row>/<column>" and "#/b/<row>/<column>" point at a cell.
    int r = -1, c = -1;
    if ((std::sscanf(fault.c_str(), "#/a/%d/%d", &r, &c) == 2 && r < kRows) ||
        (std::sscanf(fault.c_str(), "#/b/%d/%d", &r, &c) == 2 && r < kPlayRows)) {
      if (r >= 0 && c >= 0 && c < kColumns) p.row = r, p.column = c;
    }
    out.push_back(p);
  }
  LevelFile file;
  if (!parseLevelText(text, level, file, fault)) {
    LevelProblem p;
    p.kind = "refused";
    p.message = "the game refuses the file: " + fault;
    cellOfFault(fault, p);
    out.push_back(p);
    return out;
  }
  if (file.hasBoard) {
    std::vector<LevelProblem> fill = checkLevelFill(file, level);
    out.insert(out.end(), fill.begin(), fill.end());
  }
  std::vector<LevelProblem> goals = checkLevelGoals(file, level);
  out.insert(out.end(), goals.begin(), goals.end());
  return out;
}

std::string problemsJson(const std::vector<LevelProblem>& problems) {
  rapidjson::StringBuffer buf;
  rapidjson::Writer<rapidjson::StringBuffer> w(buf);
  w.StartArray();
  for (const LevelProblem& p : problems) {
    w.StartObject();
    w.Key("kind");
    w.String(p.kind.c_str());
    w.Key("message");
    w.String(p.message.c_str());
    w.Key("row");
    w.Int(p.row);
    w.Key("column");
    w.Int(p.column);
    w.Key("goal");
    w.Int(p.goalKind);
    w.EndObject();
  }
  w.EndArray();
  return buf.GetString();
}

}  // namespace board
