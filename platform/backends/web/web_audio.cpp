// Web Audio sound: see the header. The JS side keeps the decoded buffers and the playing voices
// in Module.sweetswapAudio; C++ decides what to play and decodes Vorbis.
#include "web_audio.h"

#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/files.h"

namespace eng::web {

namespace {

EM_JS(int, sweetswap_audio_open, (), {
  var AC = window.AudioContext || window.webkitAudioContext;
  if (!AC) return 0;
  var a = { ctx: new AC(), sounds: {}, voices: {}, nextId: 1, unlocked: false };
  Module.sweetswapAudio = a;
  // The mix bus, as on the desktop: music and effects at 0.8 of their files' level (headroom for
  // a cascade's effects over the music), then a compressor set as a limiter (a hard knee at
  // -1 dBFS, the steepest ratio, a fast attack and a slow release; the browser's own look-ahead
  // of a few ms), so a loud overlap is turned down smoothly instead of clipped at the output.
  a.limiter = a.ctx.createDynamicsCompressor();
  a.limiter.threshold.value = -1;
  a.limiter.knee.value = 0;
  a.limiter.ratio.value = 20;
  a.limiter.attack.value = 0.002;
  a.limiter.release.value = 0.15;
  a.limiter.connect(a.ctx.destination);
  a.bus = a.ctx.createGain();
  a.bus.gain.value = 0.8;
  a.bus.connect(a.limiter);
  a.effects = a.ctx.createGain();
  a.effects.connect(a.bus);
  a.music = a.ctx.createGain();
  a.music.connect(a.bus);
  // Browsers start the context suspended until a gesture of the player's.
  var unlock = function() {
    a.unlocked = true;
    if (a.ctx.state !== 'running' && !document.hidden) a.ctx.resume();
  };
  ['pointerdown', 'touchstart', 'touchend', 'mousedown', 'keydown'].forEach(function(t) {
    window.addEventListener(t, unlock, true);
  });
  document.addEventListener('visibilitychange', function() {
    if (document.hidden) a.ctx.suspend();
    else if (a.unlocked) a.ctx.resume();
  });
  // A voice: one playing buffer that can pause where it is and resume from there.
  a.start = function(v) {
    var s = a.sounds[v.key];
    if (!s || s.failed) return;
    if (!s.buffer) { s.waiting.push(function() { if (a.voices[v.id] === v && !v.paused) a.start(v); }); return; }
    var src = a.ctx.createBufferSource();
    src.buffer = s.buffer;
    src.loop = v.loop;
    src.playbackRate.value = v.rate;
    src.connect(v.music ? a.music : a.effects);
    var offset = v.offset % s.buffer.duration;
    src.start(0, offset);
    v.src = src;
    v.startedAt = a.ctx.currentTime - offset / v.rate;
    src.onended = function() { if (v.src === src && !v.paused && !v.loop) delete a.voices[v.id]; };
  };
  a.pause = function(v) {
    if (v.paused) return;
    v.paused = true;
    if (v.src) {
      v.offset = (a.ctx.currentTime - v.startedAt) * v.rate;
      try { v.src.stop(); } catch (e) {}
      v.src = null;
    }
  };
  a.stop = function(v) {
    v.paused = true;
    if (v.src) { try { v.src.stop(); } catch (e) {} v.src = null; }
    delete a.voices[v.id];
  };
  return 1;
});

// An entry counts even while it is decoding or after it failed; that is what keeps load() from
// reading the file again.
EM_JS(int, sweetswap_audio_has, (const char* key), {
  var a = Module.sweetswapAudio;
  return a && a.sounds[UTF8ToString(key)] ? 1 : 0;
});

EM_JS(void, sweetswap_audio_put_pcm, (const char* key, const short* pcm, int frames, int channels, int rate), {
  var a = Module.sweetswapAudio;
  var buffer = a.ctx.createBuffer(channels, frames, rate);
  for (var c = 0; c < channels; ++c) {
    var out = buffer.getChannelData(c);
    // pcm is a byte address, so half of it indexes HEAP16. Samples are interleaved: in stereo,
    // channel 1 reads samples 1, 3, 5. Dividing by 32768 maps -16384 to -0.5.
    for (var i = 0, p = (pcm >> 1) + c; i < frames; ++i, p += channels) out[i] = HEAP16[p] / 32768;
  }
  a.sounds[UTF8ToString(key)] = { buffer: buffer, waiting: [] };
});

// A file that cannot be played: remembered, so it is neither decoded nor reported again.
EM_JS(void, sweetswap_audio_put_failed, (const char* key), {
  Module.sweetswapAudio.sounds[UTF8ToString(key)] = { buffer: null, waiting: [], failed: true };
});

// The entry is stored before decoding ends, so a play call can queue on it meanwhile. The bytes
// are copied because decodeAudioData detaches the buffer it gets and the caller's vector is gone
// once load() returns.
EM_JS(void, sweetswap_audio_put_encoded, (const char* key, const unsigned char* bytes, int size), {
  var a = Module.sweetswapAudio;
  var name = UTF8ToString(key);
  var s = a.sounds[name] = { buffer: null, waiting: [] };
  var copy = HEAPU8.slice(bytes, bytes + size).buffer;
  // The callback form: every browser has it (older Safari has no promise form).
  a.ctx.decodeAudioData(copy, function(b) {
    // Must be set before the queue runs, or a.start would find no buffer and queue each voice
    // again.
    s.buffer = b;
    var w = s.waiting; s.waiting = [];
    w.forEach(function(f) { f(); });
  }, function() {
    s.failed = true;
    console.warn('sweetswap: cannot decode the sound ' + name);
  });
});

// Ids start at 1, which leaves 0 free as playEffect's "nothing played". A rate that is not above 0
// becomes 1.
EM_JS(int, sweetswap_audio_play, (const char* key, int loop, float rate, int music), {
  var a = Module.sweetswapAudio;
  if (music) {
    for (var id in a.voices) if (a.voices[id].music) a.stop(a.voices[id]);
  }
  var v = { id: a.nextId++, key: UTF8ToString(key), loop: !!loop, rate: rate > 0 ? rate : 1,
            music: !!music, offset: 0, paused: false, src: null };
  a.voices[v.id] = v;
  a.start(v);
  return v.id;
});

// what: 0 pause, 1 resume, 2 stop; music selects the music voice or every effect.
EM_JS(void, sweetswap_audio_control, (int music, int what), {
  var a = Module.sweetswapAudio;
  for (var id in a.voices) {
    var v = a.voices[id];
    // v.music is a boolean and the comparison is strict, so the int has to be converted first.
    if (v.music !== !!music) continue;
    // Resume below touches paused voices only; starting a playing one would lay a second source
    // over it.
    if (what === 0) a.pause(v);
    else if (what === 1) { if (v.paused) { v.paused = false; a.start(v); } }
    else a.stop(v);
  }
});

EM_JS(void, sweetswap_audio_volume, (float v), {
  Module.sweetswapAudio.effects.gain.value = v;
});

// Only s is lowered, so tail must be given in lower case: "Song.OGG" matches ".ogg".
bool endsWith(const std::string& s, const char* tail) {
  std::string t = tail;
  if (s.size() < t.size()) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - t.size() + i])) != t[i]) return false;
  return true;
}

}  // namespace

