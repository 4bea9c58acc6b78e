// The desktop audio on SDL's "dummy" driver (mixes for real, plays to nothing), and the silent
// fallback when no device opens. Needs no display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "backends/sdl/sdl_audio.h"
#include "engine/files.h"

using eng::sdl::SdlAudio;

namespace {

// Global because the log sink is a plain function with nowhere to carry state. SetUp empties it,
// so the counts in a test start from zero.
std::vector<std::string> g_errors;
// Keeps lines that arrive on stream 2 and drops the rest, so chatter on other streams can't upset
// the exact counts the tests expect.
void captureLog(int stream, const std::string& line) {
  if (stream == 2) g_errors.push_back(line);
}

// A short 8 kHz mono 8-bit square wave.
void writeWav(const std::filesystem::path& path) {
  std::vector<uint8_t> samples(800);
  // Samples 0-19 are 56 and 20-39 are 200, so a period is 40 samples: 200 Hz at 8000 samples a
  // second, 0.1 s in total. 8-bit WAVE samples are unsigned around 128, and both levels lie 72
  // away from it.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 20) % 2 ? 200 : 56;
  // Both helpers copy the integer's bytes as they lie in memory, which gives the little-endian
  // order RIFF needs on a little-endian host.
  auto u32 = [](std::ofstream& f, uint32_t v) { f.write(reinterpret_cast<char*>(&v), 4); };
  auto u16 = [](std::ofstream& f, uint16_t v) { f.write(reinterpret_cast<char*>(&v), 2); };
  std::ofstream f(path, std::ios::binary);
  f.write("RIFF", 4);
  // The RIFF size counts what follows this field: 4 for "WAVE", 24 for the fmt chunk, 8 for the
  // data header, then the samples, here 36 + 800 = 836.
  u32(f, 36 + uint32_t(samples.size()));
  f.write("WAVEfmt ", 8);
  // Length of the fmt body that follows: 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
  u32(f, 16);
  u16(f, 1);     // PCM
  u16(f, 1);     // mono
  u32(f, 8000);  // sample rate
  u32(f, 8000);  // byte rate
  u16(f, 1);     // block align
  u16(f, 8);     // bits
  f.write("data", 4);
  u32(f, uint32_t(samples.size()));
  f.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size()));
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running side by side out of each other's
    // files.
    dir_ = std::filesystem::temp_directory_path() /
           ("sweetswap_audio_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "sound");
    writeWav(dir_ / "sound" / "beep.wav");
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // test tries to load it.
    std::ofstream(dir_ / "sound" / "broken.ogg") << "this is not a sound";
    eng::FileUtils::get()->setDataRoot(dir_.string());
    g_errors.clear();
    eng::setLogSink(captureLog);
  }
  // Undoes the process-wide changes, the log sink and the driver variable, so they don't leak into
  // the next test.
  void TearDown() override {
    eng::setLogSink(nullptr);
    unsetenv("SDL_AUDIODRIVER");
  }
  // SDL reads the variable when its audio starts, so it has to be set before open(). The final 1
  // overwrites a value already in the environment.
  std::unique_ptr<SdlAudio> openWith(const char* driver, bool fallback = false) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    return SdlAudio::open(SdlAudio::Options{fallback});
  }
  // Counts lines, not occurrences: a line that holds s twice adds one.
  size_t errorsMentioning(const std::string& s) const {
    size_t n = 0;
    for (const auto& e : g_errors) n += e.find(s) != std::string::npos;
    return n;
  }
  std::filesystem::path dir_;
};

}  // namespace

TEST_F(AudioTest, HelloWorldEffectsAreCachedByResolvedPath) {
  auto audio = openWith("dummy");
  ASSERT_TRUE(audio->hasDevice());
  EXPECT_EQ(audio->driver(), "dummy");
  EXPECT_NE(audio->playEffect("sound/beep.wav"), 0u);
  // The absolute spelling of the file just played by its relative name. Both must resolve to one
  // path, or the count below would be 2.
  EXPECT_NE(audio->playEffect((dir_ / "sound" / "beep.wav").string()), 0u);
  EXPECT_EQ(audio->cachedEffectCount(), 1u);
  audio->pauseAllEffects();
  audio->resumeAllEffects();
  audio->stopAllEffects();
  EXPECT_TRUE(g_errors.empty());
}

