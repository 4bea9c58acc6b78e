// sweetswap-headless: the game's headless runs without the window's libraries, playing exactly
// what `sweetswap --headless` plays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

// Each run passes its own file name here, so progress saved by one run cannot change how the next
// one starts.
std::string settingsFile(const char* name) {
  return (test_support::scratchFolder("sweetswap-headless") / name).string();
}

}  // namespace

TEST(HeadlessProgram, LinksNoDisplayGlOrAudioLibrary) {
  // ldd also lists libraries pulled in through other libraries, so an indirect dependency fails
  // the test too.
  auto r = test_support::runCommand(std::string("ldd ") + SWEETSWAP_HEADLESS_BINARY);
  ASSERT_EQ(r.status, 0) << r.err;
  // Names match as case-sensitive substrings: "libGL" also catches libGLX and libGLdispatch.
  for (const char* lib : {"SDL", "libGL", "libEGL", "libX11", "libxcb", "wayland", "pulse",
                          "asound", "vorbis", "libogg", "libdrm"})
    EXPECT_EQ(r.out.find(lib), std::string::npos) << lib << " in:\n" << r.out;
}

// The same script gives the same dumps, byte for byte, whether --headless is given or implied.
TEST(HeadlessProgram, PlaysWhatTheGameHeadlessPlays) {
  const std::string script =
      "settle\ndump\nswipe 3 3 right\nsettle\nswipe 4 2 up\nsettle\ndump\nwait 2\ndump\n";
  // Ends in "--settings " with its space, because each command appends its own file path directly;
  // "--script -" takes the script from standard input.
  const std::string common = std::string(" --seed 9 --level 5 --script - --data ") +
                             SWEETSWAP_DATA_ROOT + " --settings ";
  auto game = test_support::runCommand(std::string(SWEETSWAP_BINARY) + " --headless" + common +
                                       settingsFile("a.json"), script);
  auto implied = test_support::runCommand(std::string(SWEETSWAP_HEADLESS_BINARY) + common +
                                          settingsFile("b.json"), script);
  auto given = test_support::runCommand(std::string(SWEETSWAP_HEADLESS_BINARY) + " --headless" +
                                        common + settingsFile("c.json"), script);
  // The game's run is the reference for both comparisons, so its failure ends the test.
  ASSERT_EQ(game.status, 0) << game.err;
  EXPECT_EQ(implied.status, 0) << implied.err;
  EXPECT_EQ(given.status, 0) << given.err;
  // One per dump command in the script; without this count, three empty outputs would compare
  // equal.
  EXPECT_EQ(test_support::dumpLines(game.out).size(), 3u);
  EXPECT_EQ(implied.out, game.out);
  EXPECT_EQ(given.out, game.out);
}
