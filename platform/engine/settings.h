// The settings store: one human-readable JSON object of keys and values (integers and strings)
// in the user's data folder ($XDG_DATA_HOME/sweetswap/settings.json, else
// ~/.local/share/sweetswap/settings.json), or the file given with --settings.
//
// A save writes a temporary file of its own beside the real one ("<file>.tmp-<pid>-<n>", created
// exclusively), syncs it and renames it over the old one, so a crash or power cut never leaves a
// half-written save. Every save holds an advisory lock (flock on "<file>.lock", kept beside the
// file) and reads the file again before writing, so two running copies never interleave and
// neither undoes the other's keys: update() is the read-modify-write, flush() writes the keys
// this copy set over what the file holds now. Temporaries left by a crash are removed by the next
// save (only a lock holder writes them).
//
// A missing file is a first run. A corrupt one is moved aside to "<file>.corrupt-<n>" (kept for
// the player), reported once on stderr, and defaults are served; that move is made only under
// the lock, so a start that could not get the lock (another copy is saving) never moves a save
// aside. A file that exists but cannot be read, is not a regular file (a folder, a FIFO: never
// opened blocking) or is larger than 1 MB is reported once and never written over: the game runs
// with defaults and does not save.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <variant>

namespace eng {

class Settings {
 public:
  /// The process-wide store (opened on first use at the default path unless open() was called).
  static Settings* get();
  /// Replaces the process-wide store with one backed by `path` (loads it now).
  static void open(const std::string& path);
  /// Replaces the process-wide store with one that keeps its values in memory only: nothing is
  /// read or written (path() is ""). Headless runs without --settings use it.
  static void openInMemory();
  /// The default file path (see above).
  static std::string defaultPath();

  int getIntegerForKey(const std::string& key, int def = 0) const;
  void setIntegerForKey(const std::string& key, int value);
  std::string getStringForKey(const std::string& key, const std::string& def = "") const;
  void setStringForKey(const std::string& key, const std::string& value);
  /// Writes the store atomically, under the lock: the file is read again and the keys set in
  /// this process since the last save are written over it. False (with one stderr line) when it
  /// cannot be written; the values stay in memory and the old file is untouched.
  bool flush();
  /// A read-modify-write under the lock: loads what the file holds now (keeping the keys this
  /// process set and has not saved yet), calls `change` on this store, and saves. False, with
  /// one stderr line, when the lock or the save fails (the old file is untouched); `change` then
  /// may not have run.
  bool update(const std::function<void(Settings&)>& change);
  /// The largest settings file that is read (a bigger one is refused, never written over).
  static constexpr size_t kMaxFileBytes = size_t(1) << 20;
  /// How long a start or a save waits for another copy's lock, in milliseconds.
  static int lockWaitMs;
  const std::string& path() const { return path_; }

  /// Test hook: when set, flush stops after writing and syncing the temporary file (simulates a
  /// crash before the rename).
  bool failBeforeRename = false;

  explicit Settings(std::string path);
  /// True for a store made by openInMemory().
  bool inMemory() const { return inMemory_; }

 private:
  /// The file on disk could not be read, or could not be moved aside: it may hold the player's
  /// progress, so flush() never replaces it this run.
  bool keepFile_ = false;
  bool inMemory_ = false;
  /// Keys set since the last save: written over the file's own values by the next save.
  std::set<std::string> dirty_;
  void load();
  /// Reads the file into `into`. 0 = read, 1 = no file, 2 = damaged (problem says how),
  /// 3 = cannot be read / not a regular file / too large (problem says why).
  int readFile(std::map<std::string, std::variant<int, std::string>>& into, std::string& problem,
               bool reportKeys);
  bool moveAside(const std::string& problem);
  bool write(int lockFd);
  /// Takes the lock (waits at most lockWaitMs): a file descriptor to close, or -1.
  int lock(std::string& why) const;
  std::string path_;
  std::map<std::string, std::variant<int, std::string>> values_;
};

}  // namespace eng
