// File lookup through the overlay, the data root and the search paths, and the log.
//
// Remembered lookups. Looking a name up on disk costs a stat for each candidate (up to six for a
// picture of the data root when an overlay is set), and the game looks names up all the time (a
// picture for every new sprite, a particle file for every burst). So answers are remembered, and
// forgotten as soon as anything they depend on may have changed:
// - Before a lookup looks in a folder, the folder is put under an inotify watch: each base (the
//   overlay, the data root, an absolute search path) and every folder below it on the way to a
//   candidate, as far as they exist (making the next one shows as an event in the last one that
//   exists); for a base that does not exist, its closest existing ancestor.
// - Any event in a watched folder (an entry made, removed, renamed or changed in its attributes,
//   or an overflowing event queue) forgets every answer and every watch at the next lookup, which
//   looks on disk again. The kernel queues the event before the call that changed the folder
//   returns, so a draft level that a designer drops into the overlay while the game runs, or a
//   file a test has just written, is found by the very next lookup. Writing into a file does not
//   change which files exist and is not watched.
// - A remembered answer costs one non-blocking read of the watch, not a walk of the disk.
// Not seen: a change behind a symbolic link that points out of the watched folders, and a folder
// above a base being renamed. Absolute names are looked up on disk every time. Without inotify
// (the browser build), or when a folder cannot be watched (the system's limit on watches), the
// lookup goes to disk as it always did. A forked child (the bot's workers) starts afresh with a
// watch of its own: an inherited one would be drained by whichever process read it first.
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define SWEETSWAP_WATCHED_LOOKUPS 1
#include <pthread.h>
#include <sys/inotify.h>
#endif

