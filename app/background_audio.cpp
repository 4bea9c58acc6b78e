// The audio engine that opens its device in the background: see the header.
#include "app/background_audio.h"

#include <algorithm>
#include <cmath>

namespace app {

// Queues calls under mutex_ until the opener thread has an engine, then hands them straight to it.
// The thread opens the device without holding the lock, so callers are not held up meanwhile. It
// then takes the lock, replays pending_ in order and sets out_ last, so a caller meets either the
// queue or a device that has caught up. The music and volume methods also keep plain fields, from
// which the getters answer while out_ is null.
BackgroundOpenedAudio::BackgroundOpenedAudio(Opener open) {
  opener_ = std::thread([this, open = std::move(open)] {
    std::unique_ptr<eng::AudioEngine> engine = open ? open() : nullptr;
    if (!engine) engine = std::make_unique<eng::RecordingAudio>();  // silent
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& call : pending_) call(*engine);
    pending_.clear();
    out_ = std::move(engine);
  });
}

BackgroundOpenedAudio::~BackgroundOpenedAudio() {
  // The thread writes to members of this object, so it has to end before they go. After
  // waitUntilOpen the thread is no longer joinable and the join is skipped.
  if (opener_.joinable()) opener_.join();
}

void BackgroundOpenedAudio::forward(Call call) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (out_)
    call(*out_);
  else
    pending_.push_back(std::move(call));
}

bool BackgroundOpenedAudio::isOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return out_ != nullptr;
}

void BackgroundOpenedAudio::waitUntilOpen() {
  if (opener_.joinable()) opener_.join();
}

void BackgroundOpenedAudio::playBackgroundMusic(const std::string& file, bool loop) {
  {
    // The inner block lets go of the lock before forward takes it again; std::mutex is not
    // recursive.
    std::lock_guard<std::mutex> lock(mutex_);
    musicPlaying_ = musicLoaded_ = true;
  }
  forward([file, loop](eng::AudioEngine& a) { a.playBackgroundMusic(file, loop); });
}

void BackgroundOpenedAudio::stopBackgroundMusic() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    musicPlaying_ = musicLoaded_ = false;
  }
  forward([](eng::AudioEngine& a) { a.stopBackgroundMusic(); });
}

void BackgroundOpenedAudio::pauseBackgroundMusic() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    musicPlaying_ = false;
  }
  forward([](eng::AudioEngine& a) { a.pauseBackgroundMusic(); });
}

void BackgroundOpenedAudio::resumeBackgroundMusic() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Play, pause, resume gives true; after a stop nothing is loaded, so resume leaves false.
    musicPlaying_ = musicLoaded_;
  }
  forward([](eng::AudioEngine& a) { a.resumeBackgroundMusic(); });
}

bool BackgroundOpenedAudio::isBackgroundMusicPlaying() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return out_ ? out_->isBackgroundMusicPlaying() : musicPlaying_;
}

unsigned BackgroundOpenedAudio::playEffect(const std::string& file, bool loop, float pitch,
                                           float pan, float gain) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (out_) return out_->playEffect(file, loop, pitch, pan, gain);
  // The replay discards the engine's result, so a queued loop returns 0 just as a dropped one-shot
  // does.
  if (loop)
    pending_.push_back([=](eng::AudioEngine& a) { a.playEffect(file, loop, pitch, pan, gain); });
  return 0;
}

void BackgroundOpenedAudio::pauseAllEffects() {
  forward([](eng::AudioEngine& a) { a.pauseAllEffects(); });
}

void BackgroundOpenedAudio::resumeAllEffects() {
  forward([](eng::AudioEngine& a) { a.resumeAllEffects(); });
}

void BackgroundOpenedAudio::stopAllEffects() {
  forward([](eng::AudioEngine& a) { a.stopAllEffects(); });
}

void BackgroundOpenedAudio::setEffectsVolume(float volume) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // NaN is caught first because clamp would let it through; 1.5 is kept as 1.
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
  }
  forward([volume](eng::AudioEngine& a) { a.setEffectsVolume(volume); });
}

float BackgroundOpenedAudio::getEffectsVolume() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return out_ ? out_->getEffectsVolume() : volume_;
}

}  // namespace app
