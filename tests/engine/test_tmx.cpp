// Tiled maps: object groups, properties, coordinates and bad map files.
#include "content_util.h"
#include "engine/tmx.h"

using namespace eng;
using content_test::LogCapture;
using content_test::TempDir;

// Loads one good map through the search root and checks it from the outside in: map sizes, then
// groups, then objects, then the typed getters on a single object. The ASSERT lines stop the test
// before a null pointer or a short list would be used.
TEST(TMXTiledMap, HelloWorld) {
  TempDir dir;
  content_test::freshEngine(dir.path());
  // The fixture is copied below the temporary folder that freshEngine was given, so the relative
  // path passed to create resolves there.
  dir.copyFixture("map.tmx", "Sprites/map.tmx");
  auto map = TMXTiledMap::create("Sprites/map.tmx");
  ASSERT_TRUE(map);
  EXPECT_EQ(map->getMapSizeInTiles(), Size(4, 10));
  EXPECT_EQ(map->getTileSize(), Size(32, 32));
  // The content size is tiles times tile size: 4 * 32 = 128 wide and 10 * 32 = 320 high. That 320
  // is the height object y values are flipped against.
  EXPECT_EQ(map->getContentSize(), Size(128, 320));
  EXPECT_EQ(map->getAnchorPoint(), Vec2(0, 0));
  EXPECT_EQ(map->getObjectGroups().size(), 2u);
  EXPECT_EQ(map->getObjectGroup("Nope"), nullptr);
  // A group with no objects is kept and can be found, which differs from an unknown name such as
  // "Nope", for which the lookup gives null.
  ASSERT_NE(map->getObjectGroup("Decor"), nullptr);
  EXPECT_TRUE(map->getObjectGroup("Decor")->objects.empty());

  const TmxObjectGroup* g = map->getObjectGroup("Object Layer 1");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->objects.size(), 3u);
  // Lookup goes by name, not by position: the group has three objects, but the third has an empty
  // name, so "3" finds nothing.
  EXPECT_EQ(g->getObject("3"), nullptr);
  EXPECT_EQ(g->objects[2].name, "");

  // Tiled's y runs down from the top of the 320-high map; ours is the object's bottom edge,
  // measured up from the bottom.
  const TmxObject* one = g->getObject("1");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->getInt("x"), 40);
  EXPECT_EQ(one->getInt("y"), 20);
  // A size the map does not give stays absent instead of being stored as 0, so has() can tell the
  // two apart.
  EXPECT_FALSE(one->has("width"));

  const TmxObject* two = g->getObject("2");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->getInt("x"), 88);  // 88.75, truncated
  // Values are kept as text and converted on request, so the fraction that getInt cuts off is
  // still there for getString.
  EXPECT_EQ(two->getString("x"), "88.75");
  EXPECT_EQ(two->getInt("y"), 110);  // 320 - 200 - 10
  EXPECT_EQ(two->getInt("width"), 20);
  EXPECT_EQ(two->getString("type"), "button");
  EXPECT_EQ(two->getInt("world"), 3);
  EXPECT_EQ(two->getString("label"), "Second");
  // The second argument is returned both for text that is not a number and, as the next lines
  // show, for a key that does not exist.
  EXPECT_EQ(two->getInt("label", -1), -1);  // not a number
  EXPECT_EQ(two->getInt("missing", 5), 5);
  EXPECT_EQ(two->getString("missing", "none"), "none");
}

// The property named y replaces the y attribute and is taken as written. The attribute alone would
// give 20 - 2 = 18 on this 20-high map, while 777 comes back without being flipped.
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
  // This property has no value attribute, so its value is the element's text, with the line break
  // kept.
  EXPECT_EQ(a->getString("note"), "two\nlines");
}

TEST(TMXTiledMap, BadMapsGiveNullAndOneLine) {
  TempDir dir;
  content_test::freshEngine(dir.path());
  std::ifstream in(std::string(SWEETSWAP_SOURCE_DIR) + "/tests/engine/fixtures/map.tmx");
  // The first case cuts this text just before object 2, leaving tags unclosed. The fixture must
  // keep that exact `<object id="2"` text: if find fails, it returns npos and substr keeps the
  // whole map, which would then load.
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
    // Created anew for each case, so an error logged by an earlier map cannot count towards this
    // one.
    LogCapture log;
    EXPECT_FALSE(TMXTiledMap::create(c.name));
    EXPECT_TRUE(log.oneErrorWith({c.name, c.says}));
  }
  LogCapture log;
  EXPECT_FALSE(TMXTiledMap::create("absent.tmx"));
  EXPECT_TRUE(log.oneErrorWith({"absent.tmx", "not found"}));
}

