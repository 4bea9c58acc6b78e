// Textures: decoded images (PNG and JPEG through stb_image), alpha premultiplied on load, kept in
// a cache keyed by the file's full path. Headless runs decode too (content sizes drive layout)
// but upload nothing. A missing or broken image file gives a null texture and one stderr line
// naming the file; so does an image larger than 32768 pixels a side or 64 M pixels in all.
#pragma once

#include <cstdint>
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
  const std::string& getPath() const { return path_; }
  /// Premultiplied RGBA8 pixels, row 0 at the top.
  const std::vector<uint8_t>& getPixels() const { return pixels_; }
  /// Frees the CPU copy of the pixels once a GPU holds them; only for textures read from a file,
  /// which ensurePixels() can decode again (a new GL context). Returns whether it freed them.
  bool dropPixels();
  /// Makes sure getPixels() holds the image (decodes the file again after dropPixels()).
  /// False when the pixels are gone and the file can no longer be read.
  bool ensurePixels();
  /// Backend-owned handle (a GL texture name), 0 until the backend uploads it.
  uint32_t backendHandle = 0;

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
  std::string path_;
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

/// Decodes PNG/JPEG bytes to premultiplied RGBA8. False on bad data.
bool decodeImage(const std::vector<uint8_t>& bytes, int& width, int& height,
                 std::vector<uint8_t>& rgbaPremultiplied);

/// Writes RGBA8 pixels (row 0 at the top, stored as given) as a PNG file (screenshots, test
/// fixtures). False when the file cannot be written.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgba);

}  // namespace eng