std::unique_ptr<WebAudio> WebAudio::open() {
  if (!sweetswap_audio_open()) {
    logError("web: this browser has no Web Audio; the game runs silent");
    return nullptr;
  }
  return std::make_unique<WebAudio>();
}

// The full path is the cache key, so two names for one file share an entry. True means an entry
// exists: it may still be decoding, or be a remembered failure, which a.start skips silently.
bool WebAudio::load(const std::string& file, std::string& key) {
  key = FileUtils::get()->fullPathForFilename(file);
  if (key.empty()) {
    logError("web: no sound file '" + file + "'");
    return false;
  }
  if (sweetswap_audio_has(key.c_str())) return true;
  std::vector<uint8_t> bytes = FileUtils::get()->getDataFromFile(key);
  if (bytes.empty()) {
    logError("web: cannot read the sound file '" + key + "'");
    sweetswap_audio_put_failed(key.c_str());
    return false;
  }
  if (endsWith(key, ".ogg")) {
    int channels = 0, rate = 0;
    std::vector<short> pcm;
    if (!decodeVorbis(bytes.data(), int(bytes.size()), channels, rate, pcm)) {
      logError("web: cannot decode the sound file '" + key + "'");
      sweetswap_audio_put_failed(key.c_str());
      return false;
    }
    // The JS side wants frames, not samples: 88200 stereo samples are 44100 frames.
    sweetswap_audio_put_pcm(key.c_str(), pcm.data(), int(pcm.size()) / channels, channels, rate);
  } else {
    sweetswap_audio_put_encoded(key.c_str(), bytes.data(), int(bytes.size()));
  }
  return true;
}

// If the file cannot be loaded, the current track and both flags stay as they were.
void WebAudio::playBackgroundMusic(const std::string& file, bool loop) {
  std::string key;
  if (!load(file, key)) return;
  sweetswap_audio_play(key.c_str(), loop ? 1 : 0, 1.0f, 1);
  // musicLoaded_ survives a pause and musicPlaying_ does not. Both follow the calls made on this
  // class; the JS side reports nothing back.
  musicPlaying_ = musicLoaded_ = true;
}

void WebAudio::stopBackgroundMusic() {
  sweetswap_audio_control(1, 2);
  musicPlaying_ = musicLoaded_ = false;
}

void WebAudio::pauseBackgroundMusic() {
  sweetswap_audio_control(1, 0);
  musicPlaying_ = false;
}

void WebAudio::resumeBackgroundMusic() {
  // Without this, a resume after a stop would report music playing with no voice left to resume.
  if (!musicLoaded_) return;
  sweetswap_audio_control(1, 1);
  musicPlaying_ = true;
}

unsigned WebAudio::playEffect(const std::string& file, bool loop, float pitch, float, float gain) {
  std::string key;
  if (!load(file, key)) return 0;
  (void)gain;  // the game plays every effect at gain 1; the effects volume applies to all
  return unsigned(sweetswap_audio_play(key.c_str(), loop ? 1 : 0, pitch, 0));
}

void WebAudio::pauseAllEffects() { sweetswap_audio_control(0, 0); }
void WebAudio::resumeAllEffects() { sweetswap_audio_control(0, 1); }
void WebAudio::stopAllEffects() { sweetswap_audio_control(0, 2); }

// The clamped value is what is stored, so setting 1.4 reads back as 1.
void WebAudio::setEffectsVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  sweetswap_audio_volume(volume_);
}

}  // namespace eng::web
