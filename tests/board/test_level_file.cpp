// The level file reader: what a level file puts on the board, and the files it refuses.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Tiles.h"
#include "engine/files.h"
#include "engine/random.h"

namespace fs = std::filesystem;

namespace {

// A JSON list of rows, bottom row first, each row given as a string of digits.
std::string rowsJson(const std::vector<std::string>& rows) {
  // Each character becomes one cell, so this can write only the values 0 to 9. Two rows "12" and
  // "30" give [[1,2],[3,0]]; a negative or two-digit value has to be put into the finished text
  // afterwards.
  std::string s = "[";
  for (size_t r = 0; r < rows.size(); ++r) {
    s += r ? ",[" : "[";
    for (size_t c = 0; c < rows[r].size(); ++c) s += (c ? "," : "") + std::string(1, rows[r][c]);
    s += "]";
  }
  return s + "]";
}

std::vector<std::string> filled(int rows, const std::string& row) {
  return std::vector<std::string>(rows, row);
}

// A complete level: every cell plain (1) unless `board` gives rows 0.. (bottom first).
std::string levelJson(std::vector<std::string> board = {}, const std::string& extra = "") {
  while (board.size() < 16) board.push_back("11111111");
  // The board is padded with plain rows up to 16. `extra` goes in after "b", so a key repeated
  // there comes second in the text. Several tests search this output for exact pieces such as
  // "a":[[1,1,1,1,1,1,1,1], so a change to the key order, the spacing or the numbers here means
  // changing those pieces too.
  return "{\"target\":3000,\"gap\":1,\"move\":25,\"a\":" + rowsJson(board) +
         ",\"target_2\":[5,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]" +
         ",\"b\":" + rowsJson(filled(8, "00000000")) + extra + "}";
}

// Everything the reader may change, to check that a refused file changed nothing.
struct Snapshot {
  // The defaulted comparison below covers every field, so a value added here and filled in take()
  // is checked by all the tests that compare snapshots.
  int target, gap, moves;
  std::vector<int> goals, cells, stones;
  // Held and compared as pointers: equality means the same Tiles objects are still on the board. A
  // new code written into an existing tile would not show up as a difference.
  std::vector<Tiles*> tiles;
  static Snapshot take() {
    Snapshot s{LevelReadFromJson::target,
               LevelReadFromJson::drawing_Gap,
               LevelReadFromJson::moves,
               {},
               {},
               {},
               {}};
    s.goals.assign(LevelReadFromJson::target_Values, LevelReadFromJson::target_Values + 22);
    // The arrays are copied as one flat run from their first element: 16 rows of 8 make 128 cells,
    // and the 8 rows of stones below make 64.
    s.cells.assign(&LevelReadFromJson::level_Array[0][0],
                   &LevelReadFromJson::level_Array[0][0] + 128);
    s.stones.assign(&GameScene::stones[0][0], &GameScene::stones[0][0] + 64);
    s.tiles.assign(&GameScene::tile_Array[0][0], &GameScene::tile_Array[0][0] + 128);
    return s;
  }
  bool operator==(const Snapshot&) const = default;
};

// Looks only at lines that lie wholly within fromRow..toRow. With 8 and 15, a vertical line in
// rows 7, 8 and 9 is not counted, which lets a test check the reservoir apart from the playing
// area.
bool hasLineOfThree(int fromRow, int toRow) {
  const auto& a = LevelReadFromJson::level_Array;
  for (int r = fromRow; r <= toRow; ++r)
    for (int c = 0; c < 8; ++c) {
      const int k = a[r][c];
      // Holes hold 0, and three holes side by side are not a line.
      if (k < 1 || k > 5) continue;
      // Column 5 is the last one where c + 2 still lies on the board. Testing from the first cell
      // of a line is enough, since the loops visit each cell as a possible start.
      if (c <= 5 && a[r][c + 1] == k && a[r][c + 2] == k) return true;
      if (r + 2 <= toRow && a[r + 1][c] == k && a[r + 2][c] == k) return true;
    }
  return false;
}

// Points the game's file lookup at a private temporary folder and clears the static level state,
// so a test sees only the files it wrote itself. SetUp and TearDown must both stand being run
// again within one test, because the refusal test calls them for each of its cases.
class LevelFile : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::headless::install();
    // The process id keeps test processes that run at the same time out of each other's folders.
    dir_ = fs::temp_directory_path() / ("levels-" + std::to_string(::getpid()));
    fs::remove_all(dir_);  // an earlier process with this pid may have left level files
    fs::create_directories(dir_ / "Level");
    eng::FileUtils::get()->setOverlay(dir_.string());
    // No data root with real levels behind the overlay.
    if (savedRoot_.empty()) savedRoot_ = eng::FileUtils::get()->getDataRoot();
    // This folder is never created, so a level the test did not write cannot be found here either.
    eng::FileUtils::get()->setDataRoot((dir_ / "no-data").string());
    // Start from an empty process state: no earlier level read.
    for (auto& row : GameScene::tile_Array)
      for (auto& t : row) t = nullptr;
    LevelReadFromJson::target = LevelReadFromJson::drawing_Gap = LevelReadFromJson::moves = 0;
    std::fill(std::begin(LevelReadFromJson::target_Values),
              std::end(LevelReadFromJson::target_Values), 0);
    std::fill(&LevelReadFromJson::level_Array[0][0], &LevelReadFromJson::level_Array[0][0] + 128,
              0);
    std::fill(&GameScene::stones[0][0], &GameScene::stones[0][0] + 64, 0);
    // Cleared so that a message left by an earlier test cannot pass for one from this read.
    LevelReadFromJson::lastError.clear();
  }
  void TearDown() override {
    eng::FileUtils::get()->setOverlay("");
    if (!savedRoot_.empty()) eng::FileUtils::get()->setDataRoot(savedRoot_);
    fs::remove_all(dir_);
    // The gap is static and levelJson sets it to 1, so it would otherwise outlive this fixture and
    // reach later tests in the same process.
    LevelReadFromJson::drawing_Gap = 0;
  }
  void write(int level, const std::string& text) {
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a following read() opens it. Writing the same level again replaces the file.
    std::ofstream(dir_ / "Level" / (std::to_string(level) + ".json")) << text;
  }
  // The level number is set together with the path because the rules depend on it: the tests
  // expect levels 2 and 3 to take cell values as colours, and level 5 to take them as tile codes.
  bool read(int level) {
    GameScene::currentLevelNumber = level;
    return LevelReadFromJson::read_Json("Level/" + std::to_string(level) + ".json");
  }
  fs::path dir_;
  // Filled only while empty. The refusal test runs SetUp twice in a row before its first TearDown,
  // and a second save would store the "no-data" path as the root to restore.
  std::string savedRoot_;
};

