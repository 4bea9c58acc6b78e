// Desktop audio on an SDL audio device, mixed here: see the header.
//
// Every sound is kept in the device's own format: an effect is decoded and converted once, when
// first played (SDL_AudioCVT), then mixed from memory; the music is decoded as it plays
// (libvorbisfile) and converted on the way (SDL_AudioStream), so a long track never sits in
// memory whole. WAV files are read by our own chunk reader (readWav). The device's callback sums
// every playing sound in floating point (the music at kMusicLevel, each effect at its volume
// times kEffectLevel), passes the sum through a limiter (class Limiter) and only then converts
// it to the device's 16 bits, so overlapping sounds are turned down instead of clipped.
// Everything the callback reads is changed only under SDL_LockAudioDevice.
#include "sdl_audio.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/files.h"

namespace eng::sdl {

namespace {
constexpr int kMaxVolume = 128;
// The levels of the music and of each effect on the mix bus (1 = as the file has it): room for
// a cascade's effects over the music below full scale; the limiter takes care of the rarer
// larger overlaps.
constexpr float kMusicLevel = 0.8f;
constexpr float kEffectLevel = 0.8f;
// No sound of a game is longer than this once decoded for an effect (10 minutes of CD audio);
// a file claiming more is refused rather than filling memory.
constexpr size_t kMaxEffectBytes = size_t(100) << 20;

int mixVolume(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * kMaxVolume)); }

bool startsWith(const std::vector<uint8_t>& bytes, const char* magic) {
  const size_t n = std::strlen(magic);
  return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

bool readFile(const std::string& path, std::vector<uint8_t>& out) {
  std::string text, why;
  if (!readFileCapped(path, kMaxEffectBytes, text, why)) return false;
  out.assign(text.begin(), text.end());
  return true;
}

// The samples of a RIFF WAVE file in memory, found by walking its chunks here rather than by
// SDL_LoadWAV_RW, which allocates whatever size a header declares before it looks at the file.
// Every chunk must lie within the file; PCM of 8, 16, 24 or 32 bits and 32-bit float are read
// (WAVE_FORMAT_EXTENSIBLE too), mono to 8 channels, 1 kHz to 384 kHz.
bool readWav(const std::vector<uint8_t>& b, SDL_AudioFormat& format, int& channels, int& rate,
             std::vector<uint8_t>& pcm, std::string& why) {
  auto u16 = [&](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
      std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return (why = "not a RIFF WAVE file", false);
  bool haveFormat = false, wide24 = false;
  unsigned blockAlign = 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = u32(at + 4);
    const size_t body = at + 8, left = b.size() - body;
    if (size > left)
      return (why = "its '" + std::string(reinterpret_cast<const char*>(&b[at]), 4) +
                    "' chunk declares " + std::to_string(size) + " bytes, the file holds " +
                    std::to_string(left) + " after it",
              false);
    if (std::memcmp(&b[at], "fmt ", 4) == 0) {
      if (size < 16) return (why = "its format chunk is too short", false);
      unsigned tag = u16(body);
      channels = int(u16(body + 2));
      rate = int(std::min<uint32_t>(u32(body + 4), INT32_MAX));
      blockAlign = u16(body + 12);
      const unsigned bits = u16(body + 14);
      if (tag == 0xFFFE && size >= 40) tag = u16(body + 24);  // the sub-format's tag
      format = tag == 1 && bits == 8    ? AUDIO_U8
               : tag == 1 && bits == 16 ? AUDIO_S16LSB
               : tag == 1 && bits == 24 ? AUDIO_S32LSB  // widened below
               : tag == 1 && bits == 32 ? AUDIO_S32LSB
               : tag == 3 && bits == 32 ? AUDIO_F32LSB
                                        : 0;
      wide24 = bits == 24;
      if (format == 0)
        return (why = "unsupported sample format (" + std::to_string(tag) + ", " +
                      std::to_string(bits) + " bits)",
                false);
      if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000 ||
          blockAlign != unsigned(channels) * bits / 8)
        return (why = "unusual channel count, rate or block size", false);
      haveFormat = true;
    } else if (std::memcmp(&b[at], "data", 4) == 0) {
      if (!haveFormat) return (why = "its data comes before its format", false);
      if (size > kMaxEffectBytes) return (why = "too long to play", false);
      const size_t whole = size - size % blockAlign;
      if (!wide24) {
        pcm.assign(b.begin() + long(body), b.begin() + long(body + whole));
        return true;
      }
      // SDL has no 24-bit format: each sample becomes the top three bytes of a 32-bit one.
      if (whole / 3 * 4 > kMaxEffectBytes) return (why = "too long to play", false);
      pcm.resize(whole / 3 * 4);
      for (size_t i = 0, o = 0; i + 2 < whole; i += 3, o += 4) {
        pcm[o] = 0;
        pcm[o + 1] = b[body + i];
        pcm[o + 2] = b[body + i + 1];
        pcm[o + 3] = b[body + i + 2];
      }
      return true;
    }
    at = body + size + (size & 1);  // chunks are padded to an even size
  }
  return (why = haveFormat ? "no data chunk" : "no format chunk", false);
}