// What Tiled itself writes: tile objects anchored at their bottom-left corner, `class` for the
// type, object groups inside group layers, template objects and class-typed properties.
TEST(TMXTiledMap, ReadsEveryObjectKindAsTiledPlacesIt) {
  TempDir dir;
  content_test::freshEngine(dir.path());
  // The tile size of 24 x 16 differs from the map's 10 x 10, so the checks below can tell which of
  // the two an object's size came from.
  dir.write("maps/tiles.tsx", R"(<tileset version="1.10" name="t" tilewidth="24" tileheight="16"
      tilecount="1" columns="1"><image source="t.png" width="24" height="16"/></tileset>)");
  // The template and the map both name tiles.tsx without a folder, although all three files lie in
  // maps/: such references are resolved from the file that holds them, not from the search root.
  dir.write("maps/button.tx", R"(<template><tileset firstgid="1" source="tiles.tsx"/>
      <object name="templ" class="level" gid="1" width="24" height="16">
        <properties><property name="world" type="int" value="2"/>
          <property name="label" value="from template"/></properties>
      </object></template>)");
  // Object 3 has gid 2147483649, which is 2^31 + 1: the top bit is a flip flag and the remaining
  // id is 1. Object 6 has no name of its own, so finding it as "templ" already proves that the
  // template's name was taken over.
  dir.write("maps/m.tmx", R"(<map version="1.10" orientation="orthogonal" width="10" height="10"
      tilewidth="10" tileheight="10" infinite="0">
    <tileset firstgid="1" source="tiles.tsx"/>
    <group id="1" name="outer"><group id="2" name="inner">
      <objectgroup id="3" name="Object Layer 1">
        <object id="1" name="rect" x="10" y="30" width="24" height="16"/>
        <object id="2" name="tile" class="level" gid="1" x="10" y="46" width="24" height="16"/>
        <object id="3" name="sized by tileset" gid="2147483649" x="10" y="46"/>
        <object id="4" name="point" x="5.5" y="90"><point/></object>
        <object id="5" name="ellipse" type="old" x="0" y="0" width="4" height="6"><ellipse/></object>
        <object id="6" template="button.tx" x="50" y="100">
          <properties><property name="label" value="own"/></properties></object>
        <object id="7" name="far" x="123456.7" y="0.1" width="1" height="2">
          <properties><property name="look" type="class" propertytype="Look">
            <properties><property name="colour" type="color" value="#ff00ff00"/>
            </properties></property>
            <property name="locked" type="bool" value="true"/></properties></object>
      </objectgroup>
    </group></group>
    <objectgroup id="4" name="top"/>
  </map>)");
  auto map = TMXTiledMap::create("maps/m.tmx");
  ASSERT_TRUE(map);
  ASSERT_EQ(map->getObjectGroups().size(), 2u);  // document order: the nested one first
  const TmxObjectGroup* g = map->getObjectGroup("Object Layer 1");
  ASSERT_NE(g, nullptr);
  // Returns a copy, or an empty object after recording the failure, so one missing name fails its
  // own checks without a null dereference ending the rest.
  auto obj = [&](const char* name) {
    const TmxObject* o = g->getObject(name);
    EXPECT_NE(o, nullptr) << name;
    return o ? *o : TmxObject{};
  };
  // A rectangle and a tile object covering the same pixels (rows 30..46 from the top of the
  // 100-high map) have the same bottom-left corner: y = 100 - 46.
  EXPECT_EQ(obj("rect").getString("y"), "54");
  // The rectangle's y is its top edge, so its height is subtracted as well: 100 - 30 - 16 = 54. A
  // tile object's y is already its bottom edge: 100 - 46 = 54. Subtracting the height there too
  // would place it 16 too low.
  EXPECT_EQ(obj("tile").getString("y"), "54");
  EXPECT_EQ(obj("tile").shape, TmxObject::Shape::Tile);
  EXPECT_EQ(obj("tile").type, "level");
  // The class attribute is also readable under the key "type", so callers need not know which
  // spelling the map used.
  EXPECT_EQ(obj("tile").getString("type"), "level");
  // A tile object without a size takes its tileset's tile size; flip bits are not part of the id.
  EXPECT_EQ(obj("sized by tileset").gid, 1u);
  EXPECT_EQ(obj("sized by tileset").getString("width"), "24");
  EXPECT_EQ(obj("sized by tileset").getString("height"), "16");
  EXPECT_EQ(obj("sized by tileset").getString("y"), "54");
  EXPECT_EQ(obj("point").shape, TmxObject::Shape::Point);
  EXPECT_EQ(obj("point").getString("x"), "5.5");
  // A point has no height to subtract: 100 - 90 = 10.
  EXPECT_EQ(obj("point").getString("y"), "10");
  EXPECT_FALSE(obj("point").has("width"));
  EXPECT_EQ(obj("ellipse").shape, TmxObject::Shape::Ellipse);
  EXPECT_EQ(obj("ellipse").type, "old");
  // The ellipse is placed by its bounding box, like a rectangle: 100 - 0 - 6 = 94.
  EXPECT_EQ(obj("ellipse").getInt("y"), 94);
  // The template gives name, class, gid, size and properties; the object's own win.
  const TmxObject& t = obj("templ");
  EXPECT_EQ(t.type, "level");
  EXPECT_EQ(t.shape, TmxObject::Shape::Tile);
  EXPECT_EQ(t.getString("x"), "50");
  // The template's gid makes this a tile object, so y is the bottom edge: 100 - 100 = 0. Treated
  // as a rectangle it would come out as -16.
  EXPECT_EQ(t.getString("y"), "0");
  EXPECT_EQ(t.getString("width"), "24");
  EXPECT_EQ(t.getInt("world"), 2);
  EXPECT_EQ(t.getString("label"), "own");
  // Numbers stay exact; class members are "property.member".
  EXPECT_EQ(obj("far").getString("x"), "123456.7");
  // 100 - 0.1 - 2 = 97.9. With six significant digits, the usual stream default, the x above would
  // have become 123457.
  EXPECT_EQ(obj("far").getString("y"), "97.9");
  EXPECT_EQ(obj("far").getString("look.colour"), "#ff00ff00");
  EXPECT_EQ(obj("far").getString("locked"), "true");
}

