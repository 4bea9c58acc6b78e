// The GL driver's start-up code, let go once the window's context is up.
//
// Making a GL context runs the driver's start-up. On Mesa's software rasterizer that is LLVM
// registering its passes, targets and options: code spread over most of a 100 MB library. The
// kernel maps every page that runs (and its neighbours) into the process, and there they stay
// for the whole run though most never run again: about 24 MiB of a level's peak of 107 MiB.
// Once the context and the first shader program are up, the window drops the pages of the code
// that came with them from its resident set. They are clean pages of library files, so nothing
// is lost: a page that runs again comes back from the page cache on its next use (a minor fault,
// no disk read while the file stays cached), which the first frames' shader builds do for the
// little they need.
//
// Only the code segments of libraries loaded since the window began are dropped, and of those
// only the parts whose mapping holds nothing but the file's bytes: executable, not writable,
// private, backed by a file that still exists, with no page of its own (text relocations or a
// debugger's breakpoints would leave such pages; dropping those would undo them). The segments
// come from the dynamic loader and are dropped while it holds its list of libraries, so no
// library can be closed (and its addresses reused) in between. Anonymous executable memory,
// where a driver keeps the machine code it generated, is never touched.
// `SWEETSWAP_KEEP_DRIVER_CODE=1` keeps everything (for measuring, or a driver that misbehaves).
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace eng::sdl {

struct CodeMapping {
  uintptr_t begin = 0, end = 0;
  std::string path;
  // Holds nothing but the file's bytes (see above), so its pages may be dropped.
  bool droppable = false;
};

// The executable mappings listed in the text of /proc/<pid>/smaps, in order. Lines it cannot
// read are skipped; a mapping whose fields are missing or unreadable is not droppable.
std::vector<CodeMapping> parseCodeMappings(std::string_view smaps);

struct AddressRange {
  uintptr_t begin = 0, end = 0;
  bool operator==(const AddressRange& o) const { return begin == o.begin && end == o.end; }
};

// The parts of the pages `segment` touches (of `pageSize` each) that lie inside droppable
// mappings; a mapping not made of whole pages is left out.
std::vector<AddressRange> droppableParts(AddressRange segment,
                                         const std::vector<CodeMapping>& mappings,
                                         uintptr_t pageSize);

// The libraries loaded now, by the names the dynamic loader knows them by (empty elsewhere
// than on Linux).
std::set<std::string> loadedLibraries();

// Drops the resident pages of the code of libraries loaded since `before` was taken (see
// above), and returns how many bytes it dropped. Linux only; elsewhere it does nothing.
size_t releaseCodeLoadedSince(const std::set<std::string>& before);

}  // namespace eng::sdl
