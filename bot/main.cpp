// sweetswap-bot: plays levels many times through the real game rules and reports how hard each
// one is against the designed difficulty curve (see bot/README.md and the README).
//
// The runs are shared out over --jobs forked worker processes (the game's state is
// process-wide: one board per process); a worker plays its runs one after another, each a level
// attempt of its own. Each run's seeds come from (--seed, level, run index) alone, so the report
// is the same for any number of jobs.
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "bot/play.h"
#include "bot/report.h"
#include "engine/files.h"

namespace {

namespace fs = std::filesystem;

std::string programDir(const char* argv0) {
  std::error_code ec;
  auto self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::absolute(argv0, ec);
  return self.parent_path().string();
}

// "1-192", "7", "1,5,10-20": the levels in order, each once. False on a malformed list or a
// level outside 1-192.
bool parseLevels(const std::string& text, std::vector<int>& out, std::string& error) {
  static const std::regex part("^([0-9]{1,4})(-([0-9]{1,4}))?$");
  bool seen[193] = {};
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    std::smatch m;
    if (!std::regex_match(item, m, part)) {
      error = "--levels wants numbers and ranges like 1-192 or 3,5,10-20, got '" + text + "'";
      return false;
    }
    const int a = std::stoi(m[1]), b = m[3].matched ? std::stoi(m[3]) : a;
    if (a < 1 || b > 192 || a > b) {
      error = "unknown level in '" + item + "': levels are 1 to 192";
      return false;
    }
    for (int l = a; l <= b; ++l)
      if (!seen[l]) seen[l] = true, out.push_back(l);
  }
  if (out.empty()) {
    error = "--levels names no level";
    return false;
  }
  return true;
}

// The seed of run `run` of `level`: a mix of the three numbers (never 0).
uint32_t runSeed(uint32_t base, int level, int run) {
  uint64_t x = (uint64_t(base) << 32) ^ (uint64_t(level) << 16) ^ uint64_t(run);
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  x ^= x >> 31;
  return uint32_t(x) | 1u;
}

struct Task {
  int level, run;
};

// One answer of a worker: which task, and how the run went.
struct Answer {
  uint32_t task;
  bot::RunResult result;
};

