// Dropping the code of the libraries the GL driver brought from the resident set: which mappings
// count as holding only their file's bytes, and, on a library of our own, that the dropped code
// reads back the same, that a page changed in memory is never dropped, and that what was loaded
// before stays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backends/sdl/driver_code.h"

#if defined(__linux__)
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

using eng::sdl::AddressRange;
using eng::sdl::CodeMapping;
using eng::sdl::droppableParts;
using eng::sdl::parseCodeMappings;

namespace {

// One mapping of /proc/<pid>/smaps, with the fields that decide.
std::string entry(const std::string& header, int anonymous = 0, int privateDirty = 0) {
  return header + "\nSize:                100 kB\nRss:                  40 kB\n" +
         "Shared_Clean:          0 kB\nShared_Dirty:          0 kB\nPrivate_Clean:        40 kB\n" +
         "Private_Dirty:  " + std::to_string(privateDirty) + " kB\n" +
         "Anonymous:      " + std::to_string(anonymous) + " kB\nVmFlags: rd ex mr mw me\n";
}

}  // namespace

TEST(DriverCode, OnlyUnchangedCodeOfAnExistingFileIsDroppable) {
  struct Case {
    const char* what;
    std::string smaps;
    bool listed, droppable;
    const char* path;
  };
  const std::string lib = "7f0000000000-7f0000010000 r-xp 00001000 08:01 4242   /usr/lib/libx.so";
  const std::vector<Case> cases = {
      {"a library's code", entry(lib), true, true, "/usr/lib/libx.so"},
      {"code with a page of its own (a text relocation, a breakpoint)", entry(lib, 4), true,
       false, "/usr/lib/libx.so"},
      {"code of a file written moments ago (dirty in the page cache)", entry(lib, 0, 8), true,
       true, "/usr/lib/libx.so"},
      {"generated machine code (anonymous)",
       entry("7f0000000000-7f0000010000 r-xp 00000000 00:00 0 "), true, false, ""},
      {"the kernel's page", entry("7ffd00000000-7ffd00002000 r-xp 00000000 00:00 0   [vdso]"),
       true, false, "[vdso]"},
      {"writable code", entry("7f0000000000-7f0000010000 rwxp 00001000 08:01 4242 /usr/lib/a.so"),
       true, false, "/usr/lib/a.so"},
      {"shared code", entry("7f0000000000-7f0000010000 r-xs 00001000 08:01 4242 /usr/lib/a.so"),
       true, false, "/usr/lib/a.so"},
      {"a deleted file",
       entry("7f0000000000-7f0000010000 r-xp 00001000 08:01 4242 /usr/lib/a.so (deleted)"), true,
       false, "/usr/lib/a.so (deleted)"},
      {"a path with spaces",
       entry("7f0000000000-7f0000010000 r-xp 00001000 08:01 77 /opt/my games/lib a.so"), true,
       true, "/opt/my games/lib a.so"},
      {"no fields (maps, not smaps)", lib + "\n", true, false, "/usr/lib/libx.so"},
      {"an unreadable count", lib + "\nPrivate_Dirty: 0 kB\nAnonymous: many kB\n", true, false,
       "/usr/lib/libx.so"},
      {"data, not code", entry("7f0000000000-7f0000010000 r--p 00001000 08:01 4242 /usr/lib/a.so"),
       false, false, ""},
      {"an end before its beginning", entry("7f0000010000-7f0000000000 r-xp 0 08:01 4242 /a.so"),
       false, false, ""},
      {"a cut header", entry("7f0000000000-7f0000010000 r-xp"), false, false, ""},
      {"an address too long", entry("17f0000000000000000-27f0000000000000000 r-xp 0 08:01 1 /a"),
       false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<CodeMapping> got = parseCodeMappings(c.smaps);
    ASSERT_EQ(got.size(), c.listed ? 1u : 0u);
    if (!c.listed) continue;
    EXPECT_EQ(got[0].droppable, c.droppable);
    EXPECT_EQ(got[0].path, c.path);
  }
  // Mappings follow each other: each one's fields are its own.
  const std::vector<CodeMapping> two = parseCodeMappings(entry(lib, 8) + entry(lib));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_FALSE(two[0].droppable);
  EXPECT_TRUE(two[1].droppable);
}

TEST(DriverCode, TheSegmentsPagesInsideDroppableMappingsAreDropped) {
  std::vector<CodeMapping> maps(4);
  maps[0] = {0x10000, 0x20000, "/a.so", true};
  maps[1] = {0x20000, 0x30000, "/a.so", false};  // changed in memory
  maps[2] = {0x30000, 0x38000, "/a.so", true};
  maps[3] = {0x40000, 0x40800, "/b.so", true};  // not whole pages: nothing a kernel would list
  // A code segment over the first three, starting and ending inside pages: its pages are its.
  const auto parts = droppableParts({0x10800, 0x37800}, maps, 0x1000);
  const std::vector<AddressRange> want = {{0x10000, 0x20000}, {0x30000, 0x38000}};
  EXPECT_EQ(parts, want);
  EXPECT_TRUE(droppableParts({0x40000, 0x50000}, maps, 0x1000).empty());
  EXPECT_TRUE(droppableParts({0x20000, 0x30000}, maps, 0x1000).empty());
  EXPECT_TRUE(droppableParts({0x20000, 0x10000}, maps, 0x1000).empty());
  EXPECT_TRUE(droppableParts({0x10000, 0x20000}, maps, 0).empty());
  EXPECT_TRUE(droppableParts({UINTPTR_MAX - 10, UINTPTR_MAX}, maps, 0x1000).empty());
}

#if defined(__linux__) && defined(SWEETSWAP_CODE_BLOB)
namespace {

std::string readSmaps() {
  std::ifstream in("/proc/self/smaps");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The resident kilobytes of the mapping that holds `address`, or -1 if none does.
long residentKb(const void* address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  std::istringstream lines(readSmaps());
  std::string line;
  bool inside = false;
  while (std::getline(lines, line)) {
    unsigned long begin = 0, end = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &begin, &end) == 2 && line.find(' ') != 0 &&
        line.find(':') > line.find(' ')) {
      inside = at >= begin && at < end;
    } else if (inside && line.rfind("Rss:", 0) == 0) {
      return std::atol(line.c_str() + 4);
    }
  }
  return -1;
}

long sumBytes(const unsigned char* p, size_t n) {
  long sum = 0;
  for (size_t i = 0; i < n; ++i) sum += p[i];
  return sum;
}

}  // namespace

