// Tiled maps: object groups, properties, coordinates and bad map files.
#include "content_util.h"
#include "engine/tmx.h"

using namespace eng;
using content_test::LogCapture;
using content_test::TempDir;

TEST(TMXTiledMap, HelloWorld) {
  TempDir dir;
  content_test::freshEngine(dir.path());
  dir.copyFixture("map.tmx", "Sprites/map.tmx");
  auto map = TMXTiledMap::create("Sprites/map.tmx");
  ASSERT_TRUE(map);
  EXPECT_EQ(map->getMapSizeInTiles(), Size(4, 10));
  EXPECT_EQ(map->getTileSize(), Size(32, 32));
  EXPECT_EQ(map->getContentSize(), Size(128, 320));
  EXPECT_EQ(map->getAnchorPoint(), Vec2(0, 0));
  EXPECT_EQ(map->getObjectGroups().size(), 2u);
  EXPECT_EQ(map->getObjectGroup("Nope"), nullptr);
  ASSERT_NE(map->getObjectGroup("Decor"), nullptr);
  EXPECT_TRUE(map->getObjectGroup("Decor")->objects.empty());

  const TmxObjectGroup* g = map->getObjectGroup("Object Layer 1");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->objects.size(), 3u);
  EXPECT_EQ(g->getObject("3"), nullptr);
  EXPECT_EQ(g->objects[2].name, "");

  // Tiled's y runs down from the top of the 320-high map; ours is the object's bottom edge,
  // measured up from the bottom.
  const TmxObject* one = g->getObject("1");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->getInt("x"), 40);
  EXPECT_EQ(one->getInt("y"), 20);
  EXPECT_FALSE(one->has("width"));

  const TmxObject* two = g->getObject("2");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->getInt("x"), 88);  // 88.75, truncated
  EXPECT_EQ(two->getString("x"), "88.75");
  EXPECT_EQ(two->getInt("y"), 110);  // 320 - 200 - 10
  EXPECT_EQ(two->getInt("width"), 20);
  EXPECT_EQ(two->getString("type"), "button");
  EXPECT_EQ(two->getInt("world"), 3);
  EXPECT_EQ(two->getString("label"), "Second");
  EXPECT_EQ(two->getInt("label", -1), -1);  // not a number
  EXPECT_EQ(two->getInt("missing", 5), 5);
  EXPECT_EQ(two->getString("missing", "none"), "none");
}

TEST(TMXTiledMap, CustomPropertiesWinOverAttributes) {
  TempDir dir;
  content_test::freshEngine(dir.path());
  dir.write("m.tmx", R"(<map width="2" height="2" tilewidth="10" tileheight="10">
    <objectgroup name="g"><object name="a" x="1" y="2">
      <properties><property name="y" value="777"/><property name="note">two
lines</property></properties>
    </object></objectgroup></map>)");
  auto map = TMXTiledMap::create("m.tmx");
  ASSERT_TRUE(map);
  const TmxObject* a = map->getObjectGroup("g")->getObject("a");
  EXPECT_EQ(a->getInt("y"), 777);
  EXPECT_EQ(a->getString("note"), "two\nlines");
}

TEST(TMXTiledMap, BadMapsGiveNullAndOneLine) {
  TempDir dir;
  content_test::freshEngine(dir.path());
  std::ifstream in(std::string(SWEETSWAP_SOURCE_DIR) + "/tests/engine/fixtures/map.tmx");
  std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Case {
    const char* name;
    std::string text;
    const char* says;
  } cases[] = {
      {"cut.tmx", good.substr(0, good.find("<object id=\"2\"")), "XML error"},
      {"nomap.tmx", "<tileset name=\"x\"/>", "<map>"},
      {"nosize.tmx", "<map width=\"4\" tilewidth=\"32\" tileheight=\"32\"/>", "height"},
      {"negative.tmx", "<map width=\"-4\" height=\"2\" tilewidth=\"32\" tileheight=\"32\"/>",
       "positive"},
      {"empty.tmx", "", "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write(c.name, c.text);
    LogCapture log;
    EXPECT_FALSE(TMXTiledMap::create(c.name));
    EXPECT_TRUE(log.oneErrorWith({c.name, c.says}));
  }
  LogCapture log;
  EXPECT_FALSE(TMXTiledMap::create("absent.tmx"));
  EXPECT_TRUE(log.oneErrorWith({"absent.tmx", "not found"}));
}
