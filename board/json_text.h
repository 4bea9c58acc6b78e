// Reading a level's JSON text, shared by the level reader and the level check so both refuse a
// broken file with the same words.
#pragma once

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <string>

namespace board {

/// Parses `text` into `doc` with the iterative parser (a file of nested brackets cannot run the
/// stack out). False with "not valid JSON (<reason> at byte <n>)" in `fault`.
inline bool parseJsonText(const std::string& text, rapidjson::Document& doc, std::string& fault) {
  doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  if (!doc.HasParseError()) return true;
  fault = std::string("not valid JSON (") + rapidjson::GetParseError_En(doc.GetParseError()) +
          " at byte " + std::to_string(doc.GetErrorOffset()) + ")";
  return false;
}

}  // namespace board