// An OGG Vorbis file in memory, read through libvorbisfile's callbacks.
struct MemoryFile {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

size_t readMemory(void* out, size_t size, size_t count, void* source) {
  auto* m = static_cast<MemoryFile*>(source);
  if (size == 0) return 0;
  const size_t n = std::min(count, (m->bytes->size() - m->at) / size);
  std::memcpy(out, m->bytes->data() + m->at, n * size);
  m->at += n * size;
  return n;
}

int seekMemory(void* source, ogg_int64_t offset, int whence) {
  auto* m = static_cast<MemoryFile*>(source);
  const ogg_int64_t base = whence == SEEK_SET   ? 0
                           : whence == SEEK_CUR ? ogg_int64_t(m->at)
                                                : ogg_int64_t(m->bytes->size());
  const ogg_int64_t to = base + offset;
  if (to < 0 || to > ogg_int64_t(m->bytes->size())) return -1;
  m->at = size_t(to);
  return 0;
}

long tellMemory(void* source) { return long(static_cast<MemoryFile*>(source)->at); }

const ov_callbacks kMemoryCallbacks{readMemory, seekMemory, nullptr, tellMemory};

// Host-order signed 16-bit samples from an open Vorbis stream, at most `limit` bytes.
bool readVorbis(OggVorbis_File& vf, std::vector<uint8_t>& pcm, size_t limit) {
  const int bigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;
  char buf[8192];
  for (;;) {
    int section = 0;
    const long n = ov_read(&vf, buf, sizeof buf, bigEndian, 2, 1, &section);
    if (n == 0) return true;
    if (n == OV_HOLE) continue;  // a gap in the data: the decoder goes on after it
    if (n < 0 || pcm.size() + size_t(n) > limit) return false;
    pcm.insert(pcm.end(), buf, buf + n);
  }
}

// Converts samples to the device's format in place. False when SDL cannot.
bool convert(std::vector<uint8_t>& pcm, SDL_AudioFormat format, int channels, int rate,
             const SDL_AudioSpec& to) {
  SDL_AudioCVT cvt;
  const int built = SDL_BuildAudioCVT(&cvt, format, Uint8(channels), rate, to.format, to.channels,
                                      to.freq);
  if (built < 0) return false;
  if (built == 0) return true;  // already in the device's format
  if (pcm.size() > size_t(INT32_MAX) / size_t(std::max(cvt.len_mult, 1))) return false;
  const size_t len = pcm.size();
  pcm.resize(len * size_t(cvt.len_mult));
  cvt.buf = pcm.data();
  cvt.len = int(len);
  if (SDL_ConvertAudio(&cvt) != 0) return false;
  pcm.resize(size_t(cvt.len_cvt));
  return true;
}
}  // namespace

// The mix bus's limiter: a gain on the summed signal, worked out in floating point before the
// conversion to the device's 16 bits, that keeps every sample below kCeiling. It looks
// kLookAhead frames ahead (the output is that much late, 1.5 ms at 44.1 kHz): the gain a frame
// needs is known before the frame is heard, and the gain comes down to it in a ramp over those
// frames (the smallest need of the last kLookAhead frames, averaged over kLookAhead frames)
// instead of at once, so a loud overlap is turned down smoothly rather than clipped. Once the
// loud part has passed, the gain goes back up slowly (kReleaseSeconds), so it does not pump.
// The ramp reaches each frame's need by the time that frame leaves: nothing is ever over the
// ceiling. A mix that stays below it passes unchanged (the gain stays 1).
class Limiter {
 public:
  static constexpr float kCeiling = 0.891f;  // -1 dBFS
  static constexpr int kLookAhead = 64;      // frames
  static constexpr float kReleaseSeconds = 0.15f;

