// Image decoding (PNG and JPEG): any bytes. The size read from the header and the decoded size
// agree, the pixels fill exactly that size within the limits, the same pixels come in bands (rows
// in order, for uploads), a header that says "opaque" is never contradicted by the pixels, and a
// texture made from the bytes says the same.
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
  // In bands: the same answer and, when it decodes, the same straight pixels row by row.
  std::vector<uint8_t> straight, banded;
  int sw = 0, sh = 0, bw = 0, bh = 0;
  const bool plain = eng::imageDecoder()->decode(data, size, sw, sh, straight, why);
  const bool inBands = eng::imageDecoder()->decodeBands(
      data, size, bw, bh,
      [&](int firstRow, int rows, const uint8_t* rgba) {
        FUZZ_CHECK(rows > 0 && size_t(firstRow) * size_t(bw) * 4 == banded.size() &&
                       firstRow + rows <= bh,
                   "bands come in order, inside the picture");
        banded.insert(banded.end(), rgba, rgba + size_t(rows) * size_t(bw) * 4);
      },
      why);
  FUZZ_CHECK(inBands == plain, "banded decoding accepts exactly what decoding does");
  if (plain) FUZZ_CHECK(banded == straight && bw == sw && bh == sh, "bands hold the picture");
  if (ok && eng::imageDecoder()->opaqueByHeader(data, size))
    for (size_t i = 3; i < px.size(); i += 4) FUZZ_CHECK(px[i] == 255, "opaque by its header");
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
