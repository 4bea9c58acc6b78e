// The level file reader: "Level/<n>.json" -> level parameters, board arrays, background records
// and the starting colours.
//
// The whole file is checked before anything is stored, so a level that cannot be played leaves
// every parameter and array exactly as it was (see LevelReadFromJson.h for the format and the
// faults that refuse a file).

#include <rapidjson/document.h>

#include <array>
#include <climits>
#include <optional>
#include <string>

#include "board/BoardState.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Tiles.h"
#include "board/blocker_kinds.h"
#include "board/level_file.h"
#include "json_text.h"
#include "engine/files.h"
#include "engine/random.h"


LevelReadFromJson::~LevelReadFromJson() = default;

namespace {

constexpr int kRows = 16;
constexpr int kColumns = 8;
constexpr int kStoneRows = 8;
constexpr int kGoalKinds = goal::kKindCount;
// The largest value of "b": the marker above the stones' strengths (the message's range).
constexpr int kMaxStoneValue = board::kMarkerStoneValue;
// No real level comes near these; a file past them is a mistake or an attack, refused whole.
constexpr size_t kMaxLevelFileBytes = size_t(4) << 20;
constexpr int kMaxMoves = 9999;
constexpr int kMaxGoalCount = 9999;
constexpr int kMaxTarget = 100000000;

using ParsedLevel = board::LevelFile;

using Value = rapidjson::Value;

bool readInt(const Value& doc, const char* key, std::optional<int>& out, std::string& error,
             int low = INT_MIN, int high = INT_MAX) {
  auto it = doc.FindMember(key);  // the first occurrence of a repeated key counts
  if (it == doc.MemberEnd()) return true;
  if (!it->value.IsInt()) {
    error = std::string("\"") + key + "\" must be a whole number";
    return false;
  }
  const int v = it->value.GetInt();
  if (v < low || v > high) {
    error = std::string("\"") + key + "\" is " + std::to_string(v) + "; it must be " +
            std::to_string(low) + " to " + std::to_string(high);
    return false;
  }
  out = v;
  return true;
}

std::string at(int i) { return std::to_string(i); }

bool readBoard(const Value& doc, int level, ParsedLevel& out, std::string& error) {
  auto it = doc.FindMember("a");
  if (it == doc.MemberEnd()) return true;
  const Value& a = it->value;
  if (!a.IsArray()) {
    error = "\"a\" must be a list of rows";
    return false;
  }
  if (a.Size() > static_cast<unsigned>(kRows)) {
    error = "\"a\" has " + at(a.Size()) + " rows; the board has 16";
    return false;
  }
  for (unsigned r = 0; r < a.Size(); ++r) {
    const Value& row = a[r];
    if (!row.IsArray()) {
      error = "row " + at(r) + " of \"a\" must be a list of numbers";
      return false;
    }
    if (row.Size() > static_cast<unsigned>(kColumns)) {
      error = "row " + at(r) + " of \"a\" has " + at(row.Size()) + " values; a row has 8";
      return false;
    }
    for (unsigned c = 0; c < row.Size(); ++c) {
      if (!row[c].IsInt()) {
        error = "\"a\" row " + at(r) + " column " + at(c) + " must be a whole number";
        return false;
      }
      const int v = row[c].GetInt();
      // Levels 1 to 4 take their starting colours from the file: only holes and the five
      // colours can be drawn.
      if (level >= 1 && level <= 4 && r < 8 && (v < 0 || v > 5)) {
        error = "\"a\" row " + at(r) + " column " + at(c) + " is " + at(v) +
                "; on levels 1 to 4 the board cells must be 0 to 5";
        return false;
      }
      // Any other cell holds a code the game knows: a hole, plain, an object's start or a
      // blocker kind's code (board/blocker_kinds.h).
      if (!board::isKnownTileCode(v)) {
        error = "\"a\" row " + at(r) + " column " + at(c) + " is " + at(v) +
                "; no blocker kind has that code";
        return false;
      }
      out.cells[r][c] = v;
    }
  }
  // Every cell needs a background record, so a partial board cannot be played.
  int given = 0;
  for (unsigned r = 0; r < a.Size(); ++r) given += static_cast<int>(a[r].Size());
  if (given < kRows * kColumns) {
    error = "\"a\" gives " + at(given) + " of the 128 board cells (16 rows of 8)";
    return false;
  }
  out.hasBoard = true;
  return true;
}

bool readGoals(const Value& doc, ParsedLevel& out, std::string& error) {
  auto it = doc.FindMember("target_2");
  if (it == doc.MemberEnd()) return true;
  const Value& g = it->value;
  if (!g.IsArray()) {
    error = "\"target_2\" must be a list of numbers";
    return false;
  }
  if (g.Size() > static_cast<unsigned>(kGoalKinds)) {
    error = "\"target_2\" has " + at(g.Size()) + " values; there are " + at(kGoalKinds) +
            " goal kinds";
    return false;
  }
  for (unsigned i = 0; i < g.Size(); ++i) {
    if (!g[i].IsInt()) {
      error = "\"target_2\" value " + at(i) + " must be a whole number";
      return false;
    }
    const int v = g[i].GetInt();
    if (v < 0 || v > kMaxGoalCount) {
      error = "\"target_2\" value " + at(i) + " is " + at(v) + "; a goal count is 0 to " +
              at(kMaxGoalCount);
      return false;
    }
    out.goals[i] = v;
  }
  out.goalCount = static_cast<int>(g.Size());
  return true;
}

bool readStones(const Value& doc, ParsedLevel& out, std::string& error) {
  auto it = doc.FindMember("b");
  if (it == doc.MemberEnd()) return true;
  const Value& b = it->value;
  if (!b.IsArray()) {
    error = "\"b\" must be a list of rows";
    return false;
  }
  if (b.Size() > static_cast<unsigned>(kStoneRows)) {
    error = "\"b\" has " + at(b.Size()) + " rows; the playing area has 8";
    return false;
  }
  for (unsigned r = 0; r < b.Size(); ++r) {
    const Value& row = b[r];
    if (!row.IsArray()) {
      error = "row " + at(r) + " of \"b\" must be a list of numbers";
      return false;
    }
    // Values after the eighth in a row are not used.
    const unsigned used = row.Size() < 8u ? row.Size() : 8u;
    for (unsigned c = 0; c < used; ++c) {
      if (!row[c].IsInt()) {
        error = "\"b\" row " + at(r) + " column " + at(c) + " must be a whole number";
        return false;
      }
      const int v = row[c].GetInt();
      // 0 (none), a stone kind's strength or the collectable marker (board/blocker_kinds.h).
      if (!board::isKnownStoneValue(v)) {
        error = "\"b\" row " + at(r) + " column " + at(c) + " is " + at(v) +
                "; stone values are 0 to " + at(kMaxStoneValue);
        return false;
      }
      out.stones[r][c] = v;
    }
    out.stoneRowLength[r] = static_cast<int>(used);
  }
  out.stoneRowCount = static_cast<int>(b.Size());
  out.hasStones = true;
  return true;
}

bool everyCellHasRecord() {
  for (auto& row : GameScene::tile_Array)
    for (Tiles* t : row)
      if (!t) return false;
  return true;
}

}  // namespace

