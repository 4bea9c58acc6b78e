// How a program test makes the real game play a level of its own: a shipped level file changed
// by a test (a one-move level, a tiny target, a broken field) in an overlay folder.
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace test_support {

/// The folder `overlay`, holding shipped level `number` changed by `edit`, as
/// `overlay/Level/N.json`.
inline std::filesystem::path overlayWithLevel(const std::filesystem::path& overlay, int number,
                                              const std::function<void(rapidjson::Document&)>& edit) {
  std::filesystem::create_directories(overlay / "Level");
  const std::string file = "/Level/" + std::to_string(number) + ".json";
  std::ifstream real(std::string(SWEETSWAP_SOURCE_DIR) + "/data" + file);
  std::stringstream text;
  text << real.rdbuf();
  rapidjson::Document level;
  level.Parse(text.str().c_str());
  EXPECT_FALSE(level.HasParseError()) << "level " << number;
  edit(level);
  rapidjson::StringBuffer out;
  rapidjson::Writer<rapidjson::StringBuffer> w(out);
  level.Accept(w);
  std::ofstream(overlay.string() + file) << out.GetString();
  return overlay;
}

}  // namespace test_support
