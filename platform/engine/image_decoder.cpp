// The desktop image decoder: PNG through libspng, JPEG through libjpeg-turbo's TurboJPEG API.
#include "image_decoder.h"

#include <spng.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace eng {

namespace {

bool isPng(const uint8_t* d, size_t n) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return n >= 8 && std::memcmp(d, sig, 8) == 0;
}

bool isJpeg(const uint8_t* d, size_t n) { return n >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff; }

// Chunk limits: no chunk of a real picture comes near 64 MB, and ancillary chunks (text, ICC
// profiles) are not kept past 1 MB in all.
constexpr size_t kPngChunkLimit = size_t(64) << 20;
constexpr size_t kPngCacheLimit = size_t(1) << 20;

struct SpngContext {
  spng_ctx* ctx = spng_ctx_new(0);
  ~SpngContext() {
    if (ctx) spng_ctx_free(ctx);
  }
};

struct TjHandle {
  tjhandle h = tjInitDecompress();
  ~TjHandle() {
    if (h) tjDestroy(h);
  }
};

bool pngSize(spng_ctx* ctx, const uint8_t* data, size_t size, int& w, int& h, std::string& error) {
  spng_set_image_limits(ctx, kMaxImageSide, kMaxImageSide);
  spng_set_chunk_limits(ctx, kPngChunkLimit, kPngCacheLimit);
  int rc = spng_set_png_buffer(ctx, data, size);
  spng_ihdr ihdr{};
  if (rc == 0) rc = spng_get_ihdr(ctx, &ihdr);
  if (rc != 0) {
    error = rc == SPNG_EWIDTH || rc == SPNG_EHEIGHT || rc == SPNG_EUSER_WIDTH ||
                    rc == SPNG_EUSER_HEIGHT
                ? "image too large"
                : spng_strerror(rc);
    return false;
  }
  if (!imageSizeAllowed(int(ihdr.width), int(ihdr.height), error)) return false;
  w = int(ihdr.width);
  h = int(ihdr.height);
  return true;
}

class DesktopDecoder : public ImageDecoder {
 public:
  bool readSize(const uint8_t* data, size_t size, int& w, int& h, std::string& error) override {
    w = h = 0;
    if (isPng(data, size)) {
      SpngContext c;
      if (!c.ctx) return (error = "out of memory", false);
      return pngSize(c.ctx, data, size, w, h, error);
    }
    if (isJpeg(data, size)) {
      TjHandle t;
      if (!t.h) return (error = "out of memory", false);
      int jw = 0, jh = 0, sub = 0, space = 0;
      if (size > 0x7fffffffUL ||
          tjDecompressHeader3(t.h, data, static_cast<unsigned long>(size), &jw, &jh, &sub, &space) != 0) {
        error = tjGetErrorStr2(t.h);
        return false;
      }
      if (!imageSizeAllowed(jw, jh, error)) return false;
      w = jw;
      h = jh;
      return true;
    }
    error = "not a PNG or JPEG file";
    return false;
  }

  // A PNG that is not interlaced, row by row straight into `rgba`: the picture is never in
  // memory twice (a big picture would otherwise be for a moment), and the memory reserved for it
  // is only touched as rows really decode, so a header claiming a huge picture over a few bytes
  // of data costs nothing.
  static bool decodePngRows(spng_ctx* ctx, int w, int h, std::vector<uint8_t>& rgba,
                            std::string& error) {
    const size_t rowBytes = size_t(w) * 4, bytes = rowBytes * size_t(h);
    try {
      rgba.reserve(bytes);
    } catch (const std::bad_alloc&) {
      return (error = "out of memory", false);
    }
    int rc = spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8,
                               SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
    while (rc == 0 && rgba.size() < bytes) {
      const size_t at = rgba.size();
      rgba.resize(at + rowBytes);
      rc = spng_decode_row(ctx, rgba.data() + at, rowBytes);
    }
    // The last row ends the image (SPNG_EOI); anything else is damaged or truncated data.
    if (rc != SPNG_EOI || rgba.size() != bytes) {
      error = rc == 0 || rc == SPNG_EOI ? "image data does not match its size" : spng_strerror(rc);
      std::vector<uint8_t>().swap(rgba);
      return false;
    }
    return true;
  }

