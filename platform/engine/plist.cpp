// Property-list reader on top of pugixml, plus the small text helpers the loaders share.
#include "plist.h"

#include <zlib.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>

#include "files.h"

namespace eng::plist {

// Scans the entries in file order, so when a key occurs twice the first one wins. The returned
// pointer points into this value's own dict and is good only until that vector is changed or
// destroyed.
const Value* Value::get(const std::string& key) const {
  if (type != Type::Dict) return nullptr;
  for (const auto& [k, v] : dict)
    if (k == key) return &v;
  return nullptr;
}

std::string Value::asString(const std::string& def) const {
  switch (type) {
    case Type::String:
    case Type::Data:
    case Type::Date:
      return text;
    case Type::Integer:
    case Type::Bool:
      // The cast drops any fraction, so an integer element written as "3.7" reads back as "3"; a
      // bool comes out as "1" or "0".
      return std::to_string(static_cast<long long>(number));
    case Type::Real: {
      char buf[64];
      // "%g" keeps six significant digits: 0.5 gives "0.5", but 1234567 gives "1.23457e+06". Use
      // asNumber where the full precision matters.
      std::snprintf(buf, sizeof buf, "%g", number);
      return buf;
    }
    default:
      return def;
  }
}

double Value::asNumber(double def) const {
  switch (type) {
    case Type::Real:
    case Type::Integer:
    case Type::Bool:
      return number;
    case Type::String: {
      const char* s = text.c_str();
      char* end = nullptr;
      double d = std::strtod(s, &end);
      // Nothing was converted, as with empty text or a word.
      if (end == s) return def;
      while (*end && std::isspace(static_cast<unsigned char>(*end))) ++end;
      // The whole string has to be the number: "12 " gives 12, while "12px" gives def.
      return *end ? def : d;
    }
    default:
      return def;
  }
}

int Value::asInt(int def) const {
  double d = asNumber(static_cast<double>(def));
  // The range is tested before the cast because converting a double that does not fit an int is
  // undefined behaviour. Fractions are then cut toward zero, so 2.9 gives 2.
  if (!(d > -2147483648.0 && d < 2147483648.0)) return def;  // also catches NaN
  return static_cast<int>(d);
}

bool Value::asBool(bool def) const {
  switch (type) {
    case Type::Bool:
    case Type::Integer:
    case Type::Real:
      return number != 0.0;
    case Type::String:
      if (text == "true" || text == "yes" || text == "YES" || text == "1") return true;
      if (text == "false" || text == "no" || text == "NO" || text == "0") return false;
      return def;
    default:
      return def;
  }
}

namespace {

std::string stripSpace(const char* s) {
  std::string out;
  for (; *s; ++s)
    if (!std::isspace(static_cast<unsigned char>(*s))) out += *s;
  return out;
}

bool readNumber(const char* s, bool integer, double& out) {
  while (*s && std::isspace(static_cast<unsigned char>(*s))) ++s;
  char* end = nullptr;
  out = integer ? static_cast<double>(std::strtoll(s, &end, 10)) : std::strtod(s, &end);
  if (end == s) return false;
  // Integers written as "3.0" by some tools: accept them as reals.
  if (integer && (*end == '.' || *end == 'e' || *end == 'E')) out = std::strtod(s, &end);
  while (*end && std::isspace(static_cast<unsigned char>(*end))) ++end;
  return *end == '\0';
}

// Depth guard: property lists in our formats are a few levels deep; a hostile file must not
// overflow the stack.
constexpr int kMaxDepth = 64;

// Turns one element into a Value by its tag and calls itself for the children of dicts and arrays.
// The innermost failure sets `error`, and the callers above pass it up unchanged; `out` may then
// be partly filled.
bool readValue(const pugi::xml_node& node, Value& out, std::string& error, int depth) {
  if (depth > kMaxDepth) {
    error = "nesting too deep";
    return false;
  }
  const std::string tag = node.name();
  if (tag == "dict") {
    out.type = Value::Type::Dict;
    std::string key;
    // Kept apart from `key` because an empty <key> is a valid key, so key.empty() could not tell
    // whether one is waiting for its value.
    bool haveKey = false;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
      // Only elements count; text or comments between them are passed over.
      if (c.type() != pugi::node_element) continue;
      if (std::strcmp(c.name(), "key") == 0) {
        if (haveKey) {
          error = "key '" + key + "' has no value";
          return false;
        }
        key = c.child_value();
        haveKey = true;
        continue;
      }
      if (!haveKey) {
        error = std::string("<") + c.name() + "> in a dict without a <key>";
        return false;
      }
      Value v;
      if (!readValue(c, v, error, depth + 1)) return false;
      // Entries are appended without looking for an equal key, which keeps file order and leaves
      // duplicates to get().
      out.dict.push_back(Value::Entry{std::move(key), std::move(v)});
      // A moved-from string has an unspecified value, so it is put back to a known one.
      key.clear();
      haveKey = false;
    }
    // Catches a <key> at the very end of the dict; one followed by another <key> is caught inside
    // the loop.
    if (haveKey) {
      error = "key '" + key + "' has no value";
      return false;
    }
    return true;
  }
  if (tag == "array") {
    out.type = Value::Type::Array;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      Value v;
      if (!readValue(c, v, error, depth + 1)) return false;
      out.array.push_back(std::move(v));
    }
    return true;
  }
  if (tag == "string") {
    out.type = Value::Type::String;
    out.text = node.child_value();
    return true;
  }
  if (tag == "date") {
    out.type = Value::Type::Date;
    out.text = node.child_value();
    return true;
  }
  if (tag == "data") {
    out.type = Value::Type::Data;
    out.text = stripSpace(node.child_value());
    return true;
  }
  if (tag == "true" || tag == "false") {
    out.type = Value::Type::Bool;
    out.number = tag == "true" ? 1.0 : 0.0;
    return true;
  }
  if (tag == "real" || tag == "integer") {
    bool integer = tag == "integer";
    out.type = integer ? Value::Type::Integer : Value::Type::Real;
    if (!readNumber(node.child_value(), integer, out.number)) {
      error = "<" + tag + "> '" + node.child_value() + "' is not a number";
      return false;
    }
    return true;
  }
  error = "unknown element <" + tag + ">";
  return false;
}

}  // namespace

