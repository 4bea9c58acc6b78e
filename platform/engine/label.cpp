// BMFont reader (text and XML flavours) and bitmap-font label layout.
//
// Text: lines of "tag key=value key=\"quoted value\" ...": info, common (lineHeight, base), page
// (id, file, relative to the .fnt), chars, char (id x y width height xoffset yoffset xadvance
// page), kernings, kerning (first second amount). XML: the same tags as elements with the same
// attributes (<font><common/><pages><page/></pages><chars><char/></chars><kernings>...), which
// several font tools write; both become the same list of records. The binary flavour is refused.
// Glyph rectangles use the page's top-left origin; yoffset is measured down from the top of the
// line.
#include "label.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include <pugixml.hpp>

#include "files.h"
#include "plist.h"
#include "renderer.h"

namespace eng {

namespace {

std::unordered_map<std::string, RefPtr<BitmapFont>>& fontCache() {
  static auto* cache = new std::unordered_map<std::string, RefPtr<BitmapFont>>();
  return *cache;
}

}  // namespace

void BitmapFont::removeAll() { fontCache().clear(); }

namespace {

// Splits one line into its tag and key/value pairs. Quoted values may hold spaces.
struct FntLine {
  std::string tag;
  std::unordered_map<std::string, std::string> values;
  bool has(const char* k) const { return values.count(k) != 0; }
  // An integer value; false when missing or not a number.
  bool getInt(const char* k, int& out) const {
    auto it = values.find(k);
    if (it == values.end()) return false;
    const char* s = it->second.c_str();
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (end == s || v < -1000000 || v > 1000000) return false;
    out = int(v);
    return true;
  }
};

FntLine splitLine(const std::string& line) {
  FntLine out;
  size_t i = 0, n = line.size();
  auto skipSpace = [&] {
    while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
  };
  skipSpace();
  while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') out.tag += line[i++];
  while (true) {
    skipSpace();
    if (i >= n) break;
    std::string key;
    while (i < n && line[i] != '=' && line[i] != ' ' && line[i] != '\t') key += line[i++];
    std::string value;
    if (i < n && line[i] == '=') {
      ++i;
      if (i < n && line[i] == '"') {
        ++i;
        while (i < n && line[i] != '"') value += line[i++];
        if (i < n) ++i;
      } else {
        while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') value += line[i++];
      }
    }
    if (!key.empty()) out.values[key] = value;
  }
  return out;
}

// The records of an XML font, in document order, as if they were text lines. False when the
// text is not XML with a <font> root.
bool xmlLines(const std::string& text, std::vector<FntLine>& out, std::string& why) {
  pugi::xml_document doc;
  pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size());
  if (!r) {
    why = "XML error at byte " + std::to_string(r.offset) + ": " + r.description();
    return false;
  }
  pugi::xml_node font = doc.child("font");
  if (!font) {
    why = "no <font> element (not a BMFont XML file?)";
    return false;
  }
  auto add = [&](pugi::xml_node n) {
    FntLine l;
    l.tag = n.name();
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
      l.values[a.name()] = a.value();
    out.push_back(std::move(l));
  };
  for (pugi::xml_node n = font.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    add(n);  // info, common, pages, chars, kernings
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element) add(c);  // page, char, kerning
  }
  return true;
}

// Decodes UTF-8; malformed bytes are dropped.
std::vector<uint32_t> decodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len;
    uint32_t cp;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xe0) == 0xc0) {
      cp = c & 0x1f;
      len = 2;
    } else if ((c & 0xf0) == 0xe0) {
      cp = c & 0x0f;
      len = 3;
    } else if ((c & 0xf8) == 0xf0) {
      cp = c & 0x07;
      len = 4;
    } else {
      ++i;
      continue;
    }
    if (i + len > n) break;
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xc0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3f);
    }
    if (!ok) {
      ++i;
      continue;
    }
    // Overlong forms and surrogates are not characters.
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp >= kMin[len] && cp <= 0x10ffff && !(cp >= 0xd800 && cp <= 0xdfff)) out.push_back(cp);
    i += len;
  }
  return out;
}

}  // namespace

// The largest font description read (ours is some 20 KB); a larger file is refused unread.
constexpr size_t kMaxFontFileBytes = size_t(4) << 20;

