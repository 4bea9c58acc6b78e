// The command line: any bytes, split at NUL bytes and newlines, as the arguments after the
// program's name. It stops with status 0 (help) or 2 (a bad option, one stderr line) or goes on
// with options the game can use.
#include <cstdio>

#include "app/options.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FILE* quiet = [] {
    // Help and option errors print; the fuzzer's own output is what matters here.
    std::freopen("/dev/null", "w", stdout);
    return stdout;
  }();
  (void)quiet;
  std::vector<std::string> args{"sweetswap"};
  std::string cur;
  for (size_t i = 0; i < size && args.size() < 64; ++i) {
    const char ch = char(data[i]);
    if (ch == '\0' || ch == '\n') {
      args.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  if (!cur.empty() && args.size() < 64) args.push_back(cur);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  app::Options o;
  std::optional<int> code = app::parseOptions(int(args.size()), argv.data(), o);
  if (code) {
    FUZZ_CHECK(*code == 0 || *code == 2, "the command line stops with 0 or 2");
    return 0;
  }
  FUZZ_CHECK(o.level >= 0 && o.level <= 192, "the level is one of the map (0: none named)");
  FUZZ_CHECK(o.screenWidth >= 64 && o.screenWidth <= 16384 && o.screenHeight >= 64 &&
                 o.screenHeight <= 16384,
             "the screen size is usable");
  FUZZ_CHECK(o.rewardedVideo == "available" || o.rewardedVideo == "unavailable" ||
                 o.rewardedVideo == "missing",
             "the rewarded-video answer is one of three");
  return 0;
}
