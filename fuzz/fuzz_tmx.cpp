// Tiled maps: any bytes as "map.tmx" (templates and tilesets it names are looked up beside it).
// A refused map says so in one line; an accepted one answers every question the game asks.
#include <cmath>

#include "engine/tmx.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUp();
  static bool tpl = (fuzz::write("obj.tx", R"(<?xml version="1.0"?><template><object name="t" width="8" height="8"><properties><property name="k" type="int" value="3"/></properties></object></template>)"), true);
  (void)tpl;
  fuzz::write("map.tmx", data, size);
  fuzz::logLines().clear();
  eng::RefPtr<eng::TMXTiledMap> map = eng::TMXTiledMap::create("map.tmx");
  if (!map) {
    FUZZ_CHECK(fuzz::logLines().size() == 1, "a refused map is said in one line");
    return 0;
  }
  const eng::Size tiles = map->getMapSizeInTiles(), tile = map->getTileSize();
  FUZZ_CHECK(std::isfinite(tiles.width) && std::isfinite(tiles.height) &&
                 std::isfinite(tile.width) && std::isfinite(tile.height),
             "map sizes are numbers");
  for (const eng::TmxObjectGroup& g : map->getObjectGroups()) {
    FUZZ_CHECK(map->getObjectGroup(g.name), "a group is found by its name");
    for (const eng::TmxObject& o : g.objects) {
      const eng::TmxObject* byName = g.getObject(o.name);
      FUZZ_CHECK(byName && byName->name == o.name, "an object is found by its name");
      for (const auto& [k, v] : o.properties) {
        (void)o.getInt(k, -1);
        FUZZ_CHECK(o.getString(k) == v, "a property reads back as written");
      }
      (void)o.getInt("x");
      (void)o.getInt("y");
    }
  }
  return 0;
}