BitmapFont* BitmapFont::load(const std::string& fntFile) {
  FileUtils* fu = FileUtils::get();
  std::string full = fu->fullPathForFilename(fntFile);
  if (full.empty()) {
    logError("font '" + fntFile + "': file not found");
    return nullptr;
  }
  auto cached = fontCache().find(full);
  if (cached != fontCache().end()) return cached->second;

  auto fail = [&](const std::string& why) -> BitmapFont* {
    logError("font '" + full + "': " + why);
    return nullptr;
  };
  std::string text, error;
  if (!readFileCapped(full, kMaxFontFileBytes, text, error)) return fail("file " + error);
  if (text.empty()) return fail("file is empty");

  // The three flavours: binary ("BMF" and a version byte), XML, text.
  if (text.size() >= 4 && text.compare(0, 3, "BMF") == 0 && text[3] > 0 && text[3] < 32)
    return fail("binary BMFont files are not supported; export the font as text or XML");
  size_t first = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  bool xml = first != std::string::npos && text[first] == '<';
  std::vector<FntLine> lines;
  if (xml) {
    std::string why;
    if (!xmlLines(text, lines, why)) return fail(why);
  } else {
    std::istringstream in(text);
    for (std::string raw; std::getline(in, raw);) lines.push_back(splitLine(raw));
  }
  // Where a record is named in messages: a line of a text font, an element of an XML one.
  const char* unit = xml ? "element " : "line ";

  RefPtr<BitmapFont> font(new BitmapFont());
  bool haveCommon = false;
  int pageCount = 1;
  std::vector<std::string> pageFiles;
  int lineNo = 0;
  for (FntLine& l : lines) {
    ++lineNo;
    if (l.tag == "common") {
      if (!l.getInt("lineHeight", font->lineHeight_) || font->lineHeight_ <= 0)
        return fail(unit + std::to_string(lineNo) + ": missing or bad lineHeight");
      l.getInt("base", font->base_);
      if (l.getInt("pages", pageCount) && (pageCount < 1 || pageCount > 64))
        return fail(unit + std::to_string(lineNo) + ": bad page count");
      haveCommon = true;
    } else if (l.tag == "page") {
      int id = -1;
      if (!l.getInt("id", id) || id < 0 || id >= 64 || !l.has("file") || l.values["file"].empty())
        return fail(unit + std::to_string(lineNo) + ": bad page line");
      if (pageFiles.size() <= size_t(id)) pageFiles.resize(id + 1);
      pageFiles[id] = l.values["file"];
    } else if (l.tag == "char") {
      Glyph g;
      if (!l.getInt("id", g.id) || g.id < 0 || !l.getInt("x", g.x) || !l.getInt("y", g.y) ||
          !l.getInt("width", g.width) || !l.getInt("height", g.height) || g.width < 0 ||
          g.height < 0 || !l.getInt("xadvance", g.xadvance))
        return fail(unit + std::to_string(lineNo) + ": bad char line");
      l.getInt("xoffset", g.xoffset);
      l.getInt("yoffset", g.yoffset);
      l.getInt("page", g.page);
      font->glyphs_[uint32_t(g.id)] = g;
    } else if (l.tag == "kerning") {
      int first = 0, second = 0, amount = 0;
      if (!l.getInt("first", first) || !l.getInt("second", second) || !l.getInt("amount", amount))
        return fail(unit + std::to_string(lineNo) + ": bad kerning line");
      font->kernings_[(uint64_t(uint32_t(first)) << 32) | uint32_t(second)] = amount;
    }
    // info, chars, kernings and unknown tags carry nothing we need.
  }
  if (!haveCommon) return fail("no \"common\" record (not a BMFont file?)");
  if (pageFiles.empty()) return fail("no \"page\" line");
  if (font->glyphs_.empty()) return fail("no glyphs");
  for (size_t i = 0; i < pageFiles.size(); ++i) {
    if (pageFiles[i].empty()) return fail("page " + std::to_string(i) + " is not named");
    std::string why;
    std::string page = fu->fullPathForReference(full, pageFiles[i], true, why);
    if (page.empty()) return fail("page image " + why);
    Texture* t = TextureCache::get()->addImage(page);
    if (!t) return fail("page image '" + pageFiles[i] + "' cannot be loaded");
    font->pages_.emplace_back(t);
  }
  // Glyphs on a page that does not exist or reaching outside their page would draw garbage.
  for (auto it = font->glyphs_.begin(); it != font->glyphs_.end();) {
    const Glyph& g = it->second;
    bool bad = g.page < 0 || size_t(g.page) >= font->pages_.size();
    if (!bad) {
      Texture* t = font->pages_[g.page];
      bad = g.x < 0 || g.y < 0 || g.x + g.width > t->getWidth() || g.y + g.height > t->getHeight();
    }
    if (bad) {
      logError("font '" + full + "': glyph " + std::to_string(g.id) +
               " lies outside its page; dropped");
      it = font->glyphs_.erase(it);
    } else {
      ++it;
    }
  }
  fontCache()[full] = font;
  return font;
}

