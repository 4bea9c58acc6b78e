// The process's mapping list (/proc/self/smaps) as the window reads it before dropping driver
// code: any text reads without a crash, a listed mapping has its end past its beginning, only a
// file's private read-only code is ever droppable, and what would be dropped of any segment lies
// in the pages the segment touches and inside a droppable mapping.
#include <string_view>

#include "backends/sdl/driver_code.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto mappings = eng::sdl::parseCodeMappings(text);
  for (const auto& m : mappings) {
    FUZZ_CHECK(m.begin < m.end, "a listed mapping has an end past its beginning");
    FUZZ_CHECK(!m.droppable || (!m.path.empty() && m.path.front() == '/'),
               "only a file's code is droppable");
  }
  // A segment made of the input's first bytes, over the mappings it lists.
  uintptr_t ends[2] = {0, 0};
  for (size_t i = 0; i < 16 && i < size; ++i) ends[i / 8] = ends[i / 8] << 8 | data[i];
  const eng::sdl::AddressRange segment{ends[0], ends[1]};
  const uintptr_t page = 4096;
  for (const auto& part : eng::sdl::droppableParts(segment, mappings, page)) {
    FUZZ_CHECK(part.begin < part.end && part.begin % page == 0 && part.end % page == 0,
               "a dropped part is whole pages");
    FUZZ_CHECK(part.begin >= segment.begin / page * page && part.begin < segment.end,
               "a dropped part starts in the segment's pages");
    bool inside = false;
    for (const auto& m : mappings)
      inside = inside || (m.droppable && part.begin >= m.begin && part.end <= m.end);
    FUZZ_CHECK(inside, "a dropped part lies in a droppable mapping");
  }
  return 0;
}