TEST(DriverCode, DroppedCodeComesBackAndChangedCodeStays) {
  const std::set<std::string> before = eng::sdl::loadedLibraries();
  void* lib = dlopen(SWEETSWAP_CODE_BLOB, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto* blob = static_cast<unsigned char*>(dlsym(lib, "code_blob"));
  auto seven = reinterpret_cast<int (*)()>(dlsym(lib, "code_blob_seven"));
  ASSERT_NE(blob, nullptr);
  ASSERT_NE(seven, nullptr);
  constexpr size_t kSize = 65536;
  const long allNops = 0x90L * long(kSize);

  ASSERT_EQ(sumBytes(blob, kSize), allNops);
  EXPECT_EQ(seven(), 7);
  ASSERT_GE(residentKb(blob), 64);

  // What was loaded before is left alone: with the library counted in, nothing is dropped.
  EXPECT_EQ(eng::sdl::releaseCodeLoadedSince(eng::sdl::loadedLibraries()), 0u);
  EXPECT_GE(residentKb(blob), 64);

  ASSERT_EQ(setenv("SWEETSWAP_KEEP_DRIVER_CODE", "1", 1), 0);
  EXPECT_EQ(eng::sdl::releaseCodeLoadedSince(before), 0u);
  ASSERT_EQ(unsetenv("SWEETSWAP_KEEP_DRIVER_CODE"), 0);
  EXPECT_GE(residentKb(blob), 64);

  EXPECT_GE(eng::sdl::releaseCodeLoadedSince(before), kSize);
  EXPECT_EQ(residentKb(blob), 0);
  EXPECT_EQ(sumBytes(blob, kSize), allNops);  // read back from the file
  EXPECT_EQ(seven(), 7);

  // A page changed in memory (as a text relocation or a breakpoint would) is not the file's: its
  // mapping keeps all its pages.
  const long page = sysconf(_SC_PAGESIZE);
  ASSERT_EQ(mprotect(blob, size_t(page), PROT_READ | PROT_WRITE | PROT_EXEC), 0);
  blob[0] = 0xcc;
  ASSERT_EQ(mprotect(blob, size_t(page), PROT_READ | PROT_EXEC), 0);
  eng::sdl::releaseCodeLoadedSince(before);
  EXPECT_EQ(blob[0], 0xcc);
  EXPECT_EQ(seven(), 7);
  dlclose(lib);
}
#endif
