#include "tools/assets/map_sync.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pugixml.hpp>
#include <sstream>

#include "engine/files.h"

namespace assets {

namespace fs = std::filesystem;

long objectCentreX(const eng::TmxObject& o) { return std::lround(o.x + o.width / 2); }
long objectCentreY(const eng::TmxObject& o) { return std::lround(o.y + o.height / 2); }

namespace {

// Objects of the last syncMapText (for the summary line).
size_t objectCount = 0;
// Property values past this are refused: the game reads them as 32-bit integers.
constexpr double kMaxCoordinate = 1e9;

// The object groups of a map in document order, also inside group layers: as the engine
// lists them.
void objectGroups(pugi::xml_node node, std::vector<pugi::xml_node>& out, int depth = 0) {
  if (depth > eng::TMXTiledMap::kMaxGroupDepth) return;
  for (pugi::xml_node child : node.children()) {
    if (std::string(child.name()) == "objectgroup") out.push_back(child);
    else if (std::string(child.name()) == "group") objectGroups(child, out, depth + 1);
  }
}

pugi::xml_node findGroup(pugi::xml_node map, const std::string& name) {
  std::vector<pugi::xml_node> groups;
  objectGroups(map, groups);
  for (pugi::xml_node g : groups)
    if (name == g.attribute("name").value()) return g;
  return {};
}

// Every custom property of the object with this name, as the engine reads them: from its
// first <properties>, the last one winning, class-typed ones (with members) aside.
std::vector<pugi::xml_node> ownProperties(pugi::xml_node object, const char* name) {
  std::vector<pugi::xml_node> out;
  for (pugi::xml_node p : object.child("properties").children("property"))
    if (std::string(p.attribute("name").value()) == name && !p.child("properties")) out.push_back(p);
  return out;
}

}  // namespace

std::vector<bool> objectsWithOwnXY(const std::string& mapText, const std::string& groupName) {
  pugi::xml_document doc;
  std::vector<bool> out;
  if (!doc.load_buffer(mapText.data(), mapText.size())) return out;
  pugi::xml_node group = findGroup(doc.child("map"), groupName);
  for (pugi::xml_node o : group.children("object"))
    out.push_back(!ownProperties(o, "x").empty() && !ownProperties(o, "y").empty());
  return out;
}

std::vector<MapDisagreement> mapDisagreements(const eng::TmxObjectGroup& group,
                                              const std::vector<bool>& hasOwnXY) {
  std::vector<MapDisagreement> out;
  for (size_t i = 0; i < group.objects.size(); ++i) {
    const eng::TmxObject& o = group.objects[i];
    const long cx = objectCentreX(o), cy = objectCentreY(o);
    // Without properties of its own the engine reads the object's corner for "x" and "y".
    const bool own = i < hasOwnXY.size() ? bool(hasOwnXY[i]) : true;
    const std::string px = own ? o.getString("x") : "", py = own ? o.getString("y") : "";
    const bool agree = own && o.getInt("x", INT32_MIN) == cx && o.getInt("y", INT32_MIN) == cy &&
                       std::to_string(cx) == px && std::to_string(cy) == py;
    if (!agree) out.push_back({i, o.name, cx, cy, px, py});
  }
  return out;
}

bool syncMapText(const std::string& text, const std::string& full, const std::string& groupName,
                 std::string& out, std::vector<std::string>& changes, std::string& error) {
  changes.clear();
  auto fail = [&](const std::string& why) {
    error = why;
    return false;
  };
  // The engine's reading gives each object's box (templates, tile sizes and all) ...
  eng::RefPtr<eng::TMXTiledMap> map = eng::TMXTiledMap::createFromText(text, full);
  if (!map) return fail("it cannot be read as a Tiled map");
  const eng::TmxObjectGroup* group = map->getObjectGroup(groupName);
  if (!group) return fail("it has no object group '" + groupName + "'");

  // ... and the XML keeps everything else as it was written.
  pugi::xml_document doc;
  const unsigned flags = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments;
  if (!doc.load_buffer(text.data(), text.size(), flags)) return fail("it is not well-formed XML");
  pugi::xml_node xmlGroup = findGroup(doc.child("map"), groupName);
  std::vector<pugi::xml_node> objects;
  for (pugi::xml_node o : xmlGroup.children("object")) objects.push_back(o);
  if (objects.size() != group->objects.size())
    return fail("the objects of '" + groupName + "' could not be matched");
  // The game reads the properties as 32-bit integers.
  for (const eng::TmxObject& o : group->objects)
    if (std::fabs(o.x + o.width / 2) > kMaxCoordinate || std::fabs(o.y + o.height / 2) > kMaxCoordinate)
      return fail("object '" + o.name + "' lies further out than a map reaches");

  // Where the file already holds the two properties their values are edited in the text, so
  // the rest of the file stays byte for byte as Tiled wrote it; an object without them gets
  // them through the XML writer (which then writes the whole file in its own layout).
  struct Edit {
    size_t at, length;
    std::string value;
  };
  std::vector<Edit> edits;
  bool rewrite = false;
  const std::vector<MapDisagreement> off =
      mapDisagreements(*group, objectsWithOwnXY(text, groupName));
  for (const MapDisagreement& d : off) {
    pugi::xml_node object = objects[d.index];
    const long values[2] = {d.centreX, d.centreY};
    const char* names[2] = {"x", "y"};
    for (int k = 0; k < 2; ++k) {
      const std::string value = std::to_string(values[k]);
      std::vector<pugi::xml_node> found = ownProperties(object, names[k]);
      if (found.empty()) {
        pugi::xml_node props = object.child("properties");
        if (!props) props = object.prepend_child("properties");
        pugi::xml_node p = props.append_child("property");
        p.append_attribute("name") = names[k];
        p.append_attribute("type") = "int";
        p.append_attribute("value") = value.c_str();
        rewrite = true;
        continue;
      }
      for (pugi::xml_node p : found) {
        // The value attribute's text in the file: inside the element's start tag.
        size_t at = std::string::npos, length = 0;
        if (p.offset_debug() >= 0 && size_t(p.offset_debug()) < text.size()) {
          const size_t start = size_t(p.offset_debug());
          const size_t tagEnd = text.find('>', start);
          for (size_t v = text.find("value=", start); v != std::string::npos && v < tagEnd;
               v = text.find("value=", v + 1)) {
            if (v == 0 || !std::isspace(static_cast<unsigned char>(text[v - 1]))) continue;
            if (v + 7 >= text.size()) break;
            const char quote = text[v + 6];
            const size_t close = text.find(quote, v + 7);
            if ((quote == '"' || quote == '\'') && close < tagEnd) at = v + 7, length = close - at;
            break;
          }
        }
        // The text is edited only where it holds exactly what the XML reader saw.
        const bool plain = at != std::string::npos &&
                           text.compare(at, length, p.attribute("value").value()) == 0 &&
                           std::string(p.attribute("type").value()) == "int";
        if (plain) edits.push_back({at, length, value});
        else rewrite = true;
        if (!p.attribute("type")) p.append_attribute("type");
        p.attribute("type") = "int";
        if (!p.attribute("value")) p.append_attribute("value");
        p.attribute("value") = value.c_str();
      }
    }
    changes.push_back("object '" + d.name + "': x " + (d.propertyX.empty() ? "(none)" : d.propertyX) +
                      " -> " + std::to_string(d.centreX) + ", y " +
                      (d.propertyY.empty() ? "(none)" : d.propertyY) + " -> " +
                      std::to_string(d.centreY));
  }
  if (!rewrite) {
    out = text;
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
    for (const Edit& e : edits) out.replace(e.at, e.length, e.value);
  } else {
    std::ostringstream xml;
    doc.save(xml, " ", pugi::format_default, pugi::encoding_utf8);
    out = xml.str();
  }
  objectCount = objects.size();
  return true;
}

int syncMap(const std::string& file, const std::string& groupName) {
  auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "sweetswap-assets sync-map: %s\n", why.c_str());
    return 2;
  };
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return fail("'" + file + "' is not a readable file");
  if (fs::file_size(file, ec) > eng::TMXTiledMap::kMaxFileBytes)
    return fail("'" + file + "' is larger than a map can be");
  std::stringstream in;
  in << std::ifstream(file, std::ios::binary).rdbuf();
  const std::string text = in.str();
  std::string out, error;
  std::vector<std::string> changes;
  if (!syncMapText(text, fs::absolute(file, ec).string(), groupName, out, changes, error))
    return fail("'" + file + "': " + error);
  for (const std::string& c : changes) std::printf("%s\n", c.c_str());
  const int changed = int(changes.size());
  const size_t total = objectCount;
  if (changed == 0) {
    std::printf("%s: all %zu objects of '%s' already in step\n", file.c_str(), total,
                groupName.c_str());
    return 0;
  }
  // Written beside the map and renamed over it: a failed write leaves the map as it was.
  if (!eng::replaceFile(file, out, error)) return fail(error);
  std::printf("%s: %d of %zu objects of '%s' synced from their positions\n", file.c_str(),
              changed, total, groupName.c_str());
  return 0;
}

}  // namespace assets
