// The command line of `sweetswap` (see --help and the README).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct Options {
  bool headless = false;
  bool interactive = false;    ///< headless: one command a line from standard input, at once
  std::string script;          ///< "" = none, "-" = standard input
  std::optional<uint32_t> seed;
  std::string dataDir;         ///< asset root ("" = next to the program)
  std::string overlayDir;      ///< searched before the asset root
  std::string settingsFile;    ///< "" = the user's data folder
  std::string rewardedVideo = "available";  ///< available | unavailable | missing
  int level = 0;  ///< --level N opens level N at once; 0 starts on the loading screen
  int screenWidth = 768, screenHeight = 1136;  ///< headless screen (design units = pixels)
  int windowWidth = 0, windowHeight = 0;  ///< --window start size (0 = not given)
};

/// Parses argv. Returns an exit code when the program should stop now (0 after --help, 2 after
/// a bad option, with one line on stderr), or nullopt to go on.
std::optional<int> parseOptions(int argc, char** argv, Options& out);

}  // namespace app