bool board::parseLevelText(const std::string& text, int level, LevelFile& parsed,
                           std::string& fault) {
  parsed = LevelFile();
  if (text.empty()) {
    fault = "level file is empty";
    return false;
  }
  rapidjson::Document doc;
  if (!parseJsonText(text, doc, fault)) return false;
  if (!doc.IsObject()) {
    fault = "the level must be a JSON object";
    return false;
  }
  return readInt(doc, "target", parsed.target, fault, 0, kMaxTarget) &&
         readInt(doc, "gap", parsed.gap, fault) &&
         readInt(doc, "move", parsed.move, fault, 0, kMaxMoves) &&
         readBoard(doc, level, parsed, fault) && readGoals(doc, parsed, fault) &&
         readStones(doc, parsed, fault);
}

std::string LevelReadFromJson::fileName(int number) {
  return "Level/" + std::to_string(number) + ".json";
}

bool LevelReadFromJson::read_Json(const std::string& fileName) {
  auto refuse = [&](const std::string& fault) {
    lastError = fileName + ": " + fault;
    return false;
  };

  eng::FileUtils* files = eng::FileUtils::get();
  const std::string path = files->fullPathForFilename(fileName);
  if (path.empty()) return refuse("level file not found");
  std::string text, readFault;
  if (!eng::readFileCapped(path, kMaxLevelFileBytes, text, readFault))
    return refuse("level file " + readFault);
  if (text.empty()) return refuse("level file is empty or cannot be read");

  const int level = GameScene::currentLevelNumber;
  ParsedLevel parsed;
  std::string fault;
  if (!board::parseLevelText(text, level, parsed, fault)) return refuse(fault);
  // A file without a board keeps the previous level's; on the first read there is none.
  if (!parsed.hasBoard && !everyCellHasRecord()) return refuse("\"a\" (the board) is missing");

  // ---- Everything checked: store it. ----
  lastError.clear();
  if (parsed.target) target = *parsed.target;
  if (parsed.gap) drawing_Gap = *parsed.gap;
  if (parsed.move) moves = *parsed.move;

  if (parsed.hasBoard) {
    // The owner keeps the previous level's records one read longer: the screen being left may
    // still be on show (fading out) while the next level is read.
    BoardState& board = BoardState::current();
    board.retireTiles();
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const int v = parsed.cells[r][c];
        level_Array[r][c] = v;
        board.adoptTile(r, c, eng::RefPtr<Tiles>(new Tiles(v, r, c)));
        // Cells are filled bottom-up and left to right, so the starting colour can look at the
        // final cells to its left and below.
        if (v != 0 && (level >= 5 || r >= 8)) level_Array[r][c] = createIntialArray(r, c);
      }
    }
  }

  for (int i = 0; i < parsed.goalCount; ++i) target_Values[i] = parsed.goals[i];

  for (int r = 0; r < parsed.stoneRowCount; ++r)
    for (int c = 0; c < parsed.stoneRowLength[r]; ++c)
      GameScene::stones[r][c] = parsed.stones[r][c];

  return true;
}

int LevelReadFromJson::createIntialArray(int row, int column) {
  for (;;) {
    const int k = eng::randomInt(1, 5);
    if (column > 1 && level_Array[row][column - 1] == k && level_Array[row][column - 2] == k)
      continue;
    if (row > 1 && level_Array[row - 1][column] == k && level_Array[row - 2][column] == k) continue;
    return k;
  }
}
