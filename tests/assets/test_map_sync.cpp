// Tiled as the map editor: a button moved in Tiled is reported by check until sync-map writes
// its "x"/"y" properties from its new position, and then the game draws it there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/run_command.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

fs::path scratch() { return test_support::scratchFolder("sweetswap-mapsync"); }

using test_support::slurp;

test_support::CommandResult tool(const std::string& args) {
  return test_support::runCommand(std::string(SWEETSWAP_ASSETS_TOOL) + " " + args);
}

void replace(std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

#ifdef SWEETSWAP_BINARY
// Where the game's level map draws level 1's button, from level 2's (the view scrolls to the
// newest level, so only the difference says where the button stands on the map).
std::pair<double, double> levelOneFromLevelTwo(const fs::path& overlay) {
  auto run = test_support::runCommand(std::string(SWEETSWAP_BINARY) +
                                          " --headless --seed 1 --data " + SWEETSWAP_DATA_ROOT +
                                          " --overlay " + overlay.string() + " --script -",
                                      "wait 3\nsettle\ndump\n");
  auto dumps = test_support::dumpLines(run.out);
  if (dumps.size() != 1) return {1e9, 1e9};
  double x[2] = {0, 0}, y[2] = {0, 0};
  for (const auto& b : dumps[0]["buttons"].GetArray())
    for (int i = 0; i < 2; ++i)
      if (std::string(b["name"].GetString()) == "level " + std::to_string(i + 1))
        x[i] = b["x"].GetDouble(), y[i] = b["y"].GetDouble();
  return {x[0] - x[1], y[0] - y[1]};
}
#endif

}  // namespace

TEST(MapSync, AButtonMovedInTiledMovesInTheGameOnceSynced) {
  const fs::path overlay = scratch() / "overlay", map = overlay / "res/Sprites/untitled.tmx";
  fs::create_directories(map.parent_path());
  const std::string shipped = slurp(std::string(SWEETSWAP_DATA_ROOT) + "/res/Sprites/untitled.tmx");
  std::ofstream(map, std::ios::binary) << shipped;
  EXPECT_THAT(tool("sync-map " + map.string()).out, HasSubstr("already in step"));
  EXPECT_EQ(slurp(map), shipped);
#ifdef SWEETSWAP_BINARY
  const auto before = levelOneFromLevelTwo(overlay);
#endif

  // Level 1's tile object dragged 50 right and 30 up in Tiled (y grows downwards there).
  std::string moved = shipped;
  replace(moved, "name=\"1\" gid=\"14\" x=\"600\" y=\"14604\"", "name=\"1\" gid=\"14\" x=\"650\" y=\"14574\"");
  std::ofstream(map, std::ios::binary) << moved;
  auto check = tool("check " + std::string(SWEETSWAP_DATA_ROOT) + " --overlay " + overlay.string());
  EXPECT_THAT(check.out, HasSubstr("object '1' is centred at (695, 200) but its \"x\"/\"y\" "
                                   "properties say (645, 170)"));
#ifdef SWEETSWAP_BINARY
  EXPECT_EQ(levelOneFromLevelTwo(overlay), before);  // the game still reads the properties
#endif

  auto sync = tool("sync-map " + map.string());
  EXPECT_EQ(sync.status, 0) << sync.err;
  EXPECT_THAT(sync.out, HasSubstr("object '1': x 645 -> 695, y 170 -> 200"));
  // Only the two values changed: the rest of the file is as Tiled wrote it.
  std::string expected = moved;
  replace(expected, "<property name=\"x\" type=\"int\" value=\"645\"/>",
          "<property name=\"x\" type=\"int\" value=\"695\"/>");
  replace(expected, "<property name=\"y\" type=\"int\" value=\"170\"/>",
          "<property name=\"y\" type=\"int\" value=\"200\"/>");
  EXPECT_EQ(slurp(map), expected);
  check = tool("check " + std::string(SWEETSWAP_DATA_ROOT) + " --overlay " + overlay.string());
  EXPECT_THAT(check.out, Not(HasSubstr("object '1'")));
#ifdef SWEETSWAP_BINARY
  const auto after = levelOneFromLevelTwo(overlay);
  // (The dump's centres are on the screen: the view's scroll may leave a rounding error.)
  EXPECT_NEAR(after.first - before.first, 50.0, 1e-3);
  EXPECT_NEAR(after.second - before.second, 30.0, 1e-3);
#endif
}

// A rectangle (placed by its top-left corner in Tiled) without "x"/"y" properties gets them;
// maps that cannot be synced are refused and left alone.
TEST(MapSync, PropertiesAreAddedAndBadMapsRefused) {
  const fs::path map = scratch() / "small.tmx";
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<map version=\"1.10\" orientation=\"orthogonal\" width=\"2\" height=\"2\" tilewidth=\"100\" "
      "tileheight=\"100\">\n"
      " <objectgroup name=\"Object Layer 1\">\n"
      "  <object id=\"1\" name=\"1\" x=\"10\" y=\"20\" width=\"40\" height=\"60\"/>\n"
      " </objectgroup>\n"
      "</map>\n";
  std::ofstream(map) << text;
  auto sync = tool("sync-map " + map.string());
  ASSERT_EQ(sync.status, 0) << sync.err;
  EXPECT_THAT(sync.out, HasSubstr("object '1': x (none) -> 30, y (none) -> 150"));
  auto inspected = tool("inspect " + map.string());
  rapidjson::Document d;
  d.Parse(inspected.out.c_str());
  ASSERT_TRUE(d.IsObject()) << inspected.out;
  const auto& props = d["groups"][0]["objects"][0]["properties"];
  EXPECT_STREQ(props["x"].GetString(), "30");
  EXPECT_STREQ(props["y"].GetString(), "150");  // 200 - (20 + 60 / 2): y up
  EXPECT_THAT(tool("sync-map " + map.string()).out, HasSubstr("already in step"));

  struct Case {
    const char* what;
    std::string file, text;
  } cases[] = {
      {"no such file", (scratch() / "none.tmx").string(), ""},
      {"not a map", (scratch() / "bad.tmx").string(), "<map"},
      {"no button group", (scratch() / "nogroup.tmx").string(),
       "<map orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.text.empty()) std::ofstream(c.file) << c.text;
    auto r = tool("sync-map " + c.file);
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("sync-map"));
    if (!c.text.empty()) {
      EXPECT_EQ(slurp(c.file), c.text);
    }
  }
}