TEST_F(AudioTest, MissingOrBrokenFilesAreReportedOnceEachAndPlayNothing) {
  auto audio = openWith("dummy");
  // Three rounds of requests for the same two bad files. A report on every failure would leave
  // three lines for each instead of one.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(audio->playEffect("sound/missing.wav"), 0u);
    EXPECT_EQ(audio->playEffect("sound/broken.ogg"), 0u);
  }
  audio->playBackgroundMusic("sound/nomusic.ogg", true);
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  EXPECT_EQ(errorsMentioning("sound/missing.wav"), 1u);
  EXPECT_EQ(errorsMentioning("sound/broken.ogg"), 1u);
  EXPECT_EQ(errorsMentioning("sound/nomusic.ogg"), 1u);
  // One line each for the missing effect, the broken effect and the missing music; the total also
  // catches stray errors that name none of them.
  EXPECT_EQ(g_errors.size(), 3u);
  EXPECT_EQ(audio->cachedEffectCount(), 0u);
}

TEST_F(AudioTest, MusicPausesResumesAndStops) {
  auto audio = openWith("dummy");
  audio->playBackgroundMusic("sound/beep.wav", true);
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  audio->pauseBackgroundMusic();
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  audio->resumeBackgroundMusic();
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  audio->playBackgroundMusic("sound/beep.wav", true);  // replaces the track
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  audio->stopBackgroundMusic();
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

TEST_F(AudioTest, EffectsVolumeIsCappedToZeroOne) {
  auto audio = openWith("dummy");
  const struct {
    // The expected values are exact in binary floating point, so plain equality works. NAN needs
    // its own case because comparisons with it are false, and a simple min/max clamp can let it
    // through.
    float in, out;
  } cases[] = {{0.25f, 0.25f}, {1.5f, 1.0f}, {-0.2f, 0.0f}, {NAN, 0.0f}, {1.0f, 1.0f}};
  for (auto c : cases) {
    audio->setEffectsVolume(c.in);
    EXPECT_EQ(audio->getEffectsVolume(), c.out) << "set " << c.in;
  }
}

TEST_F(AudioTest, WithoutADeviceItRunsSilentAndAcceptsEveryCall) {
  // SDL has no driver of this name, so the device can't open, yet open() must still return a
  // usable object.
  auto audio = openWith("no-such-driver");
  EXPECT_FALSE(audio->hasDevice());
  // ASSERT rather than EXPECT, since the next line reads g_errors[0] and must not run on an empty
  // vector.
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_NE(g_errors[0].find("silent"), std::string::npos) << g_errors[0];

  EXPECT_EQ(audio->playEffect("sound/beep.wav"), 0u);
  audio->playBackgroundMusic("sound/beep.wav", true);
  // Playing and paused are expected to be tracked without a device, so callers see the same state
  // changes as with sound.
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  audio->pauseBackgroundMusic();
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  audio->resumeBackgroundMusic();
  audio->pauseAllEffects();
  audio->resumeAllEffects();
  audio->stopAllEffects();
  audio->setEffectsVolume(2.0f);
  EXPECT_EQ(audio->getEffectsVolume(), 1.0f);
  audio->stopBackgroundMusic();
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  // A missing file is still worth one line, device or not.
  audio->playEffect("sound/missing.wav");
  audio->playEffect("sound/missing.wav");
  // One line from opening without a device plus one for the missing file, although it was asked
  // for twice.
  EXPECT_EQ(g_errors.size(), 2u);
}

TEST_F(AudioTest, OggEffectsFromTheAssetPackPlay) {
  // The generated asset pack encodes its sounds as OGG; skip when it has not been built.
  std::string ogg;
  // With an error code the directory walk ends quietly when the folder is absent instead of
  // throwing, and the test then skips.
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(SWEETSWAP_DATA_ROOT, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->path().extension() == ".ogg") {
      ogg = it->path().string();
      break;
    }
  if (ogg.empty()) GTEST_SKIP() << "no .ogg under " << SWEETSWAP_DATA_ROOT;
  auto audio = openWith("dummy");
  EXPECT_NE(audio->playEffect(ogg), 0u);
  // The streamed g_errors[0] is evaluated when the expectation fails, which means the vector has
  // an element.
  EXPECT_TRUE(g_errors.empty()) << g_errors[0];
}

namespace {
// The loudest sample of `seconds` of what the engine mixes now (16-bit device samples). The
// mix comes out 1.5 ms late (the limiter looks that far ahead): the first 2 ms still hold what
// played before, and are not counted.
int loudest(SdlAudio& audio, float seconds) {
  const size_t late = size_t(float(audio.bytesPerSecond()) * 0.002f) & ~size_t(3);
  std::vector<uint8_t> out(late + (size_t(float(audio.bytesPerSecond()) * seconds) & ~size_t(3)));
  audio.mixForTest(out.data(), int(out.size()));
  int peak = 0;
  for (size_t i = late; i + 1 < out.size(); i += 2) {
    int16_t s;
    std::memcpy(&s, &out[i], 2);
    peak = std::max(peak, std::abs(int(s)));
  }
  return peak;
}

std::string packSound(const char* name) {
  std::string path = std::string(SWEETSWAP_DATA_ROOT) + "/res/sound/" + name;
  return std::filesystem::exists(path) ? path : "";
}
}  // namespace

// What is mixed is what was asked for: an effect sounds at its gain and stops at its end (its
// channel then free again), a looping one goes on, pausing silences and resuming goes on, and a
// 33rd effect at once is dropped.
TEST_F(AudioTest, EffectsMixAtTheirGainUntilTheirEnd) {
  auto audio = openWith("dummy");
  ASSERT_TRUE(audio->hasDevice());
  ASSERT_GT(audio->bytesPerSecond(), 0);
  EXPECT_EQ(loudest(*audio, 0.05f), 0);  // nothing plays: silence
  unsigned loop = audio->playEffect("sound/beep.wav", true);
  ASSERT_NE(loop, 0u);
  const int full = loudest(*audio, 0.05f);
  EXPECT_GT(full, 5000);  // the square wave swings +-72 of 128 in 8 bits
  EXPECT_GT(loudest(*audio, 0.3f), 5000) << "a looping effect outlives its 0.1 s";
  audio->pauseAllEffects();
  EXPECT_EQ(loudest(*audio, 0.05f), 0);
  audio->resumeAllEffects();
  EXPECT_GT(loudest(*audio, 0.05f), 5000);
  audio->stopAllEffects();
  EXPECT_EQ(loudest(*audio, 0.05f), 0);

  ASSERT_NE(audio->playEffect("sound/beep.wav", true, 1.0f, 1.0f, 0.5f), 0u);
  const int half = loudest(*audio, 0.05f);
  EXPECT_NEAR(double(half) / full, 0.5, 0.05);
  audio->stopAllEffects();

  // A one-shot effect: heard, then over (whatever the device's own playing took of it).
  unsigned once = audio->playEffect("sound/beep.wav");
  ASSERT_NE(once, 0u);
  loudest(*audio, 0.2f);
  EXPECT_EQ(loudest(*audio, 0.05f), 0);
  EXPECT_EQ(audio->playEffect("sound/beep.wav"), once) << "its channel is free again";
  audio->stopAllEffects();

  for (int i = 0; i < 32; ++i) EXPECT_NE(audio->playEffect("sound/beep.wav", true), 0u) << i;
  EXPECT_EQ(audio->playEffect("sound/beep.wav", true), 0u);
  EXPECT_TRUE(g_errors.empty());
}

// Music from the asset pack's OGG files is decoded as it plays: a looping track goes on past its
// end, one played once ends, and pausing silences it.
TEST_F(AudioTest, OggMusicStreamsLoopsAndEnds) {
  const std::string track = packSound("menu.ogg"), shortOne = packSound("no_match.ogg");
  if (track.empty() || shortOne.empty()) GTEST_SKIP() << "the asset pack has not been built";
  auto audio = openWith("dummy");
  audio->playBackgroundMusic(track, true);
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  EXPECT_GT(loudest(*audio, 1.0f), 1000);
  audio->pauseBackgroundMusic();
  EXPECT_EQ(loudest(*audio, 0.1f), 0);
  audio->resumeBackgroundMusic();
  EXPECT_GT(loudest(*audio, 1.0f), 1000);

  audio->playBackgroundMusic(shortOne, true);  // a short track, looping: still heard later
  loudest(*audio, 3.0f);
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  EXPECT_GT(loudest(*audio, 1.0f), 1000);
  audio->playBackgroundMusic(shortOne, false);  // once: over after it
  loudest(*audio, 3.0f);
  EXPECT_EQ(loudest(*audio, 0.1f), 0);
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  EXPECT_TRUE(g_errors.empty()) << g_errors[0];
}

namespace {
// A WAV file from its chunks ("fmt " and "data" bodies given as bytes, each with the size it
// declares; -1 = its real size).
struct Chunk {
  const char* id;
  std::vector<uint8_t> body;
  int64_t declared = -1;
};
std::vector<uint8_t> wavFile(const std::vector<Chunk>& chunks) {
  std::vector<uint8_t> f = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) f.push_back(uint8_t(v >> (8 * i)));
  };
  for (const Chunk& c : chunks) {
    f.insert(f.end(), c.id, c.id + 4);
    u32(uint32_t(c.declared < 0 ? int64_t(c.body.size()) : c.declared));
    f.insert(f.end(), c.body.begin(), c.body.end());
    if (c.body.size() % 2) f.push_back(0);
  }
  return f;
}
std::vector<uint8_t> fmtBody(int tag, int channels, int rate, int bits) {
  std::vector<uint8_t> b;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  const int align = channels * bits / 8;
  put(uint32_t(tag), 2), put(uint32_t(channels), 2), put(uint32_t(rate), 4);
  put(uint32_t(rate * align), 4), put(uint32_t(align), 2), put(uint32_t(bits), 2);
  return b;
}
}  // namespace

