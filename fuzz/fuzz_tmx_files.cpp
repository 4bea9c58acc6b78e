// Tiled maps with the files they name: the input is split at the first two "\n--\n" lines into
// a map ("maps/map.tmx"), a template ("maps/obj.tx") and a tileset ("maps/tiles.tsx"), so the
// map, its templates and its tilesets are all outside input (and may name anything, in or out
// of the scratch folder). A refused map says so in one line; an accepted one answers every
// question the game asks with numbers.
#include <cmath>
#include <string>

#include "engine/tmx.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUp();
  const std::string in(reinterpret_cast<const char*>(data), size);
  const std::string cut = "\n--\n";
  size_t first = in.find(cut);
  size_t second = first == std::string::npos ? std::string::npos : in.find(cut, first + 4);
  std::string map = in.substr(0, first);
  std::string tpl = first == std::string::npos ? "" : in.substr(first + 4, second - first - 4);
  std::string tsx = second == std::string::npos ? "" : in.substr(second + 4);
  fuzz::write("maps/map.tmx", map);
  fuzz::write("maps/obj.tx", tpl);
  fuzz::write("maps/tiles.tsx", tsx);
  fuzz::logLines().clear();
  eng::RefPtr<eng::TMXTiledMap> m = eng::TMXTiledMap::create("maps/map.tmx");
  if (!m) {
    FUZZ_CHECK(fuzz::logLines().size() == 1, "a refused map is said in one line");
    return 0;
  }
  for (const std::string& line : fuzz::logLines())
    FUZZ_CHECK(line.find("tiled map '") == 0, "every line names the map");
  const eng::Size tiles = m->getMapSizeInTiles(), tile = m->getTileSize();
  FUZZ_CHECK(std::isfinite(tiles.width) && std::isfinite(tile.height), "map sizes are numbers");
  for (const eng::TmxObjectGroup& g : m->getObjectGroups())
    for (const eng::TmxObject& o : g.objects) {
      FUZZ_CHECK(std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.width) &&
                     std::isfinite(o.height),
                 "an object's box is numbers");
      FUZZ_CHECK((o.gid & 0xF0000000u) == 0, "a gid carries no flip flags");
      for (const auto& [k, v] : o.properties) (void)o.getInt(k, -1);
    }
  return 0;
}
