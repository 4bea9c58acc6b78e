// The texture cache and deferred decoding (the decoders themselves: image_decoder.cpp).
//
// Pixels are kept in memory, premultiplied, row 0 at the top, from the first time they are asked
// for; the GLES2 backend uploads a texture the first time it draws it, fills in backendHandle and
// frees the CPU copy (or, for a texture of its own, takes the pixels band by band as they decode
// and keeps none: decodeBands). Headless runs never ask, so they never decode.
#include <fstream>

#include "director.h"
#include "files.h"
#include "image_decoder.h"
#include "renderer.h"
#include "texture.h"

namespace eng {

namespace {
// The start of a file that holds the header of any PNG and of most JPEGs (a JPEG with
// large metadata before its frame header is read whole).
constexpr size_t kHeaderBytes = 4096;
// No picture of a game comes near this; a bigger file is not read at all.
constexpr uint64_t kMaxImageFileBytes = uint64_t(256) << 20;
uint64_t g_decoded = 0;

// Up to `limit` bytes from the start of a file; `whole` says whether that was all of it.
bool readStart(const std::string& path, size_t limit, std::vector<uint8_t>& out, bool& whole) {
  out.clear();
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  in.seekg(0);
  const size_t want = size_t(size) < limit ? size_t(size) : limit;
  out.resize(want);
  in.read(reinterpret_cast<char*>(out.data()), std::streamsize(want));
  out.resize(size_t(in.gcount()));
  whole = out.size() == size_t(size);
  return true;
}

void premultiply(uint8_t* px, size_t bytes) {
  for (size_t i = 0; i + 3 < bytes; i += 4) {
    unsigned a = px[i + 3];
    if (a == 255) continue;
    // Rounded a * c / 255.
    for (int k = 0; k < 3; ++k) {
      unsigned v = px[i + k] * a + 128;
      px[i + k] = static_cast<uint8_t>((v + (v >> 8)) >> 8);
    }
  }
}
}  // namespace

uint64_t Texture::nextSerial() {
  static uint64_t next = 0;
  return ++next;
}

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
                 std::vector<uint8_t>& rgbaPremultiplied, std::string& error) {
  width = height = 0;
  rgbaPremultiplied.clear();
  if (bytes.empty()) return (error = "no data", false);
  int w = 0, h = 0;
  if (!imageDecoder()->decode(bytes.data(), bytes.size(), w, h, rgbaPremultiplied, error))
    return false;
  if (!imageSizeAllowed(w, h, error) ||
      rgbaPremultiplied.size() != size_t(w) * size_t(h) * 4) {
    if (error.empty()) error = "decoder gave a wrong amount of pixels";
    rgbaPremultiplied.clear();
    return false;
  }
  premultiply(rgbaPremultiplied.data(), rgbaPremultiplied.size());
  width = w;
  height = h;
  return true;
}

bool decodeImage(const std::vector<uint8_t>& bytes, int& width, int& height,
                 std::vector<uint8_t>& rgbaPremultiplied) {
  std::string error;
  return decodeImage(bytes, width, height, rgbaPremultiplied, error);
}

RefPtr<Texture> Texture::createFromEncoded(std::vector<uint8_t> bytes, const std::string& name) {
  int w = 0, h = 0;
  std::string error;
  if (bytes.empty()) error = "no data";
  if (!error.empty() || !imageDecoder()->readSize(bytes.data(), bytes.size(), w, h, error)) {
    logError("texture '" + name + "': cannot decode image (" + error + ")");
    return nullptr;
  }
  RefPtr<Texture> t(new Texture());
  t->width_ = w;
  t->height_ = h;
  t->path_ = name;
  t->opaqueByHeader_ = imageDecoder()->opaqueByHeader(bytes.data(), bytes.size());
  t->encoded_ = std::move(bytes);
  t->decodable_ = true;
  return t;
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
  std::vector<uint8_t> head;
  bool whole = false;
  if (!readStart(full, kHeaderBytes, head, whole) || head.empty()) {
    logError("texture '" + full + "': file is empty or unreadable");
    return nullptr;
  }
  int w = 0, h = 0;
  std::string why;
  bool ok = imageDecoder()->readSize(head.data(), head.size(), w, h, why);
  if (!ok && !whole && why != "image too large") {
    // The frame header lies further in (a JPEG with big metadata): look at the whole file.
    if (readStart(full, size_t(kMaxImageFileBytes), head, whole) && whole)
      ok = imageDecoder()->readSize(head.data(), head.size(), w, h, why);
    else
      why = "file too large or unreadable";
  }
  if (!ok) {
    logError("texture '" + full + "': cannot decode image (" + why + ")");
    return nullptr;
  }
  RefPtr<Texture> t(new Texture());
  t->width_ = w;
  t->height_ = h;
  t->path_ = full;
  t->decodable_ = true;
  t->opaqueByHeader_ = imageDecoder()->opaqueByHeader(head.data(), head.size());
  textures_[full] = t;
  return t;
}

