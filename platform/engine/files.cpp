// File lookup through the overlay, the data root and the search paths, and the log.
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace eng {

namespace fs = std::filesystem;

namespace {
void (*g_sink)(int, const std::string&) = nullptr;

// Adds the slash only when `dir` lacks one, and an empty `dir` leaves `name` untouched: "res" and
// "res/" both give "res/a.png" for "a.png".
std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The error_code overload reports failure instead of throwing, so a missing or unreachable path
// simply counts as no file; folders are rejected as well.
bool isRegularFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}
}  // namespace

FileUtils* FileUtils::get() {
  static FileUtils instance;
  return &instance;
}

// An empty root becomes ".", so root_ is never empty and lookups always have at least one base to
// try.
void FileUtils::setDataRoot(const std::string& dir) { root_ = dir.empty() ? "." : dir; }
void FileUtils::setOverlay(const std::string& dir) { overlay_ = dir; }

void FileUtils::addSearchPath(const std::string& path) {
  // fullPathForFilename calls front() on each stored path, which needs them to be non-empty.
  if (path.empty()) return;
  for (auto& p : searchPaths_)
    if (p == path) return;  // the same path twice would only slow lookups
  searchPaths_.push_back(path);
}

void FileUtils::clearSearchPaths() { searchPaths_.clear(); }

std::string FileUtils::fullPathForFilename(const std::string& name) const {
  if (name.empty()) return "";
  if (name.front() == '/') return isRegularFile(name) ? name : "";
  for (const std::string* base : {&overlay_, &root_}) {
    // Without an overlay, joining would yield the bare name and search the working directory ahead
    // of the data root.
    if (base->empty()) continue;
    std::string candidate = join(*base, name);
    if (isRegularFile(candidate)) return candidate;
    for (auto& sp : searchPaths_) {
      // An absolute search path ignores the base, so it is already tried during the overlay pass
      // when an overlay is set.
      candidate = sp.front() == '/' ? join(sp, name) : join(join(*base, sp), name);
      if (isRegularFile(candidate)) return candidate;
    }
  }
  return "";
}

bool FileUtils::isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }

std::string FileUtils::getStringFromFile(const std::string& name) const {
  std::string path = fullPathForFilename(name);
  if (path.empty()) return "";
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& name) const {
  std::string s = getStringFromFile(name);
  return std::vector<uint8_t>(s.begin(), s.end());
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
