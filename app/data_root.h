// Where the asset pack is when --data does not say: the SWEETSWAP_DATA variable, else the
// "data" folder beside the program (a build tree), else the folder an install puts it in,
// found from the program's own place (bin/../share/sweetswap), so an installed copy runs
// wherever its prefix is (/usr, /usr/local, a DESTDIR, a home folder). Shared by the game and
// the level bot; header-only because the two link different libraries.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef SWEETSWAP_INSTALLED_DATA
#define SWEETSWAP_INSTALLED_DATA "../share/sweetswap"
#endif

namespace app {

/// The folder of the running program (the link /proc/self/exe points at; argv[0] without it).
inline std::string programDir(const char* argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  auto self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::absolute(argv0, ec);
  return self.parent_path().string();
}

/// The asset root to use. `given` is --data ("" when not given) and wins; `env` is the value of
/// SWEETSWAP_DATA (null or "" when unset). Of the two places found from `programDir`, the build
/// tree's data folder wins when it holds a pack; when neither holds one, the data folder beside
/// the program is named (the caller reports it missing, with how to build or name a pack).
inline std::string dataRootFor(const std::string& given, const char* env,
                               const std::string& programDir,
                               const std::string& installed = SWEETSWAP_INSTALLED_DATA) {
  namespace fs = std::filesystem;
  if (!given.empty()) return given;
  if (env && env[0]) return env;
  std::error_code ec;
  const fs::path beside = fs::path(programDir) / "data";
  if (fs::is_directory(beside / "res", ec)) return beside.string();
  const fs::path shared = (fs::path(programDir) / installed).lexically_normal();
  if (fs::is_directory(shared / "res", ec)) return shared.string();
  return beside.string();
}

/// The asset root for this run (see dataRootFor).
inline std::string dataRoot(const std::string& given, const char* argv0) {
  return dataRootFor(given, std::getenv("SWEETSWAP_DATA"), programDir(argv0));
}

}  // namespace app