TEST_F(LevelFile, ReadsACompleteLevel) {
  // The second "b" puts a 1 at row 1, column 1. The expected 0 there at the end shows that it was
  // not used.
  write(2, levelJson({"12345012"}, ",\"b\":" + rowsJson({"00000000", "01200000"})));
  ASSERT_TRUE(read(2)) << LevelReadFromJson::lastError;
  EXPECT_EQ(LevelReadFromJson::lastError, "");
  EXPECT_EQ(LevelReadFromJson::target, 3000);
  EXPECT_EQ(LevelReadFromJson::drawing_Gap, 1);
  EXPECT_EQ(LevelReadFromJson::moves, 25);
  EXPECT_EQ(LevelReadFromJson::target_Values[0], 5);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 8; ++c) {
      // An assert rather than an expect, since the next two lines go through the pointer.
      ASSERT_NE(GameScene::tile_Array[r][c], nullptr);
      EXPECT_EQ(GameScene::tile_Array[r][c]->row, r);
      EXPECT_EQ(GameScene::tile_Array[r][c]->column, c);
    }
  // Column 5 of "12345012" is the 0: the tile becomes a hole and the cell gets no candy.
  EXPECT_EQ(GameScene::tile_Array[0][5]->code, 0);
  EXPECT_EQ(LevelReadFromJson::level_Array[0][5], 0);
  // "b" is given twice: the first one counts.
  EXPECT_EQ(GameScene::stones[1][1], 0);
}