bool parse(const std::string& text, Value& out, std::string& error) {
  // Resets the result first, so nothing from an earlier parse mixes with the new tree, and the old
  // contents are gone even when parsing fails.
  out = Value();
  pugi::xml_document doc;
  pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size());
  if (!r) {
    error = std::string("XML error at byte ") + std::to_string(r.offset) + ": " + r.description();
    return false;
  }
  pugi::xml_node root = doc.document_element();
  if (!root) {
    error = "empty document";
    return false;
  }
  // The <plist> wrapper is optional: a bare <dict> or other value as the root is read directly.
  // Inside a wrapper only the first element is used.
  if (std::strcmp(root.name(), "plist") == 0) {
    pugi::xml_node first;
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element) {
        first = c;
        break;
      }
    if (!first) {
      error = "<plist> is empty";
      return false;
    }
    root = first;
  }
  return readValue(root, out, error, 0);
}

bool load(const std::string& file, Value& out, std::string& fullPath, std::string& error) {
  // Set before the file is read, so after a read or parse error the caller still has the resolved
  // path for its message.
  fullPath = FileUtils::get()->fullPathForFilename(file);
  if (fullPath.empty()) {
    error = "file not found";
    return false;
  }
  // Sheets and particle files with their picture inside stay far below this.
  constexpr size_t kMaxPlistBytes = size_t(16) << 20;
  std::string text, why;
  if (!readFileCapped(fullPath, kMaxPlistBytes, text, why)) {
    error = "file " + why;
    return false;
  }
  if (text.empty()) {
    error = "file is empty";
    return false;
  }
  return parse(text, out, error);
}

// Braces, commas and white space all count as plain separators, so "{{1,2},{3,4}}" and "1 2 3 4"
// give the same four numbers. On false, `out` may already hold the first few.
bool parseNumbers(const std::string& text, float* out, int count) {
  int n = 0;
  const char* s = text.c_str();
  while (*s) {
    char c = *s;
    if (c == '{' || c == '}' || c == ',' || std::isspace(static_cast<unsigned char>(c))) {
      ++s;
      continue;
    }
    char* end = nullptr;
    double d = std::strtod(s, &end);
    // The count is checked before the store, so `out` is never written past `count`. strtod also
    // accepts "inf" and "nan", which isfinite turns away.
    if (end == s || n >= count || !std::isfinite(d) || std::fabs(d) > 1e7) return false;
    out[n++] = static_cast<float>(d);
    s = end;
  }
  return n == count;
}

