// TIFF pictures inside particle files: the input's first byte picks how the rest is packed
// (0 = as it is, 1 = gzip, 2 = zlib), the rest is a TIFF, put into a particle file as base64
// textureImageData, the way particle designer tools store it. An accepted picture is whole
// premultiplied pixels of the size it declares.
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/particles.h"
#include "fuzz_util.h"

namespace {
std::string base64(const std::vector<uint8_t>& b) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < b.size(); i += 3) {
    uint32_t v = uint32_t(b[i]) << 16;
    if (i + 1 < b.size()) v |= uint32_t(b[i + 1]) << 8;
    if (i + 2 < b.size()) v |= b[i + 2];
    out += k[(v >> 18) & 63];
    out += k[(v >> 12) & 63];
    out += i + 1 < b.size() ? k[(v >> 6) & 63] : '=';
    out += i + 2 < b.size() ? k[v & 63] : '=';
  }
  return out;
}

std::vector<uint8_t> pack(const uint8_t* data, size_t size, int windowBits) {
  z_stream z{};
  std::vector<uint8_t> out(compressBound(uLong(size)) + 64);
  if (deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  z.next_in = const_cast<uint8_t*>(data);
  z.avail_in = uInt(size);
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUp();
  if (size < 1 || size > (1u << 20)) return 0;
  const int how = data[0] % 3;
  std::vector<uint8_t> packed = how == 0 ? std::vector<uint8_t>(data + 1, data + size)
                                         : pack(data + 1, size - 1, how == 1 ? 15 + 16 : 15);
  fuzz::write("fx.plist",
              "<plist><dict><key>maxParticles</key><real>2</real><key>particleLifespan</key>"
              "<real>1</real><key>textureFileName</key><string>none.tiff</string>"
              "<key>textureImageData</key><string>" + base64(packed) +
                  "</string></dict></plist>");
  eng::ParticleSystem::removeAll();
  eng::TextureCache::get()->removeAllTextures();
  eng::RefPtr<eng::ParticleSystem> ps = eng::ParticleSystem::create("fx.plist");
  FUZZ_CHECK(ps, "a good particle file with a bad picture still loads");
  if (eng::Texture* t = ps->getTexture()) {
    const auto& px = t->getPixels();
    FUZZ_CHECK(px.size() == size_t(t->getWidth()) * t->getHeight() * 4,
               "decoded pixels match the picture's size");
    // Every texture is premultiplied, whichever decoder made it.
    for (size_t i = 0; i + 3 < px.size(); i += 4)
      FUZZ_CHECK(px[i] <= px[i + 3] && px[i + 1] <= px[i + 3] && px[i + 2] <= px[i + 3],
                 "premultiplied colour never exceeds alpha");
  }
  return 0;
}
