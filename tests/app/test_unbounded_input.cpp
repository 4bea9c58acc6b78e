// Input without end or of the wrong kind (a device, a folder, /proc/self/mem, one endless line)
// is refused quickly with status 2, in little memory, and a bad line is quoted short.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <filesystem>
#include <sstream>
#include <thread>

#include "app/script.h"
#include "support/run_command.h"

using ::testing::HasSubstr;

namespace {

struct Ended {
  int status = -1;         // exit status, or -1 when it had to be killed
  long peakKb = 0;         // the child's peak resident size
  std::string err;
};

// Runs the game with `args` (after "--headless --data ... --settings ..."), standard input
// from `input`, and kills it if it has not ended after `limitSeconds`.
Ended runWithInput(const std::vector<std::string>& args, const char* input,
                   double limitSeconds = 10.0) {
  namespace fs = std::filesystem;
  const fs::path dir = test_support::scratchFolder("sweetswap-input");
  const std::string errFile = (dir / "err.txt").string();
  std::vector<std::string> all = {SWEETSWAP_BINARY, "--headless", "--data", SWEETSWAP_DATA_ROOT};
  if (std::find(args.begin(), args.end(), "--settings") == args.end())
    all.insert(all.end(), {"--settings", (dir / "settings.json").string()});
  all.insert(all.end(), args.begin(), args.end());
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(input, O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Ended e;
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(long(limitSeconds * 1000));
  int wstatus = 0;
  struct rusage usage {};
  for (;;) {
    pid_t done = wait4(pid, &wstatus, WNOHANG, &usage);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &wstatus, 0, &usage);
      e.peakKb = usage.ru_maxrss;
      return e;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  e.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  e.peakKb = usage.ru_maxrss;
  std::ifstream f(errFile);
  std::stringstream ss;
  ss << f.rdbuf();
  e.err = ss.str();
  return e;
}

}  // namespace

TEST(UnboundedInput, EndlessOrWrongKindsOfInputEndWithStatusTwo) {
  const std::string folder = std::filesystem::temp_directory_path().string();
  struct Case {
    std::vector<std::string> args;
    const char* input;
    const char* says;  // on standard error
  } cases[] = {
      {{"--script", "/dev/zero"}, "/dev/null", "is not a regular file"},
      {{"--script", folder}, "/dev/null", "is not a regular file"},
      {{"--script", "/proc/self/mem"}, "/dev/null", "cannot read the script"},
      {{"--script", "-"}, "/dev/zero", "longer than 4096 characters"},
      {{"--interactive"}, "/dev/zero", ""},  // its error is an answer on standard output
      {{"--settings", ""}, "/dev/null", "--settings wants a file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back() + " < " + c.input);
    Ended e = runWithInput(c.args, c.input);
    EXPECT_EQ(e.status, 2) << e.err;  // -1: still running after 10 s
    EXPECT_LT(e.peakKb, 64 * 1024);
    EXPECT_THAT(e.err, HasSubstr(c.says));
    if (*c.says) {
      EXPECT_EQ(std::count(e.err.begin(), e.err.end(), '\n'), 1) << e.err;
    }
  }
}

TEST(ScriptParser, LongLinesAndWordsAreRefusedShort) {
  struct Case {
    std::string script;
    const char* error;
  } cases[] = {
      {"wait 1\n" + std::string(5000, 'w') + "\n", "line 2: longer than 4096 characters"},
      {std::string(4096, ' ') + "\n", ""},  // exactly the cap: read (and empty)
      {"frobnicate" + std::string(3000, 'x') + "\n", "unknown command 'frobnicatexxxxxxxxxxxxxxxxxxxxxx...'"},
      {"wait " + std::string(3000, '9') + "x\n", "line 1: '99999999999999999999999999999999...'"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.script);
    std::vector<app::ScriptCommand> cmds;
    std::string error;
    bool ok = app::parseScript(in, cmds, error);
    EXPECT_EQ(ok, *c.error == '\0') << error;
    EXPECT_THAT(error, HasSubstr(c.error));
    EXPECT_LT(error.size(), 100u);
  }
  // Standard input's script is capped as a whole too: empty lines without end stop at the cap.
  std::string blank(app::kMaxScriptBytes + 10, '\n');
  std::istringstream in(blank);
  std::vector<app::ScriptCommand> cmds;
  std::string error;
  EXPECT_FALSE(app::parseScript(in, cmds, error));
  EXPECT_THAT(error, HasSubstr("longer than 16 MB"));
}
