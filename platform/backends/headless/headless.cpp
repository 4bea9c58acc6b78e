// The headless backend: a renderer that only counts, the test/runner installer and simulated
// input in design coordinates.
#include "headless.h"

#include <cmath>
#include <memory>

#include "../../engine/audio.h"
#include "../../engine/events.h"
#include "../../host/host.h"

namespace eng::headless {

void NullRenderer::beginFrame(Color4F) {
  calls_ = quads_ = 0;
  curTex_ = nullptr;
  curBlend_ = BlendFunc::normal();
  stencilDepth_ = 0;
  open_ = false;
}

void NullRenderer::drawQuads(Texture* texture, BlendFunc blend, const Quad*, int count) {
  if (count <= 0) return;
  // A batch goes on while texture, blend and stencil state stay the same.
  if (!open_ || texture != curTex_ || blend != curBlend_) {
    ++calls_;
    open_ = true;
    curTex_ = texture;
    curBlend_ = blend;
  }
  quads_ += count;
}

void NullRenderer::beginStencil(bool, float) {
  ++stencilDepth_;
  open_ = false;
}

void NullRenderer::beginClippedContent() { open_ = false; }

void NullRenderer::endStencil() {
  if (stencilDepth_ > 0) --stencilDepth_;
  open_ = false;
}

void NullRenderer::endFrame() {
  lastCalls_ = calls_;
  lastQuads_ = quads_;
  open_ = false;
}

void install(float frameWidth, float frameHeight) {
  Director::reset();
  Director::get()->setFrameSize(frameWidth, frameHeight);
  eng::Audio::set(std::make_unique<eng::RecordingAudio>());
  host::setHost(std::make_unique<host::RecordingHost>());
}

void touchDown(Vec2 p, int id) { Director::get()->getEventDispatcher()->dispatchTouchBegan(id, p); }
void touchMove(Vec2 p, int id) { Director::get()->getEventDispatcher()->dispatchTouchMoved(id, p); }
void touchUp(Vec2 p, int id) { Director::get()->getEventDispatcher()->dispatchTouchEnded(id, p); }

void keyBack() {
  auto* d = Director::get()->getEventDispatcher();
  d->dispatchKey(kKeyBack, true);
  d->dispatchKey(kKeyBack, false);
}

void advanceFrames(int n) {
  // Each frame is stepped and, when a renderer is installed, drawn like the desktop loop does.
  Director* d = Director::get();
  for (int i = 0; i < n; ++i) {
    d->step();
    d->drawFrame();
  }
}

void advanceSeconds(double seconds) {
  if (!(seconds > 0.0)) return;
  advanceFrames(int(std::llround(seconds * 60.0)));
}

}  // namespace eng::headless
