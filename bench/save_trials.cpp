// Save trials: how saves hold up when the game is killed mid-save and when two copies save at
// once. Not a speed benchmark: a timed command that prints its figures.
//
//   bench_save_trials [KILL_TRIALS [TWO_COPY_ROUNDS]]     (defaults 300 and 30)
//
// Kill trials: a child process saves a counter over and over (read-modify-write under the lock)
// and reports each save that returned true; it is SIGKILLed at a random moment. Then the save
// must load cleanly (not torn: no parse error, nothing moved aside) and hold at least the last
// value reported saved (no lost progress).
// Two-copy rounds: two children save their own counters 100 times each while the parent keeps
// starting a third copy; afterwards both counters must be 100 and nothing moved aside.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/settings.h"

namespace {

int g_errors = 0;
void countErrors(int stream, const std::string&) { g_errors += stream == 2; }

bool anyAside(const std::string& dir) {
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().filename().string().find(".corrupt-") != std::string::npos) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const int killTrials = argc > 1 ? std::atoi(argv[1]) : 300;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 30;
  const std::string dir = (std::filesystem::temp_directory_path() /
                           ("sweetswap-save-trials-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/settings.json";
  eng::setLogSink(&countErrors);
  std::mt19937 rng(12345);

  int torn = 0, lost = 0, killedMidRun = 0;
  for (int t = 0; t < killTrials; ++t) {
    int fds[2];
    if (::pipe(fds) != 0) return 1;
    pid_t kid = ::fork();
    if (kid == 0) {
      ::close(fds[0]);
      eng::Settings s(path);
      for (;;) {
        int next = 0;
        if (s.update([&](eng::Settings& st) {
              next = st.getIntegerForKey("counter") + 1;
              st.setIntegerForKey("counter", next);
              st.setStringForKey("padding", std::string(size_t(next % 4000), 'x'));
            }))
          (void)!::write(fds[1], &next, sizeof next);
      }
    }
    ::close(fds[1]);
    ::usleep(std::uniform_int_distribution<int>(1000, 30000)(rng));
    ::kill(kid, SIGKILL);
    ::waitpid(kid, nullptr, 0);
    int acked = 0, v = 0;
    while (::read(fds[0], &v, sizeof v) == sizeof v) acked = v;
    ::close(fds[0]);
    killedMidRun += acked > 0;
    g_errors = 0;
    eng::Settings check(path);
    if (g_errors != 0 || anyAside(dir)) ++torn;
    if (check.getIntegerForKey("counter") < acked) ++lost;
  }
  std::printf("kill trials: %d (saves acknowledged before the kill in %d), torn files: %d, "
              "lost progress: %d\n",
              killTrials, killedMidRun, torn, lost);

  int twoTorn = 0, twoLost = 0, starts = 0;
  for (int r = 0; r < rounds; ++r) {
    std::filesystem::remove(path);
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
      kids[k] = ::fork();
      if (kids[k] == 0) {
        eng::Settings s(path);
        const std::string key = "copy" + std::to_string(k);
        int failed = 0;
        for (int i = 0; i < 100; ++i)
          failed += !s.update([&](eng::Settings& st) { st.setIntegerForKey(key, st.getIntegerForKey(key) + 1); });
        ::_exit(failed);
      }
    }
    int status[2] = {-1, -1};
    for (bool running = true; running;) {
      g_errors = 0;
      eng::Settings third(path);
      ++starts;
      twoTorn += g_errors != 0;
      running = false;
      for (int k = 0; k < 2; ++k)
        if (status[k] == -1 && ::waitpid(kids[k], &status[k], WNOHANG) == 0) {
          status[k] = -1;
          running = true;
        }
    }
    eng::Settings after(path);
    for (int k = 0; k < 2; ++k) {
      twoLost += 100 - after.getIntegerForKey("copy" + std::to_string(k));
      if (!WIFEXITED(status[k]) || WEXITSTATUS(status[k]) != 0) ++twoLost;
    }
    twoTorn += anyAside(dir);
  }
  std::printf("two-copy rounds: %d (2 x 100 saves each, %d starts of a third copy meanwhile), "
              "torn or moved-aside files: %d, lost saves: %d\n",
              rounds, starts, twoTorn, twoLost);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return torn + lost + twoTorn + twoLost == 0 ? 0 : 1;
}