  void reset(int channels, int rate) {
    channels_ = std::max(channels, 1);
    release_ = 1.0f - std::exp(-1.0f / (kReleaseSeconds * float(std::max(rate, 1000))));
    delay_.assign(size_t(kLookAhead) * size_t(channels_), 0.0f);
    need_.assign(kLookAhead, 1.0f);
    ramp_.assign(kLookAhead, 1.0f);
    at_ = 0;
    gain_ = 1.0f;
  }

  /// Limits `frames` frames of interleaved samples (full scale = 1) in place.
  void process(float* samples, int frames) {
    const size_t ch = size_t(channels_);
    for (int f = 0; f < frames; ++f) {
      float* in = samples + size_t(f) * ch;
      float peak = 0.0f;
      for (size_t c = 0; c < ch; ++c) peak = std::max(peak, std::fabs(in[c]));
      // NaN never comes from 16-bit sources; treat it as silence-safe by needing no change.
      need_[at_] = peak > kCeiling ? kCeiling / peak : 1.0f;
      float least = 1.0f;
      for (float n : need_) least = std::min(least, n);
      ramp_[at_] = least;
      float sum = 0.0f;
      for (float r : ramp_) sum += r;
      const float want = sum / float(kLookAhead);
      gain_ = want < gain_ ? want : gain_ + (want - gain_) * release_;
      // The frame that entered kLookAhead - 1 frames ago leaves now, at this gain.
      const size_t slot = (at_ + 1) % size_t(kLookAhead);
      float* late = &delay_[at_ * ch];
      for (size_t c = 0; c < ch; ++c) late[c] = in[c];
      const float* out = &delay_[slot * ch];
      for (size_t c = 0; c < ch; ++c) in[c] = out[c] * gain_;
      at_ = slot;
    }
  }

  /// The gain now (1 = not limiting).
  float gain() const { return gain_; }

 private:
  int channels_ = 2;
  float release_ = 0.0f;
  std::vector<float> delay_;  // the last kLookAhead frames, a ring
  std::vector<float> need_;   // the gain each of them needs, a ring
  std::vector<float> ramp_;   // the smallest need of the kLookAhead frames up to each, a ring
  size_t at_ = 0;
  float gain_ = 1.0f;
};

// What the device plays: the effect channels and the music, in the device's format.
struct SdlAudio::Mixer {
  struct Channel {
    std::shared_ptr<const std::vector<uint8_t>> sound;  // null: free
    size_t at = 0;
    bool loop = false, paused = false;
    int volume = kMaxVolume;
  };
  // A track: streamed from its Vorbis file (read from memory), or a decoded WAV that loops.
  // Made whole on the game's thread, then handed to the callback.
  struct Music {
    std::vector<uint8_t> bytes;
    MemoryFile file{&bytes};
    OggVorbis_File vorbis{};
    bool vorbisOpen = false;
    SDL_AudioStream* stream = nullptr;
    Channel pcm;
    bool loop = false;
    Music() = default;
    Music(const Music&) = delete;
    Music& operator=(const Music&) = delete;
    ~Music() {
      if (vorbisOpen) ov_clear(&vorbis);
      if (stream) SDL_FreeAudioStream(stream);
    }
  };
  SDL_AudioSpec deviceFormat{};  // what the device plays; every sound is converted to it
  Channel channels[kChannels];
  std::unique_ptr<Music> music;
  bool musicOn = false, musicPaused = false;
  std::vector<uint8_t> scratch;
  std::vector<float> bus;  // the sum of everything playing, full scale = 1
  Limiter limiter;

  // Adds `bytes` bytes of 16-bit samples into the bus from sample `start` on, at `gain`.
  void addToBus(const uint8_t* from, size_t bytes, size_t start, float gain) {
    const size_t n = bytes / 2;
    const float scale = gain / 32768.0f;
    for (size_t i = 0; i < n; ++i) {
      int16_t s;
      std::memcpy(&s, from + 2 * i, 2);
      bus[start + i] += float(s) * scale;
    }
  }

