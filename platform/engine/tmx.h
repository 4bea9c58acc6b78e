// Tiled maps (.tmx, TMX XML). The game needs object groups: named objects with properties read
// as integers or strings ("x" and "y" at least; Tiled writes them as attributes, custom
// properties as <property> children; both are read). The map node is a plain node whose
// children the game adds; tile layers are not drawn.
//
// Coordinates: the map node is y up. Tiled writes an object's y downwards from the top of the
// map, so the "y" property is the distance from the bottom of the map to the object's bottom
// edge (map height in pixels - y - height); "x" is as written. A custom <property> named like
// an attribute replaces it and is taken as written.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "node.h"

namespace eng {

struct TmxObject {
  std::string name;
  std::map<std::string, std::string> properties;
  /// The property as an integer (decimal; a float value is truncated), or def when missing or
  /// not a number.
  int getInt(const std::string& key, int def = 0) const;
  std::string getString(const std::string& key, const std::string& def = "") const;
  bool has(const std::string& key) const { return properties.count(key) != 0; }
};

struct TmxObjectGroup {
  std::string name;
  std::vector<TmxObject> objects;
  /// The first object with this name, or null.
  const TmxObject* getObject(const std::string& name) const;
};

class TMXTiledMap : public Node {
 public:
  /// Loads a map. Null, with one stderr line, when missing or malformed.
  static RefPtr<TMXTiledMap> create(const std::string& tmxFile);
  /// The named object group, or null.
  const TmxObjectGroup* getObjectGroup(const std::string& name) const;
  const std::vector<TmxObjectGroup>& getObjectGroups() const { return groups_; }
  Size getMapSizeInTiles() const { return mapSize_; }
  Size getTileSize() const { return tileSize_; }

 private:
  std::vector<TmxObjectGroup> groups_;
  Size mapSize_, tileSize_;
};

}  // namespace eng