const std::vector<uint8_t>& Texture::getPixels() const {
  ensurePixels();
  return pixels_;
}

bool Texture::dropPixels() {
  if (!decodable_ || pixels_.empty()) return false;
  std::vector<uint8_t>().swap(pixels_);
  return true;
}

bool Texture::readEncoded(std::vector<uint8_t>& fromFile, std::string& why) const {
  if (!encoded_.empty()) return true;
  bool whole = false;
  if (!readStart(path_, size_t(kMaxImageFileBytes), fromFile, whole) || !whole) {
    why = "the file can no longer be read";
    return false;
  }
  return true;
}

void Texture::failDecode(const std::string& why) const {
  decodeFailed_ = true;
  logError("texture '" + path_ + "': cannot decode image (" + why + ")");
}

bool Texture::ensurePixels() const {
  if (!pixels_.empty()) return true;
  if (!decodable_ || decodeFailed_ || width_ <= 0 || height_ <= 0) return false;
  std::vector<uint8_t> fromFile;
  std::string why;
  readEncoded(fromFile, why);
  int w = 0, h = 0;
  std::vector<uint8_t> pixels;
  if (why.empty() && !decodeImage(encoded_.empty() ? fromFile : encoded_, w, h, pixels, why)) {
    // decodeImage said why
  } else if (why.empty() && (w != width_ || h != height_)) {
    why = "the picture is no longer " + std::to_string(width_) + "x" + std::to_string(height_);
  }
  if (!why.empty() || pixels.empty()) {
    failDecode(why);
    return false;
  }
  pixels_ = std::move(pixels);
  ++g_decoded;
  return true;
}

bool Texture::decodeBands(
    const std::function<void(int firstRow, int rows, const uint8_t* rgba)>& band) const {
  if (!pixels_.empty()) {
    band(0, height_, pixels_.data());
    return true;
  }
  if (!decodable_ || decodeFailed_ || width_ <= 0 || height_ <= 0) return false;
  std::vector<uint8_t> fromFile;
  std::string why;
  if (!readEncoded(fromFile, why)) {
    failDecode(why);
    return false;
  }
  const std::vector<uint8_t>& bytes = encoded_.empty() ? fromFile : encoded_;
  int w = 0, h = 0;
  bool sizeChanged = false;
  const bool ok = !bytes.empty() &&
                  imageDecoder()->decodeBands(
                      bytes.data(), bytes.size(), w, h,
                      [&](int firstRow, int rows, uint8_t* rgba) {
                        // The size is known before the first band: a picture that changed
                        // size on disk hands over nothing.
                        sizeChanged = sizeChanged || w != width_ || h != height_;
                        if (sizeChanged || rows <= 0) return;
                        premultiply(rgba, size_t(rows) * size_t(w) * 4);  // in place: no copy
                        band(firstRow, rows, rgba);
                      },
                      why);
  if (ok && (sizeChanged || w != width_ || h != height_))
    why = "the picture is no longer " + std::to_string(width_) + "x" + std::to_string(height_);
  else if (!ok && why.empty())
    why = "no data";
  if (!why.empty()) {
    failDecode(why);
    return false;
  }
  ++g_decoded;
  return true;
}

uint64_t Texture::decodedCount() { return g_decoded; }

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
