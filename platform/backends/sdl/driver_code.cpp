// Dropping the driver's start-up code from the resident set: see the header.
#include "driver_code.h"

#include <algorithm>
#include <cstdlib>

#include "engine/files.h"

#if defined(__linux__)
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace eng::sdl {

namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Reads a hexadecimal number at the front of `s` and takes it off; false if there is none or it
// does not fit.
bool takeHex(std::string_view& s, uintptr_t& out) {
  size_t i = 0;
  uintptr_t v = 0;
  for (; i < s.size() && isHex(s[i]); ++i) {
    if (i >= sizeof(uintptr_t) * 2) return false;
    v = v * 16 + uintptr_t(s[i] <= '9' ? s[i] - '0' : s[i] - 'a' + 10);
  }
  if (i == 0) return false;
  out = v;
  s.remove_prefix(i);
  return true;
}

// Takes the next field, up to a space, and the spaces after it.
std::string_view takeField(std::string_view& s) {
  const size_t end = s.find(' ');
  std::string_view field = s.substr(0, end);
  s.remove_prefix(end == std::string_view::npos ? s.size() : end);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return field;
}

// A mapping's header line: "begin-end perms offset major:minor inode   path".
struct Header {
  uintptr_t begin = 0, end = 0;
  std::string_view perms, inode, path;
};

bool readHeader(std::string_view line, Header& h) {
  if (!takeHex(line, h.begin) || line.empty() || line.front() != '-') return false;
  line.remove_prefix(1);
  if (!takeHex(line, h.end) || line.empty() || line.front() != ' ') return false;
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  h.perms = takeField(line);
  const std::string_view offset = takeField(line), device = takeField(line);
  h.inode = takeField(line);
  if (h.perms.size() != 4 || offset.empty() || device.find(':') == std::string_view::npos ||
      h.inode.empty())
    return false;
  h.path = line;  // the rest, spaces and all
  return h.begin < h.end;
}

// The size in a field line ("Private_Dirty:      0 kB"), or -1 when it has none.
long long fieldKb(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return -1;
  std::string_view rest = line.substr(colon + 1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  long long v = 0;
  size_t i = 0;
  for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
    if (v > (1LL << 40)) return -1;
    v = v * 10 + (rest[i] - '0');
  }
  return i == 0 ? -1 : v;
}

}  // namespace

std::vector<CodeMapping> parseCodeMappings(std::string_view smaps) {
  std::vector<CodeMapping> out;
  // What the current mapping's field lines have shown so far. A page the process changed (a
  // text relocation, a breakpoint) is a private copy, counted as anonymous; dirty pages of the
  // file itself (one written moments ago) are the file's, and stay in the page cache.
  bool inCode = false, sawAnonymous = false, clean = false;
  auto finish = [&] {
    if (inCode) out.back().droppable = clean && sawAnonymous;
    inCode = false;
  };
  while (!smaps.empty()) {
    const size_t eol = smaps.find('\n');
    std::string_view line = smaps.substr(0, eol);
    smaps.remove_prefix(eol == std::string_view::npos ? smaps.size() : eol + 1);
    Header h;
    if (!line.empty() && isHex(line.front()) && readHeader(line, h)) {
      finish();
      if (h.perms[2] != 'x') continue;
      CodeMapping m;
      m.begin = h.begin;
      m.end = h.end;
      m.path = std::string(h.path);
      out.push_back(std::move(m));
      inCode = true;
      sawAnonymous = false;
      // Read-only, executable, private, of a file that still exists on disk.
      constexpr std::string_view kDeleted = " (deleted)";
      const bool deleted = h.path.size() >= kDeleted.size() &&
                           h.path.substr(h.path.size() - kDeleted.size()) == kDeleted;
      clean = h.perms == "r-xp" && h.inode != "0" && !h.path.empty() && h.path.front() == '/' &&
              !deleted;
      continue;
    }
    if (!inCode || line.rfind("Anonymous:", 0) != 0) continue;
    if (fieldKb(line) != 0) clean = false;  // pages of its own, or a count it cannot read
    sawAnonymous = true;
  }
  finish();
  return out;
}

std::vector<AddressRange> droppableParts(AddressRange segment,
                                         const std::vector<CodeMapping>& mappings,
                                         uintptr_t pageSize) {
  std::vector<AddressRange> parts;
  if (pageSize == 0 || segment.begin >= segment.end) return parts;
  // The loader maps a segment from the start of its first page to the end of its last: the
  // pages it touches are the segment's, and a mapping is whole pages.
  const uintptr_t first = segment.begin / pageSize * pageSize;
  const uintptr_t last = segment.end > UINTPTR_MAX - (pageSize - 1)
                             ? segment.end / pageSize * pageSize
                             : (segment.end + pageSize - 1) / pageSize * pageSize;
  for (const CodeMapping& m : mappings) {
    if (!m.droppable || m.begin % pageSize || m.end % pageSize) continue;
    const uintptr_t begin = std::max(first, m.begin), end = std::min(last, m.end);
    if (begin < end) parts.push_back({begin, end});
  }
  return parts;
}

#if defined(__linux__)
namespace {
struct ReleaseWalk {
  const std::set<std::string>* before = nullptr;
  std::vector<CodeMapping> mappings;
  uintptr_t pageSize = 4096;
  size_t dropped = 0;
};

int releaseObject(dl_phdr_info* info, size_t, void* data) {
  auto* walk = static_cast<ReleaseWalk*>(data);
  const std::string name = info->dlpi_name ? info->dlpi_name : "";
  // The program itself has no name; it and what was there before stay.
  if (name.empty() || walk->before->count(name)) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X) || (ph.p_flags & PF_W)) continue;
    const AddressRange segment{info->dlpi_addr + ph.p_vaddr,
                               info->dlpi_addr + ph.p_vaddr + ph.p_memsz};
    for (const AddressRange& part : droppableParts(segment, walk->mappings, walk->pageSize))
      if (madvise(reinterpret_cast<void*>(part.begin), part.end - part.begin, MADV_DONTNEED) == 0)
        walk->dropped += part.end - part.begin;
  }
  return 0;
}

int collectName(dl_phdr_info* info, size_t, void* data) {
  if (info->dlpi_name && *info->dlpi_name)
    static_cast<std::set<std::string>*>(data)->insert(info->dlpi_name);
  return 0;
}
}  // namespace
#endif

std::set<std::string> loadedLibraries() {
  std::set<std::string> names;
#if defined(__linux__)
  dl_iterate_phdr(collectName, &names);
#endif
  return names;
}

size_t releaseCodeLoadedSince(const std::set<std::string>& before) {
#if defined(__linux__)
  const char* keep = std::getenv("SWEETSWAP_KEEP_DRIVER_CODE");
  if (keep && *keep && std::string_view(keep) != "0") return 0;
  ReleaseWalk walk;
  walk.before = &before;
  // The list is a few hundred kilobytes; one that cannot be read drops nothing.
  std::string smaps, error;
  if (!readFileCapped("/proc/self/smaps", size_t(64) << 20, smaps, error)) return 0;
  walk.mappings = parseCodeMappings(smaps);
  const long page = sysconf(_SC_PAGESIZE);
  if (page > 0) walk.pageSize = uintptr_t(page);
  // The loader holds its list of libraries for the whole walk: none is closed meanwhile.
  dl_iterate_phdr(releaseObject, &walk);
  return walk.dropped;
#else
  (void)before;
  return 0;
#endif
}

}  // namespace eng::sdl