namespace eng {

namespace {
void (*g_sink)(int, const std::string&) = nullptr;

// Adds the slash only when `dir` lacks one, and an empty `dir` leaves `name` untouched: "res" and
// "res/" both give "res/a.png" for "a.png".
std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

#ifdef SWEETSWAP_WATCHED_LOOKUPS
// The folder that holds `path` ("." for a plain name, "/" for the top).
std::string parentFolder(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Taken by every lookup, and across a fork so that the child never inherits it held.
std::mutex g_lookupMutex;
std::atomic<unsigned> g_forks{0};

// The remembered answers and the watch they hold under (see the top of this file).
class LookupCache {
 public:
  LookupCache() {
    pthread_atfork([] { g_lookupMutex.lock(); }, [] { g_lookupMutex.unlock(); },
                   [] {
                     g_forks.fetch_add(1);
                     g_lookupMutex.unlock();
                   });
  }

  /// Forgets everything when a watched folder changed (or when this is a forked child).
  void dropIfChanged() {
    if (fd_ < 0) return;
    if (fork_ != g_forks.load()) return forget();
    alignas(inotify_event) char events[4096];
    ssize_t n = ::read(fd_, events, sizeof events);
    if (n > 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) forget();
  }

  const std::string* find(const std::string& name) const {
    auto it = answers_.find(name);
    return it == answers_.end() ? nullptr : &it->second;
  }

  void remember(const std::string& name, const std::string& path) {
    if (answers_.size() >= kMaxAnswers) answers_.clear();  // a tool that looks up everything
    answers_.emplace(name, path);
  }

  /// Watches the folders that decide whether base/rel exists. False when one could not be
  /// watched: then the answer must not be remembered.
  bool watchWay(const std::string& base, const std::string& rel) {
    if (!open()) return false;
    int err = 0;
    if (!watch(base, err)) {
      if (!missing(err)) return false;
      // The base is not there (yet): it would be made in the closest folder above that exists.
      for (std::string up = base;;) {
        std::string parent = parentFolder(up);
        if (parent == up) return false;
        if (watch(parent, err)) return true;
        if (!missing(err)) return false;
        up = parent;
      }
    }
    std::string dir = base;
    for (size_t start = 0;;) {
      size_t slash = rel.find('/', start);
      if (slash == std::string::npos) return true;  // the candidate's own folder is watched
      if (slash > start) {
        dir = join(dir, rel.substr(start, slash - start));
        // A folder that is not there ends the way: its making shows in the one above.
        if (!watch(dir, err)) return missing(err);
      }
      start = slash + 1;
    }
  }

  /// Drops every answer and watch (the search order changed, or a folder did).
  void forget() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    answers_.clear();
    watched_.clear();
    unavailable_ = false;
  }

 private:
  static constexpr size_t kMaxAnswers = 4096;
  static constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                      IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

  static bool missing(int err) { return err == ENOENT || err == ENOTDIR; }

  bool open() {
    if (fd_ >= 0) return true;
    if (unavailable_) return false;
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    unavailable_ = fd_ < 0;  // tried again once the search order changes
    fork_ = g_forks.load();
    return fd_ >= 0;
  }

  bool watch(const std::string& dir, int& err) {
    if (watched_.count(dir)) return true;
    if (inotify_add_watch(fd_, dir.c_str(), kEvents) < 0) {
      err = errno;
      return false;
    }
    watched_.insert(dir);
    return true;
  }

  int fd_ = -1;
  unsigned fork_ = 0;
  bool unavailable_ = false;
  std::unordered_map<std::string, std::string> answers_;
  std::unordered_set<std::string> watched_;
};

// Never destroyed: a lookup may still come from code torn down at exit.
LookupCache& lookupCache() {
  static LookupCache* cache = new LookupCache();
  return *cache;
}

void forgetLookups() {
  std::lock_guard<std::mutex> lock(g_lookupMutex);
  lookupCache().forget();
}
#else
struct LookupCache {
  bool watchWay(const std::string&, const std::string&) { return false; }
};
#ifdef __EMSCRIPTEN__
// In a browser the files live in memory: the pack and the overlay change only when the page
// writes a file there, and it says so (FileUtils::filesChanged). Until then answers are kept:
// each candidate looked for would cost a walk of the in-memory tree in JavaScript.
std::unordered_map<std::string, std::string>& rememberedLookups() {
  static auto* answers = new std::unordered_map<std::string, std::string>();
  return *answers;
}
void forgetLookups() { rememberedLookups().clear(); }
#else
void forgetLookups() {}
#endif
#endif

// The first candidate for `name` that is a regular file. With a cache, every folder is watched
// before it is looked in; `watchedAll` tells whether that worked for all of them.
std::string lookOnDisk(const std::string& name, const std::string& overlay,
                       const std::string& root, const std::vector<std::string>& searchPaths,
                       LookupCache* cache, bool& watchedAll) {
  watchedAll = cache != nullptr;
  auto exists = [&](const std::string& base, const std::string& rel) {
    if (watchedAll && !cache->watchWay(base, rel)) watchedAll = false;
    return isRegularFile(join(base, rel));
  };
  for (const std::string* base : {&overlay, &root}) {
    if (base->empty()) continue;
    if (exists(*base, name)) return join(*base, name);
    for (auto& sp : searchPaths) {
      if (sp.front() == '/') {
        if (exists(sp, name)) return join(sp, name);
      } else if (exists(*base, join(sp, name))) {
        return join(*base, join(sp, name));
      }
    }
  }
  return "";
}
}  // namespace

FileUtils* FileUtils::get() {
  static FileUtils instance;
  return &instance;
}

namespace {
// Changes where files are looked for, and forgets the answers that depended on it. Under the
// lookup lock: lookups also come from other threads (the sound device opens and loads its music
// on a thread of its own), and one must never walk the search paths while they change.
template <typename Change>
void changePlaces(Change change) {
#ifdef SWEETSWAP_WATCHED_LOOKUPS
  std::lock_guard<std::mutex> lock(g_lookupMutex);
  change();
  lookupCache().forget();
#else
  change();
  forgetLookups();
#endif
}
}  // namespace

void FileUtils::setDataRoot(const std::string& dir) {
  changePlaces([&] { root_ = dir.empty() ? "." : dir; });
}

void FileUtils::setOverlay(const std::string& dir) {
  changePlaces([&] { overlay_ = dir; });
}

void FileUtils::addSearchPath(const std::string& path) {
  if (path.empty()) return;
  for (auto& p : searchPaths_)
    if (p == path) return;  // the same path twice would only slow lookups
  changePlaces([&] { searchPaths_.push_back(path); });
}

void FileUtils::clearSearchPaths() {
  changePlaces([&] { searchPaths_.clear(); });
}

void FileUtils::filesChanged() { forgetLookups(); }

std::string FileUtils::fullPathForFilename(const std::string& name) const {
  if (name.empty()) return "";
#ifdef __EMSCRIPTEN__
  // Names in the pack or the overlay (relative, or absolute under them) are remembered; other
  // absolute names (the saves) are looked at every time.
  auto under = [&](const std::string& dir) {
    return !dir.empty() && name.size() > dir.size() && name.compare(0, dir.size(), dir) == 0 &&
           name[dir.size()] == '/';
  };
  const bool remembered = name.front() != '/' || under(root_) || under(overlay_);
  if (remembered) {
    auto known = rememberedLookups().find(name);
    if (known != rememberedLookups().end()) return known->second;
  }
  bool none = false;
  std::string found = name.front() == '/' ? (isRegularFile(name) ? name : "")
                                          : lookOnDisk(name, overlay_, root_, searchPaths_, nullptr, none);
  if (remembered) rememberedLookups().emplace(name, found);
  return found;
#endif
  if (name.front() == '/') return isRegularFile(name) ? name : "";
  bool watchedAll = false;
#ifdef SWEETSWAP_WATCHED_LOOKUPS
  std::lock_guard<std::mutex> lock(g_lookupMutex);
  LookupCache& cache = lookupCache();
  cache.dropIfChanged();
  if (const std::string* known = cache.find(name)) return *known;
  std::string found = lookOnDisk(name, overlay_, root_, searchPaths_, &cache, watchedAll);
  if (watchedAll) cache.remember(name, found);
  return found;
#else
  return lookOnDisk(name, overlay_, root_, searchPaths_, nullptr, watchedAll);
#endif
}

bool FileUtils::isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }

