// SDL_mixer audio: see the header.
#include "sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/files.h"

namespace eng::sdl {

namespace {
// Cascades fire many short effects at once: more channels than SDL_mixer's default 8.
constexpr int kChannels = 32;

// Scales 0..1 to SDL_mixer's 0..128, rounding to the nearest step, so 0.5 becomes 64. The clamp
// does not catch NaN, so callers must remove it first.
int mixVolume(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
}  // namespace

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

bool SdlAudio::tryOpen(const char* driver) {
  // Override priority lets this name win over an SDL_AUDIODRIVER environment variable. The hint is
  // reset right after the init, so it does not outlast this attempt.
  if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
  bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (!ok) return false;
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    // Balances the init above, so the next driver starts from a closed audio subsystem.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // WAV needs no decoder library; OGG does. Without it OGG files fail one by one (reported).
  Mix_Init(MIX_INIT_OGG);
  Mix_AllocateChannels(kChannels);
  // Channel -1 means all channels allocated so far, so this must follow the allocation.
  Mix_Volume(-1, mixVolume(volume_));
  const char* current = SDL_GetCurrentAudioDriver();
  driver_ = current ? current : "";
  device_ = true;
  return true;
}

// Playback stops first, then music and chunks are freed while the mixer is still open, and SDL's
// audio goes last.
SdlAudio::~SdlAudio() {
  if (!device_) return;
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  if (music_) Mix_FreeMusic(music_);
  for (auto& [path, chunk] : chunks_) Mix_FreeChunk(chunk);
  chunks_.clear();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// insert() reports true only for a new name, which gives one log line per file. chunkFor() also
// reads the set, so a failed effect is not looked up or decoded again.
void SdlAudio::reportMissing(const std::string& file, const std::string& why) {
  if (reported_.insert(file).second) logError("audio: cannot play " + file + ": " + why);
}

Mix_Chunk* SdlAudio::chunkFor(const std::string& file) {
  if (reported_.count(file)) return nullptr;
  std::string path = FileUtils::get()->fullPathForFilename(file);
  if (path.empty()) {
    reportMissing(file, "file not found");
    return nullptr;
  }
  // Keyed by resolved path, so two names for the same file share one chunk. Chunks stay until the
  // destructor, so a playing channel keeps valid data.
  auto it = chunks_.find(path);
  if (it != chunks_.end()) return it->second;
  // Mix_LoadWAV reads any format the mixer knows (WAV, OGG, ...), not just WAV.
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) {
    reportMissing(file, Mix_GetError());
    return nullptr;
  }
  chunks_[path] = chunk;
  return chunk;
}

bool SdlAudio::preloadEffect(const std::string& file) {
  // Without a device only the file's existence is checked; nothing is decoded.
  if (!device_) return !FileUtils::get()->fullPathForFilename(file).empty();
  return chunkFor(file) != nullptr;
}

unsigned SdlAudio::playEffect(const std::string& file, bool loop, float pitch, float pan,
                              float gain) {
  if (!device_) {
    if (!reported_.count(file) && FileUtils::get()->fullPathForFilename(file).empty())
      reportMissing(file, "file not found");
    return 0;
  }
  Mix_Chunk* chunk = chunkFor(file);
  if (!chunk) return 0;
  int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (channel < 0) return 0;  // every channel busy: this one is dropped
  float g = std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f);
  // Set on every play, since a channel keeps its earlier volume. Volume 0.5 with gain 0.5 gives 32
  // of 128.
  Mix_Volume(channel, mixVolume(volume_ * g));
  // Shifted by one so that 0 can mean nothing was played; channel 0 returns 1.
  return unsigned(channel) + 1;
}

void SdlAudio::pauseAllEffects() {
  if (device_) Mix_Pause(-1);
}

void SdlAudio::resumeAllEffects() {
  if (device_) Mix_Resume(-1);
}

void SdlAudio::stopAllEffects() {
  if (device_) Mix_HaltChannel(-1);
}

void SdlAudio::setEffectsVolume(float volume) {
  volume_ = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;  // NaN lands on 0 too
  if (device_) Mix_Volume(-1, mixVolume(volume_));
}

void SdlAudio::playBackgroundMusic(const std::string& file, bool loop) {
  // Runs before the lookup, so a missing file still ends the old track, and music_ is free to be
  // overwritten below.
  stopBackgroundMusic();
  std::string path = FileUtils::get()->fullPathForFilename(file);
  if (path.empty()) {
    reportMissing(file, "file not found");
    return;
  }
  if (!device_) {
    silentMusic_ = true;
    silentMusicPaused_ = false;
    return;
  }
  music_ = Mix_LoadMUS(path.c_str());
  if (!music_) {
    reportMissing(file, Mix_GetError());
    return;
  }
  if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) reportMissing(file, Mix_GetError());
}

void SdlAudio::stopBackgroundMusic() {
  silentMusic_ = silentMusicPaused_ = false;
  if (!device_) return;
  Mix_HaltMusic();
  if (music_) {
    Mix_FreeMusic(music_);
    music_ = nullptr;
  }
}

void SdlAudio::pauseBackgroundMusic() {
  silentMusicPaused_ = true;
  if (device_) Mix_PauseMusic();
}

void SdlAudio::resumeBackgroundMusic() {
  silentMusicPaused_ = false;
  if (device_) Mix_ResumeMusic();
}

bool SdlAudio::isBackgroundMusicPlaying() const {
  if (!device_) return silentMusic_ && !silentMusicPaused_;
  // Mix_PlayingMusic() stays true for a paused track, hence the separate pause check.
  return music_ && Mix_PlayingMusic() && !Mix_PausedMusic();
}

}  // namespace eng::sdl
