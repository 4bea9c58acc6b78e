// The settings store: a JSON object of integers and strings, flushed atomically.
#include "settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "files.h"

namespace eng {

namespace {

std::unique_ptr<Settings>& instance() {
  static std::unique_ptr<Settings> s;
  return s;
}

// Writes all bytes to fd; false on a write error.
bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

}  // namespace

Settings* Settings::get() {
  if (!instance()) instance() = std::make_unique<Settings>(defaultPath());
  return instance().get();
}

void Settings::open(const std::string& path) { instance() = std::make_unique<Settings>(path); }

void Settings::openInMemory() {
  auto store = std::unique_ptr<Settings>(new Settings(std::string()));
  store->inMemory_ = true;
  instance() = std::move(store);
}

std::string Settings::defaultPath() {
  const std::string folder = userFolder("XDG_DATA_HOME", ".local/share");
  return folder.empty() ? "settings.json" : folder + "/settings.json";
}

int Settings::lockWaitMs = 3000;

Settings::Settings(std::string path) : path_(std::move(path)) { load(); }

int Settings::lock(std::string& why) const {
  const std::string name = path_ + ".lock";
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = "cannot open the lock file " + name + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    why = "the lock file " + name + " is not a regular file";
    return -1;
  }
  for (int waited = 0;; waited += 10) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    if (waited >= lockWaitMs) {
      errno = EWOULDBLOCK;
      break;
    }
    ::usleep(10 * 1000);
  }
  why = errno == EWOULDBLOCK ? "another copy of the game holds the lock " + name
                             : "cannot lock " + name + ": " + std::strerror(errno);
  ::close(fd);
  return -1;
}

int Settings::readFile(std::map<std::string, std::variant<int, std::string>>& into,
                       std::string& problem, bool reportKeys) {
  into.clear();
  std::string text;
  bool missing = false;
  if (!readFileCapped(path_, kMaxFileBytes, text, problem, &missing)) {
    if (missing) return 1;
    return 3;
  }
  rapidjson::Document doc;
  if (text.empty()) {
    problem = "the file is empty";
    return 2;
  }
  if (doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size()).HasParseError()) {
    problem = std::string(rapidjson::GetParseError_En(doc.GetParseError())) + " at byte " +
              std::to_string(doc.GetErrorOffset());
    return 2;
  }
  if (!doc.IsObject()) {
    problem = "it is not a JSON object";
    return 2;
  }
  for (const auto& m : doc.GetObject()) {
    std::string key(m.name.GetString(), m.name.GetStringLength());
    if (m.value.IsInt())
      into[key] = m.value.GetInt();
    else if (m.value.IsString())
      into[key] = std::string(m.value.GetString(), m.value.GetStringLength());
    else if (reportKeys)
      logError("settings '" + path_ + "': key '" + key +
               "' is neither an integer nor a string; ignored");
  }
  return 0;
}

bool Settings::moveAside(const std::string& problem) {
  // Keep the damaged file for the player (and for us).
  std::string aside;
  for (int n = 1; n < 100000; ++n) {
    std::string candidate = path_ + ".corrupt-" + std::to_string(n);
    std::error_code ec;
    if (std::filesystem::symlink_status(candidate, ec).type() ==
        std::filesystem::file_type::not_found) {
      aside = candidate;
      break;
    }
  }
  if (!aside.empty() && ::rename(path_.c_str(), aside.c_str()) == 0) {
    ++filesChanged_;
    logError("settings '" + path_ + "' is unreadable (" + problem + "); kept it as '" + aside +
             "' and started with defaults");
    return true;
  }
  keepFile_ = true;
  logError("settings '" + path_ + "' is unreadable (" + problem +
           "); could not move it aside, starting with defaults (nothing will be saved)");
  return false;
}

void Settings::load() {
  values_.clear();
  dirty_.clear();
  keepFile_ = false;
  if (path_.empty()) return;  // an in-memory store (openInMemory) has no file to read
  // Read under the lock when it can be had soon; a damaged file is moved aside only then.
  std::string lockWhy;
  int fd = lock(lockWhy);
  std::string problem;
  switch (readFile(values_, problem, true)) {
    case 0:
    case 1:  // no file: a first run
      break;
    case 2:
      values_.clear();
      if (fd >= 0)
        moveAside(problem);
      else
        // Another copy may be saving it right now: leave it alone; a later save, under the lock,
        // reads it again.
        logError("settings '" + path_ + "' is unreadable (" + problem + ") and " + lockWhy +
                 "; starting with defaults and leaving the file as it is");
      break;
    default:
      // There but not readable: it may hold the player's progress. Keep it, never save over it.
      keepFile_ = true;
      logError("settings '" + path_ + "' cannot be read (" + problem +
               "); starting with defaults and leaving the file as it is (nothing will be saved)");
      break;
  }
  if (fd >= 0) ::close(fd);
}

