// Tiled maps (.tmx, TMX XML), orthogonal ones. The game needs object groups: named objects with
// properties read as integers or strings ("x" and "y" at least; Tiled writes them as attributes,
// custom properties as <property> children; both are read). The map node is a plain node whose
// children the game adds; tile layers are not drawn.
//
// What is read, as Tiled writes it:
//  - object groups anywhere in the layer tree, also inside group layers (<group>) at any depth,
//    in document order;
//  - every object kind: rectangles, points, ellipses, polygons, polylines, text and tile objects
//    (a `gid`); objects made from a template (`template="x.tx"`, relative to the map) take the
//    template's name, type, size, gid and properties, the object's own attributes and
//    properties winning;
//  - the object's type from `class` (Tiled 1.9 and later) or `type` (earlier);
//  - properties of every type as written (string, int, float, bool, color, file, object);
//    members of a class-typed property as "property.member".
// Refused with one stderr line: staggered, hexagonal and isometric maps, and infinite maps.
//
// Coordinates: the map node is y up. Tiled writes y downwards from the top of the map; a
// rectangle's (x, y) is its top-left corner, a tile object's its bottom-left corner, a point's
// the point. The "x"/"y" properties (and TmxObject::x/y) are the object's bottom-left corner in
// y-up map units: for a rectangle "y" = map height - y - height, for a tile object map height - y.
// Numbers are kept exactly (shortest form that reads back the same: 123456.7 stays "123456.7").
// A custom <property> named like an attribute replaces it and is taken as written. Rotation is
// not applied.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "node.h"

namespace eng {

struct TmxObject {
  enum class Shape { Rectangle, Point, Ellipse, Polygon, Polyline, Text, Tile };
  std::string name;
  std::string type;  ///< `class` or `type`, also in properties["type"] when set
  Shape shape = Shape::Rectangle;
  double x = 0, y = 0;           ///< bottom-left corner, y up (see the file comment)
  double width = 0, height = 0;  ///< 0 when not given (points, polygons)
  uint32_t gid = 0;              ///< tile objects: the tile id without its flip bits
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
  /// Loads a map. Null, with one stderr line, when missing, malformed or of a kind not read.
  static RefPtr<TMXTiledMap> create(const std::string& tmxFile);
  /// Parses map text; `full` is the map's path (names it in messages and anchors templates and
  /// tilesets). Null, with one stderr line, on a fault.
  static RefPtr<TMXTiledMap> createFromText(const std::string& text, const std::string& full);
  /// The named object group, or null (the first one when several share the name).
  const TmxObjectGroup* getObjectGroup(const std::string& name) const;
  const std::vector<TmxObjectGroup>& getObjectGroups() const { return groups_; }
  Size getMapSizeInTiles() const { return mapSize_; }
  Size getTileSize() const { return tileSize_; }

  /// Group layers nested deeper than this are refused (no real map comes near it).
  static constexpr int kMaxGroupDepth = 64;
  /// The largest map, template or tileset file read (ours are a few KB); a larger one is refused
  /// before it is read.
  static constexpr size_t kMaxFileBytes = size_t(8) << 20;

 private:
  std::vector<TmxObjectGroup> groups_;
  Size mapSize_, tileSize_;
};

/// The shortest decimal form of v that reads back as the same double ("40", "88.75",
/// "123456.7").
std::string formatTmxNumber(double v);

}  // namespace eng