  // The same into a band of kBandRows rows at a time, each handed over once full (the last one
  // when the image ends).
  static bool decodePngBands(spng_ctx* ctx, int w, int h, const Band& band, std::string& error) {
    constexpr int kBandRows = 32;
    const size_t rowBytes = size_t(w) * 4;
    const int bandRows = std::min(h, kBandRows);
    std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[rowBytes * size_t(bandRows)]);
    if (!buf) return (error = "out of memory", false);
    int rc = spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8,
                               SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
    int row = 0, inBand = 0;
    while (rc == 0 && row < h) {
      rc = spng_decode_row(ctx, buf.get() + size_t(inBand) * rowBytes, rowBytes);
      if (rc != 0 && rc != SPNG_EOI) break;
      ++row;
      if (++inBand == bandRows || row == h) {
        band(row - inBand, inBand, buf.get());
        inBand = 0;
      }
      if (rc == SPNG_EOI) break;
    }
    if (rc != SPNG_EOI || row != h) {
      error = rc == 0 || rc == SPNG_EOI ? "image data does not match its size" : spng_strerror(rc);
      return false;
    }
    return true;
  }

  // Opens a PNG for decoding: its size and whether it is interlaced. False on a damaged header
  // or one claiming more pixels than its data can hold.
  static bool openPng(spng_ctx* ctx, const uint8_t* data, size_t size, int w, int h,
                      bool& interlaced, std::string& error) {
    const size_t bytes = size_t(w) * size_t(h) * 4;
    // Deflate packs at most 1032 bytes into one, and a pixel takes at least one bit: a PNG file
    // too short for the picture its header claims is damaged.
    if (uint64_t(w) * uint64_t(h) > uint64_t(size) * 8 * 1032)
      return (error = "image data too short for its size", false);
    int pw = 0, ph = 0;
    if (!pngSize(ctx, data, size, pw, ph, error)) return false;
    size_t need = 0;
    spng_ihdr ihdr{};
    int rc = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &need);
    if (rc == 0 && need != bytes) rc = SPNG_EOVERFLOW;
    if (rc == 0) rc = spng_get_ihdr(ctx, &ihdr);
    if (rc != 0) return (error = spng_strerror(rc), false);
    interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    return true;
  }

  // A whole PNG (an interlaced one) or JPEG into `out`, width x height x 4 bytes. Pixels are
  // decoded into memory that is not cleared first: a header claiming a huge picture over a few
  // bytes of data costs nothing.
  static bool decodeWhole(const uint8_t* data, size_t size, int w, int h,
                          std::unique_ptr<uint8_t[]>& out, std::string& error) {
    const size_t bytes = size_t(w) * size_t(h) * 4;
    out.reset(new (std::nothrow) uint8_t[bytes]);
    if (!out) return (error = "out of memory", false);
    if (isPng(data, size)) {
      SpngContext c;
      if (!c.ctx) return (error = "out of memory", false);
      bool interlaced = false;
      if (!openPng(c.ctx, data, size, w, h, interlaced, error)) return false;
      int rc = spng_decode_image(c.ctx, out.get(), bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
      if (rc != 0) return (error = spng_strerror(rc), false);
      return true;
    }
    TjHandle t;
    if (!t.h) return (error = "out of memory", false);
    // A warning (a truncated or damaged stream) fails the decode too: half a picture is no
    // picture. Progressive files with absurd numbers of scans are refused.
    if (tjDecompress2(t.h, data, static_cast<unsigned long>(size), out.get(), w, 0, h, TJPF_RGBA,
                      TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
      error = tjGetErrorStr2(t.h);
      return false;
    }
    return true;
  }

  bool decode(const uint8_t* data, size_t size, int& w, int& h, std::vector<uint8_t>& rgba,
              std::string& error) override {
    rgba.clear();
    if (!readSize(data, size, w, h, error)) return false;
    if (isPng(data, size)) {
      SpngContext c;
      if (!c.ctx) return (error = "out of memory", false);
      bool interlaced = false;
      if (!openPng(c.ctx, data, size, w, h, interlaced, error)) return false;
      if (!interlaced) return decodePngRows(c.ctx, w, h, rgba, error);
    }
    std::unique_ptr<uint8_t[]> out;
    if (!decodeWhole(data, size, w, h, out, error)) return false;
    // Copied out only once the picture is whole.
    rgba.assign(out.get(), out.get() + size_t(w) * size_t(h) * 4);
    return true;
  }

  bool decodeBands(const uint8_t* data, size_t size, int& w, int& h, const Band& band,
                   std::string& error) override {
    if (!readSize(data, size, w, h, error)) return false;
    if (isPng(data, size)) {
      SpngContext c;
      if (!c.ctx) return (error = "out of memory", false);
      bool interlaced = false;
      if (!openPng(c.ctx, data, size, w, h, interlaced, error)) return false;
      if (!interlaced) return decodePngBands(c.ctx, w, h, band, error);
    }
    // TurboJPEG (and an interlaced PNG) gives the picture whole: handed over once, not copied.
    std::unique_ptr<uint8_t[]> out;
    if (!decodeWhole(data, size, w, h, out, error)) return false;
    band(0, h, out.get());
    return true;
  }

  bool opaqueByHeader(const uint8_t* data, size_t size) override {
    if (isJpeg(data, size)) return true;
    if (!isPng(data, size)) return false;
    SpngContext c;
    int w = 0, h = 0;
    std::string error;
    if (!c.ctx || !pngSize(c.ctx, data, size, w, h, error)) return false;
    spng_ihdr ihdr{};
    if (spng_get_ihdr(c.ctx, &ihdr) != 0) return false;
    if (ihdr.color_type != SPNG_COLOR_TYPE_GRAYSCALE && ihdr.color_type != SPNG_COLOR_TYPE_TRUECOLOR)
      return false;
    // A transparent colour (tRNS) comes before the image data: a header cut short before the
    // data starts cannot tell.
    spng_trns trns{};
    const int rc = spng_get_trns(c.ctx, &trns);
    return rc == SPNG_ECHUNKAVAIL;
  }
};

}  // namespace

bool ImageDecoder::decodeBands(const uint8_t* data, size_t size, int& width, int& height,
                               const Band& band, std::string& error) {
  std::vector<uint8_t> rgba;
  if (!decode(data, size, width, height, rgba, error)) return false;
  band(0, height, rgba.data());
  return true;
}

bool ImageDecoder::opaqueByHeader(const uint8_t*, size_t) { return false; }

namespace {

std::unique_ptr<ImageDecoder>& current() {
  static std::unique_ptr<ImageDecoder> d = std::make_unique<DesktopDecoder>();
  return d;
}

}  // namespace

ImageDecoder* imageDecoder() { return current().get(); }

void setImageDecoder(std::unique_ptr<ImageDecoder> decoder) {
  current() = decoder ? std::move(decoder) : std::make_unique<DesktopDecoder>();
}

bool imageSizeAllowed(int width, int height, std::string& error) {
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide ||
      int64_t(width) * height > kMaxImagePixels) {
    error = width <= 0 || height <= 0 ? "image has no pixels" : "image too large";
    return false;
  }
  return true;
}

}  // namespace eng
