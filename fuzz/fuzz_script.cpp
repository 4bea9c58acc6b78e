// Input scripts: any bytes as a script. A refused script names the line at fault ("line N:
// message"); an accepted one gives commands in line order, each with a name.
#include <algorithm>
#include <sstream>

#include "app/script.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  std::vector<app::ScriptCommand> commands;
  std::string error;
  const int lines = 1 + int(std::count(text.begin(), text.end(), '\n'));
  if (!app::parseScript(in, commands, error)) {
    FUZZ_CHECK(error.rfind("line ", 0) == 0, "an error starts with its line");
    size_t digits = error.find_first_not_of("0123456789", 5);
    FUZZ_CHECK(digits != std::string::npos && digits > 5 && digits < 15 &&
                   error.compare(digits, 2, ": ") == 0,
               "an error starts with its line number");
    const int line = std::stoi(error.substr(5, digits - 5));
    FUZZ_CHECK(line >= 1 && line <= lines, "the line number is a line of the script");
    return 0;
  }
  int last = 0;
  for (const app::ScriptCommand& c : commands) {
    FUZZ_CHECK(!c.name.empty(), "a command has a name");
    FUZZ_CHECK(c.line > last && c.line <= lines, "commands come in line order");
    last = c.line;
  }
  return 0;
}
