// Sound files through the desktop audio path (SDL's "dummy" device, our WAV reader,
// libvorbisfile, SDL's conversion): any bytes are decoded as an effect's first play does them,
// and an OGG stream is also played as music for a moment. A refused file gives nothing; an
// accepted one gives whole frames of the device's format.
#include <cstdlib>
#include <cstring>

#include "backends/sdl/sdl_audio.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUp();
  static std::unique_ptr<eng::sdl::SdlAudio> audio = [] {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return eng::sdl::SdlAudio::open(eng::sdl::SdlAudio::Options{false});
  }();
  FUZZ_CHECK(audio->hasDevice(), "the dummy device opens");
  const std::vector<uint8_t> bytes(data, data + size);
  std::vector<uint8_t> pcm(5, 1);
  std::string why;
  const size_t frameBytes = 4;  // the dummy device takes what is asked: 16-bit stereo
  if (audio->decodeBytes(bytes, pcm, why)) {
    FUZZ_CHECK(pcm.size() % frameBytes == 0, "whole frames of the device's format");
  } else {
    FUZZ_CHECK(!why.empty(), "a refused sound says why");
  }
  if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) {
    fuzz::write("music.ogg", data, size);
    audio->playBackgroundMusic(fuzz::path("music.ogg"), true);
    std::vector<uint8_t> out(8192);
    audio->mixForTest(out.data(), int(out.size()));
    audio->stopBackgroundMusic();
  }
  return 0;
}
