// Window runs: sounds go to the SDL audio device and are also recorded, so a window replay's
// dumps list the same "audio" calls as a headless run.
#include "app/game_app.h"
#include "engine/audio.h"

#ifdef SWEETSWAP_HAVE_SDL
#include "app/background_audio.h"
#include "backends/sdl/sdl_audio.h"
#endif

namespace app {

namespace {

// Records every call like the headless audio engine and forwards it to a real one.
class TeeAudio : public eng::RecordingAudio {
 public:
  explicit TeeAudio(std::unique_ptr<eng::AudioEngine> out) : out_(std::move(out)) {}
  void playBackgroundMusic(const std::string& f, bool loop) override {
    RecordingAudio::playBackgroundMusic(f, loop);
    out_->playBackgroundMusic(f, loop);
  }
  void stopBackgroundMusic() override {
    RecordingAudio::stopBackgroundMusic();
    out_->stopBackgroundMusic();
  }
  void pauseBackgroundMusic() override {
    RecordingAudio::pauseBackgroundMusic();
    out_->pauseBackgroundMusic();
  }
  void resumeBackgroundMusic() override {
    RecordingAudio::resumeBackgroundMusic();
    out_->resumeBackgroundMusic();
  }
  unsigned playEffect(const std::string& f, bool loop, float pitch, float pan,
                      float gain) override {
    RecordingAudio::playEffect(f, loop, pitch, pan, gain);
    return out_->playEffect(f, loop, pitch, pan, gain);
  }
  void pauseAllEffects() override {
    RecordingAudio::pauseAllEffects();
    out_->pauseAllEffects();
  }
  void resumeAllEffects() override {
    RecordingAudio::resumeAllEffects();
    out_->resumeAllEffects();
  }
  void stopAllEffects() override {
    RecordingAudio::stopAllEffects();
    out_->stopAllEffects();
  }
  void setEffectsVolume(float v) override {
    RecordingAudio::setEffectsVolume(v);
    out_->setEffectsVolume(v);
  }

 private:
  std::unique_ptr<eng::AudioEngine> out_;
};

}  // namespace

void installDesktopServices(const Options&) {
#ifdef SWEETSWAP_HAVE_SDL
  // The device opens in the background: the first frame does not wait for it.
  installRecordedAudio(std::make_unique<BackgroundOpenedAudio>(
      [] { return std::unique_ptr<eng::AudioEngine>(eng::sdl::SdlAudio::open()); }));
#endif
}

void stopDesktopServices() { eng::Audio::set(nullptr); }

void installRecordedAudio(std::unique_ptr<eng::AudioEngine> out) {
  if (out)
    eng::Audio::set(std::make_unique<TeeAudio>(std::move(out)));
  else
    eng::Audio::set(std::make_unique<eng::RecordingAudio>());
}

}  // namespace app