const BitmapFont::Glyph* BitmapFont::glyph(uint32_t codepoint) const {
  auto it = glyphs_.find(codepoint);
  return it == glyphs_.end() ? nullptr : &it->second;
}

int BitmapFont::kerning(uint32_t first, uint32_t second) const {
  auto it = kernings_.find((uint64_t(first) << 32) | second);
  return it == kernings_.end() ? 0 : it->second;
}

Texture* BitmapFont::page(int i) const {
  return i >= 0 && size_t(i) < pages_.size() ? pages_[i].get() : nullptr;
}

// --- Label ---------------------------------------------------------------------------------

Label::Label() { anchor_ = Vec2(0.5f, 0.5f); }

RefPtr<Label> Label::createWithBMFont(const std::string& fntFile, const std::string& text,
                                      TextAlign align) {
  RefPtr<Label> l(new Label());
  l->font_ = BitmapFont::load(fntFile);
  l->text_ = text;
  l->align_ = align;
  l->layout();
  return l;
}

void Label::setString(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  layout();
}

void Label::setAlignment(TextAlign a) {
  if (a == align_) return;
  align_ = a;
  layout();
}

void Label::layout() {
  quads_.clear();
  quadPages_.clear();
  if (!font_) {
    setContentSize(Size());
    return;
  }
  // Lines of codepoints, then the width of each (the pen position after its last glyph).
  std::vector<std::vector<uint32_t>> lines(1);
  for (uint32_t cp : decodeUtf8(text_)) {
    if (cp == '\n')
      lines.emplace_back();
    else if (cp != '\r')
      lines.back().push_back(cp);
  }
  std::vector<float> widths;
  float widest = 0.0f;
  for (const auto& line : lines) {
    float pen = 0.0f;
    uint32_t prev = 0;
    for (uint32_t cp : line) {
      const BitmapFont::Glyph* g = font_->glyph(cp);
      if (!g) continue;
      if (prev) pen += float(font_->kerning(prev, cp));
      pen += float(g->xadvance);
      prev = cp;
    }
    widths.push_back(pen);
    widest = std::max(widest, pen);
  }
  const float lh = float(font_->lineHeight());
  const float height = lh * float(lines.size());
  for (size_t li = 0; li < lines.size(); ++li) {
    float pen = 0.0f;
    if (align_ == TextAlign::Center) pen = (widest - widths[li]) * 0.5f;
    if (align_ == TextAlign::Right) pen = widest - widths[li];
    const float top = height - lh * float(li);
    uint32_t prev = 0;
    for (uint32_t cp : lines[li]) {
      const BitmapFont::Glyph* g = font_->glyph(cp);
      if (!g) continue;
      if (prev) pen += float(font_->kerning(prev, cp));
      prev = cp;
      if (g->width > 0 && g->height > 0) {
        Texture* t = font_->page(g->page);
        float tw = float(t->getWidth()), th = float(t->getHeight());
        float x0 = pen + float(g->xoffset), x1 = x0 + float(g->width);
        float y1 = top - float(g->yoffset), y0 = y1 - float(g->height);
        float u0 = float(g->x) / tw, u1 = float(g->x + g->width) / tw;
        float v0 = float(g->y) / th, v1 = float(g->y + g->height) / th;
        Quad q;
        q.bl = {x0, y0, u0, v1, 0xffffffffu};
        q.br = {x1, y0, u1, v1, 0xffffffffu};
        q.tl = {x0, y1, u0, v0, 0xffffffffu};
        q.tr = {x1, y1, u1, v0, 0xffffffffu};
        quads_.push_back(q);
        quadPages_.push_back(g->page);
      }
      pen += float(g->xadvance);
    }
  }
  setContentSize(Size(widest, height));
}

void Label::draw(Renderer& renderer, const Affine& m) {
  if (!font_ || quads_.empty()) return;
  const uint32_t rgba = packColor(color_, opacity_);
  std::vector<Quad> world(quads_);
  for (Quad& q : world)
    for (QuadVertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
      Vec2 p = m.apply(Vec2(v->x, v->y));
      v->x = p.x;
      v->y = p.y;
      v->rgba = rgba;
    }
  // One call per run of glyphs on the same page.
  size_t start = 0;
  for (size_t i = 1; i <= world.size(); ++i) {
    if (i == world.size() || quadPages_[i] != quadPages_[start]) {
      renderer.drawQuads(font_->page(quadPages_[start]), blend_, &world[start], int(i - start));
      start = i;
    }
  }
}

}  // namespace eng
