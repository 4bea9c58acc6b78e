// Frame readback and PNG screenshots: see the header.
#include "screenshot.h"

#include <GLES2/gl2.h>

#include <cstring>

#include "engine/files.h"
#include "engine/texture.h"

namespace eng::sdl {

std::vector<uint8_t> readFramePixels(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  const size_t row = size_t(width) * 4;
  std::vector<uint8_t> gl(row * size_t(height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, gl.data());
  // GL's row 0 is the bottom of the screen.
  std::vector<uint8_t> out(gl.size());
  for (int y = 0; y < height; ++y)
    std::memcpy(&out[size_t(y) * row], &gl[size_t(height - 1 - y) * row], row);
  return out;
}

bool saveFramePng(const std::string& path, int width, int height) {
  std::vector<uint8_t> px = readFramePixels(width, height);
  if (px.empty()) {
    logError("screenshot: nothing to save (no frame drawn yet)");
    return false;
  }
  // The framebuffer's alpha is whatever blending left there; a screenshot is opaque.
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  if (!writePng(path, width, height, px.data())) {
    logError("screenshot: cannot write " + path);
    return false;
  }
  return true;
}

}  // namespace eng::sdl
