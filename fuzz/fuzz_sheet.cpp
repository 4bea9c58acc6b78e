// Sprite-sheet property lists: any bytes as "sheet.plist" over a 64 x 32 page ("sheet.png").
// Every frame the loader accepts lies inside its page.
#include "engine/plist.h"
#include "engine/sprite.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUp();
  static bool page = (fuzz::writePage("sheet.png", 64, 32), true);
  (void)page;
  fuzz::write("sheet.plist", data, size);
  eng::SpriteFrameCache* cache = eng::SpriteFrameCache::get();
  cache->removeAll();
  eng::TextureCache::get()->removeAllTextures();
  const bool ok = cache->addSpriteFramesWithFile("sheet.plist");
  if (!ok) FUZZ_CHECK(cache->count() == 0, "a refused sheet adds no frame");

  // Look up every frame the file names (and only those) the way the game does, by name.
  eng::plist::Value root;
  std::string error;
  if (!eng::plist::parse(std::string(reinterpret_cast<const char*>(data), size), root, error))
    return 0;
  const eng::plist::Value* frames = root.get("frames");
  if (!frames) return 0;
  for (const auto& [name, f] : frames->dict) {
    eng::SpriteFrame* frame = cache->getSpriteFrameByName(name);
    if (!frame) continue;
    eng::Texture* t = frame->getTexture();
    FUZZ_CHECK(t, "a frame has its page");
    const eng::Rect r = frame->getRect();
    const float w = frame->isRotated() ? r.size.height : r.size.width;
    const float h = frame->isRotated() ? r.size.width : r.size.height;
    FUZZ_CHECK(r.origin.x >= 0 && r.origin.y >= 0 && w >= 0 && h >= 0, "a frame has a real size");
    FUZZ_CHECK(r.origin.x + w <= float(t->getWidth()) && r.origin.y + h <= float(t->getHeight()),
               "an accepted frame lies inside its page");
    // Building a sprite from it must work as well.
    eng::RefPtr<eng::Sprite> s = eng::Sprite::createWithSpriteFrame(frame);
    FUZZ_CHECK(s, "a frame makes a sprite");
  }
  return 0;
}
