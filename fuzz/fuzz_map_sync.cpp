// sync-map on any bytes as a Tiled map: either it is refused with a reason, or its result is a
// map the engine reads with the same button objects, and syncing that again changes nothing.
#include "engine/tmx.h"
#include "fuzz_util.h"
#include "tools/assets/map_sync.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string group = "Object Layer 1", full = "/nonexistent/fuzz/map.tmx";
  std::string out, error;
  std::vector<std::string> changes;
  if (!assets::syncMapText(text, full, group, out, changes, error)) {
    FUZZ_CHECK(!error.empty(), "a refused map says why");
    return 0;
  }
  FUZZ_CHECK(!changes.empty() || out == text, "a map in step is left as it is");
  std::string again, error2;
  std::vector<std::string> changes2;
  FUZZ_CHECK(assets::syncMapText(out, full, group, again, changes2, error2), "a synced map reads back");
  FUZZ_CHECK(changes2.empty() && again == out, "syncing twice changes nothing more");
  auto before = eng::TMXTiledMap::createFromText(text, full);
  auto after = eng::TMXTiledMap::createFromText(out, full);
  FUZZ_CHECK(before && after, "both maps read");
  FUZZ_CHECK(before->getObjectGroup(group)->objects.size() == after->getObjectGroup(group)->objects.size(),
             "the same objects");
  return 0;
}
