/*
 * Turns the command line into an Options struct with CLI11, then checks what the library's own
 * validators do not cover: options that exclude or need each other, the two WxH sizes and the
 * settings file name. The parser writes straight into the caller's struct, so after a returned
 * exit code some fields may already have changed. The first failed check prints its line on stderr
 * and returns 2, while nullopt tells the caller to carry on. Options left out keep the defaults of
 * the struct.
 */
#include "app/options.h"

#include "app/window_size.h"
#include "engine/settings.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <regex>

#ifndef SWEETSWAP_VERSION
// Used when the build does not define the macro. It has to be a string literal or something else
// that can be appended to a std::string, because --version builds its text that way.
#define SWEETSWAP_VERSION "unknown"
#endif

namespace app {

std::optional<int> parseOptions(int argc, char** argv, Options& o) {
  CLI::App cli{"Sweetswap: a match-three puzzle game.", "sweetswap"};
  cli.footer(
      "Keys in the window (the mouse is the finger: press a candy and swipe it):\n"
      "  F11, Alt+Enter        switch between a window and full screen (remembered)\n"
      "  Escape, Backspace     back: from a level to the map; on the map, quit\n"
      "  Up, Down, Page Up, Page Down, the mouse wheel   scroll the level map\n"
      "  Arrow keys            on a level: move the cursor over the board\n"
      "  Space, Enter          on a level: pick up the candy under the cursor (again: put it\n"
      "                        down); an arrow then swaps it that way\n"
      "Exit statuses: 0 played; 1 could not start (no asset pack, no display for the window); "
      "2 a bad option or value, or a script that cannot be read or parsed; 3 a script's press "
      "named a button that is not on screen; 4 the level of --level (or of a script's play) "
      "could not be opened.\n"
      "Saved progress: " + eng::Settings::defaultPath() +
      " (--settings FILE names another; a --headless run without it keeps the progress in "
      "memory only and writes no file).");
  cli.add_flag("--headless", o.headless,
               "Run with no window, no GPU and no sound device (tests, replays, bots)");
  cli.add_flag("--interactive", o.interactive,
               "With --headless: read one script command a line from standard input and play it "
               "at once (for outside agents)");
  cli.add_option("--script", o.script,
                 "Input script to play (one command a line; '-' reads standard input)");
  // A plain local receives the number because Options keeps the seed as an optional: the option's
  // count, looked at after parsing, tells `--seed 0` from no seed at all.
  uint32_t seed = 0;
  auto* seedOpt = cli.add_option("--seed", seed, "Seed of the random generator (default: random)");
  cli.add_option("--data", o.dataDir, "Asset root folder (default: $SWEETSWAP_DATA, else the data folder beside the program, else ../share/sweetswap from it)")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--overlay", o.overlayDir,
                 "Folder searched before the asset root for every file (DIR/Level/3.json replaces level 3)")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--settings", o.settingsFile, "Settings (saved progress) file to use");
  cli.add_option("--rewarded-video", o.rewardedVideo,
                 "What the host answers when asked for a rewarded video")
      ->check(CLI::IsMember({"available", "unavailable", "missing"}));
  // The range applies to a value that was typed, not to the default. So `--level 0` is refused
  // with status 2, although 0 in Options stands for the loading screen.
  cli.add_option("--level", o.level, "Open this level at once (1-192) instead of the loading screen")->check(CLI::Range(1, 192));
  std::string screen;
  cli.add_option("--screen", screen, "Headless screen size WxH in pixels (default 768x1136)");
  std::string window;
  cli.add_option("--window", window,
                 "Window size WxH to start with (default: the size the last window run ended "
                 "with, else 432x640)");

  cli.set_version_flag("--version", std::string("sweetswap ") + SWEETSWAP_VERSION);

  // The version and help requests arrive as exceptions derived from ParseError, so their handlers
  // must stand before the general one. Otherwise `--help` would be reported as an error and end
  // with status 2 instead of 0.
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForVersion& e) {
    std::printf("%s\n", e.what());
    return 0;
  } catch (const CLI::CallForHelp&) {
    std::printf("%s", cli.help().c_str());
    return 0;
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    std::fprintf(stderr, "sweetswap: %s (see --help)\n", what.c_str());
    return 2;
  }
  if (seedOpt->count()) o.seed = seed;
  if (o.interactive && !o.headless) {
    std::fprintf(stderr, "sweetswap: --interactive needs --headless\n");
    return 2;
  }
  if (o.interactive && !o.script.empty()) {
    std::fprintf(stderr, "sweetswap: --interactive reads its commands from standard input; "
                         "leave out --script\n");
    return 2;
  }
  if (!screen.empty()) {
    std::smatch m;
    // At most five digits a side keeps std::stoi far from overflow (99999 at the most). Text that
    // does not match leaves w and h at 0, so the range check below also reports malformed input:
    // `768x1136` passes, while `50x800` and `big` both end in the same message.
    static const std::regex re("^([0-9]{1,5})x([0-9]{1,5})$");
    int w = 0, h = 0;
    if (std::regex_match(screen, m, re)) {
      w = std::stoi(m[1]);
      h = std::stoi(m[2]);
    }
    if (w < 64 || h < 64 || w > 16384 || h > 16384) {
      std::fprintf(stderr, "sweetswap: --screen wants WxH between 64 and 16384, got '%s'\n",
                   screen.c_str());
      return 2;
    }
    o.screenWidth = w;
    o.screenHeight = h;
  }
  if (!window.empty()) {
    // The limits live with the window size parser, and the message prints the same constants.
    // Without --window both sides stay 0, which Options defines as not given.
    auto size = parseWindowSize(window);
    if (!size) {
      std::fprintf(stderr, "sweetswap: --window wants WxH between %d and %d, got '%s'\n",
                   kMinWindowSide, kMaxWindowSide, window.c_str());
      return 2;
    }
    o.windowWidth = size->width;
    o.windowHeight = size->height;
  }
  // An empty name is a mistake (an unset variable in a shell line), not a wish for the default
  // save: playing on would write the player's real progress.
  if (cli.count("--settings") && o.settingsFile.empty()) {
    std::fprintf(stderr, "sweetswap: --settings wants a file name, got ''\n");
    return 2;
  }
  std::error_code ec;  // a name the system refuses (too long, ...) is no folder either
  // The overload with an error code reports a failed lookup as false instead of throwing. A name
  // that does not exist yet passes too, so a new settings file can be named.
  if (!o.settingsFile.empty() && std::filesystem::is_directory(o.settingsFile, ec)) {
    std::fprintf(stderr, "sweetswap: --settings must name a file, '%s' is a folder\n",
                 o.settingsFile.c_str());
    return 2;
  }
  return std::nullopt;
}

}  // namespace app
