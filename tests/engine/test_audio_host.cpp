// The recording audio engine and the host bridge.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio.h"
#include "host/host.h"

using namespace eng;

// Exercises two global slots, the audio engine and the host bridge, through recorders that turn
// calls into lines of text. A test makes ordinary calls, then compares the whole list from
// takeCalls, which also empties it, so both the order and the wording of the lines matter. Tests
// that use a slot install something in it first, and installing null leaves a recorder there.
TEST(Audio, HelloWorld) {
  Audio::set(nullptr);
  ASSERT_NE(Audio::recorder(), nullptr);  // a recorder until a backend installs another
  AudioEngine* a = Audio::get();
  a->playBackgroundMusic("res/sound/menu.ogg", true);
  EXPECT_TRUE(a->isBackgroundMusicPlaying());
  a->pauseBackgroundMusic();
  EXPECT_FALSE(a->isBackgroundMusicPlaying());
  a->resumeBackgroundMusic();
  EXPECT_TRUE(a->isBackgroundMusicPlaying());
  unsigned id1 = a->playEffect("sound/match2.wav", false, 1.0f, 1.0f, 1.0f);
  unsigned id2 = a->playEffect("sound/boom.wav", true, 0.5f, 1.0f, 1.0f);
  EXPECT_NE(id1, 0u);
  EXPECT_NE(id1, id2);
  a->pauseAllEffects();
  a->resumeAllEffects();
  a->stopAllEffects();
  a->stopBackgroundMusic();
  // This call is still logged, so "resumeMusic" follows "stopMusic" in the list below even though
  // the music stays off.
  a->resumeBackgroundMusic();  // nothing to resume after a stop
  EXPECT_FALSE(a->isBackgroundMusicPlaying());
  a->playBackgroundMusic("res/sound/game.ogg", false);
  // An effect's pitch, pan and gain are left out of its line when all are 1. The 0.5 pitch of the
  // second effect makes all three appear.
  EXPECT_EQ(
      Audio::recorder()->takeCalls(),
      (std::vector<std::string>{
          "music res/sound/menu.ogg loop", "pauseMusic", "resumeMusic", "effect sound/match2.wav",
          "effect sound/boom.wav loop pitch 0.5 pan 1 gain 1", "pauseEffects", "resumeEffects",
          "stopEffects", "stopMusic", "resumeMusic", "music res/sound/game.ogg"}));
  EXPECT_TRUE(Audio::recorder()->calls().empty());
}

TEST(Audio, VolumeIsCappedToZeroOne) {
  RecordingAudio a;
  struct Case {
    float in, out;
    const char* line;
  } cases[] = {{0.5f, 0.5f, "volume 0.5"},
               {1.5f, 1.0f, "volume 1"},
               {-0.25f, 0.0f, "volume 0"},
               {NAN, 0.0f, "volume 0"}};
  // NaN compares false with everything, so a clamp built from plain comparisons can let it
  // through; the last case pins it to 0.
  for (const Case& c : cases) {
    a.setEffectsVolume(c.in);
    EXPECT_EQ(a.getEffectsVolume(), c.out);
    EXPECT_EQ(a.takeCalls(), std::vector<std::string>{c.line});
  }
}

TEST(Audio, InstalledEngineIsUsed) {
  struct Quiet : RecordingAudio {};
  auto q = std::make_unique<Quiet>();
  // Taken before the move, which leaves q empty.
  Quiet* raw = q.get();
  Audio::set(std::move(q));
  EXPECT_EQ(Audio::get(), raw);
  // Takes the local Quiet type out of the global slot, so later tests don't inherit it.
  Audio::set(nullptr);
  EXPECT_NE(Audio::recorder(), nullptr);
}

TEST(Host, HelloWorld) {
  host::setHost(nullptr);
  host::RecordingHost* h = host::recorder();
  ASSERT_NE(h, nullptr);  // a recorder until a platform installs another
  for (const char* m : {"loadRewardedVideoAd", "loadIntestial", "showIntestial", "showRewardVideo",
                        "rateMe", "privacy", "closeApp"})
    host::callStaticVoidMethod(m);
  EXPECT_TRUE(host::callStaticBooleanMethod("WatchRewardVideo"));
  // Changes only the answer: both queries are logged, hence the name twice at the end of the list.
  h->rewardedVideo = false;
  EXPECT_FALSE(host::callStaticBooleanMethod("WatchRewardVideo"));
  EXPECT_EQ(h->takeCalls(),
            (std::vector<std::string>{"loadRewardedVideoAd", "loadIntestial", "showIntestial",
                                      "showRewardVideo", "rateMe", "privacy", "closeApp",
                                      "WatchRewardVideo", "WatchRewardVideo"}));
}

TEST(Host, FailedLookupsSkipTheCall) {
  host::setHost(std::make_unique<host::RecordingHost>());
  host::RecordingHost* h = host::recorder();
  std::vector<std::string> seen;
  h->onCall = [&](const std::string& m) { seen.push_back(m); };
  // Lookups go through this table, so erasing a name makes its calls fail.
  h->methods.erase("WatchRewardVideo");
  h->methods.erase("rateMe");
  host::callStaticVoidMethod("rateMe");                             // missing
  host::callStaticVoidMethod("WatchRewardVideo");                   // wrong signature
  EXPECT_FALSE(host::callStaticBooleanMethod("WatchRewardVideo"));  // missing: false
  EXPECT_FALSE(host::callStaticBooleanMethod("closeApp"));          // "()V", not "()Z"
  host::callStaticVoidMethod("noSuchMethod");
  // Failed lookups leave no line at all, unlike a call that is answered with false.
  EXPECT_TRUE(h->calls().empty());
  host::callStaticVoidMethod("closeApp");
  EXPECT_EQ(h->calls(), std::vector<std::string>{"closeApp"});
  // The hook saw one name after six calls, so it too runs only when the lookup succeeds.
  EXPECT_EQ(seen, std::vector<std::string>{"closeApp"});
}