  // Adds the next `len` bytes of a decoded sound; false once a sound that does not loop ends.
  bool mixChannel(Channel& c, int len, float level) {
    int done = 0;
    const float gain = float(c.volume) / float(kMaxVolume) * level;
    while (done < len && c.sound && !c.sound->empty()) {
      const size_t left = c.sound->size() - c.at;
      const int n = int(std::min(left, size_t(len - done)));
      addToBus(c.sound->data() + c.at, size_t(n), size_t(done) / 2, gain);
      done += n;
      c.at += size_t(n);
      if (c.at >= c.sound->size()) {
        if (!c.loop) return false;
        c.at = 0;
      }
    }
    return c.sound && !c.sound->empty();
  }

  void mixMusic(int len) {
    if (!music || !musicOn || musicPaused) return;
    Music& m = *music;
    if (!m.vorbisOpen) {
      if (!mixChannel(m.pcm, len, kMusicLevel)) musicOn = false;
      return;
    }
    const int bigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;
    char buf[4096];
    bool restarted = false;
    while (SDL_AudioStreamAvailable(m.stream) < len) {
      int section = 0;
      const long n = ov_read(&m.vorbis, buf, sizeof buf, bigEndian, 2, 1, &section);
      if (n == OV_HOLE) continue;
      if (n > 0) {
        SDL_AudioStreamPut(m.stream, buf, int(n));
        restarted = false;
        continue;
      }
      // The end (or damaged data): a looping track starts over, once per empty pass.
      if (n == 0 && m.loop && !restarted && ov_pcm_seek(&m.vorbis, 0) == 0) {
        restarted = true;
        continue;
      }
      SDL_AudioStreamFlush(m.stream);
      break;
    }
    scratch.resize(size_t(len));
    const int got = SDL_AudioStreamGet(m.stream, scratch.data(), len);
    if (got > 0) addToBus(scratch.data(), size_t(got), 0, kMusicLevel);
    if (got < len && SDL_AudioStreamAvailable(m.stream) == 0) musicOn = false;  // played out
  }

  void mix(Uint8* out, int len) {
    // The device was opened for 16-bit samples without allowing another format.
    const size_t samples = size_t(len) / 2;
    bus.assign(samples, 0.0f);
    mixMusic(len);
    for (Channel& c : channels)
      if (c.sound && !c.paused && !mixChannel(c, len, kEffectLevel)) c = {};
    const int ch = std::max<int>(deviceFormat.channels, 1);
    limiter.process(bus.data(), int(samples / size_t(ch)));
    for (size_t i = 0; i < samples; ++i) {
      const float v = std::clamp(bus[i], -1.0f, 1.0f) * 32767.0f;
      const int16_t s = int16_t(std::lround(v));
      std::memcpy(out + 2 * i, &s, 2);
    }
    if (size_t(len) % 2) out[len - 1] = 0;
  }
};

void SdlAudio::callback(void* self, Uint8* out, int len) {
  static_cast<SdlAudio*>(self)->mixer_->mix(out, len);
}

// The object is returned whether or not a driver opens. device_ stays false after a failure, and
// the other methods check it to act as the silent engine.
std::unique_ptr<SdlAudio> SdlAudio::open(const Options& options) {
  std::unique_ptr<SdlAudio> a(new SdlAudio);
  if (a->tryOpen(nullptr)) return a;
  // Copied now because the attempts below can overwrite SDL's error text, and the log should name
  // the first failure.
  std::string firstError = SDL_GetError();
  // A driver named in the environment was already tried by the first call, so the loop skips it.
  const char* asked = SDL_getenv("SDL_AUDIODRIVER");
  if (options.tryOtherDrivers) {
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
      std::string name = SDL_GetAudioDriver(i);
      // "disk" writes a file and "dummy" plays nothing: neither is a device for a player.
      if (name == "disk" || name == "dummy" || (asked && name == asked)) continue;
      if (a->tryOpen(name.c_str())) return a;
    }
  }
  logError("audio: no sound device (" + firstError + "); the game runs silent");
  return a;
}

