// sweetswap-bot: plays levels many times through the real game rules and reports how hard each
// one is against the designed difficulty curve (see bot/README.md and the README).
//
// The runs are shared out over --jobs forked worker processes (the game's state is
// process-wide: one board per process); a worker plays its runs one after another, each a level
// attempt of its own. Each run's seeds come from (--seed, level, run index) alone, so the report
// is the same for any number of jobs, and for any number of shards: `--shard K/N` (or a batch
// engine's index variables) plays only every N-th run into a shard file, and `merge` joins the
// shard files into the report a single run would have written.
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
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/data_root.h"
#include "board/LevelReadFromJson.h"
#include "bot/play.h"
#include "bot/report.h"
#include "bot/shard.h"
#include "engine/files.h"

namespace {

namespace fs = std::filesystem;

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
        Answer a{uint32_t(i), bot::playRun(t.level, bot::runSeed(base, t.level, t.run), policy, quickEnd)};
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

// Sums up every level's runs (in level order, the runs of a level in run order) and writes what
// was asked for: the table on standard output, the JSON report, the plot. The same for a single
// run and for merged shards, which is what makes their reports equal byte for byte.
int writeOutputs(const bot::RunSet& set, const std::vector<bot::RunResult>& results,
                 const std::string& reportFile, const std::string& plotFile,
                 std::vector<bot::LevelStats>& stats) {
  const size_t perLevel = set.onlyRun >= 0 ? 1 : size_t(set.runsPerLevel);
  size_t at = 0;
  for (int l : set.levels) {
    const auto broken = set.broken.find(l);
    if (broken != set.broken.end()) {
      bot::LevelStats s;
      s.level = l;
      s.error = broken->second;
      stats.push_back(s);
      continue;
    }
    std::vector<bot::RunResult> mine(results.begin() + long(at),
                                     results.begin() + long(at + perLevel));
    at += perLevel;
    stats.push_back(bot::summarise(l, mine, set.curve));
  }
  const std::string tableText = bot::table(stats);
  std::fwrite(tableText.data(), 1, tableText.size(), stdout);
  std::fflush(stdout);

  int status = set.broken.empty() ? 0 : 2;
  if (!reportFile.empty()) {
    std::ofstream out(reportFile, std::ios::binary);
    out << bot::jsonReport(stats, set.policy, int(perLevel), set.seed);
    if (!out) {
      std::fprintf(stderr, "sweetswap-bot: cannot write the report '%s'\n", reportFile.c_str());
      status = 2;
    }
  }
  if (!plotFile.empty()) {
    const std::string title = "Sweetswap: " + set.policy + " bot, " + std::to_string(perLevel) +
                              " runs per level";
    if (!bot::writePlot(plotFile, stats, title)) {
      std::fprintf(stderr, "sweetswap-bot: cannot write the plot '%s'\n", plotFile.c_str());
      status = 2;
    }
  }
  return status;
}

// Reads a file of at most `cap` bytes through the engine's bounded reader; false with `error`
// naming the file when it is missing, not a regular file, larger, or cannot be read.
bool readSmallFile(const std::string& path, size_t cap, std::string& text, std::string& error) {
  if (eng::readFileCapped(path, cap, text, error)) return true;
  error = path + ": not a readable file (" + error + ")";
  return false;
}

// Parses a subcommand's command line: a status to end with (0 after --help, 2 after a bad
// option, said in one line), or nothing to go on.
std::optional<int> parseSubcommand(CLI::App& cli, int argc, char** argv, const char* name) {
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::printf("%s", cli.help().c_str());
    return 0;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "%s: %s (see --help)\n", name, e.what());
    return 2;
  }
  return std::nullopt;
}