bool parseRect(const std::string& text, Rect& out) {
  // Parsed into a local array first, so `out` keeps its old value on failure; parseVec2 and
  // parseSize do the same.
  float v[4];
  if (!parseNumbers(text, v, 4)) return false;
  out = Rect(v[0], v[1], v[2], v[3]);
  return true;
}

bool parseVec2(const std::string& text, Vec2& out) {
  float v[2];
  if (!parseNumbers(text, v, 2)) return false;
  out = Vec2(v[0], v[1]);
  return true;
}

bool parseSize(const std::string& text, Size& out) {
  float v[2];
  if (!parseNumbers(text, v, 2)) return false;
  out = Size(v[0], v[1]);
  return true;
}

// Each character adds six bits to `acc`, and a byte is taken off whenever eight or more are
// waiting. "TWE=" has the values 19, 22 and 4: after two characters 1238 >> 4 gives 77 ("M"),
// after the third 79236 >> 2 masked to eight bits gives 97 ("a"), and "=" ends the loop. Bits left
// over are dropped.
bool decodeBase64(const std::string& text, std::vector<uint8_t>& out) {
  out.clear();
  uint32_t acc = 0;
  int bits = 0;
  for (char ch : text) {
    int v;
    if (ch >= 'A' && ch <= 'Z')
      v = ch - 'A';
    else if (ch >= 'a' && ch <= 'z')
      v = ch - 'a' + 26;
    else if (ch >= '0' && ch <= '9')
      v = ch - '0' + 52;
    else if (ch == '+')
      v = 62;
    else if (ch == '/')
      v = 63;
    else if (ch == '=')
      break;
    else if (std::isspace(static_cast<unsigned char>(ch)))
      continue;
    else
      return false;
    // Bits already used run off the top of the unsigned value, which is well defined, so `acc`
    // needs no clearing.
    acc = (acc << 6) | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>((acc >> bits) & 0xff));
    }
  }
  return true;
}

bool inflateBytes(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  out.clear();
  bool gzip = in.size() >= 2 && in[0] == 0x1f && in[1] == 0x8b;
  // A zlib stream has 8 (deflate) in the low half of its first byte, and its first two bytes, read
  // as a big-endian number, divide by 31: 0x78 0x9c is 30876 = 31 * 996.
  bool zlibHeader = in.size() >= 2 && (in[0] & 0x0f) == 8 && ((in[0] << 8) | in[1]) % 31 == 0;
  if (!gzip && !zlibHeader) {
    out = in;
    return true;
  }
  z_stream zs{};
  if (inflateInit2(&zs, 15 + 32) != Z_OK) return false;  // 32: detect gzip or zlib header
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  uint8_t buf[16384];
  int rc;
  do {
    zs.next_out = buf;
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    // A stream that is cut short ends here too: once the input is used up, inflate can make no
    // progress and returns Z_BUF_ERROR.
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.insert(out.end(), buf, buf + (sizeof buf - zs.avail_out));
    // Guard against decompression bombs: no texture of ours comes near this.
    if (out.size() > (64u << 20)) {
      rc = Z_MEM_ERROR;
      break;
    }
  } while (rc != Z_STREAM_END);
  // Every way out of the loop is a break or its condition, so the inflate state is freed on
  // success and failure alike.
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) {
    // Drops what was unpacked before the error, so callers never get half a result.
    out.clear();
    return false;
  }
  return true;
}

std::string dirName(const std::string& path) {
  size_t p = path.find_last_of('/');
  if (p == std::string::npos) return "";
  // For "/x" the slash itself is the folder; an empty result would turn it into a relative path.
  if (p == 0) return "/";
  return path.substr(0, p);
}

std::string joinPath(const std::string& dir, const std::string& file) {
  // An absolute file name ignores the folder.
  if (dir.empty() || (!file.empty() && file[0] == '/')) return file;
  if (dir.back() == '/') return dir + file;
  return dir + "/" + file;
}

}  // namespace eng::plist
