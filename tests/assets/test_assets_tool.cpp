// sweetswap-assets, as a designer runs it: `inspect` shows what the engine read from one file,
// `check` names everything the game would miss in a pack.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/files.h"
#include "engine/sprite.h"
#include "screens/asset_manifest.h"
#include "support/run_command.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

using ToolRun = test_support::CommandResult;

// The tool's error lines are not looked at here: what it answers is on standard output.
ToolRun tool(const std::string& args) {
  return test_support::runCommand(std::string(SWEETSWAP_ASSETS_TOOL) + " " + args);
}

// A parse failure is recorded with the raw output but does not stop the test, and the document is
// returned all the same. Callers that cannot count on an object must check its shape before
// indexing, because rapidjson asserts on a lookup in anything else.
rapidjson::Document json(const ToolRun& r) {
  rapidjson::Document d;
  d.Parse(r.out.c_str());
  EXPECT_FALSE(d.HasParseError()) << r.out;
  return d;
}

std::string pack(const std::string& rel) { return std::string(SWEETSWAP_DATA_ROOT) + "/" + rel; }

}  // namespace

// Exact coordinates are expected of the small map fixture kept with the tests. The files of the
// pack are mostly held to lower bounds, so their values can change within those bounds without an
// edit here.
TEST(AssetsTool, InspectShowsWhatTheEngineRead) {
  // A Tiled map: objects by their bottom-left corner, y up.
  auto map = json(tool("inspect " + std::string(SWEETSWAP_SOURCE_DIR) + "/tests/engine/fixtures/map.tmx"));
  EXPECT_STREQ(map["format"].GetString(), "tmx");
  ASSERT_EQ(map["groups"].Size(), 2u);
  const auto& two = map["groups"][0]["objects"][1];
  EXPECT_STREQ(two["name"].GetString(), "2");
  EXPECT_STREQ(two["type"].GetString(), "button");
  EXPECT_DOUBLE_EQ(two["x"].GetDouble(), 88.75);
  EXPECT_DOUBLE_EQ(two["y"].GetDouble(), 110);
  EXPECT_DOUBLE_EQ(two["width"].GetDouble(), 20);
  // Property values come out as JSON strings, even when they look like numbers.
  EXPECT_STREQ(two["properties"]["world"].GetString(), "3");

  auto font = json(tool("inspect " + pack("res/assests/score.fnt")));
  EXPECT_STREQ(font["format"].GetString(), "fnt");
  EXPECT_GE(font["glyphs"].GetInt(), 95);
  EXPECT_GT(font["kernings"].GetInt(), 0);
  EXPECT_GT(font["lineHeight"].GetInt(), 0);
  EXPECT_EQ(font["pages"].GetInt(), 1);

  auto particle = json(tool("inspect " + pack("res/particle/red.plist")));
  EXPECT_STREQ(particle["format"].GetString(), "particle");
  EXPECT_STREQ(particle["mode"].GetString(), "gravity");
  EXPECT_GT(particle["maxParticles"].GetInt(), 0);
  EXPECT_GT(particle["duration"].GetDouble(), 0);
  EXPECT_GT(particle["texture"]["width"].GetInt(), 0);

  auto sheet = json(tool("inspect " + pack("res/assests/worlds.plist")));
  EXPECT_STREQ(sheet["format"].GetString(), "sheet");
  // This has to be fatal: the lookup below asserts inside rapidjson if the frame is absent.
  ASSERT_TRUE(sheet["frames"].HasMember("tile.png"));
  const auto& tile = sheet["frames"]["tile.png"];
  for (const char* k : {"x", "y", "width", "height", "rotated", "offsetX", "offsetY",
                        "originalWidth", "originalHeight"})
    EXPECT_TRUE(tile.HasMember(k)) << k;
  EXPECT_DOUBLE_EQ(tile["originalWidth"].GetDouble(), 84);

  auto level = json(tool("inspect " + pack("Level/5.json")));
  EXPECT_STREQ(level["format"].GetString(), "level");
  EXPECT_GT(level["moves"].GetInt(), 0);
}