// Plays the tasks in `jobs` forked worker processes; worker w plays tasks w, w + jobs, ... one
// after another (each run is a level attempt of its own), and answers each through its pipe.
// Results land in `results[i]`; a task whose worker died before answering counts as stuck.
void playAll(const std::vector<Task>& tasks, std::vector<bot::RunResult>& results, int jobs,
             uint32_t base, bot::Policy policy, bool quickEnd, bool progressBar) {
  jobs = std::max(1, std::min<int>(jobs, int(tasks.size())));
  std::vector<bool> answered(tasks.size(), false);
  struct Worker {
    pid_t pid;
    int fd;
  };
  std::vector<Worker> workers;
  std::fflush(nullptr);
  for (int w = 0; w < jobs && !tasks.empty(); ++w) {
    int fds[2];
    if (pipe(fds) != 0) break;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      for (const Worker& other : workers) close(other.fd);
      const std::string settings = bot::openOwnSettings();
      auto finish = [&](int status) {
        std::error_code ec;
        fs::remove(settings, ec);
        fs::remove(settings + ".lock", ec);
        _exit(status);
      };
      for (size_t i = size_t(w); i < tasks.size(); i += size_t(jobs)) {
        const Task& t = tasks[i];
        Answer a{uint32_t(i), bot::playRun(t.level, runSeed(base, t.level, t.run), policy, quickEnd)};
        if (write(fds[1], &a, sizeof a) != ssize_t(sizeof a)) finish(1);
      }
      finish(0);
    }
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      break;
    }
    workers.push_back({pid, fds[0]});
  }
  size_t done = 0;
  auto showProgress = [&] {
    if (!progressBar) return;
    const int width = 40;
    const int filled = int(width * done / std::max<size_t>(1, tasks.size()));
    std::fprintf(stderr, "\r[%s%s] %zu/%zu runs", std::string(filled, '#').c_str(),
                 std::string(width - filled, '.').c_str(), done, tasks.size());
    std::fflush(stderr);
  };
  std::vector<pollfd> open;
  for (const Worker& w : workers) open.push_back({w.fd, POLLIN, 0});
  while (!open.empty()) {
    if (poll(open.data(), open.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (size_t i = 0; i < open.size();) {
      if (!(open[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        ++i;
        continue;
      }
      Answer a;
      // Answers are far smaller than a pipe's atomic write, so each read is one whole answer.
      const ssize_t n = read(open[i].fd, &a, sizeof a);
      if (n == ssize_t(sizeof a) && a.task < tasks.size()) {
        results[a.task] = a.result;
        answered[a.task] = true;
        ++done;
        if (done % 16 == 0 || done == tasks.size()) showProgress();
        ++i;
        continue;
      }
      close(open[i].fd);
      open.erase(open.begin() + long(i));
    }
  }
  for (const Worker& w : workers) {
    int status = 0;
    waitpid(w.pid, &status, 0);
  }
  if (progressBar) std::fputc('\n', stderr);
  for (size_t i = 0; i < tasks.size(); ++i) {
    if (!answered[i]) {
      results[i] = bot::RunResult();
      results[i].stuck = true;  // its worker died before it answered
    }
    if (results[i].stuck)
      std::fprintf(stderr,
                   "sweetswap-bot: level %d run %d did not settle (replay it alone with "
                   "--levels %d --run %d)\n",
                   tasks[i].level, tasks[i].run, tasks[i].level, tasks[i].run);
  }
}

}  // namespace

#ifndef SWEETSWAP_VERSION
#define SWEETSWAP_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  CLI::App cli{"sweetswap-bot: plays levels many times and reports how hard they are.",
               "sweetswap-bot"};
  std::string levelSpec = "1-192", policyName = "greedy", reportFile, plotFile, overlayDir,
              dataDir, curveFile;
  int runs = 200, jobs = 1, onlyRun = -1;
  bool quickEnd = false;
  uint32_t seed = 1;
  cli.add_option("--levels", levelSpec, "Levels to play: 1-192, 7, 1,5,10-20 (default 1-192)");
  cli.add_option("--runs", runs, "Runs per level (default 200)")->check(CLI::Range(1, 100000));
  cli.add_option("--policy", policyName, "random, greedy or cascade (default greedy)")
      ->check(CLI::IsMember({"random", "greedy", "cascade"}));
  cli.add_option("--jobs", jobs, "Runs played at the same time, one process each (default 1)")
      ->check(CLI::Range(1, 256));
  cli.add_option("--run", onlyRun, "Play only the run of this index of each level (a replay)")
      ->check(CLI::Range(0, 99999));
  cli.add_flag("--quick-end", quickEnd,
               "A won run ends when its goals are met, without the end-of-level show (faster; "
               "the stars miss the final bonus)");
  cli.add_option("--seed", seed, "Seed every run's seeds derive from (default 1)");
  cli.add_option("--report", reportFile, "Write the JSON report to this file");
  cli.add_option("--plot", plotFile, "Draw the win rates against the designed band into this PNG");
  cli.add_option("--overlay", overlayDir, "Folder of draft files tried first (DIR/Level/N.json)")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--data", dataDir, "Asset root folder (default: the data folder beside the program)")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--curve", curveFile,
                 "Designed difficulty curve (default: Level/curve.json of the overlay or data)");
  cli.set_version_flag("--version", std::string("sweetswap-bot ") + SWEETSWAP_VERSION);
  cli.footer(
      "Exit statuses: 0 every level was played; 2 a bad option or value, an unknown level, a "
      "level file that cannot be played (in a batch the other levels are still played), or a "
      "report or plot that cannot be written.\n"
      "The bot keeps its own progress store in memory (under /dev/shm when there is one) and "
      "never touches the player's save.");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForVersion& e) {
    std::printf("%s\n", e.what());
    return 0;
  } catch (const CLI::CallForHelp&) {
    std::printf("%s", cli.help().c_str());
    return 0;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "sweetswap-bot: %s (see --help)\n", e.what());
    return 2;
  }
  std::vector<int> levels;
  std::string error;
  if (!parseLevels(levelSpec, levels, error)) {
    std::fprintf(stderr, "sweetswap-bot: %s\n", error.c_str());
    return 2;
  }
  bot::Policy policy;
  bot::policyFromName(policyName, policy);
  if (dataDir.empty()) dataDir = programDir(argv[0]) + "/data";
  if (!bot::setUpGame(dataDir, overlayDir, error)) {
    std::fprintf(stderr, "sweetswap-bot: %s\n", error.c_str());
    return 2;
  }
  const std::string ownSettings = bot::openOwnSettings();
  if (curveFile.empty()) curveFile = eng::FileUtils::get()->fullPathForFilename("Level/curve.json");
  bot::Curve curve;
  if (!bot::loadCurve(curveFile, curve, error)) {
    std::fprintf(stderr, "sweetswap-bot: %s\n", error.c_str());
    return 2;
  }

  // Levels that cannot be played are found first: alone, that is an error; in a batch, a row
  // of the table, and the others are played.
  std::map<int, std::string> broken;
  for (int l : levels)
    if (!bot::levelPlayable(l, error)) broken[l] = error;
  if (levels.size() == 1 && !broken.empty()) {
    std::fprintf(stderr, "sweetswap-bot: level %d cannot be played: %s\n", levels[0],
                 broken.begin()->second.c_str());
    return 2;
  }

  if (onlyRun >= 0) runs = 1;
  std::vector<Task> tasks;
  for (int l : levels)
    if (!broken.count(l))
      for (int r = 0; r < runs; ++r) tasks.push_back({l, onlyRun >= 0 ? onlyRun : r});
  std::vector<bot::RunResult> results(tasks.size());
  const auto wallStart = std::chrono::steady_clock::now();
  playAll(tasks, results, jobs, seed, policy, quickEnd, isatty(2));
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

  std::vector<bot::LevelStats> stats;
  size_t at = 0;
  for (int l : levels) {
    if (broken.count(l)) {
      bot::LevelStats s;
      s.level = l;
      s.error = broken[l];
      stats.push_back(s);
      continue;
    }
    std::vector<bot::RunResult> mine(results.begin() + at, results.begin() + at + runs);
    at += runs;
    stats.push_back(bot::summarise(l, mine, curve));
  }
  const std::string tableText = bot::table(stats);
  std::fwrite(tableText.data(), 1, tableText.size(), stdout);
  std::fflush(stdout);

  // CPU time of the runs and of this process (which forks them).
  double cpu = 0;
  for (int who : {RUSAGE_CHILDREN, RUSAGE_SELF}) {
    rusage usage{};
    getrusage(who, &usage);
    cpu += usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
  }
  long refused = 0;
  for (const auto& r : results) refused += r.refused;
  if (refused)
    std::fprintf(stderr, "sweetswap-bot: the game refused %ld swaps that make a line (another "
                 "picture took the touch); the runs went on with other swaps\n", refused);
  int outOfBand = 0;
  for (const auto& s : stats) outOfBand += s.error.empty() && !s.inBand();
  std::fprintf(stderr,
               "sweetswap-bot: %zu runs of %zu levels (%s) in %.1f s with %d jobs, %.1f CPU s: "
               "%.1f runs per core-second; %d levels out of their band\n",
               tasks.size(), levels.size(), policyName.c_str(), wall, jobs, cpu,
               cpu > 0 ? tasks.size() / cpu : 0.0, outOfBand);

  int status = broken.empty() ? 0 : 2;
  if (!reportFile.empty()) {
    std::ofstream out(reportFile, std::ios::binary);
    out << bot::jsonReport(stats, policyName, runs, seed);
    if (!out) {
      std::fprintf(stderr, "sweetswap-bot: cannot write the report '%s'\n", reportFile.c_str());
      status = 2;
    }
  }
  if (!plotFile.empty()) {
    const std::string title = "SWEETSWAP " + policyName + " BOT  " + std::to_string(runs) +
                              " RUNS PER LEVEL";
    if (!bot::writePlot(plotFile, stats, title)) {
      std::fprintf(stderr, "sweetswap-bot: cannot write the plot '%s'\n", plotFile.c_str());
      status = 2;
    }
  }
  std::error_code ec;
  fs::remove(ownSettings, ec);
  fs::remove(ownSettings + ".lock", ec);
  return status;
}
