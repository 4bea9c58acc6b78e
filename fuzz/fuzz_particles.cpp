// Particle property lists, with a texture named beside them or embedded (textureImageData):
// any bytes as "fx.plist". An accepted system runs for a second of frames without trouble, and
// its texture, when it has one, decodes or is refused cleanly.
#include "engine/particles.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUp();
  static bool page = (fuzz::writePage("spark.png", 8, 8), true);
  (void)page;
  fuzz::write("fx.plist", data, size);
  eng::ParticleSystem::removeAll();
  eng::TextureCache::get()->removeAllTextures();
  eng::RefPtr<eng::ParticleSystem> ps = eng::ParticleSystem::create("fx.plist");
  if (!ps) return 0;
  FUZZ_CHECK(ps->getTotalParticles() > 0, "an accepted system can hold particles");
  for (int i = 0; i < 60; ++i) {
    ps->update(1.0f / 60.0f);
    FUZZ_CHECK(ps->getParticleCount() <= ps->getTotalParticles(), "never more than its maximum");
  }
  if (eng::Texture* t = ps->getTexture()) {
    const auto& px = t->getPixels();
    FUZZ_CHECK(px.empty() || px.size() == size_t(t->getWidth()) * t->getHeight() * 4,
               "decoded pixels match the size read from the header");
  }
  return 0;
}
