// File lookup and reading. A relative name is looked up in the overlay folder, then in the data
// root, each first as given and then under each search path in the order they were added (so
// "Level/3.json" is tried as OVERLAY/Level/3.json, OVERLAY/res/Level/3.json, ...,
// ROOT/Level/3.json, ROOT/res/Level/3.json, ...). An absolute name is used as it is. Reading a
// missing file gives an empty result, never a crash, and no file is read past a size cap.
//
// Names written inside asset files (a map's template and tileset, a font's page, a particle
// file's texture) are outside input of another kind: they resolve through
// fullPathForReference, which keeps them inside the overlay, the data root and the absolute
// search paths.
//
// Answers for relative names are remembered while nothing changes in the folders they were found
// or missed in (files.cpp says how this is watched), so a file added, removed or renamed on disk
// while the game runs, in the overlay or the data root, is seen by the next lookup.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class FileUtils {
 public:
  static FileUtils* get();
  void setDataRoot(const std::string& dir);
  const std::string& getDataRoot() const { return root_; }
  /// Folder searched before the data root (empty = none).
  void setOverlay(const std::string& dir);
  const std::string& getOverlay() const { return overlay_; }
  /// Appends a search path (relative to the overlay and the data root).
  void addSearchPath(const std::string& path);
  const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }
  void clearSearchPaths();
  /// The full path of the first existing candidate, or "" when there is none. Safe to call from
  /// several threads. A remembered answer costs one non-blocking read, a new one a few stats.
  std::string fullPathForFilename(const std::string& name) const;
  bool isFileExist(const std::string& name) const;
  /// Tells the lookups that files were written where they look (the browser's in-memory files,
  /// whose answers are kept until then; on the desktop the folders are watched and this costs
  /// nothing).
  static void filesChanged();
  /// Whole file as text / bytes; empty when missing, unreadable, not a regular file or larger
  /// than kMaxAssetFileBytes (checked before and while it is read).
  std::string getStringFromFile(const std::string& name) const;
  std::vector<uint8_t> getDataFromFile(const std::string& name) const;
  /// The full path of a file named inside an asset file, `referrer` being the full path that
  /// file was found at: first beside the referrer, then (with `lookUp`) as a name looked up like
  /// any other. Only a file inside the overlay, the data root or an absolute search path counts:
  /// an absolute name, or one whose ".." leads out of them, gives "" and says so in `why`; a name
  /// that is simply not there gives "" and "'NAME' not found". A referrer the program opened by
  /// a full path outside those folders may also name files in its own folder and below. Symbolic
  /// links are followed (the folders are the game's; the names written in its files are not).
  /// `refused` (when given) tells a name refused for where it leads from one that is missing.
  std::string fullPathForReference(const std::string& referrer, const std::string& name,
                                   bool lookUp, std::string& why, bool* refused = nullptr) const;
  /// True when `path` (a full path), with "." and ".." worked out, lies inside the overlay, the
  /// data root or an absolute search path.
  bool isInsideSearchPaths(const std::string& path) const;

 private:
  std::string root_ = ".";
  std::string overlay_;
  std::vector<std::string> searchPaths_;
};

/// The most any loader reads of one asset file (the pack's largest, the music, is far smaller).
constexpr size_t kMaxAssetFileBytes = size_t(64) << 20;

/// "." and ".." worked out of a path, and repeated slashes dropped, without asking the disk:
/// "/a/b/../c" is "/a/c", "a/../../b" is "../b"; ".." above "/" stays at "/".
std::string normalizePath(const std::string& path);

/// The game's folder under a user's base folder: "$<variable>/sweetswap" when the variable holds
/// an absolute path, else "$HOME/<underHome>/sweetswap", else "" (no home to put it in).
/// userFolder("XDG_CACHE_HOME", ".cache") is "~/.cache/sweetswap" on most systems.
std::string userFolder(const char* variable, const char* underHome);

/// Reads a whole regular file of at most `maxBytes` bytes into `out`. Never blocks: the file is
/// opened non-blocking and anything but a regular file (a folder, a FIFO, a device) is refused.
/// False with a short reason in `error` ("not found", "is not a regular file", "is larger than
/// 4 MB", or the system's reason); `notFound` tells a missing file from the other faults.
bool readFileCapped(const std::string& path, size_t maxBytes, std::string& out, std::string& error,
                    bool* notFound = nullptr);

/// Writes `bytes` to a file beside `path` and renames it over `path`: a reader sees the old
/// file or the new one, never half of one, and a failed write leaves the old file as it was.
/// False with "cannot write '<beside>'" or "cannot replace '<path>'" in `error`.
bool replaceFile(const std::string& path, std::string_view bytes, std::string& error);

/// Log lines: the game's own lines (log) and diagnostics (logError). Both go to stderr, since
/// standard output carries only the headless runner's dump lines. A test can capture both
/// (setLogSink), still told apart by their stream number.
void log(const std::string& line);
void logError(const std::string& line);
/// Receives every line (stream 1 = log, 2 = logError) instead of the standard streams; null
/// restores them.
void setLogSink(void (*sink)(int stream, const std::string& line));

}  // namespace eng
