// Headless backend checklist:
//  [x] null renderer: accepts every draw, counts quads and draw calls, keeps no pixels
//  [x] fixed display size (default 768 x 1136 design units) and the 1/60 s step
//  [x] input injector: touches and keys in design coordinates, dispatched at once
//  [x] recording audio and host (installed by install())
// Used by tests, the headless runner, bots and benchmarks.
#pragma once

#ifdef SWEETSWAP_GAME_CODE
#error "game code reaches the platform through engine/ only and never includes a backend"
#endif

#include "../../engine/director.h"
#include "../../engine/renderer.h"

namespace eng::headless {

/// A renderer that draws nothing but counts what it is given.
class NullRenderer : public Renderer {
 public:
  void beginFrame(Color4F) override;
  void drawQuads(Texture* texture, BlendFunc blend, const Quad* quads, int count) override;
  void beginStencil(bool inverted, float alphaThreshold) override;
  void beginClippedContent() override;
  void endStencil() override;
  void endFrame() override;
  int lastFrameDrawCalls() const override { return lastCalls_; }
  int lastFrameQuads() const override { return lastQuads_; }

 private:
  Texture* curTex_ = nullptr;
  BlendFunc curBlend_;
  int calls_ = 0, quads_ = 0, lastCalls_ = 0, lastQuads_ = 0, stencilDepth_ = 0;
  bool open_ = false;
};

/// Resets the director, sets the frame size (pixels = design units x 1 by default), installs a
/// recording audio engine and host. Call at the start of every test / headless run.
void install(float frameWidth = 768.0f, float frameHeight = 1136.0f);

/// Simulated input, in design coordinates; each call dispatches at once.
void touchDown(Vec2 p, int id = 0);
void touchMove(Vec2 p, int id = 0);
void touchUp(Vec2 p, int id = 0);
void keyBack();
/// Steps the director n frames (1/60 s each), drawing each one when a renderer is installed.
void advanceFrames(int n);
/// Steps the director for `seconds` of game time (rounded to whole frames).
void advanceSeconds(double seconds);

}  // namespace eng::headless
