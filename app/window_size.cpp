/*
 * Keeps the window's size and full-screen flag between runs in a small text file, and works out
 * where that file lies. Loading passes the first line through the same parser that checks any
 * "WxH" text, so a hand-edited file meets the same limits. File system calls take an error code
 * instead of throwing, so failures end in a message and a fallback value.
 */
#include "app/window_size.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "engine/files.h"

namespace app {

namespace fs = std::filesystem;

std::optional<WindowSize> parseWindowSize(const std::string& text) {
  // Five digits at most keep std::stoi from overflowing; 99999x600 matches here but fails the
  // range check below.
  static const std::regex re("^([0-9]{1,5})x([0-9]{1,5})$");
  std::smatch m;
  if (!std::regex_match(text, m, re)) return std::nullopt;
  WindowSize s{std::stoi(m[1]), std::stoi(m[2])};
  auto ok = [](int v) { return v >= kMinWindowSide && v <= kMaxWindowSide; };
  if (!ok(s.width) || !ok(s.height)) return std::nullopt;
  return s;
}

std::string windowFileFor(const std::string& settingsPath) {
  // "saves/a.json" gives "saves/window.txt"; a bare file name gives "window.txt".
  return (fs::path(settingsPath).parent_path() / "window.txt").string();
}

std::string stateWindowFile() {
  const std::string folder = eng::userFolder("XDG_STATE_HOME", ".local/state");
  return folder.empty() ? "window.txt" : folder + "/window.txt";
}

std::string cacheFolder() { return eng::userFolder("XDG_CACHE_HOME", ".cache"); }

bool moveOldWindowFile(const std::string& oldFile, const std::string& newFile) {
  std::error_code ec;
  // symlink_status looks at a link itself, so even a dangling link at the new place counts as
  // existing and is kept. Having nothing to move is success.
  if (oldFile == newFile || fs::exists(fs::symlink_status(newFile, ec)) ||
      !fs::is_regular_file(fs::symlink_status(oldFile, ec)))
    return true;
  fs::path target(newFile);
  if (!target.parent_path().empty()) fs::create_directories(target.parent_path(), ec);
  fs::rename(oldFile, newFile, ec);
  if (ec) {
    // Another file system: copy, then remove the old one.
    ec.clear();
    // The old file is removed only after a complete copy, so a failed copy leaves it readable.
    if (fs::copy_file(oldFile, newFile, ec)) fs::remove(oldFile, ec);
  }
  if (ec) {
    std::fprintf(stderr, "sweetswap: cannot move '%s' to '%s' (%s)\n", oldFile.c_str(),
                 newFile.c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

std::optional<WindowSize> loadWindowSize(const std::string& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return std::nullopt;
  // The longest valid content, "16384x16384" plus "fullscreen" with newlines, is 23 bytes. A
  // failed size query returns the largest value and is refused too.
  if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) > 64) {
    std::fprintf(stderr, "sweetswap: '%s' is not a window size file; using the default size\n",
                 file.c_str());
    return std::nullopt;
  }
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  auto size = parseWindowSize(line);
  if (size && std::getline(in, line)) size->fullscreen = line == "fullscreen";
  if (!size)
    std::fprintf(stderr, "sweetswap: '%s' holds no window size (WxH); using the default size\n",
                 file.c_str());
  return size;
}

bool saveWindowSize(const std::string& file, WindowSize size) {
  std::error_code ec;
  fs::path target(file);
  if (!target.parent_path().empty()) fs::create_directories(target.parent_path(), ec);
  if (fs::exists(target, ec) && !fs::is_regular_file(target, ec)) {
    std::fprintf(stderr, "sweetswap: '%s' is not a file; the window size is not remembered\n",
                 file.c_str());
    return false;
  }
  std::string text = std::to_string(size.width) + 'x' + std::to_string(size.height) + '\n';
  // Written only when set: a missing second line loads as windowed.
  if (size.fullscreen) text += "fullscreen\n";
  std::string error;
  if (!eng::replaceFile(file, text, error)) {
    std::fprintf(stderr, "sweetswap: cannot write '%s'; the window size is not remembered\n",
                 file.c_str());
    return false;
  }
  return true;
}

}  // namespace app
