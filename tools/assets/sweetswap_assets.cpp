// sweetswap-assets: what the engine reads from an asset file, and whether an asset folder holds
// everything the game names. For designers and modders; nothing here is used by the game.
//
//   sweetswap-assets inspect FILE           one JSON object on standard output: what the engine
//                                           read from a sheet, animation file, font, particle
//                                           file, Tiled map, image or level file; a refused
//                                           file gives {"error": "..."} and status 2; for a
//                                           level, the cells falling candy cannot fill
//                                           ("--sealed-meant": cut off on purpose)
//   sweetswap-assets sync-map MAP           rewrites the level buttons' "x"/"y" properties in
//                                           the Tiled map MAP from the objects' positions
//   sweetswap-assets check DIR [--overlay O] a table of everything the game names that DIR (with
//                                           the overlay O over it, as the game's --overlay) is
//                                           missing, refuses, or holds in a suspicious form;
//                                           status 1 when something the game needs is missing
//                                           or refused, or a level has a cell falling candy
//                                           cannot fill or cannot be won (board/level_check.h)
//
// A level file is inspected as the level its name gives ("Level/12.json" as level 12); a file
// named otherwise is read as a level from 5 on (every cell code allowed), and says so.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/FillCheck.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/level_check.h"
#include "engine/files.h"
#include "engine/label.h"
#include "engine/particles.h"
#include "engine/plist.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/tmx.h"
#include "screens/asset_manifest.h"
#include "tools/assets/map_sync.h"

namespace fs = std::filesystem;
using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