// WAV headers are checked against the file before anything is allocated: a 144-byte file that
// declares gigabytes of data is refused with the reason, in a few bytes of memory.
TEST_F(AudioTest, WavChunksAreCheckedAgainstTheFile) {
  std::filesystem::copy_file(std::string(SWEETSWAP_SOURCE_DIR) +
                                 "/tests/engine/fixtures/wav_declared_3GB_data.wav",
                             dir_ / "sound" / "huge.wav",
                             std::filesystem::copy_options::overwrite_existing);
  const std::vector<uint8_t> tone(400, 0x40);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* says;  // "" = plays
  } cases[] = {
      {"odd.wav", wavFile({{"LIST", {1, 2, 3}}, {"fmt ", fmtBody(1, 1, 8000, 8)}, {"data", tone}}), ""},
      {"float.wav", wavFile({{"fmt ", fmtBody(3, 2, 44100, 32)}, {"data", tone}}), ""},
      {"short.wav", wavFile({{"fmt ", fmtBody(1, 1, 8000, 8)}, {"data", tone, 401}}), "declares 401 bytes"},
      {"late.wav", wavFile({{"data", tone}, {"fmt ", fmtBody(1, 1, 8000, 8)}}), "before its format"},
      {"24bit.wav", wavFile({{"fmt ", fmtBody(1, 2, 8000, 24)}, {"data", tone}}), ""},
      {"adpcm.wav", wavFile({{"fmt ", fmtBody(2, 1, 8000, 4)}, {"data", tone}}), "(2, 4 bits)"},
      {"nodata.wav", wavFile({{"fmt ", fmtBody(1, 1, 8000, 16)}}), "no data chunk"},
      {"align.wav", [&] {
         auto f = fmtBody(1, 2, 8000, 16);
         f[12] = 3;  // block align 3 for 2 x 16 bits
         return wavFile({{"fmt ", f}, {"data", tone}});
       }(), "block size"},
      {"huge.wav", {}, "declares"},
  };
  auto audio = openWith("dummy");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.bytes.empty()) {
      std::ofstream f(dir_ / "sound" / c.name, std::ios::binary);
      f.write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    }
    g_errors.clear();
    const bool played = audio->playEffect(std::string("sound/") + c.name) != 0;
    EXPECT_EQ(played, *c.says == '\0');
    if (*c.says) {
      ASSERT_EQ(g_errors.size(), 1u);
      EXPECT_NE(g_errors[0].find(c.says), std::string::npos) << g_errors[0];
    }
  }
  g_errors.clear();
  const std::string packWav = packSound("match2.wav");  // the pack's own WAV still plays
  if (!packWav.empty()) {
    EXPECT_NE(audio->playEffect(packWav), 0u) << (g_errors.empty() ? "" : g_errors[0]);
  }
  audio->stopAllEffects();
}

