// The window's starting size: --window WxH, else the size the last window run ended with, else
// the default 432 x 640; and whether it starts full screen (as the last run ended). These live
// in a small text file of its own ("window.txt": "WxH", then "fullscreen" on a second line when
// it was), never in the save: the save holds progress only. The file is the user's state, in
// $XDG_STATE_HOME/sweetswap/ (~/.local/state/sweetswap/); with --settings FILE it sits beside
// that file instead, so a second profile or a test keeps its own.
#pragma once

#include <optional>
#include <string>

namespace app {

struct WindowSize {
  int width = 0, height = 0;
  bool fullscreen = false;  ///< the window covered the screen (its size is the windowed one)
};

/// Smallest and largest window side we start with, in screen units.
constexpr int kMinWindowSide = 160;
constexpr int kMaxWindowSide = 16384;

/// Reads "WxH" (digits only, each side kMinWindowSide..kMaxWindowSide); nullopt otherwise.
std::optional<WindowSize> parseWindowSize(const std::string& text);

/// The file that remembers the window size for a progress save at `settingsPath`.
std::string windowFileFor(const std::string& settingsPath);

/// The window file of a run without --settings: $XDG_STATE_HOME/sweetswap/window.txt (an
/// absolute XDG_STATE_HOME only), else ~/.local/state/sweetswap/window.txt.
std::string stateWindowFile();
/// The folder of the game's caches (kept shader programs): $XDG_CACHE_HOME/sweetswap, else
/// ~/.cache/sweetswap; empty when neither is known.
std::string cacheFolder();

/// Earlier versions kept the file beside the progress save. When `newFile` does not exist yet
/// and `oldFile` does, it is moved there (once: the old one is gone afterwards). False, with one
/// line on stderr, when it cannot be moved; the old file is then read where it is.
bool moveOldWindowFile(const std::string& oldFile, const std::string& newFile);

/// The remembered size, or nullopt when there is none. A file that cannot be read as a size is
/// ignored with one line on stderr (the default size is used; the next run writes a good one);
/// a second line other than "fullscreen" is ignored (a windowed start).
std::optional<WindowSize> loadWindowSize(const std::string& file);

/// Remembers the size for the next start (written to a temporary file and renamed over the old
/// one). False, with one line on stderr, when it cannot be written; nothing else depends on it.
bool saveWindowSize(const std::string& file, WindowSize size);

}  // namespace app
