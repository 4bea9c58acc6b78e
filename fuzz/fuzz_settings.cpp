// The settings store: any bytes as the save. Load, save, load again: a damaged file is moved
// aside exactly as it was; a file that loads saves to a form that reads back and saves the same
// (a save reads back equal); nothing is left behind but the save, its lock and what was moved
// aside.
#include "engine/settings.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUp();
  namespace fs = std::filesystem;
  const std::string dir = fuzz::path("save");
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  const std::string file = dir + "/settings.json";
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::write("save/settings.json", text);

  fuzz::logLines().clear();
  eng::Settings first(file);
  if (!fs::exists(file)) {
    FUZZ_CHECK(fuzz::read("save/settings.json.corrupt-1") == text,
               "a damaged save is kept as it was");
    return 0;
  }
  FUZZ_CHECK(fuzz::read("save/settings.json") == text, "loading never changes the file");
  // Something to save, of both kinds, beside what the file had.
  first.setIntegerForKey("fuzzInt", int(size));
  first.setStringForKey("fuzzText", text.substr(0, 16));
  FUZZ_CHECK(first.flush(), "a file that loaded can be saved over");
  const std::string saved = fuzz::read("save/settings.json");

  eng::Settings second(file);
  FUZZ_CHECK(second.getIntegerForKey("fuzzInt", -1) == int(size), "an integer reads back");
  FUZZ_CHECK(second.getStringForKey("fuzzText") == text.substr(0, 16), "a string reads back");
  FUZZ_CHECK(second.flush(), "a saved file can be saved again");
  FUZZ_CHECK(fuzz::read("save/settings.json") == saved, "a save reads back equal");
  for (auto& e : fs::directory_iterator(dir, ec)) {
    const std::string n = e.path().filename().string();
    FUZZ_CHECK(n == "settings.json" || n == "settings.json.lock", "no temporary left behind");
  }
  return 0;
}
