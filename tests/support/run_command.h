// Runs one of the project's programs as a user would, through the shell, and keeps what it said:
// the tests of the command-line programs (the game, the bot, the asset tool) share this.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace test_support {

struct CommandResult {
  int status = -1;  ///< the exit status, -1 when the program did not exit normally
  std::string out, err;
};

/// A folder of this test process's own, `<temp>/<name>-<pid>`, made empty when first asked for
/// in this process. Pids come round again (often within minutes on a busy machine), so a folder
/// of that name may have been left by an earlier test process with a save or a window size of
/// its own in it: those must never reach this test.
inline std::filesystem::path scratchFolder(const std::string& name) {
  static std::set<std::string> emptied;
  auto dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  if (emptied.insert(dir.string()).second) std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

/// A file's bytes ("" when it cannot be read).
inline std::string slurp(const std::filesystem::path& p) {
  std::stringstream s;
  s << std::ifstream(p, std::ios::binary).rdbuf();
  return s.str();
}

/// Runs `command` (a shell command line) with `input` on its standard input and returns its
/// exit status and both output streams. The files it goes through live in a folder of this
/// test process's own.
inline CommandResult runCommand(const std::string& command, const std::string& input = "") {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("sweetswap-run-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path in = dir / "in.txt", out = dir / "out.txt", err = dir / "err.txt";
  std::ofstream(in) << input;
  const std::string cmd = command + " < " + in.string() + " > " + out.string() + " 2> " +
                          err.string();
  CommandResult r;
  const int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::stringstream o, e;
  o << std::ifstream(out).rdbuf();
  e << std::ifstream(err).rdbuf();
  r.out = o.str();
  r.err = e.str();
  return r;
}

/// The state dumps among a headless run's output lines (each a JSON object on a line of its
/// own), in order; other lines are passed over.
inline std::vector<rapidjson::Document> dumpLines(const std::string& out) {
  std::vector<rapidjson::Document> dumps;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '{') continue;
    rapidjson::Document d;
    d.Parse(line.c_str());
    if (!d.HasParseError()) dumps.push_back(std::move(d));
  }
  return dumps;
}

}  // namespace test_support
