/*
 * Keeps one frame's drawing calls as a list of commands over one shared array of quads, then
 * decides whether it matches the frame before. beginFrame turns the current lists into the
 * previous ones, the drawing calls append, and endFrame compares the two. replay can then send the
 * kept frame to another renderer until the next beginFrame. Commands point at their quads by
 * index, since the array may move as it grows.
 */
#include "frame_recorder.h"

#include <cstdint>
#include <cstring>

#include "texture.h"

namespace eng {


bool FrameRecorder::Command::operator==(const Command& o) const {
  return op == o.op && inverted == o.inverted && blend == o.blend && threshold == o.threshold &&
         texture == o.texture && serial == o.serial && first == o.first && count == o.count;
}

void FrameRecorder::beginFrame(Color4F clear) {
  // Swapping before clearing lets both pairs of vectors keep their storage from frame to frame.
  commands_.swap(lastCommands_);
  quads_.swap(lastQuads_);
  lastClear_ = clear_;
  commands_.clear();
  quads_.clear();
  clear_ = clear;
}

void FrameRecorder::drawQuads(Texture* texture, BlendFunc blend, const Quad* quads, int count) {
  if (count <= 0) return;
  const uint64_t serial = texture ? texture->serial() : 0;
  // Quads of one texture and blend in a row are one command (as the renderer batches them).
  if (!commands_.empty()) {
    Command& last = commands_.back();
    if (last.op == Op::Quads && last.texture == texture && last.serial == serial &&
        last.blend == blend) {
      // The last command's quads end the array, so appending keeps its range unbroken. Draws of 4
      // and 2 quads become first 0, count 6, equal to one draw of 6; 3 quads of another texture
      // then get first 6, count 3.
      quads_.insert(quads_.end(), quads, quads + count);
      last.count += uint32_t(count);
      return;
    }
  }
  Command c = command(Op::Quads);
  c.texture = texture;
  c.serial = serial;
  c.blend = blend;
  c.first = uint32_t(quads_.size());
  c.count = uint32_t(count);
  quads_.insert(quads_.end(), quads, quads + count);
  commands_.push_back(c);
}

void FrameRecorder::beginStencil(bool inverted, float alphaThreshold) {
  Command c = command(Op::BeginStencil);
  c.inverted = inverted;
  c.threshold = alphaThreshold;
  commands_.push_back(c);
}

void FrameRecorder::beginClippedContent() { commands_.push_back(command(Op::ClippedContent)); }
void FrameRecorder::endStencil() { commands_.push_back(command(Op::EndStencil)); }

bool FrameRecorder::beginSurround() {
  if (!drawsSurround()) return false;
  commands_.push_back(command(Op::BeginSurround));
  return true;
}

void FrameRecorder::endSurround() { commands_.push_back(command(Op::EndSurround)); }

namespace {
// Whether two frames' quads hold the same bytes, compared eight bytes at a time: a frame's quads
// are some 25 KB, and WebAssembly's C library compares memory a byte at a time.
bool sameQuads(const std::vector<Quad>& a, const std::vector<Quad>& b) {
  // A size that is not a multiple of eight would leave the last bytes uncompared.
  static_assert(sizeof(Quad) % sizeof(uint64_t) == 0);
  if (a.size() != b.size()) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(a.data());
  const auto* q = reinterpret_cast<const unsigned char*>(b.data());
  const size_t words = a.size() * sizeof(Quad) / sizeof(uint64_t);
  for (size_t i = 0; i < words; ++i) {
    uint64_t x, y;
    std::memcpy(&x, p + i * sizeof x, sizeof x);
    std::memcpy(&y, q + i * sizeof y, sizeof y);
    // Bits are compared, not values: 0.0 against -0.0 counts as a change, which only costs a draw.
    if (x != y) return false;
  }
  return true;
}
}  // namespace

void FrameRecorder::endFrame() {
  changed_ = !havePrevious_ || commands_ != lastCommands_ ||
             std::memcmp(&clear_, &lastClear_, sizeof clear_) != 0 ||
             !sameQuads(quads_, lastQuads_);
  // Set again here, so one forget() forces one changed frame.
  havePrevious_ = true;
}

void FrameRecorder::replay(Renderer& r) const {
  r.beginFrame(clear_);
  bool skipping = false;  // inside a surround the renderer declined
  for (const Command& c : commands_) {
    if (skipping) {
      // The end step is swallowed too, because its begin was declined.
      if (c.op == Op::EndSurround) skipping = false;
      continue;
    }
    switch (c.op) {
      case Op::Quads: r.drawQuads(c.texture, c.blend, quads_.data() + c.first, int(c.count)); break;
      case Op::BeginStencil: r.beginStencil(c.inverted, c.threshold); break;
      case Op::ClippedContent: r.beginClippedContent(); break;
      case Op::EndStencil: r.endStencil(); break;
      case Op::BeginSurround: skipping = !r.beginSurround(); break;
      case Op::EndSurround: r.endSurround(); break;
    }
  }
  r.endFrame();
}

}  // namespace eng