// `sweetswap-bot merge SHARD.json... --report ALL.json [--plot PNG]`.
int mergeMain(int argc, char** argv) {
  CLI::App cli{"sweetswap-bot merge: joins the shard files of one set of runs into the report "
               "a single run would have written.",
               "sweetswap-bot merge"};
  std::vector<std::string> files;
  std::string reportFile, plotFile;
  cli.add_option("shards", files, "Shard files written by --shard K/N --report FILE")->required();
  cli.add_option("--report", reportFile, "Write the merged JSON report to this file")->required();
  cli.add_option("--plot", plotFile, "Draw the win rates against the designed band into this PNG");
  if (auto status = parseSubcommand(cli, argc, argv, "sweetswap-bot merge")) return *status;
  // A shard's rows are some 70 bytes a run: 1 GB is over ten million runs.
  constexpr size_t kMaxShardBytes = size_t(1) << 30;
  std::vector<bot::Shard> shards(files.size());
  std::string error;
  for (size_t i = 0; i < files.size(); ++i) {
    std::string text;
    if (!readSmallFile(files[i], kMaxShardBytes, text, error) ||
        !bot::parseShard(text, shards[i], error)) {
      if (error.rfind(files[i], 0) != 0) error = files[i] + ": " + error;
      std::fprintf(stderr, "sweetswap-bot merge: %s\n", error.c_str());
      return 2;
    }
  }
  bot::RunSet set;
  std::vector<bot::RunResult> results;
  if (!bot::mergeShards(shards, files, set, results, error)) {
    std::fprintf(stderr, "sweetswap-bot merge: %s\n", error.c_str());
    return 2;
  }
  std::vector<bot::LevelStats> stats;
  const int status = writeOutputs(set, results, reportFile, plotFile, stats);
  int outOfBand = 0;
  for (const auto& s : stats) outOfBand += s.error.empty() && !s.inBand();
  std::fprintf(stderr, "sweetswap-bot merge: %zu shards, %zu runs of %zu levels (%s); %d levels "
               "out of their band\n", files.size(), results.size(), set.levels.size(),
               set.policy.c_str(), outOfBand);
  return status;
}

// sweetswap-bot plot REPORT PNG: the plot of a report written before (docs/level-curve.png
// from docs/level-report.json), without playing anything.
int plotMain(int argc, char** argv) {
  CLI::App cli{"sweetswap-bot plot: draws the plot of a JSON report written by --report.",
               "sweetswap-bot plot"};
  std::string reportFile, plotFile;
  cli.add_option("report", reportFile, "The JSON report (--report of a run or of merge)")->required();
  cli.add_option("png", plotFile, "The PNG to write")->required();
  if (auto status = parseSubcommand(cli, argc, argv, "sweetswap-bot plot")) return *status;
  constexpr size_t kMaxReportBytes = size_t(64) << 20;
  std::string text, error, policy;
  std::vector<bot::LevelStats> stats;
  int perLevel = 0;
  if (!readSmallFile(reportFile, kMaxReportBytes, text, error) ||
      !bot::parseReport(text, stats, policy, perLevel, error)) {
    if (error.rfind(reportFile, 0) != 0) error = reportFile + ": " + error;
    std::fprintf(stderr, "sweetswap-bot plot: %s\n", error.c_str());
    return 2;
  }
  const std::string title = "Sweetswap: " + (policy.empty() ? std::string("the") : policy) +
                            " bot, " + std::to_string(perLevel) + " runs per level";
  if (!bot::writePlot(plotFile, stats, title)) {
    std::fprintf(stderr, "sweetswap-bot plot: cannot write the plot '%s'\n", plotFile.c_str());
    return 2;
  }
  return 0;
}

}  // namespace

