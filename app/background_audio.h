// An audio engine whose device opens on a thread of its own, so the first frame never waits for
// it (opening a device can take a fifth of a second, more on a machine without a sound card).
//
// Calls made before the device is open are kept in order and replayed on it once it is: the
// music, its pause state and the volume come out as asked. One-shot effects asked for meanwhile
// are dropped (a click heard a fifth of a second late is worse than none); looping ones are
// kept. Every call is safe from the game's thread while the opener runs.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/audio.h"

namespace app {

class BackgroundOpenedAudio : public eng::AudioEngine {
 public:
  using Opener = std::function<std::unique_ptr<eng::AudioEngine>()>;
  /// Starts `open` on a thread at once.
  explicit BackgroundOpenedAudio(Opener open);
  /// Waits for the opener to finish, then closes the device.
  ~BackgroundOpenedAudio() override;

  void playBackgroundMusic(const std::string& file, bool loop) override;
  void stopBackgroundMusic() override;
  void pauseBackgroundMusic() override;
  void resumeBackgroundMusic() override;
  bool isBackgroundMusicPlaying() const override;
  unsigned playEffect(const std::string& file, bool loop, float pitch, float pan,
                      float gain) override;
  void pauseAllEffects() override;
  void resumeAllEffects() override;
  void stopAllEffects() override;
  void setEffectsVolume(float volume) override;
  float getEffectsVolume() const override;

  /// True once the opener has finished (with a device or silent).
  bool isOpen() const;
  /// Blocks until the opener has finished (tests).
  void waitUntilOpen();

 private:
  using Call = std::function<void(eng::AudioEngine&)>;
  // Runs the call now when the device is open, else keeps it for the opener to replay.
  void forward(Call call);

  mutable std::mutex mutex_;
  std::unique_ptr<eng::AudioEngine> out_;  // null until the opener has finished
  std::vector<Call> pending_;
  // What the getters answer before the device is open.
  bool musicPlaying_ = false, musicLoaded_ = false;
  float volume_ = 1.0f;
  std::thread opener_;
};

}  // namespace app
