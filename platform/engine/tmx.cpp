// TMX maps: the map's size and its object groups (tile layers are not used by the game). The
// coordinate rules and what is read are in tmx.h.
#include "tmx.h"

#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <pugixml.hpp>

#include "files.h"
#include "plist.h"

namespace eng {

// Turns the XML text of a map into groups of objects with y-up positions and text properties, and
// answers lookups on them. Control runs from create, which finds and loads the file, to
// createFromText, which hands the text to a one-use MapReader; its read checks the map element,
// then walks the layer tree and builds objects in readObject. Template and own data meet in a
// Merged record before positions are worked out. The first failure is logged and ends the read
// with null, so no half-filled map is returned.
int TmxObject::getInt(const std::string& key, int def) const {
  auto it = properties.find(key);
  if (it == properties.end()) return def;
  const char* s = it->second.c_str();
  char* end = nullptr;
  double d = std::strtod(s, &end);
  // Text that starts with a number counts, so "12px" gives 12. The open bounds let through what
  // fits after truncation, such as 2147483647.9, and turn away larger values and NaN, for which
  // the cast would be undefined.
  if (end == s || !(d > -2147483649.0 && d < 2147483648.0)) return def;
  return int(d);  // truncates toward zero
}

std::string TmxObject::getString(const std::string& key, const std::string& def) const {
  auto it = properties.find(key);
  return it == properties.end() ? def : it->second;
}

const TmxObject* TmxObjectGroup::getObject(const std::string& n) const {
  for (const TmxObject& o : objects)
    if (o.name == n) return &o;
  return nullptr;
}

std::string formatTmxNumber(double v) {
  if (v == 0) return "0";  // also -0
  char buf[64];
#ifdef __EMSCRIPTEN__
  // The browser build's standard library has no to_chars for doubles: the shortest %g that
  // reads back as the same number.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
#else
  // With no format argument to_chars picks the shortest text that reads back the same. It writes
  // no terminating zero, hence the string built from two pointers.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
#endif
}

namespace {

// Tiled keeps the flip and rotation flags in the top four bits of a gid.
constexpr uint32_t kGidFlags = 0xF0000000u;

// Accepts whole decimal text from 1 to 1000000 and leaves out untouched otherwise. "20.5" and
// "20px" fail because strtol stops before the end; a number too large for long is clamped by
// strtol and then refused by the range test.
bool positiveInt(const pugi::xml_node& n, const char* attr, int& out) {
  pugi::xml_attribute a = n.attribute(attr);
  if (!a) return false;
  const char* s = a.value();
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (end == s || *end != '\0' || v <= 0 || v > 1000000) return false;
  out = int(v);
  return true;
}

// Properties as written; members of a class-typed property become "name.member".
void readProperties(pugi::xml_node props, const std::string& prefix,
                    std::map<std::string, std::string>& out, int depth) {
  // Deeper members are dropped without an error, unlike in readLayers, which refuses the map. The
  // limit bounds the recursion.
  if (depth > TMXTiledMap::kMaxGroupDepth) return;
  for (pugi::xml_node p = props.child("property"); p; p = p.next_sibling("property")) {
    std::string key = p.attribute("name").value();
    if (key.empty()) continue;
    if (pugi::xml_node members = p.child("properties")) {
      readProperties(members, prefix + key + ".", out, depth + 1);
      continue;
    }
    // Multi-line values are written as the element's text.
    pugi::xml_attribute v = p.attribute("value");
    // An empty value attribute still counts as the value; the element's text is used only when the
    // attribute is absent. A repeated key keeps the last value.
    out[prefix + key] = v ? v.value() : p.child_value();
  }
}

// An object's description merged from its template (if any) and its own element.
struct Merged {
  std::map<std::string, std::string> attrs;
  std::map<std::string, std::string> props;
  TmxObject::Shape shape = TmxObject::Shape::Rectangle;
  // Tells a shape named by a child element from the default. Without it an object of an ellipse
  // template, whose own element has no shape child, would turn back into a rectangle.
  bool shapeSet = false;
  // Tile size of the tileset a template's gid refers to (0 when unknown).
  double templTileW = 0, templTileH = 0;