TEST_F(LevelFile, EarlyLevelsTakeTheirColoursFromTheFile) {
  // Rows 8..15 all say 1: they are reservoir cells and always get random colours.
  write(3, levelJson({"11223344", "55110022"}));
  std::vector<int> reservoirSeen;
  // The seed changes on each pass, so the fixed rows must come out the same whatever the random
  // numbers are, while the reservoir may differ.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    eng::seedRandom(seed);
    ASSERT_TRUE(read(3)) << LevelReadFromJson::lastError;
    const int expect0[8] = {1, 1, 2, 2, 3, 3, 4, 4};
    const int expect1[8] = {5, 5, 1, 1, 0, 0, 2, 2};
    for (int c = 0; c < 8; ++c) {
      EXPECT_EQ(LevelReadFromJson::level_Array[0][c], expect0[c]);
      EXPECT_EQ(LevelReadFromJson::level_Array[1][c], expect1[c]);
    }
    for (int r = 8; r < 16; ++r)
      for (int c = 0; c < 8; ++c) {
        const int k = LevelReadFromJson::level_Array[r][c];
        EXPECT_TRUE(k >= 1 && k <= 5) << r << "," << c;
        EXPECT_EQ(GameScene::tile_Array[r][c]->code, 1);
        reservoirSeen.push_back(k);
      }
    EXPECT_FALSE(hasLineOfThree(8, 15)) << "seed " << seed;
  }
  // 20 seeds with 64 reservoir cells each give 1280 values. If all were 1, the file's own values
  // would have been taken as colours. The cast matches the signed result of std::count.
  EXPECT_NE(std::count(reservoirSeen.begin(), reservoirSeen.end(), 1), long(reservoirSeen.size()));
}

TEST_F(LevelFile, LaterLevelsDrawColoursWithNoLineOfThree) {
  // Floor layers (2..4), ice (-1) and holes: the codes stay, the colours are drawn.
  // rowsJson writes one digit per cell; the ice goes in by hand.
  std::string text = levelJson({"11223344", "11111111", "10111101", "11111111", "44444444"});
  // Row 0 is different, so the first match is row 1, and its column 1 becomes ice. The 17
  // characters are eight digits, seven commas and two brackets.
  text.replace(text.find("[1,1,1,1,1,1,1,1]"), 17, "[1,-1,1,1,1,1,1,1]");
  write(5, text);
  for (unsigned seed = 1; seed <= 200; ++seed) {
    eng::seedRandom(seed);
    ASSERT_TRUE(read(5)) << LevelReadFromJson::lastError;
    // Rows 0 to 15 are checked in one go, so a line crossing from the playing area into the
    // reservoir counts too.
    ASSERT_FALSE(hasLineOfThree(0, 15)) << "seed " << seed;
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 8; ++c) {
        const int code = GameScene::tile_Array[r][c]->code;
        const int k = LevelReadFromJson::level_Array[r][c];
        if (code == 0) {
          EXPECT_EQ(k, 0);
        } else {
          // Ice and floor layers take this branch as well: a covered cell still has a candy with a
          // colour from 1 to 5.
          ASSERT_TRUE(k >= 1 && k <= 5) << r << "," << c << " seed " << seed;
        }
      }
  }
  EXPECT_EQ(GameScene::tile_Array[0][2]->code, 2);
  EXPECT_EQ(GameScene::tile_Array[0][7]->code, 4);
  EXPECT_EQ(GameScene::tile_Array[1][1]->code, -1);
  EXPECT_EQ(GameScene::tile_Array[2][1]->code, 0);
}

TEST_F(LevelFile, MissingKeysKeepThePreviousLevel) {
  write(5, levelJson({}, ""));
  ASSERT_TRUE(read(5));
  const Snapshot before = Snapshot::take();
  write(6, "{\"target\":7000}");
  ASSERT_TRUE(read(6)) << LevelReadFromJson::lastError;
  Snapshot after = Snapshot::take();
  EXPECT_EQ(after.target, 7000);
  // The one expected difference is evened out, so that the comparison then covers all the rest,
  // including that the tiles are the same objects as before.
  after.target = before.target;
  EXPECT_TRUE(after == before);
}

