// OGG Vorbis to PCM for the browser's Web Audio (see web_audio.h), through Xiph's own libvorbis
// (the reference decoder, long fuzzed; the browser build compiles Debian's source of it). Kept
// apart from the Web Audio code so the desktop build can fuzz it (fuzz/fuzz_vorbis.cpp).
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "web_audio.h"

namespace eng::web {

namespace {

// The encoded bytes as a file libvorbisfile reads through callbacks.
struct Memory {
  const unsigned char* data;
  size_t size, at;
};

size_t readMemory(void* out, size_t size, size_t count, void* source) {
  auto* m = static_cast<Memory*>(source);
  if (size == 0) return 0;
  size_t n = std::min(count, (m->size - m->at) / size);
  std::memcpy(out, m->data + m->at, n * size);
  m->at += n * size;
  return n;
}

int seekMemory(void* source, ogg_int64_t offset, int whence) {
  auto* m = static_cast<Memory*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(m->at)
                                                                 : ogg_int64_t(m->size);
  ogg_int64_t to = base + offset;
  if (to < 0 || to > ogg_int64_t(m->size)) return -1;
  m->at = size_t(to);
  return 0;
}

long tellMemory(void* source) { return long(static_cast<Memory*>(source)->at); }

}  // namespace

bool decodeVorbis(const unsigned char* data, int size, int& channels, int& rate,
                  std::vector<short>& pcm) {
  channels = rate = 0;
  pcm.clear();
  if (!data || size <= 0) return false;
  Memory m{data, size_t(size), 0};
  ov_callbacks io{readMemory, seekMemory, nullptr, tellMemory};
  OggVorbis_File file;
  if (ov_open_callbacks(&m, &file, nullptr, 0, io) != 0) return false;
  const vorbis_info* info = ov_info(&file, -1);
  // Our sounds are mono or stereo at an ordinary rate; anything else is not a sound of ours.
  bool ok = info && info->channels >= 1 && info->channels <= 2 && info->rate >= 8000 &&
            info->rate <= 192000;
  if (ok) {
    const size_t limit = size_t(kMaxVorbisSeconds) * size_t(info->rate) * size_t(info->channels);
    char block[8192];
    int section = 0;
    for (;;) {
      // 16-bit signed samples, little-endian (what WebAssembly and our desktops are).
      long got = ov_read(&file, block, sizeof block, 0, 2, 1, &section);
      if (got == OV_HOLE) continue;  // a gap in the stream: go on with what follows
      if (got < 0) {
        ok = false;
        break;
      }
      if (got == 0) break;
      // A chained stream that changes its layout midway is not one sound.
      const vorbis_info* now = ov_info(&file, section);
      if (!now || now->channels != info->channels || now->rate != info->rate) {
        ok = false;
        break;
      }
      size_t samples = size_t(got) / 2;
      size_t from = pcm.size();
      pcm.resize(from + samples);
      std::memcpy(pcm.data() + from, block, samples * 2);
      if (pcm.size() > limit) {
        ok = false;
        break;
      }
    }
    ok = ok && !pcm.empty() && pcm.size() % size_t(info->channels) == 0;
  }
  if (ok) {
    channels = info->channels;
    rate = int(info->rate);
  } else {
    pcm.clear();
  }
  ov_clear(&file);
  return ok;
}

}  // namespace eng::web