  void take(pugi::xml_node o) {
    for (pugi::xml_attribute a = o.first_attribute(); a; a = a.next_attribute())
      attrs[a.name()] = a.value();
    using S = TmxObject::Shape;
    struct { const char* tag; S shape; } kinds[] = {
        {"point", S::Point},     {"ellipse", S::Ellipse}, {"polygon", S::Polygon},
        {"polyline", S::Polyline}, {"text", S::Text}};
    for (const auto& k : kinds)
      if (o.child(k.tag)) {
        shape = k.shape;
        shapeSet = true;
      }
    readProperties(o.child("properties"), "", props, 0);
  }
};

class MapReader {
 public:
  MapReader(const std::string& full) : full_(full) {}

  RefPtr<TMXTiledMap> read(const std::string& text, std::vector<TmxObjectGroup>& groups,
                           Size& mapSize, Size& tileSize) {
    pugi::xml_document doc;
    pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size());
    if (!r) return fail("XML error at byte " + std::to_string(r.offset) + ": " + r.description());
    pugi::xml_node map = doc.child("map");
    if (!map) return fail("no <map> element");
    std::string orientation = map.attribute("orientation").value();
    if (!orientation.empty() && orientation != "orthogonal")
      return fail("'" + orientation + "' maps are not supported (only orthogonal ones)");
    if (map.attribute("infinite").as_int(0) != 0)
      return fail("infinite maps are not supported (save the map with a fixed size)");
    int w = 0, h = 0, tw = 0, th = 0;
    if (!positiveInt(map, "width", w) || !positiveInt(map, "height", h) ||
        !positiveInt(map, "tilewidth", tw) || !positiveInt(map, "tileheight", th))
      return fail("<map> needs positive width, height, tilewidth and tileheight");
    mapNode_ = map;
    // readObject needs this height and mapTileSize needs mapNode_, so both are set before the
    // layers are walked. The product is made in double because it can exceed an int.
    mapHeightPx_ = double(h) * double(th);
    if (!readLayers(map, 0, groups)) return nullptr;
    RefPtr<TMXTiledMap> m(new TMXTiledMap());
    mapSize = Size(float(w), float(h));
    tileSize = Size(float(tw), float(th));
    return m;
  }

 private:
  // Logs the first reason only. The null result serves read; the methods that return bool drop it
  // and return false themselves.
  RefPtr<TMXTiledMap> fail(const std::string& why) {
    if (!failed_) logError("tiled map '" + full_ + "': " + why);
    failed_ = true;
    return nullptr;
  }

  // A fault the map is read past (a tileset that cannot give its tile size): said once, after
  // the map has been read (a map refused later is said in its one line only).
  void warn(const std::string& why) {
    if (std::find(warnings_.begin(), warnings_.end(), why) == warnings_.end())
      warnings_.push_back(why);
  }

 public:
  void sayWarnings() const {
    for (const std::string& w : warnings_) logError("tiled map '" + full_ + "': " + w);
  }

 private:

  bool readLayers(pugi::xml_node parent, int depth, std::vector<TmxObjectGroup>& groups) {
    // The map element is depth 0, so 64 nested group layers pass and the 65th ends the read.
    if (depth > TMXTiledMap::kMaxGroupDepth) {
      fail("group layers nested deeper than " + std::to_string(TMXTiledMap::kMaxGroupDepth));
      return false;
    }
    // Going through the children in order and recursing at once keeps the object groups in
    // document order in one flat list.
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
      if (std::strcmp(n.name(), "group") == 0) {
        if (!readLayers(n, depth + 1, groups)) return false;
      } else if (std::strcmp(n.name(), "objectgroup") == 0) {
        TmxObjectGroup group;
        group.name = n.attribute("name").value();
        for (pugi::xml_node o = n.child("object"); o; o = o.next_sibling("object")) {
          TmxObject obj;
          if (!readObject(o, obj)) return false;
          group.objects.push_back(std::move(obj));
        }
        groups.push_back(std::move(group));
      }
    }
    return true;
  }

