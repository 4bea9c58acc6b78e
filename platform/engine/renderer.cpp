// Colour packing shared by every node that draws.
#include "renderer.h"

#include <cstring>

namespace eng {

uint32_t packColor(Color3B tint, uint8_t opacity) {
  auto pre = [opacity](uint8_t c) { return uint8_t((unsigned(c) * opacity + 127) / 255); };
  uint8_t bytes[4] = {pre(tint.r), pre(tint.g), pre(tint.b), opacity};
  uint32_t v;
  std::memcpy(&v, bytes, 4);  // r, g, b, a in memory order whatever the byte order
  return v;
}

}  // namespace eng