SdlAudio::SdlAudio() : mixer_(std::make_unique<Mixer>()) {}

bool SdlAudio::tryOpen(const char* driver) {
  if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
  bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (!ok) return false;
  // CD rate, 16-bit stereo, 1024-frame buffers; the device may choose another rate or channel
  // count, and every sound is converted to what it chose.
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudio::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  mixer_->deviceFormat = have;
  mixer_->limiter.reset(have.channels, have.freq);
  const char* current = SDL_GetCurrentAudioDriver();
  driver_ = current ? current : "";
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

SdlAudio::~SdlAudio() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);  // the callback has stopped once this returns
  mixer_.reset();
  chunks_.clear();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// insert() reports true only for a new name, which gives one log line per file. chunkFor() also
// reads the set, so a failed effect is not looked up or decoded again.
void SdlAudio::reportMissing(const std::string& file, const std::string& why) {
  if (reported_.insert(file).second) logError("audio: cannot play " + file + ": " + why);
}

bool SdlAudio::decode(const std::string& path, std::vector<uint8_t>& pcm, std::string& why) {
  std::vector<uint8_t> bytes;
  if (!readFile(path, bytes)) return (why = "cannot read the file", false);
  return decodeBytes(bytes, pcm, why);
}

bool SdlAudio::decodeBytes(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& pcm,
                           std::string& why) {
  pcm.clear();
  if (startsWith(bytes, "OggS")) {
    MemoryFile file{&bytes};
    OggVorbis_File vf;
    if (ov_open_callbacks(&file, &vf, nullptr, 0, kMemoryCallbacks) != 0)
      return (why = "not a Vorbis stream", false);
    const vorbis_info* info = ov_info(&vf, -1);
    const int channels = info ? info->channels : 0;
    const long rate = info ? info->rate : 0;
    const bool ok = channels >= 1 && channels <= 8 && rate >= 1000 && rate <= 384000 &&
                    readVorbis(vf, pcm, kMaxEffectBytes);
    ov_clear(&vf);
    if (!ok) return (why = "damaged or unusual Vorbis data", false);
    if (!convert(pcm, AUDIO_S16SYS, channels, int(rate), mixer_->deviceFormat))
      return (why = SDL_GetError(), false);
    return true;
  }
  if (startsWith(bytes, "RIFF")) {
    SDL_AudioFormat format = 0;
    int channels = 0, rate = 0;
    if (!readWav(bytes, format, channels, rate, pcm, why)) return false;
    if (!convert(pcm, format, channels, rate, mixer_->deviceFormat))
      return (why = SDL_GetError(), false);
    return true;
  }
  return (why = "not an OGG Vorbis or WAV file", false);
}

std::shared_ptr<const std::vector<uint8_t>> SdlAudio::soundFor(const std::string& file) {
  if (reported_.count(file)) return nullptr;
  std::string path = FileUtils::get()->fullPathForFilename(file);
  if (path.empty()) {
    reportMissing(file, "file not found");
    return nullptr;
  }
  auto it = chunks_.find(path);
  if (it != chunks_.end()) return it->second;
  auto pcm = std::make_shared<std::vector<uint8_t>>();
  std::string why;
  if (!decode(path, *pcm, why)) {
    reportMissing(file, why);
    return nullptr;
  }
  pcm->shrink_to_fit();
  chunks_[path] = pcm;
  return pcm;
}

bool SdlAudio::preloadEffect(const std::string& file) {
  if (device_ == 0) return !FileUtils::get()->fullPathForFilename(file).empty();
  return soundFor(file) != nullptr;
}

unsigned SdlAudio::playEffect(const std::string& file, bool loop, float pitch, float pan,
                              float gain) {
  (void)pitch;
  (void)pan;
  if (device_ == 0) {
    if (!reported_.count(file) && FileUtils::get()->fullPathForFilename(file).empty())
      reportMissing(file, "file not found");
    return 0;
  }
  auto sound = soundFor(file);
  if (!sound || sound->empty()) return 0;
  const float g = std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f);
  SDL_LockAudioDevice(device_);
  int channel = -1;
  for (int i = 0; i < kChannels && channel < 0; ++i)
    if (!mixer_->channels[i].sound) channel = i;
  if (channel >= 0) {
    Mixer::Channel& c = mixer_->channels[channel];
    c.sound = std::move(sound);
    c.at = 0;
    c.loop = loop;
    c.paused = false;
    c.volume = mixVolume(volume_ * g);
  }
  SDL_UnlockAudioDevice(device_);
  return channel < 0 ? 0 : unsigned(channel) + 1;  // every channel busy: this one is dropped
}