std::string FileUtils::getStringFromFile(const std::string& name) const {
  std::string path = fullPathForFilename(name);
  if (path.empty()) return "";
  std::string text, error;
  readFileCapped(path, kMaxAssetFileBytes, text, error);
  return text;
}

std::string userFolder(const char* variable, const char* underHome) {
  const char* base = std::getenv(variable);
  if (base && base[0] == '/') return std::string(base) + "/sweetswap";
  const char* home = std::getenv("HOME");
  if (home && home[0]) return std::string(home) + "/" + underHome + "/sweetswap";
  return "";
}

std::string normalizePath(const std::string& path) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  for (size_t start = 0; start <= path.size();) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!absolute) parts.push_back(part);
      continue;
    }
    parts.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out.empty() ? "." : out;
}

bool FileUtils::isInsideSearchPaths(const std::string& path) const {
  const std::string p = normalizePath(path);
  auto inside = [&](const std::string& base) {
    if (base.empty()) return false;
    std::string b = normalizePath(base);
    if (b == "/") return false;  // a base of "/" would let everything in
    if (b == ".") return p.front() != '/' && p.compare(0, 2, "..") != 0;
    return p == b || (p.size() > b.size() && p.compare(0, b.size(), b) == 0 && p[b.size()] == '/');
  };
  if (inside(overlay_) || inside(root_)) return true;
  for (const std::string& sp : searchPaths_)
    if (sp.front() == '/' && inside(sp)) return true;
  return false;
}

std::string FileUtils::fullPathForReference(const std::string& referrer, const std::string& name,
                                            bool lookUp, std::string& why, bool* refused) const {
  bool refusedHere = false;
  if (!refused) refused = &refusedHere;
  *refused = true;
  const std::string quoted = "'" + (name.size() > 80 ? name.substr(0, 80) + "..." : name) + "'";
  if (name.empty()) {
    why = "no file named";
    return "";
  }
  if (name[0] == '/') {
    why = quoted + " is an absolute path; name files relative to the file that names them";
    return "";
  }
  size_t slash = referrer.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : referrer.substr(0, slash + 1);
  const std::string beside = normalizePath(dir + name);
  // A file the program opened by a full path outside the game's folders (a tool's or a test's
  // own file) may name files in its own folder and below.
  auto insideOwnFolder = [&] {
    if (dir.empty() || isInsideSearchPaths(referrer)) return false;
    const std::string own = normalizePath(dir);
    return beside.size() > own.size() && beside.compare(0, own.size(), own) == 0 &&
           (own == "/" || beside[own.size()] == '/');
  };
  const bool besideInside = isInsideSearchPaths(beside) || insideOwnFolder();
  if (besideInside && isRegularFile(beside)) {
    *refused = false;
    return beside;
  }
  if (lookUp) {
    // Looked up like a name of the game's own, as long as it does not climb out of the folder
    // it is looked up in.
    const std::string rel = normalizePath(name);
    if (rel != ".." && rel.compare(0, 3, "../") != 0) {
      std::string found = fullPathForFilename(rel);
      if (!found.empty()) {
        *refused = false;
        return found;
      }
    } else if (!besideInside) {
      why = quoted + " leads out of the game's folders";
      return "";
    }
  }
  *refused = !besideInside;
  why = besideInside ? quoted + " not found" : quoted + " leads out of the game's folders";
  return "";
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& name) const {
  std::string s = getStringFromFile(name);
  return std::vector<uint8_t>(s.begin(), s.end());
}

