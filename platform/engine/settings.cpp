// The settings store: a JSON object of integers and strings, flushed atomically.
#include "settings.h"

#include <fcntl.h>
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

bool exists(const std::string& p) {
  std::error_code ec;
  return std::filesystem::exists(p, ec);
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

std::string Settings::defaultPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/sweetswap/settings.json";
  const char* home = std::getenv("HOME");
  if (home && home[0]) return std::string(home) + "/.local/share/sweetswap/settings.json";
  return "settings.json";
}

Settings::Settings(std::string path) : path_(std::move(path)) { load(); }

void Settings::load() {
  values_.clear();
  std::error_code dirEc;
  if (std::filesystem::is_directory(path_, dirEc)) {
    logError("settings '" + path_ + "' is a folder, not a file; starting with defaults");
    return;
  }
  keepFile_ = false;
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    // No file is a first run. A file that is there but cannot be read may hold the player's
    // progress: keep it, and do not save over it.
    std::error_code ec;
    if (std::filesystem::symlink_status(path_, ec).type() != std::filesystem::file_type::not_found &&
        !ec) {
      keepFile_ = true;
      logError("settings '" + path_ + "' cannot be read (" + std::strerror(errno) +
               "); starting with defaults and leaving the file as it is (nothing will be saved)");
    }
    return;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  in.close();

  std::string problem;
  rapidjson::Document doc;
  if (text.empty()) {
    problem = "the file is empty";
  } else if (doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size()).HasParseError()) {
    problem = std::string(rapidjson::GetParseError_En(doc.GetParseError())) + " at byte " +
              std::to_string(doc.GetErrorOffset());
  } else if (!doc.IsObject()) {
    problem = "it is not a JSON object";
  }
  if (!problem.empty()) {
    // Keep the damaged file for the player (and for us); start from defaults.
    std::string aside;
    for (int n = 1; n < 100000; ++n) {
      std::string candidate = path_ + ".corrupt-" + std::to_string(n);
      if (!exists(candidate)) {
        aside = candidate;
        break;
      }
    }
    std::error_code ec;
    if (!aside.empty()) std::filesystem::rename(path_, aside, ec);
    if (aside.empty() || ec) {
      keepFile_ = true;
      logError("settings '" + path_ + "' is unreadable (" + problem +
               "); could not move it aside, starting with defaults (nothing will be saved)");
    }
    else
      logError("settings '" + path_ + "' is unreadable (" + problem + "); kept it as '" + aside +
               "' and started with defaults");
    return;
  }
  for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
    std::string key(it->name.GetString(), it->name.GetStringLength());
    if (it->value.IsInt())
      values_[key] = it->value.GetInt();
    else if (it->value.IsString())
      values_[key] = std::string(it->value.GetString(), it->value.GetStringLength());
    else
      logError("settings '" + path_ + "': key '" + key +
               "' is neither an integer nor a string; ignored");
  }
}

int Settings::getIntegerForKey(const std::string& key, int def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (const int* v = std::get_if<int>(&it->second)) return *v;
  return def;
}

void Settings::setIntegerForKey(const std::string& key, int value) { values_[key] = value; }

std::string Settings::getStringForKey(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
  return def;
}

void Settings::setStringForKey(const std::string& key, const std::string& value) {
  values_[key] = value;
}

bool Settings::flush() {
  if (keepFile_) return false;  // said once when the file was found unreadable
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
  std::filesystem::path p(path_);
  std::error_code ec;
  if (p.has_parent_path()) {
    std::filesystem::create_directories(p.parent_path(), ec);
    if (ec) {
      errno = ec.value();
      return fail("creating its folder");
    }
  }
  const std::string tmp = path_ + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("opening " + tmp);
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
  // Make the rename itself durable.
  std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace eng