int Settings::getIntegerForKey(const std::string& key, int def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (const int* v = std::get_if<int>(&it->second)) return *v;
  return def;
}

void Settings::setIntegerForKey(const std::string& key, int value) {
  values_[key] = value;
  dirty_.insert(key);
}

std::string Settings::getStringForKey(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
  return def;
}

void Settings::setStringForKey(const std::string& key, const std::string& value) {
  values_[key] = value;
  dirty_.insert(key);
}

bool Settings::flush() {
  return update([](Settings&) {});
}

bool Settings::update(const std::function<void(Settings&)>& change) {
  if (inMemory_) {
    change(*this);
    dirty_.clear();
    return true;
  }
  // A save that cannot be made still changes the values in memory, as the message says: the
  // game goes on with them (the level map reads the progress back from here), and a later save
  // that works writes them.
  auto fail = [&](const std::string& what) {
    change(*this);
    logError("settings '" + path_ + "': cannot save (" + what + "); the values stay in memory");
    return false;
  };
  if (keepFile_)
    return fail("the file found at start could not be read, so it is left as it is");
  std::filesystem::path p(path_);
  std::error_code ec;
  if (p.has_parent_path()) {
    std::filesystem::create_directories(p.parent_path(), ec);
    if (ec) return fail("creating its folder: " + ec.message());
  }
  std::string why;
  int fd = lock(why);
  if (fd < 0) return fail(why);
  // What the file holds now (another copy may have saved since this one started), with the
  // keys this copy set on top.
  std::map<std::string, std::variant<int, std::string>> disk;
  std::string problem;
  int state = readFile(disk, problem, false);
  if (state == 3) {
    ::close(fd);
    return fail("the file " + problem + ", so it is left as it is");
  }
  if (state == 2 && !moveAside(problem)) {
    ::close(fd);
    return fail("the damaged file could not be moved aside");
  }
  if (state == 0) {
    for (const std::string& k : dirty_) {
      auto it = values_.find(k);
      if (it != values_.end()) disk[k] = it->second;
    }
    values_ = std::move(disk);
  }
  change(*this);
  bool ok = write(fd);
  ::close(fd);
  return ok;
}

bool Settings::write(int lockFd) {
  (void)lockFd;  // held by the caller for the whole write
  rapidjson::StringBuffer buf;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
  w.StartObject();
  for (const auto& [k, v] : values_) {
    w.Key(k.c_str(), rapidjson::SizeType(k.size()));
    if (const int* i = std::get_if<int>(&v))
      w.Int(*i);
    else {
      const std::string& s = std::get<std::string>(v);
      w.String(s.c_str(), rapidjson::SizeType(s.size()));
    }
  }
  w.EndObject();
  std::string data(buf.GetString(), buf.GetSize());
  data += '\n';

  auto fail = [&](const std::string& what) {
    logError("settings '" + path_ + "': cannot save (" + what + ": " + std::strerror(errno) +
             "); the values stay in memory");
    return false;
  };
  if (data.size() > kMaxFileBytes) {
    errno = EFBIG;
    return fail("the values are larger than the file may be");
  }
  std::filesystem::path p(path_);
  const std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
  // Only a lock holder writes temporaries, so any left now are from a copy that died mid-save.
  {
    std::error_code ec;
    const std::string prefix = p.filename().string() + ".tmp-";
    for (auto it = std::filesystem::directory_iterator(dir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.compare(0, prefix.size(), prefix) == 0) ::unlink(it->path().c_str());
    }
  }
  // A name of this write's own, created exclusively: no other writer can open it.
  static unsigned counter = 0;
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = path_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail("creating " + tmp);
  if (!writeAll(fd, data) || ::fsync(fd) != 0) {
    int e = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    errno = e;
    return fail("writing " + tmp);
  }
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    errno = e;
    return fail("writing " + tmp);
  }
  if (failBeforeRename) return false;  // test hook: "crash" with the old file untouched
  if (::rename(tmp.c_str(), path_.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    errno = e;
    return fail("replacing the old file");
  }
  ++filesChanged_;
  dirty_.clear();
  // Make the rename itself durable.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace eng
