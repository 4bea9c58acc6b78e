// Vorbis decoding for the browser's sound (libvorbis behind decodeVorbis): any bytes. A refused
// stream gives nothing; an accepted one gives whole frames of a sound of ours (mono or stereo,
// a real sample rate, within the length limit).
#include <climits>
#include <vector>

#include "backends/web/web_audio.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return 0;
  int channels = -1, rate = -1;
  std::vector<short> pcm(3, 7);  // anything left over must be cleared
  if (eng::web::decodeVorbis(data, int(size), channels, rate, pcm)) {
    FUZZ_CHECK(channels == 1 || channels == 2, "mono or stereo");
    FUZZ_CHECK(rate >= 8000 && rate <= 192000, "a real sample rate");
    FUZZ_CHECK(!pcm.empty() && pcm.size() % size_t(channels) == 0, "whole frames");
    FUZZ_CHECK(pcm.size() / size_t(channels) <= size_t(eng::web::kMaxVorbisSeconds) * size_t(rate),
               "within the length limit");
  } else {
    FUZZ_CHECK(pcm.empty() && channels == 0 && rate == 0, "a refused stream gives nothing");
  }
  return 0;
}
