// Image decoding behind a small interface: the desktop build decodes PNG with libspng and JPEG
// with libjpeg-turbo (both made for untrusted input); a backend that has decoders of its own (the
// browser's) installs another ImageDecoder with setImageDecoder().
//
// Two steps, because a texture needs its size long before (or without ever) needing its pixels:
// readSize() looks at the header only, decode() gives the pixels. Both refuse an image wider or
// taller than kMaxImageSide or with more than kMaxImagePixels pixels before allocating anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

constexpr int kMaxImageSide = 32768;
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;  // 64 M pixels: 256 MB decoded

class ImageDecoder {
 public:
  virtual ~ImageDecoder() = default;
  /// The image's size from the start of its file (a header is enough; the whole file works too).
  /// False, with the reason in `error`, when the bytes are no image this decoder reads.
  virtual bool readSize(const uint8_t* data, size_t size, int& width, int& height,
                        std::string& error) = 0;
  /// The whole image as straight (not premultiplied) RGBA8, row 0 at the top. False, with the
  /// reason in `error`, on bad or truncated data; `rgba` is then empty.
  virtual bool decode(const uint8_t* data, size_t size, int& width, int& height,
                      std::vector<uint8_t>& rgba, std::string& error) = 0;
  /// Receives a band of whole rows: its first row, its number of rows and its pixels (straight
  /// RGBA8, valid during the call; the receiver may change them in place).
  using Band = std::function<void(int firstRow, int rows, uint8_t* rgba)>;
  /// The image as decode() gives it, handed to `band` in bands of rows, top to bottom, so a
  /// caller that copies it on (a GPU upload) need not hold it whole: a PNG that is not
  /// interlaced is never whole in memory. `width` and `height` are set before the first band.
  /// False as decode() is; bands may have been handed over before the fault showed.
  /// This one decodes the whole image and hands it over as one band.
  virtual bool decodeBands(const uint8_t* data, size_t size, int& width, int& height,
                           const Band& band, std::string& error);
  /// Whether the header alone says every pixel is opaque (a JPEG; a PNG with neither an alpha
  /// channel nor a transparent colour). False when it cannot tell.
  virtual bool opaqueByHeader(const uint8_t* data, size_t size);
};

/// The decoder in use (the desktop one unless a backend installed its own).
ImageDecoder* imageDecoder();
/// Replaces the decoder (null restores the desktop one).
void setImageDecoder(std::unique_ptr<ImageDecoder> decoder);

/// True when width x height is within the limits above; otherwise false with `error` set.
bool imageSizeAllowed(int width, int height, std::string& error);

}  // namespace eng