TEST(AssetsTool, RefusedFilesGiveAnErrorObjectAndStatusTwo) {
  // The process id keeps test processes running at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("assets-bad-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    const char* file;
    const char* text;
    const char* says;
  } cases[] = {
      {"cut.tmx", "<map width=\"2\"", "XML error"},
      {"stag.tmx", "<map orientation=\"staggered\" width=\"2\" height=\"2\" tilewidth=\"8\" tileheight=\"8\"/>",
       "staggered"},
      {"font.fnt", "BMF\x03\x01", "binary BMFont"},
      {"level.json", "[1, 2]", "level.json"},
      {"notes.txt", "hello", "unknown kind of file"},
  };
  for (const Case& c : cases) {
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // closed before the tool opens the file.
    std::ofstream(dir / c.file) << c.text;
    ToolRun r = tool("inspect " + (dir / c.file).string());
    EXPECT_EQ(r.status, 2) << c.file;
    auto d = json(r);
    ASSERT_TRUE(d.IsObject() && d.HasMember("error")) << r.out;
    EXPECT_THAT(d["error"].GetString(), HasSubstr(c.says)) << c.file;
  }
  // A file that does not exist and an unknown subcommand end with the same status as a file that
  // is refused.
  EXPECT_EQ(tool("inspect " + (dir / "absent.png").string()).status, 2);
  EXPECT_EQ(tool("frobnicate").status, 2);
  fs::remove_all(dir);
}

TEST(AssetsTool, CheckOfTheShippedPackFindsNothingMissing) {
  ToolRun r = tool("check " + std::string(SWEETSWAP_DATA_ROOT));
  // Levels not yet written are the one thing a pack may lack while the map is being filled.
  int unwritten = 0, unfillable = 0;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // Cells a level cannot fill are the board tests' business (the fill check on every
    // shipped level); here they only have to make the status 1.
    if (line.rfind("unfillable", 0) == 0) ++unfillable;
    if (line.rfind("missing", 0) != 0 && line.rfind("refused", 0) != 0 &&
        line.rfind("unwinnable", 0) != 0)
      continue;
    std::string level = line.substr(line.find("Level/") == std::string::npos ? 0 : line.find("Level/"));
    level = level.substr(0, level.find(' '));
    if (line.rfind("missing", 0) == 0 && line.find("  level  ") != std::string::npos &&
        !fs::exists(fs::path(SWEETSWAP_SOURCE_DIR) / "data" / level)) {
      ++unwritten;
      continue;
    }
    ADD_FAILURE() << line;
  }
  if (unwritten == 0) {
    EXPECT_EQ(r.status, unfillable ? 1 : 0) << r.out;
    EXPECT_THAT(r.out, HasSubstr(": 0 missing, 0 refused, " + std::to_string(unfillable) +
                                 " unfillable"));
  }
}

// A pack with one sheet taken out: every frame the game shows from it is named.
TEST(AssetsTool, CheckNamesEveryFrameOfARemovedSheet) {
  const std::string removed = "res/assests/gameplayimages.plist";
  fs::path modded = fs::temp_directory_path() / ("assets-mod-" + std::to_string(::getpid()));
  // Leftovers must go first, since `create_symlink` throws if the name already exists.
  fs::remove_all(modded);
  // The pack's folders, its files linked in.
  for (const auto& e : fs::recursive_directory_iterator(SWEETSWAP_DATA_ROOT)) {
    fs::path to = modded / fs::relative(e.path(), SWEETSWAP_DATA_ROOT);
    if (e.is_directory())
      fs::create_directories(to);
    else
      fs::create_symlink(e.path(), to);
  }
  // Removes the link only; the shipped sheet it points to stays.
  fs::remove(modded / removed);

  // The frames the game would miss: those of the manifest that only the removed sheet holds.
  auto* fu = eng::FileUtils::get();
  // These singletons are shared by the whole process, so root, overlay, search paths and cached
  // frames are all reset before loading. A frame still cached from elsewhere would wrongly count
  // as present.
  fu->setDataRoot(SWEETSWAP_DATA_ROOT);
  fu->setOverlay("");
  fu->clearSearchPaths();
  for (const auto& p : screens::assetManifest().searchPaths) fu->addSearchPath(p);
  auto* cache = eng::SpriteFrameCache::get();
  cache->removeAll();
  for (const auto& s : screens::assetManifest().sheets)
    if (s != removed) cache->addSpriteFramesWithFile(s);
  std::vector<std::string> lost;
  for (const auto& f : screens::assetManifest().frames)
    if (!cache->getSpriteFrameByName(f)) lost.push_back(f);
  // With an empty list the loop over `lost` below would pass without checking anything.
  ASSERT_FALSE(lost.empty());

  ToolRun r = tool("check " + modded.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr(removed));
  // The trailing space ends the name, so a line about "star2" cannot pass for "star".
  for (const auto& f : lost) EXPECT_THAT(r.out, HasSubstr("frame       " + f + " ")) << f;
  fs::remove_all(modded);
}