  // Loads an XML file named by `referrer` (the map or a template), from beside it and inside
  // the game's folders only; `path` is where it was found.
  bool loadBeside(const std::string& referrer, const std::string& name, pugi::xml_document& doc,
                  std::string& path, std::string& why) {
    FileUtils* fu = FileUtils::get();
    std::string refused;
    path = fu->fullPathForReference(referrer, name, false, refused);
    if (path.empty()) {
      why = refused;
      return false;
    }
    std::string text, error;
    if (!readFileCapped(path, TMXTiledMap::kMaxFileBytes, text, error) || text.empty()) {
      why = "'" + name + "' " + (error.empty() ? "is empty" : error);
      return false;
    }
    pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size());
    if (!r) {
      why = "'" + name + "': XML error at byte " + std::to_string(r.offset);
      return false;
    }
    return true;
  }

  // The tile size of a <tileset> element (inline, or its external .tsx file named by
  // `referrer`).
  bool tilesetTileSize(pugi::xml_node ts, const std::string& referrer, double& tw, double& th) {
    if (ts.attribute("tilewidth")) {
      tw = ts.attribute("tilewidth").as_double(0);
      th = ts.attribute("tileheight").as_double(0);
      return tw > 0 && th > 0;
    }
    std::string source = ts.attribute("source").value();
    if (source.empty()) return false;
    pugi::xml_document doc;
    std::string path, why;
    if (!loadBeside(referrer, source, doc, path, why)) {
      warn("tileset " + why);
      return false;
    }
    pugi::xml_node t = doc.child("tileset");
    tw = t.attribute("tilewidth").as_double(0);
    th = t.attribute("tileheight").as_double(0);
    return tw > 0 && th > 0;
  }

  // The tile size of the map tileset a gid belongs to (the one with the largest firstgid <= gid).
  bool mapTileSize(uint32_t gid, double& tw, double& th) {
    pugi::xml_node best;
    uint32_t bestFirst = 0;
    for (pugi::xml_node ts = mapNode_.child("tileset"); ts; ts = ts.next_sibling("tileset")) {
      uint32_t first = ts.attribute("firstgid").as_uint(0);
      if (first >= 1 && first <= gid && first >= bestFirst) {
        best = ts;
        bestFirst = first;
      }
    }
    return best && tilesetTileSize(best, full_, tw, th);
  }

  bool readObject(pugi::xml_node o, TmxObject& obj) {
    Merged m;
    if (pugi::xml_attribute t = o.attribute("template")) {
      std::string why, tpath;
      pugi::xml_document tdoc;
      if (!loadBeside(full_, t.value(), tdoc, tpath, why)) {
        fail("object template " + why);
        return false;
      }
      pugi::xml_node to = tdoc.child("template").child("object");
      if (!to) {
        fail(std::string("object template '") + t.value() + "' has no <object>");
        return false;
      }
      m.take(to);
      if (to.attribute("gid"))
        if (pugi::xml_node ts = tdoc.child("template").child("tileset")) {
          tilesetTileSize(ts, tpath, m.templTileW, m.templTileH);
        }
      // The map's own attributes and properties win over the template's.
      Merged own;
      own.take(o);
      for (auto& [k, v] : own.attrs) m.attrs[k] = v;
      for (auto& [k, v] : own.props) m.props[k] = v;
      if (own.shapeSet) m.shape = own.shape;
    } else {
      m.take(o);
    }

    auto num = [&](const char* key, double& out) {
      auto it = m.attrs.find(key);
      if (it == m.attrs.end()) return false;
      char* end = nullptr;
      double v = std::strtod(it->second.c_str(), &end);
      if (end == it->second.c_str() || !std::isfinite(v)) return false;
      out = v;
      return true;
    };
    obj.name = m.attrs["name"];
    obj.type = m.attrs.count("class") && !m.attrs["class"].empty() ? m.attrs["class"]
                                                                   : m.attrs["type"];
    double x = 0, yDown = 0, w = 0, h = 0, gidD = 0;
    num("x", x);
    num("y", yDown);
    bool hasW = num("width", w), hasH = num("height", h);
    obj.shape = m.shape;
    if (m.attrs.count("gid")) {
      // A gid is a 32-bit field: the tile's id and Tiled's flip flags in its top bits.
      if (!num("gid", gidD) || gidD != std::floor(gidD) || gidD < 0 || gidD > 4294967295.0) {
        std::string text = m.attrs["gid"];
        if (text.size() > 40) text = text.substr(0, 40) + "...";
        fail("object '" + obj.name + "': gid '" + text + "' is not a whole number from 0 to 4294967295");
        return false;
      }
    }
    if (gidD >= 1) {
      obj.shape = TmxObject::Shape::Tile;
      obj.gid = uint32_t(gidD) & ~kGidFlags;
      double tw = m.templTileW, th = m.templTileH;
      if ((!hasW || !hasH) && (tw > 0 || mapTileSize(obj.gid, tw, th))) {
        if (!hasW) w = tw, hasW = true;
        if (!hasH) h = th, hasH = true;
      }
    }
    obj.x = x;
    obj.width = w;
    obj.height = h;
    switch (obj.shape) {
      case TmxObject::Shape::Tile:      // (x, y) is the bottom-left corner already
      case TmxObject::Shape::Point:     // (x, y) is the point
      case TmxObject::Shape::Polygon:   // (x, y) is the origin of the points
      case TmxObject::Shape::Polyline:
        obj.y = mapHeightPx_ - yDown;
        break;
      default:  // rectangles, ellipses and text boxes: (x, y) is the top-left corner
        obj.y = mapHeightPx_ - yDown - h;
        break;
    }
    obj.properties["x"] = formatTmxNumber(obj.x);
    obj.properties["y"] = formatTmxNumber(obj.y);
    if (hasW) obj.properties["width"] = formatTmxNumber(w);
    if (hasH) obj.properties["height"] = formatTmxNumber(h);
    if (!obj.type.empty()) obj.properties["type"] = obj.type;
    // Custom properties win over the attributes of the same name.
    for (auto& [k, v] : m.props) obj.properties[k] = v;
    return true;
  }

  std::string full_;
  pugi::xml_node mapNode_;
  double mapHeightPx_ = 0;
  bool failed_ = false;
  std::vector<std::string> warnings_;
};

}  // namespace

