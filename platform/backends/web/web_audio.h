// Browser sound: the engine's AudioEngine on Web Audio.
//
// Checklist:
//  [x] one AudioContext for the page; browsers keep it suspended until the player first touches,
//      clicks or presses a key, so it is resumed on that first gesture (sounds asked for before
//      then are simply not heard; music asked for before then starts with the gesture)
//  [x] OGG Vorbis decoded here, in WebAssembly (Xiph's libvorbis), because not every browser's
//      own decoder reads it (Safari); other files (WAV) go to the browser's decodeAudioData,
//      which every browser supports for PCM WAV. Decoded sounds are cached by file, and so is a
//      file that failed (it is not tried again).
//  [x] music: one track at a time, looping or not, pause / resume where it was, stop
//  [x] effects: many at once, pitch (playback rate), pause / resume / stop all, one volume
//  [x] the page hidden suspends the context (no sound from a background tab), shown resumes it
//  [ ] stereo panning (the game plays every effect centred)
//
// A file that is missing or cannot be decoded plays nothing, with one console line naming it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"

namespace eng::web {

class WebAudio : public AudioEngine {
 public:
  /// Creates the page's AudioContext (silent when the browser has no Web Audio).
  static std::unique_ptr<WebAudio> open();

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

 private:
  /// Makes sure the JS side holds the decoded sound of `file` (or is decoding it); false when
  /// the file is missing or broken.
  bool load(const std::string& file, std::string& key);
  bool musicPlaying_ = false;
  bool musicLoaded_ = false;
  float volume_ = 1.0f;
};

/// Decodes OGG Vorbis bytes to 16-bit interleaved PCM (vorbis_decode.cpp). False on bad data,
/// and on more than kMaxVorbisSeconds of sound or more than 2 channels.
constexpr int kMaxVorbisSeconds = 600;
bool decodeVorbis(const unsigned char* data, int size, int& channels, int& rate,
                  std::vector<short>& pcm);

}  // namespace eng::web
