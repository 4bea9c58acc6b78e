/*
 * Turns an in-memory TIFF into premultiplied RGBA8 pixels. The decoder checks the signature, then
 * uses a bounds-checked reader to gather the tags it knows from the first image directory into a
 * map. It settles size, layout and compression from that map before it touches any picture data.
 * The strips are then joined, unpacked if need be, into one buffer of raw samples, and a last pass
 * over that buffer expands each pixel to four bytes. Every refusal comes before the last pass, so
 * a failed call sets only the reason and leaves the caller's size and pixels as they were.
 */
#include "tiff.h"

#include <algorithm>
#include <map>

namespace eng {

namespace {

constexpr int kMaxSide = 32768;
constexpr uint64_t kMaxPixels = 64ull << 20;

// Tags read.
enum : uint16_t {
  kWidth = 256, kHeight = 257, kBitsPerSample = 258, kCompression = 259, kPhotometric = 262,
  kStripOffsets = 273, kSamplesPerPixel = 277, kRowsPerStrip = 278, kStripByteCounts = 279,
  kPlanar = 284, kExtraSamples = 338,
};

class Reader {
 public:
  // Only the first byte decides the byte order, so the signature must have been checked before.
  // The reader keeps a reference: the bytes must outlive it.
  explicit Reader(const std::vector<uint8_t>& b) : b_(b), little_(b.size() > 1 && b[0] == 'I') {}
  bool u16(uint64_t at, uint32_t& v) const {
    // Positions are 64-bit, so adding to a 32-bit offset taken from the file cannot wrap round and
    // pass this test.
    if (at + 2 > b_.size()) return false;
    v = little_ ? b_[at] | b_[at + 1] << 8 : b_[at] << 8 | b_[at + 1];
    return true;
  }
  bool u32(uint64_t at, uint32_t& v) const {
    if (at + 4 > b_.size()) return false;
    // Widened before shifting: a byte of 128 or more shifted left by 24 would not fit a signed
    // int.
    uint32_t a = b_[at], c = b_[at + 1], d = b_[at + 2], e = b_[at + 3];
    v = little_ ? a | c << 8 | d << 16 | e << 24 : a << 24 | c << 16 | d << 8 | e;
    return true;
  }
  // The values of one IFD entry (SHORT or LONG; BYTE for completeness).
  bool values(uint64_t entry, std::vector<uint32_t>& out) const {
    // An entry holds its tag at byte 0, type at 2, count at 4 and the values, or their offset, at
    // 8.
    uint32_t type = 0, count = 0;
    if (!u16(entry + 2, type) || !u32(entry + 4, count)) return false;
    uint32_t size = type == 3 ? 2 : type == 4 ? 4 : type == 1 ? 1 : 0;
    // The cap keeps a damaged count from asking for more than 4 MiB of values.
    if (size == 0 || count > (1u << 20)) return false;
    uint64_t at = entry + 8;
    // Up to four bytes of values sit in the entry itself. Three SHORTs, as in an RGB picture's
    // bits per sample, need 6, so the field holds their offset instead.
    if (uint64_t(size) * count > 4) {
      uint32_t off = 0;
      if (!u32(entry + 8, off)) return false;
      at = off;
    }
    if (at + uint64_t(size) * count > b_.size()) return false;
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t v = 0;
      if (size == 1) v = b_[at + i];
      else if (size == 2 && !u16(at + 2 * i, v)) return false;
      else if (size == 4 && !u32(at + 4 * i, v)) return false;
      out[i] = v;
    }
    return true;
  }

 private:
  const std::vector<uint8_t>& b_;
  bool little_;
};

// Unpacks PackBits data into exactly `want` bytes; false when it runs short or over.
bool unpackBits(const uint8_t* in, size_t n, size_t want, std::vector<uint8_t>& out) {
  size_t i = 0, start = out.size();
  while (out.size() - start < want) {
    if (i >= n) return false;
    int8_t c = int8_t(in[i++]);
    // A control byte of 0 to 127 copies that many bytes plus one; a negative one repeats the next
    // byte. So 2 copies three bytes, and 254, read as -2, writes the next byte 1 + 2 = 3 times.
    // -128 does nothing.
    if (c >= 0) {
      size_t len = size_t(c) + 1;
      if (i + len > n) return false;
      out.insert(out.end(), in + i, in + i + len);
      i += len;
    } else if (c != -128) {
      size_t len = size_t(1 - c);
      if (i >= n) return false;
      out.insert(out.end(), len, in[i++]);
    }
  }
  // The last run may overshoot `want`, which counts as failure; input left over after an exact fit
  // is ignored.
  return out.size() - start == want;
}

}  // namespace

bool looksLikeTiff(const std::vector<uint8_t>& b) {
  return b.size() >= 8 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                           (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42));
}

