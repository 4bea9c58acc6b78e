// The window's starting size: --window WxH, else the size the last window run ended with, else
// the default 432 x 640. The last size lives in a small text file of its own ("window.txt"
// beside the progress save), never in the save: the save holds progress only.
#pragma once

#include <optional>
#include <string>

namespace app {

struct WindowSize {
  int width = 0, height = 0;
};

/// Smallest and largest window side we start with, in screen units.
constexpr int kMinWindowSide = 160;
constexpr int kMaxWindowSide = 16384;

/// Reads "WxH" (digits only, each side kMinWindowSide..kMaxWindowSide); nullopt otherwise.
std::optional<WindowSize> parseWindowSize(const std::string& text);

/// The file that remembers the window size for a progress save at `settingsPath`.
std::string windowFileFor(const std::string& settingsPath);

/// The remembered size, or nullopt when there is none. A file that cannot be read as a size is
/// ignored with one line on stderr (the default size is used; the next run writes a good one).
std::optional<WindowSize> loadWindowSize(const std::string& file);

/// Remembers the size for the next start (written to a temporary file and renamed over the old
/// one). False, with one line on stderr, when it cannot be written; nothing else depends on it.
bool saveWindowSize(const std::string& file, WindowSize size);

}  // namespace app
