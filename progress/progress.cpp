// Saved progress: the progress arrays, the number-list text format and the load / save rules.
// See progress/PlayerProgress.h for the format and the reading rules.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>

#include "board/CandyChain.h"
#include "board/GameScene.h"
#include "board/sound_hook.h"
#include "engine/audio.h"
#include "engine/settings.h"
#include "progress/PlayerProgress.h"

int CandyChain::no_of_stars[192] = {};
int CandyChain::bestScores[192] = {};

int PlayerProgress::unlockLevelNumber = 0;
bool PlayerProgress::soundVolume = true;
bool PlayerProgress::musicOn = true;
bool PlayerProgress::progressLoaded = false;

namespace {

const char* const kStarsKey = "StarValues";
const char* const kScoresKey = "BestScores";
const char* const kUnlockKey = "unlockValue";
const char* const kSoundKey = "sound";
const char* const kMusicKey = "music";

// A switch's change is saved at once: a forgotten setting is a fault to a player. A save that
// fails has said why on stderr; the switch still holds for this run.
void saveSwitch(const char* key, bool on) {
  eng::Settings::get()->update([key, on](eng::Settings& s) { s.setIntegerForKey(key, on ? 1 : 0); });
}

// One field [begin, end) of a number list: white space, an optional sign, digits; the rest is
// ignored. No digits, or a value outside 32 bits, reads 0.
int readField(const std::string& text, size_t begin, size_t end) {
  size_t i = begin;
  while (i < end && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int64_t value = 0;
  bool anyDigit = false;
  for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
    anyDigit = true;
    value = value * 10 + (text[i] - '0');
    if (value > int64_t(INT_MAX) + 1) return 0;  // too long for 32 bits: damaged field
  }
  if (!anyDigit) return 0;
  if (negative) value = -value;
  if (value < INT_MIN || value > INT_MAX) return 0;
  return static_cast<int>(value);
}

}  // namespace

void PlayerProgress::readNumberList(const std::string& text, int* out, int capacity) {
  size_t begin = 0;
  int index = 0;
  // A text ending in a comma has no empty last field; an empty text has none at all.
  while (begin < text.size() && index < capacity) {
    size_t comma = text.find(',', begin);
    size_t end = comma == std::string::npos ? text.size() : comma;
    out[index++] = readField(text, begin, end);
    if (comma == std::string::npos) break;
    begin = comma + 1;
  }
}

namespace {
// Stars are 0 to 3 (the map draws "star0.png" to "star3.png"): a damaged or hand-edited value
// outside reads as the nearest of the two ends.
void readStarList(const std::string& text, int* out) {
  PlayerProgress::readNumberList(text, out, PlayerProgress::kLevelCount);
  for (int i = 0; i < PlayerProgress::kLevelCount; ++i) out[i] = std::clamp(out[i], 0, 3);
}
}  // namespace

void PlayerProgress::stringtoarrayforstars(const std::string& text) {
  readStarList(text, CandyChain::no_of_stars);
}

void PlayerProgress::stringtoarrayforscores(const std::string& text) {
  readNumberList(text, CandyChain::bestScores, kLevelCount);
}

std::string GameScene::starValueToString(const int* values, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += std::to_string(values[i]);
  }
  return text;
}

void PlayerProgress::loadProgress() {
  eng::Settings* store = eng::Settings::get();
  unlockLevelNumber = store->getIntegerForKey(kUnlockKey, 1);
  stringtoarrayforstars(store->getStringForKey(kStarsKey, ""));
  stringtoarrayforscores(store->getStringForKey(kScoresKey, ""));
  // The switches come from the save once a run; after that this run's switches hold (a video
  // may have silenced the game for the rest of the run without changing the saved choice).
  if (!progressLoaded) {
    soundVolume = store->getIntegerForKey(kSoundKey, 1) != 0;
    musicOn = store->getIntegerForKey(kMusicKey, 1) != 0;
  }
  progressLoaded = true;
}