bool decodeTiff(const std::vector<uint8_t>& bytes, int& width, int& height,
                std::vector<uint8_t>& rgba, std::string& why) {
  auto fail = [&](const char* w) {
    why = w;
    return false;
  };
  if (!looksLikeTiff(bytes)) return fail("not a TIFF file");
  Reader r(bytes);
  uint32_t ifd = 0, count = 0;
  if (!r.u32(4, ifd) || !r.u16(ifd, count) || count == 0) return fail("no image directory");
  std::map<uint32_t, std::vector<uint32_t>> tags;
  for (uint32_t i = 0; i < count; ++i) {
    // Entries are 12 bytes each, after the 2-byte count: with the directory at 8 they start at 10,
    // 22, 34.
    uint64_t entry = uint64_t(ifd) + 2 + 12ull * i;
    uint32_t tag = 0;
    if (!r.u16(entry, tag)) return fail("image directory runs past the end");
    std::vector<uint32_t> v;
    if (tag == kWidth || tag == kHeight || tag == kBitsPerSample || tag == kCompression ||
        tag == kPhotometric || tag == kStripOffsets || tag == kSamplesPerPixel ||
        tag == kRowsPerStrip || tag == kStripByteCounts || tag == kPlanar || tag == kExtraSamples) {
      // Refusing empty lists here is what lets one() take element 0 unchecked.
      if (!r.values(entry, v) || v.empty()) return fail("a tag's values lie outside the file");
      tags[tag] = std::move(v);
    }
  }
  auto one = [&](uint32_t tag, uint32_t def) { return tags.count(tag) ? tags[tag][0] : def; };
  uint32_t w = one(kWidth, 0), h = one(kHeight, 0), spp = one(kSamplesPerPixel, 1);
  // A missing photometric tag becomes 9, which matches no accepted layout, so the picture is
  // refused below.
  uint32_t compression = one(kCompression, 1), photometric = one(kPhotometric, 9);
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || uint64_t(w) * h > kMaxPixels)
    return fail("image size missing or over the limits");
  if (one(kPlanar, 1) != 1) return fail("only interleaved samples are read");
  if (compression != 1 && compression != 32773)
    return fail("only uncompressed and PackBits TIFF pictures are read");
  for (uint32_t bits : tags.count(kBitsPerSample) ? tags[kBitsPerSample] : std::vector<uint32_t>{1})
    if (bits != 8) return fail("only 8 bits a sample are read");
  bool grey = photometric == 0 || photometric == 1;
  if (!(photometric == 2 && (spp == 3 || spp == 4)) && !(grey && (spp == 1 || spp == 2)))
    return fail("only RGB, RGBA and grey pictures are read");
  bool alpha = spp == 4 || spp == 2;
  // ExtraSamples 1 = alpha already multiplied in; 0 (unspecified) and 2 = straight alpha.
  bool premultiplied = alpha && one(kExtraSamples, 2) == 1;
  if (!tags.count(kStripOffsets) || !tags.count(kStripByteCounts) ||
      tags[kStripOffsets].size() != tags[kStripByteCounts].size())
    return fail("strip offsets and sizes missing or unpaired");
  // Clamped to the height because a file may give a huge value for a single strip; unclamped, the
  // rounding-up sum below could wrap.
  uint32_t rowsPerStrip = std::min(one(kRowsPerStrip, h), h);
  if (rowsPerStrip == 0) return fail("zero rows a strip");
  const uint64_t rowBytes = uint64_t(w) * spp;
  const auto& offsets = tags[kStripOffsets];
  const auto& sizes = tags[kStripByteCounts];
  // Rounded up: 100 rows at 32 a strip need 131 / 32 = 4 strips.
  if (offsets.size() < (h + rowsPerStrip - 1) / rowsPerStrip) return fail("too few strips");

  std::vector<uint8_t> raw;
  raw.reserve(rowBytes * h);
  for (size_t s = 0; s < offsets.size() && raw.size() < rowBytes * h; ++s) {
    uint64_t at = offsets[s], n = sizes[s];
    if (at + n > bytes.size()) return fail("a strip lies outside the file");
    // The last strip may be short: with 96 of 100 rows done, it gives min(32, 4) = 4.
    uint64_t rows = std::min<uint64_t>(rowsPerStrip, h - raw.size() / rowBytes);
    uint64_t want = rows * rowBytes;
    if (compression == 1) {
      if (n < want) return fail("a strip is shorter than its rows");
      // Only the rows' bytes are taken, so padding at a strip's end does not shift the next one.
      raw.insert(raw.end(), bytes.begin() + at, bytes.begin() + at + want);
    } else if (!unpackBits(bytes.data() + at, n, want, raw)) {
      return fail("a PackBits strip does not unpack to its rows");
    }
  }
  if (raw.size() != rowBytes * h) return fail("the strips hold fewer rows than the image");

  rgba.assign(size_t(w) * h * 4, 0);
  for (size_t p = 0; p < size_t(w) * h; ++p) {
    const uint8_t* in = raw.data() + p * spp;
    uint8_t* out = rgba.data() + p * 4;
    uint8_t cr = in[0], cg = grey ? in[0] : in[1], cb = grey ? in[0] : in[2];
    if (grey && photometric == 0) cr = cg = cb = uint8_t(255 - in[0]);  // white is zero
    // Alpha is the last sample: index 3 of RGBA, index 1 of grey with alpha.
    uint8_t a = alpha ? in[spp - 1] : 255;
    if (!premultiplied && a != 255) {
      // Adding 127 rounds to nearest: 101 at alpha 128 gives 13055 / 255 = 51, where plain
      // division would give 50.
      cr = uint8_t((cr * a + 127) / 255);
      cg = uint8_t((cg * a + 127) / 255);
      cb = uint8_t((cb * a + 127) / 255);
    } else if (premultiplied) {
      // Premultiplied colour never exceeds its alpha; a damaged file's would blend brighter
      // than white under (one, one minus source alpha).
      cr = std::min(cr, a);
      cg = std::min(cg, a);
      cb = std::min(cb, a);
    }
    out[0] = cr;
    out[1] = cg;
    out[2] = cb;
    out[3] = a;
  }
  width = int(w);
  height = int(h);
  return true;
}

}  // namespace eng