bool replaceFile(const std::string& path, std::string_view bytes, std::string& error) {
  const std::string beside = path + ".part-" + std::to_string(::getpid());
  {
    std::ofstream f(beside, std::ios::binary | std::ios::trunc);
    if (!f.write(bytes.data(), std::streamsize(bytes.size())) || !f.flush()) {
      f.close();
      ::unlink(beside.c_str());
      error = "cannot write '" + beside + "'";
      return false;
    }
  }
  if (::rename(beside.c_str(), path.c_str()) != 0) {
    ::unlink(beside.c_str());
    error = "cannot replace '" + path + "'";
    return false;
  }
  return true;
}

namespace {
std::string sizeText(size_t bytes) {
  // Only exact multiples are shortened, so the text never rounds: 4194304 gives "4 MB", 1536 gives
  // "1536 bytes".
  if (bytes >= (size_t(1) << 20) && bytes % (size_t(1) << 20) == 0)
    return std::to_string(bytes >> 20) + " MB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
  return std::to_string(bytes) + " bytes";
}
}  // namespace

bool readFileCapped(const std::string& path, size_t maxBytes, std::string& out, std::string& error,
                    bool* notFound) {
  out.clear();
  if (notFound) *notFound = false;
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (notFound) *notFound = errno == ENOENT;
    error = errno == ENOENT ? "not found" : std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = false;
  // Checking the open descriptor rather than the path means the file examined is the very one read
  // below.
  if (::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error = "is not a regular file";
  } else if (uint64_t(st.st_size) > maxBytes) {
    error = "is larger than " + sizeText(maxBytes);
  } else {
    // Read until the end, but never past the cap (the file may grow while it is read).
    out.resize(size_t(st.st_size));
    size_t done = 0;
    ok = true;
    for (;;) {
      if (done == out.size()) {
        if (out.size() > maxBytes) break;
        // The buffer may reach one byte past the cap, and that byte is what reveals an oversized
        // file. With a cap and size of 10000, the full buffer grows to 10001: a read of 0 means
        // the end, while a read of 1 makes `done` exceed the cap.
        out.resize(out.size() + 4096 < maxBytes + 1 ? out.size() + 4096 : maxBytes + 1);
        if (done == out.size()) break;
      }
      ssize_t n = ::read(fd, &out[done], out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = std::strerror(errno);
        ok = false;
        break;
      }
      if (n == 0) break;
      done += size_t(n);
    }
    // Drops the part of the buffer that was grown but never filled.
    out.resize(done);
    if (ok && done > maxBytes) {
      error = "is larger than " + sizeText(maxBytes);
      ok = false;
    }
  }
  ::close(fd);
  // A failure part-way through leaves no partial data for the caller.
  if (!ok) out.clear();
  return ok;
}

static void emit(int stream, const std::string& line) {
  // The sink receives the line without the newline that is added for stderr.
  if (g_sink) return g_sink(stream, line);
  // Standard output is kept for the headless runner's dump lines: every log line goes to
  // standard error.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void log(const std::string& line) { emit(1, line); }
void logError(const std::string& line) { emit(2, line); }
void setLogSink(void (*sink)(int stream, const std::string& line)) { g_sink = sink; }

}  // namespace eng