namespace {

// Every engine log line, kept instead of printed: inspect reports them as warnings or as the
// reason a file was refused, check as the detail of a row.
std::vector<std::string>& captured() {
  // A function-local static is built on first use, so the sink can store lines whenever the engine
  // first logs.
  static std::vector<std::string> lines;
  return lines;
}

// Ignores the stream number, so errors and plain messages end up in one list in the order they
// were logged.
void captureSink(int, const std::string& line) { captured().push_back(line); }

// The folder of the file being inspected.
fs::path& fileDir() {
  static fs::path dir;
  return dir;
}

// Serves as the reason for a refusal, on the footing that a loader logs its complaint last before
// giving up. Empty when nothing was logged.
std::string lastLine() { return captured().empty() ? std::string() : captured().back(); }

// Adds a key to the object the caller has open, so it must run after the loader has logged and
// before EndObject.
void warnings(Writer& w) {
  w.Key("warnings");
  w.StartArray();
  for (const auto& l : captured()) w.String(l.c_str());
  w.EndArray();
}

std::string extension(const std::string& path) {
  std::string e = fs::path(path).extension().string();
  // The lambda takes unsigned char because tolower is undefined for negative values other than
  // EOF, which a signed char above 127 would become. "A.PNG" gives ".png".
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return e;
}

void setRoot(const std::string& root, const std::string& overlay) {
  eng::FileUtils* fu = eng::FileUtils::get();
  fu->setDataRoot(root);
  fu->setOverlay(overlay);
  // Old search paths go first, so the list holds just the manifest's paths, in manifest order,
  // however often this is called.
  fu->clearSearchPaths();
  for (const std::string& p : screens::assetManifest().searchPaths) fu->addSearchPath(p);
}

// --- inspect -------------------------------------------------------------------------------

bool inspectTmx(const std::string& name, Writer& w) {
  auto map = eng::TMXTiledMap::create(name);
  // Like the other inspect functions, it returns false before writing a key. The caller then
  // discards the half-built object and prints an error object instead.
  if (!map) return false;
  w.Key("format");
  w.String("tmx");
  w.Key("groups");
  w.StartArray();
  for (const eng::TmxObjectGroup& g : map->getObjectGroups()) {
    w.StartObject();
    w.Key("name");
    w.String(g.name.c_str());
    w.Key("objects");
    w.StartArray();
    for (const eng::TmxObject& o : g.objects) {
      w.StartObject();
      w.Key("name");
      w.String(o.name.c_str());
      w.Key("type");
      w.String(o.type.c_str());
      w.Key("x");
      w.Double(o.x);
      w.Key("y");
      w.Double(o.y);
      w.Key("width");
      w.Double(o.width);
      w.Key("height");
      w.Double(o.height);
      w.Key("properties");
      w.StartObject();
      for (const auto& [k, v] : o.properties) {
        w.Key(k.c_str());
        w.String(v.c_str());
      }
      w.EndObject();
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  return true;
}

bool inspectFont(const std::string& name, Writer& w) {
  eng::BitmapFont* f = eng::BitmapFont::load(name);
  if (!f) return false;
  w.Key("format");
  w.String("fnt");
  w.Key("glyphs");
  w.Uint64(f->glyphs_.size());
  w.Key("kernings");
  w.Uint64(f->kernings_.size());
  w.Key("lineHeight");
  w.Int(f->lineHeight());
  w.Key("pages");
  w.Uint64(f->pages_.size());
  return true;
}

bool inspectParticle(const std::string& name, Writer& w) {
  auto ps = eng::ParticleSystem::create(name);
  if (!ps) return false;
  w.Key("format");
  w.String("particle");
  w.Key("mode");
  w.String(ps->def().mode == eng::ParticleSystem::Mode::Radius ? "radius" : "gravity");
  w.Key("maxParticles");
  w.Int(ps->def().maxParticles);
  w.Key("duration");
  w.Double(ps->def().duration);
  w.Key("texture");
  // A particle file can load without a texture. The key is still written, with null as its value,
  // so readers of the JSON find the same set of keys.
  if (eng::Texture* t = ps->getTexture()) {
    w.StartObject();
    w.Key("width");
    w.Int(t->getWidth());
    w.Key("height");
    w.Int(t->getHeight());
    w.EndObject();
  } else {
    w.Null();
  }
  return true;
}

bool inspectSheet(const std::string& name, Writer& w) {
  auto* cache = eng::SpriteFrameCache::get();
  // getFrameNames lists the whole cache, so it is emptied first; otherwise frames from another
  // sheet would show up as this file's.
  cache->removeAll();
  if (!cache->addSpriteFramesWithFile(name)) return false;
  w.Key("format");
  w.String("sheet");
  w.Key("frames");
  w.StartObject();
  for (const std::string& n : cache->getFrameNames()) {
    eng::SpriteFrame* f = cache->getSpriteFrameByName(n);
    w.Key(n.c_str());
    w.StartObject();
    eng::Rect r = f->getRect();
    const std::pair<const char*, double> fields[] = {
        {"x", r.origin.x},           {"y", r.origin.y},
        {"width", r.size.width},     {"height", r.size.height},
        {"offsetX", f->getOffset().x}, {"offsetY", f->getOffset().y},
        {"originalWidth", f->getOriginalSize().width},
        {"originalHeight", f->getOriginalSize().height}};
    for (const auto& [k, v] : fields) {
      w.Key(k);
      w.Double(v);
      // Slips "rotated" in right after "height", giving x, y, width, height, rotated, offsetX and
      // so on. strcmp matches the whole key, so "originalHeight" doesn't trigger it a second time.
      if (std::strcmp(k, "height") == 0) {
        w.Key("rotated");
        w.Bool(f->isRotated());
      }
    }
    w.EndObject();
  }
  w.EndObject();
  return true;
}

bool inspectAnimations(const std::string& name, Writer& w) {
  // The frames come from sheets: the ones the file names, else those beside it.
  std::error_code ec;
  // With the error code, a folder that can't be listed yields no entries rather than an exception,
  // and the animation file is still tried.
  for (const auto& entry : fs::directory_iterator(fileDir(), ec)) {
    if (extension(entry.path().string()) != ".plist") continue;
    eng::plist::Value root;
    std::string full, why;
    std::string sibling = entry.path().string();
    // Takes in a sibling property list if it parses and has a "frames" key. The inspected file
    // itself is passed over, as are animation and particle files.
    if (entry.path().filename() != fs::path(name).filename() &&
        eng::plist::load(sibling, root, full, why) && root.get("frames"))
      eng::SpriteFrameCache::get()->addSpriteFramesWithFile(sibling);
  }
  // Drops what the sibling sheets logged, so the warnings and the refusal reason concern the
  // inspected file alone. This has to stay between loading the sheets and loading the animations.
  captured().clear();
  auto* cache = eng::AnimationCache::get();
  cache->removeAll();
  if (!cache->addAnimationsWithFile(name)) return false;
  w.Key("format");
  w.String("animation");
  w.Key("animations");
  w.StartObject();
  for (const std::string& n : cache->getAnimationNames()) {
    eng::Animation* a = cache->getAnimation(n);
    w.Key(n.c_str());
    w.StartObject();
    w.Key("frames");
    w.Uint64(a->getFrames().size());
    w.Key("delayPerUnit");
    w.Double(a->getDelayPerUnit());
    w.Key("loops");
    w.Uint(a->getLoops());
    w.Key("duration");
    w.Double(a->getDuration());
    w.EndObject();
  }
  w.EndObject();
  return true;
}

bool inspectImage(const std::string& name, Writer& w) {
  eng::Texture* t = eng::TextureCache::get()->addImage(name);
  if (!t) return false;
  w.Key("format");
  w.String("image");
  w.Key("width");
  w.Int(t->getWidth());
  w.Key("height");
  w.Int(t->getHeight());
  return true;
}

// Set by inspect's --sealed-meant: the level's cut-off cells are sealed on purpose.
bool sealedMeant = false;

bool inspectLevel(const std::string& name, Writer& w, std::string& error) {
  // The reader applies the rules of the level number (levels 1-4 take their colours from the
  // file): the number of a file named N.json, else those of a later level.
  const std::string stem = fs::path(name).stem().string();
  const bool numbered = !stem.empty() && stem.size() < 6 &&
                        stem.find_first_not_of("0123456789") == std::string::npos;
  const int level = numbered ? std::stoi(stem) : 0;
  GameScene::currentLevelNumber = level ? level : 5;
  if (!LevelReadFromJson::read_Json(name)) {
    error = LevelReadFromJson::lastError;
    return false;
  }
  w.Key("format");
  w.String("level");
  w.Key("level");
  if (level) w.Int(level);
  else w.Null();  // read as a level from 5 on
  w.Key("moves");
  w.Int(LevelReadFromJson::moves);
  w.Key("target");
  w.Int(LevelReadFromJson::target);
  w.Key("gap");
  w.Int(LevelReadFromJson::drawing_Gap);
  w.Key("goals");
  w.StartArray();
  for (int k = 0; k < 22; ++k) {
    if (LevelReadFromJson::target_Values[k] == 0) continue;
    w.StartObject();
    w.Key("kind");
    w.Int(k + 1);
    w.Key("count");
    w.Int(LevelReadFromJson::target_Values[k]);
    w.EndObject();
  }
  w.EndArray();
  // Cells no falling candy reaches while the blockers stand.
  const board::FillReport fill = board::checkLoadedLevel(sealedMeant);
  w.Key("unfillable");
  w.StartArray();
  for (const board::UnfillableCell& c : fill.cells) {
    w.StartObject();
    w.Key("row");
    w.Int(c.row);
    w.Key("column");
    w.Int(c.column);
    w.Key("reason");
    w.String(board::fillReasonText(c.reason));
    w.EndObject();
  }
  w.EndArray();
  return true;
}

// Finds the pack root, points the engine's file lookup at it, then picks a loader by extension.
// Nothing is printed until the outcome is known, so standard output gets exactly one JSON object,
// either the result or an error.
int inspect(const std::string& file) {
  std::error_code ec;
  fs::path path = fs::absolute(file, ec);
  // Uses its own buffer, so a partly written result never reaches the output. It returns 2 so that
  // a caller can write "return error(...)" and end with the right status.
  auto error = [&](const std::string& why) {
    rapidjson::StringBuffer buf;
    Writer w(buf);
    w.StartObject();
    w.Key("error");
    w.String(why.c_str());
    w.EndObject();
    std::printf("%s\n", buf.GetString());
    return 2;
  };
  if (!fs::is_regular_file(path, ec)) return error("'" + file + "' is not a readable file");
  // Names inside the file (pages, sheets, templates, textures) are found as the game finds
  // them: from the root of the pack the file lies in (the folder holding "res"), else beside it.
  fs::path root = path.parent_path();
  // Climbs from the file's folder to the nearest ancestor that holds "res". For
  // /pack/res/ui/a.plist it tries /pack/res/ui, then /pack/res, and stops at /pack, which makes
  // the name res/ui/a.plist.
  for (fs::path p = path.parent_path(); !p.empty(); p = p.parent_path()) {
    if (fs::is_directory(p / "res", ec)) {
      root = p;
      break;
    }
    // The parent of the root folder is the root folder itself, so without this break the loop
    // would never end when no "res" is found.
    if (p == p.root_path()) break;
  }
  // Must come before any loading, because the names below are relative to this root.
  setRoot(root.string(), "");
  std::string name = fs::relative(path, root, ec).string(), ext = extension(name);
  fileDir() = path.parent_path();

  rapidjson::StringBuffer buf;
  Writer w(buf);
  w.StartObject();
  bool ok = false;
  std::string why;
  if (ext == ".tmx") {
    ok = inspectTmx(name, w);
  } else if (ext == ".fnt") {
    ok = inspectFont(name, w);
  } else if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") {
    ok = inspectImage(name, w);
  } else if (ext == ".json") {
    ok = inspectLevel(name, w, why);
  } else if (ext == ".plist") {
    // The three property-list kinds by their keys.
    eng::plist::Value root;
    std::string full;
    // This parse is just for looking at the top-level keys; the chosen inspect function loads the
    // file again by name through the engine's own loader.
    if (!eng::plist::load(name, root, full, why)) return error(full + ": " + why);
    // The order decides when several keys are present: a list with both "frames" and "animations"
    // counts as a sheet.
    if (root.get("frames"))
      ok = inspectSheet(name, w);
    else if (root.get("animations"))
      ok = inspectAnimations(name, w);
    else if (root.get("maxParticles"))
      ok = inspectParticle(name, w);
    else
      return error(path.string() + ": a property list that is no sheet, animation or particle file");
  } else {
    return error("'" + file + "': unknown kind of file (.plist, .fnt, .tmx, .png, .jpg or .json)");
  }
  // why holds the level reader's reason; the other kinds leave theirs in the log, so the last
  // captured line stands in.
  if (!ok) return error(why.empty() ? lastLine() : why);
  warnings(w);
  w.EndObject();
  std::printf("%s\n", buf.GetString());
  return 0;
}

// --- check ---------------------------------------------------------------------------------

struct Row {
  const char* status;  ///< "missing", "refused", "unfillable", "unwinnable" or "suspicious"
  const char* kind;
  std::string name, detail;
};

// Sheet frames shown inside one board cell (84 units, a little more for ice rims).
bool cellFrame(const std::string& n) {
  // rfind with position 0 can match at the start alone, so this is a prefix test: "row_1.png"
  // passes and "arrow.png" doesn't.
  for (const char* p : {"simple", "row", "column", "tandl_", "special_", "stone_", "ice", "tile",
                        "12.png"})
    if (n.rfind(p, 0) == 0) return true;
  return false;
}
// The 84 units of a cell plus 4 for rims. The comparison is strict, so a frame of exactly 88 is
// accepted.
constexpr float kCellLimit = 88.0f;

int check(const std::string& dir, const std::string& overlay) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    std::fprintf(stderr, "sweetswap-assets: '%s' is not a folder\n", dir.c_str());
    return 2;
  }
  if (!overlay.empty() && !fs::is_directory(overlay, ec)) {
    std::fprintf(stderr, "sweetswap-assets: overlay '%s' is not a folder\n", overlay.c_str());
    return 2;
  }
  setRoot(fs::absolute(dir, ec).string(), overlay.empty() ? "" : fs::absolute(overlay, ec).string());
  const screens::AssetManifest& m = screens::assetManifest();
  eng::FileUtils* fu = eng::FileUtils::get();
  std::vector<Row> rows;
  int checked = 0;
  // Loads one thing: missing when no file is found, refused when the loader says no.
  auto load = [&](const char* kind, const std::string& name, auto&& loader) {
    ++checked;
    captured().clear();
    if (!fu->isFileExist(name)) {
      rows.push_back({"missing", kind, name, "no such file"});
      return false;
    }
    if (!loader()) {
      rows.push_back({"refused", kind, name, lastLine()});
      return false;
    }
    for (const std::string& line : captured()) rows.push_back({"suspicious", kind, name, line});
    return true;
  };