namespace {
int16_t sampleAt(const std::vector<uint8_t>& pcm, size_t i) {
  int16_t s;
  std::memcpy(&s, &pcm[i * 2], 2);
  return s;
}
}  // namespace

// The loudest moment the game can make: the pack's eight loudest effects started at once over
// the loudest second of the music, through the desktop mixer. No sample reaches full scale.
TEST_F(AudioTest, EightLoudestEffectsOverTheLoudestMusicNeverReachFullScale) {
  const std::string soundDir = std::string(SWEETSWAP_DATA_ROOT) + "/res/sound";
  const std::string music = packSound("menu.ogg");
  if (music.empty()) GTEST_SKIP() << "the asset pack has not been built";
  auto audio = openWith("dummy");
  ASSERT_TRUE(audio->hasDevice());
  auto decodeFile = [&](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> pcm;
    std::string why;
    EXPECT_TRUE(audio->decodeBytes(bytes, pcm, why)) << path << ": " << why;
    return pcm;
  };
  // The effects ranked by their loudest sample.
  std::vector<std::pair<int, std::string>> effects;
  for (const auto& e : std::filesystem::directory_iterator(soundDir)) {
    if (e.path() == music) continue;
    std::vector<uint8_t> pcm = decodeFile(e.path().string());
    int peak = 0;
    for (size_t i = 0; i < pcm.size() / 2; ++i) peak = std::max(peak, std::abs(int(sampleAt(pcm, i))));
    effects.push_back({peak, e.path().string()});
  }
  ASSERT_GE(effects.size(), 8u);
  std::sort(effects.rbegin(), effects.rend());
  // The music's loudest second (in steps of a quarter second), by its RMS.
  const std::vector<uint8_t> track = decodeFile(music);
  const size_t second = size_t(audio->bytesPerSecond()) / 2, step = second / 4;  // in samples
  size_t loudestAt = 0;
  double loudestEnergy = -1;
  for (size_t at = 0; at + second <= track.size() / 2; at += step) {
    double energy = 0;
    for (size_t i = at; i < at + second; ++i) energy += double(sampleAt(track, i)) * sampleAt(track, i);
    if (energy > loudestEnergy) loudestEnergy = energy, loudestAt = at;
  }
  // N effects started together at the music's loudest second: full-scale samples, peak and RMS
  // of the second that follows.
  struct Heard {
    int fullScale = 0, peak = 0;
    double rms = 0;
  };
  auto overMusic = [&](int n) {
    audio->stopAllEffects();
    audio->playBackgroundMusic(music, true);
    if (loudestAt > 0) {
      std::vector<uint8_t> skip(loudestAt * 2);
      audio->mixForTest(skip.data(), int(skip.size()));
    }
    for (int i = 0; i < n; ++i) EXPECT_NE(audio->playEffect(effects[size_t(i)].second), 0u);
    std::vector<uint8_t> out(second * 2);
    audio->mixForTest(out.data(), int(out.size()));
    Heard h;
    double energy = 0;
    for (size_t i = 0; i < second; ++i) {
      const int s = sampleAt(out, i);
      h.fullScale += s >= 32767 || s <= -32767;
      h.peak = std::max(h.peak, std::abs(s));
      energy += double(s) * s;
    }
    h.rms = std::sqrt(energy / double(second)) / 32768.0;
    std::printf("%d loudest effects over the music's loudest second (at %.2f s): %d full-scale "
                "samples, peak %d, RMS %.4f of full scale\n",
                n, double(loudestAt) / double(second), h.fullScale, h.peak, h.rms);
    return h;
  };
  for (int n : {0, 1, 3}) overMusic(n);  // for the record: the music alone, one effect, three
  EXPECT_EQ(overMusic(8).fullScale, 0);
  EXPECT_TRUE(g_errors.empty()) << g_errors[0];
}

