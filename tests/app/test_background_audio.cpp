// The window build's audio engine opens its device on a thread: the game goes on meanwhile and
// what it asked for comes out on the device, in order, once it is open.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app/background_audio.h"

namespace {

// Holds the opener until the test lets it go.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  void release() {
    std::lock_guard<std::mutex> lock(m);
    open = true;
    cv.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [this] { return open; });
  }
};

}  // namespace

TEST(BackgroundAudio, CallsBeforeTheDeviceOpensAreReplayedInOrderAndOneShotEffectsDropped) {
  Gate gate;
  eng::RecordingAudio* device = nullptr;
  app::BackgroundOpenedAudio audio([&] {
    gate.wait();  // the device is slow to open
    auto d = std::make_unique<eng::RecordingAudio>();
    device = d.get();
    return std::unique_ptr<eng::AudioEngine>(std::move(d));
  });
  // The game runs on while the device opens: nothing blocks, the getters answer.
  audio.playBackgroundMusic("music/level.ogg", true);
  audio.playEffect("sound/click.wav", false, 1.0f, 1.0f, 1.0f);
  audio.playEffect("sound/hum.wav", true, 1.0f, 1.0f, 1.0f);
  audio.setEffectsVolume(0.5f);
  audio.pauseBackgroundMusic();
  EXPECT_FALSE(audio.isOpen());
  EXPECT_FALSE(audio.isBackgroundMusicPlaying());
  EXPECT_EQ(audio.getEffectsVolume(), 0.5f);
  audio.resumeBackgroundMusic();
  EXPECT_TRUE(audio.isBackgroundMusicPlaying());

  gate.release();
  audio.waitUntilOpen();
  ASSERT_TRUE(audio.isOpen());
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->calls(),
            (std::vector<std::string>{"music music/level.ogg loop", "effect sound/hum.wav loop",
                                      "volume 0.5", "pauseMusic", "resumeMusic"}));
  // Once open, calls go straight through.
  audio.playEffect("sound/click.wav", false, 1.0f, 1.0f, 1.0f);
  audio.stopBackgroundMusic();
  EXPECT_EQ(device->calls().back(), "stopMusic");
  EXPECT_EQ(device->calls()[device->calls().size() - 2], "effect sound/click.wav");
  EXPECT_FALSE(audio.isBackgroundMusicPlaying());
}

TEST(BackgroundAudio, AnOpenerThatGivesNothingLeavesASilentEngine) {
  app::BackgroundOpenedAudio audio([] { return std::unique_ptr<eng::AudioEngine>(); });
  audio.waitUntilOpen();
  EXPECT_TRUE(audio.isOpen());
  EXPECT_NE(audio.playEffect("sound/click.wav", false, 1.0f, 1.0f, 1.0f), 0u);
  audio.stopAllEffects();
}
