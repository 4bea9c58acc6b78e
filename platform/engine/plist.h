// XML property lists (the Apple ".plist" layout that texture packers, particle designers and
// animation tools write) read into a small value tree. Shared by the sprite-sheet, animation and
// particle loaders. Only reading is supported.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "geometry.h"

namespace eng::plist {

/// One node of a property list.
struct Value {
  enum class Type { Null, Dict, Array, String, Real, Integer, Bool, Data, Date };
  Type type = Type::Null;
  /// Text of a string, date or data element (data: base64 text with white space removed).
  std::string text;
  /// Number of a real, integer or bool element (bool: 1 or 0).
  double number = 0.0;
  /// A dict entry: its key and its value (defined below, once Value is complete: a
  /// std::pair<std::string, Value> here would need Value complete, which clang insists on).
  struct Entry;
  /// Entries of a dict, in file order.
  std::vector<Entry> dict;
  /// Items of an array.
  std::vector<Value> array;

  bool isDict() const { return type == Type::Dict; }
  bool isArray() const { return type == Type::Array; }
  bool isString() const { return type == Type::String; }
  /// The dict entry with this key, or null (also null when this is not a dict).
  const Value* get(const std::string& key) const;
  /// Text of a string / data / date, or a number written out; def otherwise.
  std::string asString(const std::string& def = "") const;
  /// A number, a bool, or a string holding a number; def otherwise.
  double asNumber(double def = 0.0) const;
  float asFloat(float def = 0.0f) const { return float(asNumber(def)); }
  int asInt(int def = 0) const;
  /// A bool, a number (non-zero = true) or the strings "true"/"false"/"yes"/"no"/"1"/"0".
  bool asBool(bool def = false) const;
};

struct Value::Entry {
  std::string first;  ///< the key
  Value second;       ///< the value
};

/// Parses property-list text. False, with a description in `error`, when it is not a
/// well-formed property list.
bool parse(const std::string& text, Value& out, std::string& error);

/// Reads and parses a file found through the search paths. False, with a description in
/// `error` ("file not found", the XML error, ...); `fullPath` receives the resolved path.
bool load(const std::string& file, Value& out, std::string& fullPath, std::string& error);

/// The numbers of texts like "{{1,2},{3,4}}" or "{5, 6}" in order; false when the text holds
/// another count than `count` numbers.
bool parseNumbers(const std::string& text, float* out, int count);
bool parseRect(const std::string& text, Rect& out);
bool parseVec2(const std::string& text, Vec2& out);
bool parseSize(const std::string& text, Size& out);

/// Decodes base64 (white space ignored). False on a character outside the alphabet.
bool decodeBase64(const std::string& text, std::vector<uint8_t>& out);
/// Inflates gzip or zlib compressed bytes; data that is neither is copied as it is.
/// False when the compressed stream is damaged.
bool inflateBytes(const std::vector<uint8_t>& in, std::vector<uint8_t>& out);

/// The folder part of a path ("a/b/c.plist" -> "a/b", "c.plist" -> "").
std::string dirName(const std::string& path);
/// Joins a folder and a file name ("" + "x" -> "x").
std::string joinPath(const std::string& dir, const std::string& file);

}  // namespace eng::plist
