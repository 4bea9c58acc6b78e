// The audio interface the game plays sounds through. The backend (SDL audio on desktop, a
// recording one headless and in tests) is installed with Audio::set. Every call is also logged to
// a call list (see RecordingAudio) when the recording backend is used.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace eng {

class AudioEngine {
 public:
  virtual ~AudioEngine() = default;
  virtual void playBackgroundMusic(const std::string& file, bool loop) = 0;
  virtual void stopBackgroundMusic() = 0;
  virtual void pauseBackgroundMusic() = 0;
  virtual void resumeBackgroundMusic() = 0;
  virtual bool isBackgroundMusicPlaying() const = 0;
  /// One effect; returns an id (0 when it could not be played).
  virtual unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                              float pan = 1.0f, float gain = 1.0f) = 0;
  virtual void pauseAllEffects() = 0;
  virtual void resumeAllEffects() = 0;
  virtual void stopAllEffects() = 0;
  /// 0..1; larger values are capped at 1, negative at 0.
  virtual void setEffectsVolume(float volume) = 0;
  virtual float getEffectsVolume() const = 0;
};

/// Records every call as a line, e.g. "music res/sound/menu.ogg loop", "effect sound/match2.wav",
/// "pauseMusic", "resumeMusic", "stopMusic", "pauseEffects", "resumeEffects", "stopEffects",
/// "volume 0.5". Music played without looping has no " loop"; an effect gets " loop" when it
/// loops and " pitch P pan Q gain G" when any of the three is not 1 (the game plays every effect
/// at 1, 1, 1). Paused music is not "playing"; stopped music cannot be resumed.
class RecordingAudio : public AudioEngine {
 public:
  void playBackgroundMusic(const std::string& file, bool loop) override;
  void stopBackgroundMusic() override;
  void pauseBackgroundMusic() override;
  void resumeBackgroundMusic() override;
  bool isBackgroundMusicPlaying() const override { return musicPlaying_; }
  unsigned playEffect(const std::string& file, bool loop, float pitch, float pan,
                      float gain) override;
  void pauseAllEffects() override;
  void resumeAllEffects() override;
  void stopAllEffects() override;
  void setEffectsVolume(float volume) override;
  float getEffectsVolume() const override { return volume_; }

  /// Calls since the last take (and clears them).
  std::vector<std::string> takeCalls();
  const std::vector<std::string>& calls() const { return calls_; }

 private:
  std::vector<std::string> calls_;
  bool musicPlaying_ = false;
  bool musicLoaded_ = false;  // played and not stopped (paused music can resume)
  float volume_ = 1.0f;
  unsigned nextId_ = 1;
};

namespace Audio {
/// The current audio engine (a RecordingAudio until a backend installs another).
AudioEngine* get();
void set(std::unique_ptr<AudioEngine> engine);
/// The current engine as a recorder, or null when it is not one.
RecordingAudio* recorder();
}  // namespace Audio

}  // namespace eng
