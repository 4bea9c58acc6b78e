#include "program_cache.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

namespace eng::sdl {

namespace {

constexpr char kMagic[] = "sweetswap program 1\n";
// No program of this game's comes near this; a bigger file is no file of ours.
constexpr size_t kMaxFileBytes = size_t(16) << 20;

uint64_t fnv1a(const std::string& s, uint64_t h = 1469598103934665603ull) {
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string glString(GLenum name) {
  const char* s = reinterpret_cast<const char*>(glGetString(name));
  return s ? s : "";
}

bool hasExtension(const std::string& all, const char* name) {
  const size_t len = std::strlen(name);
  for (size_t at = all.find(name); at != std::string::npos; at = all.find(name, at + len)) {
    const bool startOk = at == 0 || all[at - 1] == ' ';
    const bool endOk = at + len == all.size() || all[at + len] == ' ';
    if (startOk && endOk) return true;
  }
  return false;
}

void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

uint32_t get32(const std::string& in, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(in[at + size_t(i)])) << (8 * i);
  return v;
}

}  // namespace

ProgramCache::ProgramCache(std::string folder, ProcAddress procAddress) {
  if (folder.empty() || !procAddress) return;
  if (!hasExtension(glString(GL_EXTENSIONS), "GL_OES_get_program_binary")) return;
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &formats);
  if (formats <= 0) return;
  folder_ = std::move(folder);
  // A binary fits the driver that made it only: its name and exact version are in the key.
  driver_ = glString(GL_VENDOR) + " | " + glString(GL_RENDERER) + " | " + glString(GL_VERSION);
  getBinary_ = procAddress("glGetProgramBinaryOES");
  setBinary_ = procAddress("glProgramBinaryOES");
}

std::string ProgramCache::fileFor(const std::string& sources) const {
  char name[40];
  std::snprintf(name, sizeof name, "program-%016llx.bin",
                static_cast<unsigned long long>(fnv1a(sources, fnv1a(driver_))));
  return (std::filesystem::path(folder_) / name).string();
}

bool ProgramCache::load(uint32_t program, const std::string& sources) const {
  if (!enabled()) return false;
  const std::string path = fileFor(sources);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxFileBytes) return false;
  std::ifstream in(path, std::ios::binary);
  std::string bytes(size_t(size), '\0');
  if (!in.read(bytes.data(), std::streamsize(size))) return false;
  // magic, driver line, format, length, binary
  const size_t magic = sizeof kMagic - 1;
  if (bytes.compare(0, magic, kMagic) != 0) return false;
  const size_t lineEnd = bytes.find('\n', magic);
  if (lineEnd == std::string::npos || bytes.compare(magic, lineEnd - magic, driver_) != 0 ||
      lineEnd - magic != driver_.size())
    return false;
  const size_t head = lineEnd + 1;
  if (bytes.size() < head + 8) return false;
  const uint32_t format = get32(bytes, head), length = get32(bytes, head + 4);
  if (length == 0 || bytes.size() - head - 8 != length) return false;
  auto setBinary = reinterpret_cast<PFNGLPROGRAMBINARYOESPROC>(setBinary_);
  setBinary(program, format, bytes.data() + head + 8, GLint(length));
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  loaded_ += linked != 0;
  return linked != 0;
}

void ProgramCache::save(uint32_t program, const std::string& sources) const {
  if (!enabled()) return;
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH_OES, &length);
  if (length <= 0 || size_t(length) > kMaxFileBytes) return;
  std::vector<char> binary(static_cast<size_t>(length));
  GLsizei got = 0;
  GLenum format = 0;
  auto getBinary = reinterpret_cast<PFNGLGETPROGRAMBINARYOESPROC>(getBinary_);
  getBinary(program, length, &got, &format, binary.data());
  if (got <= 0 || got > length) return;
  std::string out = kMagic + driver_ + "\n";
  put32(out, format);
  put32(out, uint32_t(got));
  out.append(binary.data(), size_t(got));
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  // Written beside, then renamed over: another copy of the game reading it sees the old file or
  // the new one, never half of one.
  const std::string path = fileFor(sources);
  const std::string part = path + ".part" + std::to_string(::getpid());
  {
    std::ofstream f(part, std::ios::binary | std::ios::trunc);
    if (!f.write(out.data(), std::streamsize(out.size())) || !f.flush()) {
      f.close();
      std::filesystem::remove(part, ec);
      return;
    }
  }
  std::filesystem::rename(part, path, ec);
  if (ec) std::filesystem::remove(part, ec);
}

}  // namespace eng::sdl
