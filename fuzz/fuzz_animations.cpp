// Animation property lists: any bytes as "anims.plist", over a fixed sheet of four frames. Every
// animation the loader accepts has frames, each a frame of a sheet, and sane timings.
#include <cmath>

#include "engine/plist.h"
#include "engine/sprite.h"
#include "fuzz_util.h"

namespace {
// The frames tile a 64 x 16 page from left to right: d.png starts at x = 48 and ends at 48 + 16 =
// 64. c.png is marked rotated, but being square it covers the same area either way. A change to
// these boxes must still fit the page written below.
const char* const kSheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>a.png</key><dict><key>frame</key><string>{{0,0},{16,16}}</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key><string>{16,16}</string></dict>
    <key>b.png</key><dict><key>frame</key><string>{{16,0},{16,16}}</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key><string>{16,16}</string></dict>
    <key>c.png</key><dict><key>frame</key><string>{{32,0},{16,16}}</string><key>offset</key><string>{0,0}</string><key>rotated</key><true/><key>sourceSize</key><string>{16,16}</string></dict>
    <key>d.png</key><dict><key>frame</key><string>{{48,0},{16,16}}</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key><string>{16,16}</string></dict>
  </dict>
  <key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key><string>frames.png</string></dict>
</dict></plist>
)";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUp();
  // Built on the first input only and kept for later ones, so nothing in this target may empty the
  // sprite frame cache. It needs setUp first, which makes the scratch folder the data root.
  static bool sheet = [] {
    fuzz::writePage("frames.png", 64, 16);
    fuzz::write("frames.plist", kSheet);
    return eng::SpriteFrameCache::get()->addSpriteFramesWithFile("frames.plist");
  }();
  FUZZ_CHECK(sheet, "the fixed sheet loads");
  fuzz::write("anims.plist", data, size);
  eng::AnimationCache* cache = eng::AnimationCache::get();
  // The cache outlives a run; without this, an animation from an earlier input could answer to a
  // name in this one.
  cache->removeAll();
  cache->addAnimationsWithFile("anims.plist");

  eng::plist::Value root;
  std::string error;
  // The same bytes are parsed again only to learn the names to ask the cache for.
  if (!eng::plist::parse(std::string(reinterpret_cast<const char*>(data), size), root, error))
    return 0;
  const eng::plist::Value* anims = root.get("animations");
  if (!anims) return 0;
  for (const auto& [name, a] : anims->dict) {
    eng::Animation* anim = cache->getAnimation(name);
    // Refusing an entry is allowed; only accepted ones are checked.
    if (!anim) continue;
    FUZZ_CHECK(!anim->getFrames().empty(), "an accepted animation has frames");
    for (const auto& f : anim->getFrames()) FUZZ_CHECK(f && f->getTexture(), "frames are real");
    const float delay = anim->getDelayPerUnit();
    // Infinity would pass the >= 0 test alone.
    FUZZ_CHECK(std::isfinite(delay) && delay >= 0, "the delay is a time");
    const auto& units = anim->getFrameDelayUnits();
    // Three frames need three units or none.
    FUZZ_CHECK(units.empty() || units.size() == anim->getFrames().size(),
               "one delay unit per frame, or none");
    for (float u : units) FUZZ_CHECK(std::isfinite(u) && u >= 0, "delay units are times");
  }
  return 0;
}
