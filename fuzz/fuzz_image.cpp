// Image decoding (PNG and JPEG): any bytes. The size read from the header and the decoded size
// agree, the pixels fill exactly that size within the limits, and a texture made from the bytes
// says the same.
#include "engine/image_decoder.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUp();
  std::vector<uint8_t> bytes(data, data + size);
  int hw = 0, hh = 0;
  std::string why;
  const bool header = eng::imageDecoder()->readSize(data, size, hw, hh, why);
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  const bool ok = eng::decodeImage(bytes, w, h, px, why);
  if (!ok) {
    FUZZ_CHECK(px.empty() && w == 0 && h == 0, "a refused image gives nothing");
    FUZZ_CHECK(!why.empty(), "a refused image says why");
  } else {
    FUZZ_CHECK(header && hw == w && hh == h, "the header's size is the picture's");
    FUZZ_CHECK(w <= eng::kMaxImageSide && h <= eng::kMaxImageSide &&
                   int64_t(w) * h <= eng::kMaxImagePixels,
               "within the limits");
    FUZZ_CHECK(px.size() == size_t(w) * h * 4, "the pixels fill the picture");
    for (size_t i = 0; i < px.size(); i += 4)
      for (int k = 0; k < 3; ++k) FUZZ_CHECK(px[i + k] <= px[i + 3], "alpha is premultiplied");
  }
  // The same bytes as a texture: the size from the header, the pixels on first use.
  fuzz::logLines().clear();
  eng::RefPtr<eng::Texture> t = eng::Texture::createFromEncoded(bytes, "fuzz");
  FUZZ_CHECK(bool(t) == header, "a texture exists exactly when the header is readable");
  if (t) {
    FUZZ_CHECK(t->getWidth() == hw && t->getHeight() == hh, "the texture has the header's size");
    FUZZ_CHECK(t->getPixels().empty() != ok, "the texture decodes exactly when the bytes do");
  }
  return 0;
}