RefPtr<TMXTiledMap> TMXTiledMap::create(const std::string& tmxFile) {
  FileUtils* fu = FileUtils::get();
  std::string full = fu->fullPathForFilename(tmxFile);
  if (full.empty()) {
    logError("tiled map '" + tmxFile + "': file not found");
    return nullptr;
  }
  std::string text, error;
  if (!readFileCapped(full, TMXTiledMap::kMaxFileBytes, text, error) || text.empty()) {
    logError("tiled map '" + full + "': file " + (error.empty() ? "is empty" : error));
    return nullptr;
  }
  return createFromText(text, full);
}

RefPtr<TMXTiledMap> TMXTiledMap::createFromText(const std::string& text, const std::string& full) {
  std::vector<TmxObjectGroup> groups;
  Size mapSize, tileSize;
  MapReader reader(full);
  RefPtr<TMXTiledMap> m = reader.read(text, groups, mapSize, tileSize);
  if (!m) return nullptr;
  reader.sayWarnings();
  m->groups_ = std::move(groups);
  m->mapSize_ = mapSize;
  m->tileSize_ = tileSize;
  m->setContentSize(Size(mapSize.width * tileSize.width, mapSize.height * tileSize.height));
  return m;
}

const TmxObjectGroup* TMXTiledMap::getObjectGroup(const std::string& name) const {
  for (const TmxObjectGroup& g : groups_)
    if (g.name == name) return &g;
  return nullptr;
}

}  // namespace eng