// A level with a row of ice across the board: inspect lists the cells under it, check names them
// and fails; with --sealed-meant inspect says the area was meant.
TEST(AssetsTool, CellsFallingCandyCannotFillAreNamed) {
  fs::path overlay = fs::temp_directory_path() / ("assets-fill-" + std::to_string(::getpid()));
  fs::remove_all(overlay);
  fs::create_directories(overlay / "Level");
  std::string a;
  for (int r = 0; r < 16; ++r)
    a += std::string(r ? ", " : "") + (r == 1 ? "[-1,-1,-1,-1,-1,-1,-1,-1]" : "[1,1,1,1,1,1,1,1]");
  std::ofstream(overlay / "Level" / "7.json")
      << "{\"target\": 1000, \"gap\": 0, \"move\": 20, \"a\": [" << a
      << "], \"target_2\": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,8,0,0,0,0,0,0,0]}";

  auto level = json(tool("inspect " + (overlay / "Level" / "7.json").string()));
  ASSERT_TRUE(level.HasMember("unfillable"));
  ASSERT_EQ(level["unfillable"].Size(), 8u);
  EXPECT_EQ(level["unfillable"][0]["row"].GetInt(), 0);
  EXPECT_STREQ(level["unfillable"][0]["reason"].GetString(), "under blockers that do not fall");
  auto meant = json(tool("inspect " + (overlay / "Level" / "7.json").string() + " --sealed-meant"));
  EXPECT_STREQ(meant["unfillable"][7]["reason"].GetString(), "sealed on purpose");
  EXPECT_EQ(json(tool("inspect " + pack("Level/5.json")))["unfillable"].Size(), 0u);

  ToolRun r = tool("check " + std::string(SWEETSWAP_DATA_ROOT) + " --overlay " + overlay.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("unfillable  level       Level/7.json"));
  EXPECT_THAT(r.out, HasSubstr("row 0, column 7: under blockers that do not fall"));
  fs::remove_all(overlay);
}

// Every shipped level inspects as the level its name gives (levels 1 to 4 hold colours, the
// rest blocker codes).
TEST(AssetsTool, InspectReadsEveryShippedLevel) {
  const fs::path dir = fs::path(SWEETSWAP_SOURCE_DIR) / "data/Level";
  for (int level : {1, 4, 5, 96, 192}) {
    auto d = json(tool("inspect " + (dir / (std::to_string(level) + ".json")).string()));
    ASSERT_TRUE(d.IsObject() && d.HasMember("level")) << level;
    EXPECT_EQ(d["level"].GetInt(), level);
  }
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string stem = e.path().stem().string();
    if (stem.find_first_not_of("0123456789") != std::string::npos) continue;
    ToolRun r = tool("inspect " + e.path().string());
    EXPECT_EQ(r.status, 0) << e.path() << ": " << r.out;
  }
}

// A draft in an overlay that the game opens but no player can win: named, and status 1.
TEST(AssetsTool, CheckReportsALevelThatCannotBeWon) {
  fs::path overlay = fs::temp_directory_path() / ("assets-draft-" + std::to_string(::getpid()));
  fs::remove_all(overlay);
  fs::create_directories(overlay / "Level");
  std::ifstream in(fs::path(SWEETSWAP_SOURCE_DIR) / "data/Level/96.json");
  std::stringstream text;
  text << in.rdbuf();
  // Level 96 has no ice at all: ask for 50 ice covers.
  std::string draft = text.str();
  const size_t goals = draft.find("\"target_2\"");
  draft.replace(draft.find('[', goals), draft.find(']', goals) - draft.find('[', goals) + 1,
                "[0,0,0,0,0,0,0,0,0,0,0,0,0,4,50,12,0,0,0,0,0,0]");
  std::ofstream(overlay / "Level/96.json") << draft;
  ToolRun r = tool("check " + std::string(SWEETSWAP_DATA_ROOT) + " --overlay " + overlay.string());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("unwinnable  level       Level/96.json"));
  EXPECT_THAT(r.out, HasSubstr("asks for 50 ice covers but the board has 0"));
  fs::remove_all(overlay);
}
