// The settings store: one human-readable JSON object of keys and values (integers and strings)
// in the user's data folder ($XDG_DATA_HOME/sweetswap/settings.json, else
// ~/.local/share/sweetswap/settings.json), or the file given with --settings.
//
// flush() writes a temporary file beside the real one, syncs it and renames it over the old one,
// so a crash or power cut never leaves a half-written save. A missing file is a first run; a
// corrupt one is moved aside to "<file>.corrupt-<n>" (kept for the player), reported once on
// stderr, and defaults are served. A file that exists but cannot be read (or a damaged one that
// cannot be moved aside) is never written over: the game runs with defaults and does not save.
#pragma once

#include <map>
#include <string>
#include <variant>

namespace eng {

class Settings {
 public:
  /// The process-wide store (opened on first use at the default path unless open() was called).
  static Settings* get();
  /// Replaces the process-wide store with one backed by `path` (loads it now).
  static void open(const std::string& path);
  /// The default file path (see above).
  static std::string defaultPath();

  int getIntegerForKey(const std::string& key, int def = 0) const;
  void setIntegerForKey(const std::string& key, int value);
  std::string getStringForKey(const std::string& key, const std::string& def = "") const;
  void setStringForKey(const std::string& key, const std::string& value);
  /// Writes the store atomically. False (with one stderr line) when it cannot be written; the
  /// values stay in memory.
  bool flush();
  const std::string& path() const { return path_; }

  /// Test hook: when set, flush stops after writing and syncing the temporary file (simulates a
  /// crash before the rename).
  bool failBeforeRename = false;

  explicit Settings(std::string path);

 private:
  /// The file on disk could not be read, or could not be moved aside: it may hold the player's
  /// progress, so flush() never replaces it this run.
  bool keepFile_ = false;
  void load();
  std::string path_;
  std::map<std::string, std::variant<int, std::string>> values_;
};

}  // namespace eng