  auto* frames = eng::SpriteFrameCache::get();
  frames->removeAll();
  eng::AnimationCache::get()->removeAll();
  std::vector<std::string> sheetsMissing;
  for (const std::string& s : m.sheets)
    if (!load("sheet", s, [&] { return frames->addSpriteFramesWithFile(s); }))
      sheetsMissing.push_back(s);
  for (const std::string& f : m.frames) {
    ++checked;
    eng::SpriteFrame* fr = frames->getSpriteFrameByName(f);
    if (!fr) {
      std::string why = "in no loaded sheet";
      if (!sheetsMissing.empty()) why += " (not loaded: " + sheetsMissing.front() +
                                         (sheetsMissing.size() > 1 ? ", ..." : "") + ")";
      rows.push_back({"missing", "frame", f, why});
    } else if (cellFrame(f) && (fr->getOriginalSize().width > kCellLimit ||
                                fr->getOriginalSize().height > kCellLimit)) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "%g x %g is larger than a board cell (%g)",
                    fr->getOriginalSize().width, fr->getOriginalSize().height, kCellLimit);
      rows.push_back({"suspicious", "frame", f, buf});
    }
  }
  for (const std::string& a : m.animationFiles)
    load("animations", a, [&] { return eng::AnimationCache::get()->addAnimationsWithFile(a); });
  for (const std::string& a : m.animations) {
    ++checked;
    if (!eng::AnimationCache::get()->getAnimation(a))
      rows.push_back({"missing", "animation", a, "in no loaded animation file"});
  }
  for (const std::string& i : m.images)
    load("image", i, [&] { return eng::TextureCache::get()->addImage(i) != nullptr; });
  for (const auto& f : m.fonts) {
    eng::BitmapFont* font = nullptr;
    if (!load("font", f.file, [&] { return (font = eng::BitmapFont::load(f.file)) != nullptr; }))
      continue;
    std::string lacking;
    for (char c : f.chars)
      if (!font->glyph(uint32_t(static_cast<unsigned char>(c)))) lacking += c;
    if (!lacking.empty())
      rows.push_back({"suspicious", "font", f.file, "no glyph for \"" + lacking + "\", which the game shows"});
  }
  for (const std::string& p : m.particles)
    load("particles", p, [&] { return eng::ParticleSystem::create(p) != nullptr; });
  for (const std::string& s : m.sounds)
    load("sound", s, [&] {
      std::vector<uint8_t> d = fu->getDataFromFile(s);
      bool ogg = d.size() > 4 && std::memcmp(d.data(), "OggS", 4) == 0;
      bool wav = d.size() > 12 && std::memcmp(d.data(), "RIFF", 4) == 0 &&
                 std::memcmp(d.data() + 8, "WAVE", 4) == 0;
      if (!ogg && !wav) captured().push_back("neither Ogg Vorbis nor WAVE");
      return ogg || wav;
    });
  for (const std::string& t : m.maps) {
    eng::RefPtr<eng::TMXTiledMap> map;
    if (!load("map", t, [&] { return (map = eng::TMXTiledMap::create(t)) != nullptr; })) continue;
    const eng::TmxObjectGroup* g = map->getObjectGroup(m.mapObjectGroup);
    if (!g) {
      rows.push_back({"missing", "map", t, "no object group '" + m.mapObjectGroup + "'"});
      continue;
    }
    for (int i = 1; i <= m.mapLevels; ++i)
      if (!g->getObject(std::to_string(i)))
        rows.push_back({"missing", "map", t, "no level button object '" + std::to_string(i) + "'"});
    // A button moved in Tiled but not synced: the game still puts it where its properties say.
    const std::vector<uint8_t> bytes = fu->getDataFromFile(t);
    const std::vector<bool> own =
        assets::objectsWithOwnXY(std::string(bytes.begin(), bytes.end()), m.mapObjectGroup);
    for (const assets::MapDisagreement& d : assets::mapDisagreements(*g, own))
      rows.push_back({"suspicious", "map", t,
                      "object '" + d.name + "' is centred at (" + std::to_string(d.centreX) + ", " +
                          std::to_string(d.centreY) + ") but its \"x\"/\"y\" properties say (" +
                          (d.propertyX.empty() ? "none" : d.propertyX) + ", " +
                          (d.propertyY.empty() ? "none" : d.propertyY) +
                          "): run sweetswap-assets sync-map on the map"});
  }
  // Levels: the file format (the schema beside the levels), what the game refuses, the cells
  // falling candy cannot fill and what cannot be won, all from the one level check.
  const std::string schemaName = "Level/level.schema.json";
  std::string schema;
  ++checked;
  if (!fu->isFileExist(schemaName)) rows.push_back({"missing", "schema", schemaName, "no such file"});
  else schema = fu->getStringFromFile(schemaName);
  for (int level = 1; level <= m.mapLevels; ++level) {
    std::string file = LevelReadFromJson::fileName(level);
    GameScene::currentLevelNumber = level;
    ++checked;
    if (!fu->isFileExist(file)) {
      rows.push_back({"missing", "level", file, "no such file"});
      continue;
    }
    if (!LevelReadFromJson::read_Json(file)) {
      rows.push_back({"refused", "level", file, LevelReadFromJson::lastError});
      continue;
    }
    for (const board::LevelProblem& p :
         board::checkLevelText(fu->getStringFromFile(file), level, schema)) {
      const char* status = p.kind == "schema" || p.kind == "refused" ? "refused"
                           : p.kind == "fill"                        ? "unfillable"
                                                                     : "unwinnable";
      rows.push_back({status, "level", file, p.message});
    }
  }

  int missing = 0, refused = 0, unfillable = 0, unwinnable = 0, suspicious = 0;
  if (!rows.empty()) std::printf("%-10s  %-10s  %-40s  %s\n", "status", "kind", "name", "detail");
  for (const Row& r : rows) {
    std::printf("%-10s  %-10s  %-40s  %s\n", r.status, r.kind, r.name.c_str(), r.detail.c_str());
    missing += r.status[0] == 'm';
    refused += r.status[0] == 'r';
    unfillable += std::strcmp(r.status, "unfillable") == 0;
    unwinnable += std::strcmp(r.status, "unwinnable") == 0;
    suspicious += r.status[0] == 's';
  }
  std::printf("%d names checked: %d missing, %d refused, %d unfillable, %d unwinnable, "
              "%d suspicious\n", checked, missing, refused, unfillable, unwinnable, suspicious);
  return missing + refused + unfillable + unwinnable > 0 ? 1 : 0;
}

