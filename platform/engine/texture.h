// Textures: images (PNG and JPEG, see image_decoder.h) kept in a cache keyed by the file's full
// path. Loading a texture reads only the file's header, for its size (sizes drive layout); the
// pixels are decoded, alpha premultiplied, the first time something asks for them (a renderer
// uploading the texture), so headless runs never decode. A missing file, or one whose header is
// no image or claims more than 32768 pixels a side or 64 M pixels in all, gives a null texture
// and one stderr line naming the file. A file whose header is fine but whose picture turns out to
// be damaged is said once, when it is first decoded, and draws as a plain white square.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "geometry.h"
#include "ref.h"

namespace eng {

class Texture : public Ref {
 public:
  ~Texture() override;
  /// Makes a texture from RGBA8 pixels that are already premultiplied (row 0 = top).
  static RefPtr<Texture> createFromPixels(int width, int height, std::vector<uint8_t> rgba,
                                          const std::string& path = "");
  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  Size getContentSize() const { return Size(float(width_), float(height_)); }
  /// Makes a texture from an encoded PNG/JPEG held in memory (a particle file's embedded
  /// picture): the size is read now, the pixels are decoded on first use. `name` names it in
  /// messages. Null, with one stderr line, when the header is no image or too large.
  static RefPtr<Texture> createFromEncoded(std::vector<uint8_t> bytes, const std::string& name);
  const std::string& getPath() const { return path_; }
  /// Premultiplied RGBA8 pixels, row 0 at the top; decodes the image on first use (empty when
  /// it cannot be decoded).
  const std::vector<uint8_t>& getPixels() const;
  /// Whether the decoded pixels are in memory now (false before first use and after
  /// dropPixels()).
  bool hasPixels() const { return !pixels_.empty(); }
  /// Frees the CPU copy of the pixels once a GPU holds them; only for textures that can decode
  /// again (read from a file or from encoded bytes), e.g. for a new GL context. Returns whether
  /// it freed them.
  bool dropPixels();
  /// Makes sure the pixels are in memory (decodes them if needed). False when they cannot be had:
  /// the file is gone or the picture is damaged (said once on stderr).
  bool ensurePixels() const;
  /// Whether the picture can be decoded (again) from its file or bytes: not made from pixels,
  /// and no decode of it has failed.
  bool canDecode() const { return decodable_ && !decodeFailed_; }
  /// Whether the image's header says it has no transparency at all (see
  /// ImageDecoder::opaqueByHeader).
  bool opaqueByHeader() const { return opaqueByHeader_; }
  /// Decodes the picture and hands it, premultiplied, to `band` in bands of rows from the top
  /// (first row, rows, pixels valid during the call), keeping none of it: for an upload that
  /// needs the pixels once. Pixels already in memory go as one band. False (said once on stderr,
  /// as ensurePixels() says it) when the picture cannot be had; some bands may have gone by then.
  bool decodeBands(const std::function<void(int firstRow, int rows, const uint8_t* rgba)>& band) const;
  /// How many pictures this process has decoded so far (tests and benchmarks: a headless run
  /// decodes none).
  static uint64_t decodedCount();
  /// Backend-owned handle (a GL texture name), 0 until the backend uploads it.
  uint32_t backendHandle = 0;
  /// A number no other texture of this process has (an address can come back for another).
  uint64_t serial() const { return serial_; }

 private:
  friend class TextureCache;  // makes file textures from their header
  int width_ = 0, height_ = 0;
  const uint64_t serial_ = nextSerial();
  static uint64_t nextSerial();
  mutable std::vector<uint8_t> pixels_;
  std::string path_;
  /// For a texture made from encoded bytes: those bytes (decoded again on demand).
  std::vector<uint8_t> encoded_;
  /// Read from a file (path_) or from encoded_: the pixels can be decoded again.
  bool decodable_ = false;
  /// A decode failed once: not tried (nor said) again.
  mutable bool decodeFailed_ = false;
  bool opaqueByHeader_ = false;
  /// The file's (or encoded_'s) bytes, or why they cannot be had.
  bool readEncoded(std::vector<uint8_t>& fromFile, std::string& why) const;
  void failDecode(const std::string& why) const;
};

class TextureCache {
 public:
  static TextureCache* get();
  /// Loads (or returns the cached) texture for a file name resolved through the search paths.
  /// Null, with one stderr line, when the file is missing or cannot be decoded.
  Texture* addImage(const std::string& fileName);
  /// The cached texture for a resolved full path, or null.
  Texture* getTextureForKey(const std::string& fullPath) const;
  /// Drops every texture that nothing but the cache holds.
  void removeUnusedTextures();
  void removeAllTextures();
  size_t count() const { return textures_.size(); }

 private:
  std::unordered_map<std::string, RefPtr<Texture>> textures_;
};

/// Decodes PNG/JPEG bytes to premultiplied RGBA8. False on bad data (the reason in `error`).
bool decodeImage(const std::vector<uint8_t>& bytes, int& width, int& height,
                 std::vector<uint8_t>& rgbaPremultiplied, std::string& error);
bool decodeImage(const std::vector<uint8_t>& bytes, int& width, int& height,
                 std::vector<uint8_t>& rgbaPremultiplied);

/// Writes RGBA8 pixels (row 0 at the top, stored as given) as a PNG file (screenshots, test
/// fixtures). False when the file cannot be written.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgba);

}  // namespace eng