void PlayerProgress::setSoundOn(bool on) {
  auto* audio = eng::Audio::get();
  if (on) {
    audio->resumeAllEffects();
    audio->setEffectsVolume(10.0f);  // the engine caps it at full volume
  } else {
    audio->pauseAllEffects();
    audio->setEffectsVolume(0.0f);
  }
  soundVolume = on;
  saveSwitch(kSoundKey, on);
}

void PlayerProgress::setMusicOn(bool on, bool startIfSilent) {
  auto* audio = eng::Audio::get();
  if (on) {
    audio->resumeBackgroundMusic();
    if (startIfSilent && !audio->isBackgroundMusicPlaying()) audio->playBackgroundMusic(kGameMusic, true);
  } else {
    audio->pauseBackgroundMusic();
  }
  musicOn = on;
  saveSwitch(kMusicKey, on);
}

bool PlayerProgress::saveWonLevel(int n, int levelScore) {
  if (n < 1 || n > kLevelCount) return true;  // not a level of the map: nothing to keep
  eng::Settings* store = eng::Settings::get();

  if (!progressLoaded) {
    // The level was opened without the level map (from the command line): bring the stored
    // progress in first so this save does not overwrite it with an empty record. What this
    // attempt earned on level n is kept.
    int starsNow = CandyChain::no_of_stars[n - 1];
    int bestNow = CandyChain::bestScores[n - 1];
    loadProgress();
    CandyChain::no_of_stars[n - 1] = std::max(CandyChain::no_of_stars[n - 1], starsNow);
    CandyChain::bestScores[n - 1] = std::max(CandyChain::bestScores[n - 1], bestNow);
  }

  if (n == unlockLevelNumber) unlockLevelNumber = n + 1;
  if (levelScore > CandyChain::bestScores[n - 1]) CandyChain::bestScores[n - 1] = levelScore;

  // Read, merge and write under the store's lock: another running copy may have saved since this
  // one loaded, and progress only ever grows, so each level keeps the better of the two.
  return store->update([n](eng::Settings& s) {
    int stars[kLevelCount], best[kLevelCount];
    std::copy(CandyChain::no_of_stars, CandyChain::no_of_stars + kLevelCount, stars);
    std::copy(CandyChain::bestScores, CandyChain::bestScores + kLevelCount, best);
    readStarList(s.getStringForKey(kStarsKey, ""), stars);
    readNumberList(s.getStringForKey(kScoresKey, ""), best, kLevelCount);
    for (int i = 0; i < kLevelCount; ++i) {
      CandyChain::no_of_stars[i] = std::max(CandyChain::no_of_stars[i], stars[i]);
      CandyChain::bestScores[i] = std::max(CandyChain::bestScores[i], best[i]);
    }
    s.setStringForKey(kStarsKey, GameScene::starValueToString(CandyChain::no_of_stars, kLevelCount));
    s.setStringForKey(kScoresKey, GameScene::starValueToString(CandyChain::bestScores, kLevelCount));
    // The stored unlock level only ever moves up, and level 192 (the last) never moves it.
    int stored = s.getIntegerForKey(kUnlockKey, 0);
    if (stored <= n && n != kLevelCount && unlockLevelNumber > stored)
      s.setIntegerForKey(kUnlockKey, unlockLevelNumber);
    else if (stored > unlockLevelNumber)
      unlockLevelNumber = stored;  // another copy got further
  });
}

void PlayerProgress::playSoundEffect(const std::string& file, bool evenWhenSoundOff) {
  if (soundVolume || evenWhenSoundOff)
    eng::Audio::get()->playEffect(file, false, 1.0f, 1.0f, 1.0f);
}

namespace {
// The board's sounds go through the sound switch too (installed before main(): this file is
// linked into every program with the game, since the switch lives here).
const bool boardSoundsInstalled = [] {
  board::setSoundPlayer([](const std::string& file) { PlayerProgress::playSoundEffect(file); });
  return true;
}();
}  // namespace