TEST_F(LevelFile, ShortStoneRowsAndExtraStoneValues) {
  // Replacing the opening brace puts this "b" ahead of the one from levelJson, and the first one
  // counts. Its first row has a ninth value, which must not make the reader refuse the file.
  write(7, levelJson({}, "").replace(0, 1, "{\"b\":[[1,2,3,4,5,6,7,8,29],[30]],"));
  GameScene::stones[1][1] = 9;  // kept: the second row gives one value only
  ASSERT_TRUE(read(7)) << LevelReadFromJson::lastError;
  EXPECT_EQ(GameScene::stones[0][7], 8);
  EXPECT_EQ(GameScene::stones[1][0], 30);
  // Still 9 also means that the all-zero "b" later in the text was not applied.
  EXPECT_EQ(GameScene::stones[1][1], 9);
  EXPECT_EQ(GameScene::stones[2][0], 0);
}

struct BadFile {
  const char* name;
  int level;
  std::string text;      // written as Level/<level>.json; "<none>" writes nothing
  const char* expected;  // part of the message
};

TEST_F(LevelFile, RefusesLevelsThatCannotBePlayed) {
  const std::string full = levelJson();
  // Changes the first occurrence of `from` in a fresh copy of the complete level, so each case has
  // a single fault. If `from` is not in the text, replace() throws std::out_of_range, and a
  // mistyped piece cannot pass unnoticed.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string s = full;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // The counts in the messages follow from the edits: 15 rows of 8 give 120 of the 128 cells, and
  // one value less gives 127. 4294967296 is 2 to the power 32, one more than 32 bits can hold. The
  // 5 MB file is a good level followed by spaces, so its size is the only reason to refuse it.
  const BadFile cases[] = {
      {"missing file", 9, "<none>", "not found"},
      {"empty file", 9, "", "empty"},
      {"unterminated object", 9, "{\"target\":1", "not valid JSON"},
      {"text after the document", 9, full + " x", "not valid JSON"},
      {"root is a list", 9, "[1,2,3]", "JSON object"},
      {"17 rows in a", 9, with("\"a\":[", "\"a\":[[1,1,1,1,1,1,1,1],"), "17 rows"},
      {"9 values in a row of a", 9, with("\"a\":[[1,1,1,1,1,1,1,1]", "\"a\":[[1,1,1,1,1,1,1,1,1]"),
       "9 values"},
      {"9 rows in b", 9, with("\"b\":[", "\"b\":[[0],"), "9 rows"},
      {"23 goal counts", 9, with("\"target_2\":[", "\"target_2\":[0,"), "23 values"},
      {"15 rows in a", 9, with("\"a\":[[1,1,1,1,1,1,1,1],", "\"a\":["), "120 of the 128"},
      {"a short row in a", 9, with("\"a\":[[1,1,1,1,1,1,1,1]", "\"a\":[[1,1,1,1,1,1,1]"),
       "127 of the 128"},
      {"a is not a list", 9, "{\"a\":5}", "\"a\" must be a list"},
      {"move is text", 9, with("\"move\":25", "\"move\":\"25\""), "\"move\""},
      {"gap is a fraction", 9, with("\"gap\":1", "\"gap\":0.5"), "\"gap\""},
      {"target is too big", 9, with("\"target\":3000", "\"target\":4294967296"), "\"target\""},
      {"a cell is text", 9, with("\"a\":[[1", "\"a\":[[\"1\""), "row 0 column 0"},
      {"a row of a is a number", 9, with("\"a\":[[1,1,1,1,1,1,1,1]", "\"a\":[1"), "row 0 of \"a\""},
      {"goal count is null", 9, with("\"target_2\":[5", "\"target_2\":[null"),
       "\"target_2\" value 0"},
      {"stone is true", 9, with("\"b\":[[0", "\"b\":[[true"), "\"b\" row 0 column 0"},
      {"object kind on level 3", 3, with("\"a\":[[1,1", "\"a\":[[1,6"), "0 to 5"},
      {"ice on level 2", 2, with("\"a\":[[1,1,1,1,1,1,1,1],[1", "\"a\":[[1,1,1,1,1,1,1,1],[-1"),
       "0 to 5"},
      {"stone 31", 9, with("\"b\":[[0", "\"b\":[[31"), "0 to 30"},
      {"negative stone", 9, with("\"b\":[[0", "\"b\":[[-1"), "0 to 30"},
      {"no board on the first read", 9, "{\"move\":3}", "\"a\""},
      // Hostile files: deep nesting must not run the stack out, counts must make sense, and a
      // file no level comes near in size is not read at all.
      {"300 KB of brackets", 9, std::string(300000, '['), "not valid JSON"},
      {"300 KB of brackets in a", 9, with("\"a\":[", "\"a\":[" + std::string(300000, '[')),
       "not valid JSON"},
      {"negative moves", 9, with("\"move\":25", "\"move\":-5"), "\"move\" is -5"},
      {"absurd moves", 9, with("\"move\":25", "\"move\":2000000000"), "\"move\""},
      {"negative target", 9, with("\"target\":3000", "\"target\":-10"), "\"target\" is -10"},
      {"negative goal count", 9, with("\"target_2\":[5", "\"target_2\":[-5"),
       "\"target_2\" value 0 is -5"},
      {"a 5 MB file", 9, full + std::string(5 << 20, ' '), "larger than 4 MB"},
  };
  for (const auto& c : cases) {
    // Each case starts without a board from an earlier read. The case that gives only "move"
    // depends on this, as missing keys are accepted once a level has been read.
    SetUp();
    if (c.text != "<none>") write(c.level, c.text);
    // A value other than the zero from SetUp, set before the snapshot, so that a reader which
    // resets the moves before it refuses the file is noticed.
    LevelReadFromJson::moves = 11;
    const Snapshot before = Snapshot::take();
    EXPECT_FALSE(read(c.level)) << c.name;
    const std::string& msg = LevelReadFromJson::lastError;
    EXPECT_NE(msg.find("Level/" + std::to_string(c.level) + ".json"), std::string::npos)
        << c.name << ": " << msg;
    EXPECT_NE(msg.find(c.expected), std::string::npos) << c.name << ": " << msg;
    // The faults sit in different keys, so this catches a reader that stores the good values it
    // meets before reaching the bad one.
    EXPECT_TRUE(Snapshot::take() == before) << c.name << " changed the level state";
    TearDown();
  }
}

