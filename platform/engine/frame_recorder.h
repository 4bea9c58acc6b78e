// Knowing when a frame would look the same as the last one, so a window at rest draws nothing.
//
// The director walks the scene into this recorder instead of the real renderer: it keeps the
// frame's commands (clear colour, quads with their texture and blend, stencil and surround
// steps) and compares them with the last frame's. An unchanged frame is not handed to the real
// renderer at all: nothing is uploaded, drawn or presented, and the window keeps showing the
// last picture. Whatever changes what is seen — a node moved, faded, turned, tinted, shown or
// hidden, a sprite frame or a label's text, a running action or a particle — changes the
// quads, so nothing has to report changes by hand, and nothing can forget to.
//
// Textures are compared by a serial of their own (a freed texture's address may come back for
// another picture). Only what a frame draws is compared; a change of the window's size or a lost
// picture (an expose, a new GL context) must ask for a draw (Director::invalidateFrame).
#pragma once

#include <cstdint>
#include <vector>

#include "renderer.h"

namespace eng {

class FrameRecorder : public Renderer {
 public:
  /// `target` answers whether a surround is drawn (it is asked, never drawn on, while recording).
  void setTarget(Renderer* target) { target_ = target; }

  void beginFrame(Color4F clear) override;
  void drawQuads(Texture* texture, BlendFunc blend, const Quad* quads, int count) override;
  void beginStencil(bool inverted, float alphaThreshold) override;
  void beginClippedContent() override;
  void endStencil() override;
  void endFrame() override;
  bool beginSurround() override;
  void endSurround() override;
  bool drawsSurround() const override { return target_ && target_->drawsSurround(); }

  /// After endFrame: whether the frame differs from the one recorded before it (always true
  /// for the first frame and after forget()).
  bool changed() const { return changed_; }
  /// Hands the recorded frame to `r`, exactly as the scene would have drawn it.
  void replay(Renderer& r) const;
  /// The next frame counts as changed, whatever it holds.
  void forget() { havePrevious_ = false; }

 private:
  enum class Op : uint8_t { Quads, BeginStencil, ClippedContent, EndStencil, BeginSurround, EndSurround };
  struct Command {
    Op op = Op::Quads;
    bool inverted = false;
    BlendFunc blend = BlendFunc::normal();
    float threshold = 0.0f;
    Texture* texture = nullptr;
    uint64_t serial = 0;   ///< the texture's serial (0: solid colour)
    uint32_t first = 0, count = 0;  ///< the quads, in quads_
    bool operator==(const Command& o) const;
  };
  static Command command(Op op) {
    Command c;
    c.op = op;
    return c;
  }
  Renderer* target_ = nullptr;
  Color4F clear_{}, lastClear_{};
  std::vector<Command> commands_, lastCommands_;
  std::vector<Quad> quads_, lastQuads_;
  bool havePrevious_ = false, changed_ = true;
};

}  // namespace eng