#ifndef SWEETSWAP_VERSION
#define SWEETSWAP_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "merge") return mergeMain(argc - 1, argv + 1);
  if (argc >= 2 && std::string(argv[1]) == "plot") return plotMain(argc - 1, argv + 1);
  CLI::App cli{"sweetswap-bot: plays levels many times and reports how hard they are.",
               "sweetswap-bot"};
  std::string levelSpec = "1-192", policyName = "greedy", reportFile, plotFile, overlayDir,
              dataDir, curveFile, shardText;
  int runs = 200, jobs = 1, onlyRun = -1, shardCount = 0;
  bool quickEnd = false;
  uint32_t seed = 1;
  cli.add_option("--levels", levelSpec, "Levels to play: 1-192, 7, 1,5,10-20 (default 1-192)");
  cli.add_option("--runs", runs, "Runs per level (default 200)")->check(CLI::Range(1, 100000));
  cli.add_option("--policy", policyName, "random, greedy, cascade or specials (default greedy)")
      ->check(CLI::IsMember({"random", "greedy", "cascade", "specials"}));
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
  cli.add_option("--data", dataDir, "Asset root folder (default: $SWEETSWAP_DATA, else the data folder beside the program, else ../share/sweetswap from it)")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--curve", curveFile,
                 "Designed difficulty curve (default: Level/curve.json of the overlay or data)");
  cli.add_option("--shard", shardText,
                 "Play only shard K of N (0 <= K < N; the first of four is 0/4) and write its "
                 "runs to --report, for `sweetswap-bot merge` (default: from SLURM_ARRAY_TASK_ID "
                 "or JOB_COMPLETION_INDEX when set)");
  cli.add_option("--shards", shardCount,
                 "Number of shards of a Kubernetes Indexed Job (with JOB_COMPLETION_INDEX)")
      ->check(CLI::Range(1, 100000));
  cli.set_version_flag("--version", std::string("sweetswap-bot ") + SWEETSWAP_VERSION);
  cli.footer("\nsweetswap-bot merge SHARD.json... --report ALL.json [--plot PNG] joins shard files "
             "into the report a single run would have written; sweetswap-bot plot REPORT.json PNG draws "
             "the plot of a report.\n"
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
  bot::ShardPart shard;
  if (!shardText.empty()) {
    if (!bot::parseShardPart(shardText, shard, error)) {
      std::fprintf(stderr, "sweetswap-bot: %s\n", error.c_str());
      return 2;
    }
  } else {
    bool found = false;
    std::string from;
    if (!bot::shardFromEnvironment(shardCount, shard, found, from, error)) {
      std::fprintf(stderr, "sweetswap-bot: %s\n", error.c_str());
      return 2;
    }
    if (found && reportFile.empty()) shard = bot::ShardPart();  // an array job not sharding the bot
    else if (found)
      std::fprintf(stderr, "sweetswap-bot: playing shard %d/%d (from %s)\n", shard.index,
                   shard.count, from.c_str());
  }
  if (shard.on() && reportFile.empty()) {
    std::fprintf(stderr, "sweetswap-bot: a shard writes its runs to --report FILE (for merge)\n");
    return 2;
  }
  if (shard.on() && !plotFile.empty()) {
    std::fprintf(stderr, "sweetswap-bot: --plot goes with merge, not with a shard\n");
    return 2;
  }
  bot::Policy policy;
  bot::policyFromName(policyName, policy);
  dataDir = app::dataRoot(dataDir, argv[0]);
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
  bot::RunSet set;
  set.policy = policyName;
  set.seed = seed;
  set.runsPerLevel = runs;
  set.onlyRun = onlyRun;
  set.quickEnd = quickEnd;
  set.levels = levels;
  set.broken = broken;
  set.curve = curve;
  std::vector<Task> tasks;
  for (int l : levels)
    if (!broken.count(l))
      for (int r = 0; r < runs; ++r) tasks.push_back({l, onlyRun >= 0 ? onlyRun : r});
  set.taskCount = tasks.size();
  // A shard plays every N-th task of the whole list; the rest is other shards' work.
  std::vector<size_t> mine;
  std::vector<Task> played;
  for (size_t i = 0; i < tasks.size(); ++i)
    if (!shard.on() || bot::inShard(i, shard)) mine.push_back(i), played.push_back(tasks[i]);
  std::vector<bot::RunResult> results(played.size());
  const auto wallStart = std::chrono::steady_clock::now();
  playAll(played, results, jobs, seed, policy, quickEnd, isatty(2));
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

  int status = 0;
  std::vector<bot::LevelStats> stats;
  if (shard.on()) {
    // What must agree between the shards of one set: the program and the files it played.
    set.build = bot::fileDigest("/proc/self/exe");
    std::string content;
    for (int l : levels)
      content += bot::fileDigest(eng::FileUtils::get()->fullPathForFilename(
                     LevelReadFromJson::fileName(l))) + ",";
    content += bot::fileDigest(curveFile);
    set.content = bot::textDigest(content);
    std::ofstream out(reportFile, std::ios::binary);
    out << bot::shardJson(set, shard, mine, results);
    if (!out) {
      std::fprintf(stderr, "sweetswap-bot: cannot write the shard '%s'\n", reportFile.c_str());
      status = 2;
    }
  } else {
    status = writeOutputs(set, results, reportFile, plotFile, stats);
  }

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
               "%.1f runs per core-second",
               played.size(), levels.size(), policyName.c_str(), wall, jobs, cpu,
               cpu > 0 ? played.size() / cpu : 0.0);
  if (shard.on())
    std::fprintf(stderr, "; shard %d/%d written to %s\n", shard.index, shard.count,
                 reportFile.c_str());
  else
    std::fprintf(stderr, "; %d levels out of their band\n", outOfBand);
  std::error_code ec;
  fs::remove(ownSettings, ec);
  fs::remove(ownSettings + ".lock", ec);
  return status;
}
