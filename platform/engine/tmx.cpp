// TMX maps: the map's size and its object groups (tile layers are not used by the game).
//
// Tiled measures object y downwards from the top of the map; the map node is y up like the rest
// of the scene, so an object's "y" property is turned into the distance of its bottom edge from
// the bottom of the map (map height in pixels - y - height). Custom <property> values are kept as
// written and win over the attributes of the same name.
#include "tmx.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>

#include "files.h"

namespace eng {

int TmxObject::getInt(const std::string& key, int def) const {
  auto it = properties.find(key);
  if (it == properties.end()) return def;
  const char* s = it->second.c_str();
  char* end = nullptr;
  double d = std::strtod(s, &end);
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

namespace {

std::string formatNumber(double v) {
  char buf[64];
  if (v == std::floor(v) && std::fabs(v) < 1e15)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else
    std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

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

}  // namespace

RefPtr<TMXTiledMap> TMXTiledMap::create(const std::string& tmxFile) {
  FileUtils* fu = FileUtils::get();
  std::string full = fu->fullPathForFilename(tmxFile);
  if (full.empty()) {
    logError("tiled map '" + tmxFile + "': file not found");
    return nullptr;
  }
  auto fail = [&](const std::string& why) -> RefPtr<TMXTiledMap> {
    logError("tiled map '" + full + "': " + why);
    return nullptr;
  };
  std::string text = fu->getStringFromFile(full);
  if (text.empty()) return fail("file is empty or unreadable");
  pugi::xml_document doc;
  pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size());
  if (!r) return fail("XML error at byte " + std::to_string(r.offset) + ": " + r.description());
  pugi::xml_node map = doc.child("map");
  if (!map) return fail("no <map> element");
  int w = 0, h = 0, tw = 0, th = 0;
  if (!positiveInt(map, "width", w) || !positiveInt(map, "height", h) ||
      !positiveInt(map, "tilewidth", tw) || !positiveInt(map, "tileheight", th))
    return fail("<map> needs positive width, height, tilewidth and tileheight");

  RefPtr<TMXTiledMap> m(new TMXTiledMap());
  m->mapSize_ = Size(float(w), float(h));
  m->tileSize_ = Size(float(tw), float(th));
  const double mapHeightPx = double(h) * double(th);
  for (pugi::xml_node g = map.child("objectgroup"); g; g = g.next_sibling("objectgroup")) {
    TmxObjectGroup group;
    group.name = g.attribute("name").value();
    for (pugi::xml_node o = g.child("object"); o; o = o.next_sibling("object")) {
      TmxObject obj;
      obj.name = o.attribute("name").value();
      double x = o.attribute("x").as_double(0.0);
      double y = o.attribute("y").as_double(0.0);
      double ow = o.attribute("width").as_double(0.0);
      double oh = o.attribute("height").as_double(0.0);
      obj.properties["x"] = formatNumber(x);
      obj.properties["y"] = formatNumber(mapHeightPx - y - oh);
      if (o.attribute("width")) obj.properties["width"] = formatNumber(ow);
      if (o.attribute("height")) obj.properties["height"] = formatNumber(oh);
      if (pugi::xml_attribute t = o.attribute("type")) obj.properties["type"] = t.value();
      for (pugi::xml_node p = o.child("properties").child("property"); p;
           p = p.next_sibling("property")) {
        std::string key = p.attribute("name").value();
        if (key.empty()) continue;
        // Multi-line values are written as the element's text.
        pugi::xml_attribute v = p.attribute("value");
        obj.properties[key] = v ? v.value() : p.child_value();
      }
      group.objects.push_back(std::move(obj));
    }
    m->groups_.push_back(std::move(group));
  }
  m->setContentSize(Size(float(w) * float(tw), float(h) * float(th)));
  return m;
}

const TmxObjectGroup* TMXTiledMap::getObjectGroup(const std::string& name) const {
  for (const TmxObjectGroup& g : groups_)
    if (g.name == name) return &g;
  return nullptr;
}

}  // namespace eng