#ifndef SWEETSWAP_VERSION
#define SWEETSWAP_VERSION "unknown"
#endif

int usage(const char* why) {
  if (why) std::fprintf(stderr, "sweetswap-assets: %s\n", why);
  std::fprintf(why ? stderr : stdout,
               "usage: sweetswap-assets inspect FILE [--sealed-meant]\n"
               "       sweetswap-assets check DIR [--overlay DIR]\n"
               "       sweetswap-assets sync-map MAP\n"
               "       sweetswap-assets --version\n");
  if (!why)
    std::printf("exit statuses: 0 done (check: nothing the game needs is missing, refused or "
                "unfillable); 1 check found something missing, refused or unfillable; 2 a bad "
                "command line, or a file that cannot be read\n");
  return why ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  eng::setLogSink(captureSink);
  if (args.empty()) return usage("no command");
  if (args[0] == "--help" || args[0] == "-h") return usage(nullptr);
  if (args[0] == "--version" && args.size() == 1) {
    std::printf("sweetswap-assets %s\n", SWEETSWAP_VERSION);
    return 0;
  }
  if (args[0] == "inspect") {
    if (args.size() == 3 && args[2] == "--sealed-meant") sealedMeant = true;
    else if (args.size() != 2) return usage("inspect takes one file and, optionally, --sealed-meant");
    return inspect(args[1]);
  }
  if (args[0] == "sync-map") {
    if (args.size() != 2) return usage("sync-map takes one map file");
    return assets::syncMap(args[1], screens::assetManifest().mapObjectGroup);
  }
  if (args[0] == "check") {
    if (args.size() == 2) return check(args[1], "");
    if (args.size() == 4 && args[2] == "--overlay") return check(args[1], args[3]);
    return usage("check takes a folder and, optionally, --overlay DIR");
  }
  return usage(("unknown command '" + args[0] + "'").c_str());
}
