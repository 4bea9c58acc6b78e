// Image decoding (stb_image) and the texture cache.
//
// Pixels are kept in memory, premultiplied, row 0 at the top; the GLES2 backend uploads a
// texture the first time it draws it and fills in backendHandle. Headless runs never upload.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
// Third-party code: its own warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <climits>

#include "director.h"
#include "files.h"
#include "renderer.h"
#include "texture.h"

namespace eng {

namespace {
constexpr int kMaxImageSide = 32768;
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;  // 64 M pixels: 256 MB decoded
}  // namespace

Texture::~Texture() {
  // Only a texture the backend has uploaded has a GPU copy to free.
  if (backendHandle != 0) {
    if (Renderer* r = Director::get()->getRenderer()) r->releaseTexture(this);
  }
}

RefPtr<Texture> Texture::createFromPixels(int width, int height, std::vector<uint8_t> rgba,
                                          const std::string& path) {
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    logError("texture " + (path.empty() ? std::string("(pixels)") : "'" + path + "'") +
             ": pixel buffer does not match " + std::to_string(width) + "x" +
             std::to_string(height));
    return nullptr;
  }
  RefPtr<Texture> t(new Texture());
  t->width_ = width;
  t->height_ = height;
  t->pixels_ = std::move(rgba);
  t->path_ = path;
  return t;
}

bool decodeImage(const std::vector<uint8_t>& bytes, int& width, int& height,
                 std::vector<uint8_t>& rgbaPremultiplied) {
  width = height = 0;
  rgbaPremultiplied.clear();
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return false;
  int w = 0, h = 0, channels = 0;
  // Refuse absurd sizes before allocating: a damaged header must not take all memory.
  if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels))
    return false;
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide ||
      static_cast<int64_t>(w) * h > kMaxImagePixels) {
    stbi__g_failure_reason = "image too large";
    return false;
  }
  stbi_uc* data =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!data) return false;
  if (w <= 0 || h <= 0) {
    stbi_image_free(data);
    return false;
  }
  size_t n = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  rgbaPremultiplied.assign(data, data + n);
  stbi_image_free(data);
  for (size_t i = 0; i < n; i += 4) {
    unsigned a = rgbaPremultiplied[i + 3];
    if (a == 255) continue;
    // Rounded a * c / 255.
    for (int k = 0; k < 3; ++k) {
      unsigned v = rgbaPremultiplied[i + k] * a + 128;
      rgbaPremultiplied[i + k] = static_cast<uint8_t>((v + (v >> 8)) >> 8);
    }
  }
  width = w;
  height = h;
  return true;
}

TextureCache* TextureCache::get() {
  // Never destroyed: textures may still be released by nodes torn down at exit.
  static TextureCache* cache = new TextureCache();
  return cache;
}

Texture* TextureCache::addImage(const std::string& fileName) {
  std::string full = FileUtils::get()->fullPathForFilename(fileName);
  if (full.empty()) {
    logError("texture '" + fileName + "': image file not found");
    return nullptr;
  }
  auto it = textures_.find(full);
  if (it != textures_.end()) return it->second;
  std::vector<uint8_t> bytes = FileUtils::get()->getDataFromFile(full);
  if (bytes.empty()) {
    logError("texture '" + full + "': file is empty or unreadable");
    return nullptr;
  }
  int w = 0, h = 0;
  std::vector<uint8_t> pixels;
  if (!decodeImage(bytes, w, h, pixels)) {
    const char* why = stbi_failure_reason();
    logError("texture '" + full + "': cannot decode image (" + (why ? why : "unknown error") + ")");
    return nullptr;
  }
  RefPtr<Texture> t = Texture::createFromPixels(w, h, std::move(pixels), full);
  if (!t) return nullptr;
  textures_[full] = t;
  return t;
}

bool Texture::dropPixels() {
  if (path_.empty() || pixels_.empty()) return false;
  std::vector<uint8_t>().swap(pixels_);
  return true;
}

bool Texture::ensurePixels() {
  if (!pixels_.empty() || width_ <= 0 || height_ <= 0) return !pixels_.empty();
  if (path_.empty()) return false;
  int w = 0, h = 0;
  std::vector<uint8_t> pixels;
  if (!decodeImage(FileUtils::get()->getDataFromFile(path_), w, h, pixels) || w != width_ ||
      h != height_) {
    logError("texture '" + path_ + "': cannot be read again to upload it");
    return false;
  }
  pixels_ = std::move(pixels);
  return true;
}

Texture* TextureCache::getTextureForKey(const std::string& fullPath) const {
  auto it = textures_.find(fullPath);
  return it == textures_.end() ? nullptr : it->second.get();
}

void TextureCache::removeUnusedTextures() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second->getReferenceCount() <= 1)
      it = textures_.erase(it);
    else
      ++it;
  }
}

void TextureCache::removeAllTextures() { textures_.clear(); }

}  // namespace eng
