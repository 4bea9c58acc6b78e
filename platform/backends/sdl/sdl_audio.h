// Desktop audio: SDL's audio device, with the decoding and mixing done here (libvorbisfile for
// OGG Vorbis, SDL for WAV and for converting every sound to the device's format).
//
// Checklist:
//  [x] one-shot and looping effects from OGG and WAV files, decoded once when first played and
//      cached by the file's resolved path (FileUtils search paths), kept in the device's format
//  [x] background music (one track at a time, looping or once), pause / resume / stop; an OGG
//      track is decoded as it plays, never held whole
//  [x] 32 effect channels; an effect asked for while all 32 play is dropped
//  [x] pause / resume / stop every effect at once
//  [x] effects volume 0..1 (values above are capped at 1, below or NaN at 0); gain per effect
//  [x] a mix with headroom (music and effects at 0.8 of their files' level) through a
//      look-ahead limiter at -1 dBFS: overlaps are turned down smoothly, never clipped; what
//      is heard comes 1.5 ms late
//  [x] no audio device: one stderr line, then a silent engine that accepts every call
//  [x] a missing or undecodable sound file: one stderr line per file, nothing played, no crash
//  [ ] pitch and pan are not applied: the game asks for pan 1.0 on every effect, which taken
//      literally would put all sound in the right ear; effects play centred
//
// Opening the device: SDL_AUDIODRIVER as it is (or SDL's own choice); if that fails, every other
// driver SDL has (except the "disk" and "dummy" ones); if all fail, silent.
#pragma once

#ifdef SWEETSWAP_GAME_CODE
#error "game code reaches the platform through engine/ only and never includes a backend"
#endif

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/audio.h"

namespace eng::sdl {

class SdlAudio : public AudioEngine {
 public:
  struct Options {
    /// When the first try fails, try SDL's other audio drivers before going silent.
    bool tryOtherDrivers = true;
  };
  /// Opens the audio device (see above). Never null: without a device the engine is silent.
  static std::unique_ptr<SdlAudio> open(const Options& options);
  static std::unique_ptr<SdlAudio> open() { return open(Options{}); }
  ~SdlAudio() override;

  void playBackgroundMusic(const std::string& file, bool loop) override;
  void stopBackgroundMusic() override;
  void pauseBackgroundMusic() override;
  void resumeBackgroundMusic() override;
  /// True while a track plays and is not paused.
  bool isBackgroundMusicPlaying() const override;
  unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                      float pan = 1.0f, float gain = 1.0f) override;
  void pauseAllEffects() override;
  void resumeAllEffects() override;
  void stopAllEffects() override;
  void setEffectsVolume(float volume) override;
  float getEffectsVolume() const override { return volume_; }

  /// False when no device could be opened (every call is accepted and nothing is heard).
  bool hasDevice() const { return device_ != 0; }
  /// The SDL audio driver in use ("" when silent).
  const std::string& driver() const { return driver_; }
  /// Effects decoded and kept so far.
  size_t cachedEffectCount() const { return chunks_.size(); }
  /// Loads an effect into the cache ahead of its first play. False when it cannot be loaded.
  bool preloadEffect(const std::string& file);
  /// Tests: mixes the next `len` bytes of what is playing into `out` (silence first), as the
  /// device's callback does; the device's own stream moves on as well.
  void mixForTest(uint8_t* out, int len);
  /// Tests and fuzzing: decodes the bytes of a sound file as a first play does (OGG Vorbis or
  /// WAV, converted to the device's format). False, with the reason, when they are refused.
  bool decodeBytes(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& pcm, std::string& why);
  /// Bytes the device plays a second (0 without a device).
  int bytesPerSecond() const;

 private:
  struct Mixer;
  static constexpr int kChannels = 32;
  SdlAudio();
  bool tryOpen(const char* driver);
  static void callback(void* self, uint8_t* out, int len);
  // An effect decoded and converted to the device's format (null, said once, when it cannot be).
  std::shared_ptr<const std::vector<uint8_t>> soundFor(const std::string& file);
  bool decode(const std::string& path, std::vector<uint8_t>& pcm, std::string& why);
  void reportMissing(const std::string& file, const std::string& why);

  uint32_t device_ = 0;  // the SDL audio device, 0 when silent
  std::string driver_;
  float volume_ = 1.0f;
  // Silent mode keeps the music state so the getters answer as if it were playing.
  bool silentMusic_ = false, silentMusicPaused_ = false;
  std::unordered_map<std::string, std::shared_ptr<const std::vector<uint8_t>>> chunks_;
  std::unordered_set<std::string> reported_;
  std::unique_ptr<Mixer> mixer_;  // what the device's callback reads
};

}  // namespace eng::sdl