// An overlap far over full scale is turned down, not clipped: three full-scale sine waves at once
// come out as a sine wave (few samples near its peak), not a square-topped one (most of them).
TEST_F(AudioTest, ALoudOverlapIsTurnedDownNotClipped) {
  std::vector<uint8_t> sine;
  for (int i = 0; i < 22050; ++i) {
    const int16_t s = int16_t(std::lround(29000.0 * std::sin(2.0 * M_PI * 441.0 * i / 44100.0)));
    sine.push_back(uint8_t(s & 0xff));
    sine.push_back(uint8_t((s >> 8) & 0xff));
  }
  const std::vector<uint8_t> file = wavFile({{"fmt ", fmtBody(1, 1, 44100, 16)}, {"data", sine}});
  std::ofstream(dir_ / "sound" / "sine.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  auto audio = openWith("dummy");
  for (int i = 0; i < 3; ++i) ASSERT_NE(audio->playEffect("sound/sine.wav", true), 0u);
  loudest(*audio, 0.1f);  // past the limiter's attack
  std::vector<uint8_t> out(size_t(audio->bytesPerSecond()) / 5);
  audio->mixForTest(out.data(), int(out.size()));
  const size_t n = out.size() / 2;
  int peak = 0;
  for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(int(sampleAt(out, i))));
  size_t nearPeak = 0;
  for (size_t i = 0; i < n; ++i) nearPeak += std::abs(int(sampleAt(out, i))) >= peak * 998 / 1000;
  EXPECT_GT(peak, 20000);  // still loud
  EXPECT_LT(peak, 32767);
  // A sine wave spends 4 % of its time within 0.2 % of its peak; one clipped this far, 75 %.
  EXPECT_LT(double(nearPeak) / double(n), 0.1) << nearPeak << " of " << n << " samples at the top";
  audio->stopAllEffects();
}