TEST_F(LevelFile, AFolderInPlaceOfTheFileIsRefused) {
  // The path exists, so a reader that only checks for existence would go on with something that
  // has no text.
  fs::create_directories(dir_ / "Level" / "4.json");
  EXPECT_FALSE(read(4));
  EXPECT_NE(LevelReadFromJson::lastError.find("Level/4.json"), std::string::npos);
}

TEST_F(LevelFile, ARefusedFileKeepsThePreviousLevelPlayable) {
  write(5, levelJson());
  ASSERT_TRUE(read(5));
  const Snapshot before = Snapshot::take();
  write(6, "{\"move\":");
  EXPECT_FALSE(read(6));
  // The tile pointers are part of the comparison, so the board of level 5 is still in place after
  // the failed read.
  EXPECT_TRUE(Snapshot::take() == before);
  // A later good read clears the message.
  ASSERT_TRUE(read(5));
  EXPECT_EQ(LevelReadFromJson::lastError, "");
}

}  // namespace

namespace {

TEST_F(LevelFile, EveryShippedLevelIsPlayable) {
  const fs::path levels = fs::path(SWEETSWAP_SOURCE_DIR) / "data" / "Level";
  if (!fs::exists(levels)) GTEST_SKIP() << "no level files";
  eng::FileUtils::get()->setOverlay("");
  // The root is the folder above "Level", because read() asks for "Level/<number>.json".
  eng::FileUtils::get()->setDataRoot((levels.parent_path()).string());
  int count = 0;
  for (const auto& entry : fs::directory_iterator(levels)) {
    const std::string stem = entry.path().stem().string();
    // Only names made of digits are levels. This passes over level.schema.json, whose stem is
    // "level.schema", and keeps std::stoi below from throwing on a name that is not a number.
    if (entry.path().extension() != ".json" ||
        stem.find_first_not_of("0123456789") != std::string::npos)
      continue;
    // Each level is read on a clean slate, as if it were the first one played.
    for (auto& row : GameScene::tile_Array)
      for (auto& t : row) t = nullptr;
    // An expect, so that one run reports each level that fails. With the tiles cleared, a level
    // without its own full board cannot borrow the one read before it.
    EXPECT_TRUE(read(std::stoi(stem))) << LevelReadFromJson::lastError;
    ++count;
  }
  // Without this, a folder with no level files in it would pass.
  EXPECT_GT(count, 0);
}

}  // namespace