// Each map here is well-formed XML with valid sizes, so only the unsupported feature or the absent
// template can cause the refusal. A map with no orientation attribute is accepted, as
// CustomPropertiesWinOverAttributes shows.
TEST(TMXTiledMap, RefusesMapKindsItDoesNotRead) {
  TempDir dir;
  content_test::freshEngine(dir.path());
  struct Case {
    const char* name;
    std::string text;
    const char* says;
  } cases[] = {
      {"stag.tmx", R"(<map orientation="staggered" width="2" height="2" tilewidth="8" tileheight="8"/>)",
       "'staggered' maps are not supported"},
      {"hex.tmx", R"(<map orientation="hexagonal" width="2" height="2" tilewidth="8" tileheight="8"/>)",
       "'hexagonal'"},
      {"inf.tmx", R"(<map orientation="orthogonal" infinite="1" width="2" height="2" tilewidth="8" tileheight="8"/>)",
       "infinite maps"},
      {"tpl.tmx", R"(<map width="2" height="2" tilewidth="8" tileheight="8"><objectgroup name="g">
          <object template="nowhere.tx" x="1" y="1"/></objectgroup></map>)",
       "'nowhere.tx' not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write(c.name, c.text);
    LogCapture log;
    EXPECT_FALSE(TMXTiledMap::create(c.name));
    // For the template case the line must name the map as well as nowhere.tx, so the reader learns
    // which map holds the broken reference.
    EXPECT_TRUE(log.oneErrorWith({c.name, c.says}));
  }
  // Group layers nested past the bound are refused, not recursed into without end.
  std::string deep = R"(<map width="2" height="2" tilewidth="8" tileheight="8">)";
  // The 200 opening tags are matched by 200 closing ones, so the depth is the only thing wrong
  // with the file. Two nested groups, as in the test above, load normally.
  for (int i = 0; i < 200; ++i) deep += "<group>";
  for (int i = 0; i < 200; ++i) deep += "</group>";
  deep += "</map>";
  dir.write("deep.tmx", deep);
  LogCapture log;
  EXPECT_FALSE(TMXTiledMap::create("deep.tmx"));
  EXPECT_TRUE(log.oneErrorWith({"deep.tmx", "nested deeper"}));
}