void SdlAudio::pauseAllEffects() {
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  for (auto& c : mixer_->channels) c.paused = c.sound != nullptr;
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::resumeAllEffects() {
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  for (auto& c : mixer_->channels) c.paused = false;
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::stopAllEffects() {
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  for (auto& c : mixer_->channels) c = {};
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::setEffectsVolume(float volume) {
  volume_ = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;  // NaN lands on 0 too
  if (device_ == 0) return;
  // Every channel, playing or not, takes the new volume (a playing effect loses its gain).
  SDL_LockAudioDevice(device_);
  for (auto& c : mixer_->channels) c.volume = mixVolume(volume_);
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::playBackgroundMusic(const std::string& file, bool loop) {
  stopBackgroundMusic();
  std::string path = FileUtils::get()->fullPathForFilename(file);
  if (path.empty()) {
    reportMissing(file, "file not found");
    return;
  }
  if (device_ == 0) {
    silentMusic_ = true;
    silentMusicPaused_ = false;
    return;
  }
  auto m = std::make_unique<Mixer::Music>();
  m->loop = loop;
  if (!readFile(path, m->bytes)) {
    reportMissing(file, "cannot read the file");
    return;
  }
  if (startsWith(m->bytes, "OggS")) {
    if (ov_open_callbacks(&m->file, &m->vorbis, nullptr, 0, kMemoryCallbacks) != 0) {
      reportMissing(file, "not a Vorbis stream");
      return;
    }
    m->vorbisOpen = true;
    const vorbis_info* info = ov_info(&m->vorbis, -1);
    if (info && info->channels >= 1 && info->channels <= 8 && info->rate > 0)
      m->stream = SDL_NewAudioStream(AUDIO_S16SYS, Uint8(info->channels), int(info->rate),
                                     mixer_->deviceFormat.format, mixer_->deviceFormat.channels,
                                     mixer_->deviceFormat.freq);
    if (!m->stream) {
      reportMissing(file, "unusual Vorbis data");
      return;
    }
  } else {
    std::vector<uint8_t>().swap(m->bytes);
    m->pcm.sound = soundFor(file);  // a WAV: decoded whole, like an effect
    m->pcm.loop = loop;
    if (!m->pcm.sound || m->pcm.sound->empty()) return;
  }
  SDL_LockAudioDevice(device_);
  mixer_->music.swap(m);
  mixer_->musicOn = true;
  mixer_->musicPaused = false;
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::stopBackgroundMusic() {
  silentMusic_ = silentMusicPaused_ = false;
  if (device_ == 0) return;
  std::unique_ptr<Mixer::Music> old;
  SDL_LockAudioDevice(device_);
  mixer_->music.swap(old);
  mixer_->musicOn = mixer_->musicPaused = false;
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::pauseBackgroundMusic() {
  silentMusicPaused_ = true;
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  mixer_->musicPaused = true;
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::resumeBackgroundMusic() {
  silentMusicPaused_ = false;
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  mixer_->musicPaused = false;
  SDL_UnlockAudioDevice(device_);
}

bool SdlAudio::isBackgroundMusicPlaying() const {
  if (device_ == 0) return silentMusic_ && !silentMusicPaused_;
  SDL_LockAudioDevice(device_);
  const bool playing = mixer_->musicOn && !mixer_->musicPaused;
  SDL_UnlockAudioDevice(device_);
  return playing;
}

void SdlAudio::mixForTest(uint8_t* out, int len) {
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  mixer_->mix(out, len);
  SDL_UnlockAudioDevice(device_);
}

int SdlAudio::bytesPerSecond() const {
  if (device_ == 0) return 0;
  return mixer_->deviceFormat.freq * mixer_->deviceFormat.channels *
         int(SDL_AUDIO_BITSIZE(mixer_->deviceFormat.format) / 8);
}

}  // namespace eng::sdl
