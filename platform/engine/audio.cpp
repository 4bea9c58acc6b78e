// The recording audio engine and the process-wide audio engine slot.
#include "audio.h"

#include <cstdio>

namespace eng {

namespace {

std::string fmt(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(v));
  return buf;
}

// Built on first use and returned by reference, so get and set work on the same pointer.
std::unique_ptr<AudioEngine>& slot() {
  static std::unique_ptr<AudioEngine> engine;
  return engine;
}

}  // namespace

void RecordingAudio::playBackgroundMusic(const std::string& file, bool loop) {
  calls_.push_back("music " + file + (loop ? " loop" : ""));
  musicLoaded_ = true;
  musicPlaying_ = true;
}

void RecordingAudio::stopBackgroundMusic() {
  calls_.push_back("stopMusic");
  musicLoaded_ = false;
  musicPlaying_ = false;
}

// Leaves musicLoaded_ alone, which is what lets a later resume start the music again.
void RecordingAudio::pauseBackgroundMusic() {
  calls_.push_back("pauseMusic");
  musicPlaying_ = false;
}

// The call is logged even when there is nothing to resume; after a stop musicLoaded_ is false, so
// the music stays not playing.
void RecordingAudio::resumeBackgroundMusic() {
  calls_.push_back("resumeMusic");
  musicPlaying_ = musicLoaded_;
}

unsigned RecordingAudio::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                    float gain) {
  std::string line = "effect " + file;
  if (loop) line += " loop";
  // The game plays every effect at 1, 1, 1; anything else is spelled out.
  if (pitch != 1.0f || pan != 1.0f || gain != 1.0f)
    line += " pitch " + fmt(pitch) + " pan " + fmt(pan) + " gain " + fmt(gain);
  calls_.push_back(line);
  // Ids count up from 1, keeping clear of 0, which means the effect could not be played.
  return nextId_++;
}

void RecordingAudio::pauseAllEffects() { calls_.push_back("pauseEffects"); }
void RecordingAudio::resumeAllEffects() { calls_.push_back("resumeEffects"); }
void RecordingAudio::stopAllEffects() { calls_.push_back("stopEffects"); }

void RecordingAudio::setEffectsVolume(float volume) {
  if (!(volume > 0.0f)) volume = 0.0f;  // negative or NaN
  if (volume > 1.0f) volume = 1.0f;
  volume_ = volume;
  // Logs the clamped value, so a request for 1.5 is recorded as "volume 1".
  calls_.push_back("volume " + fmt(volume));
}

std::vector<std::string> RecordingAudio::takeCalls() {
  std::vector<std::string> out;
  // Swapping with an empty vector hands the lines over without copying and leaves calls_ empty;
  // volume, music state and the next id carry on.
  out.swap(calls_);
  return out;
}

namespace Audio {

AudioEngine* get() {
  // Also covers set(nullptr): the next get installs a fresh recorder.
  if (!slot()) slot() = std::make_unique<RecordingAudio>();
  return slot().get();
}

// Destroys the previous engine, so pointers obtained earlier from get must not be used afterwards.
void set(std::unique_ptr<AudioEngine> engine) { slot() = std::move(engine); }

RecordingAudio* recorder() { return dynamic_cast<RecordingAudio*>(get()); }

}  // namespace Audio

}  // namespace eng
