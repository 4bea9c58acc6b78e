#include "program_cache.h"

#include "program_file.h"

#include "engine/files.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace eng::sdl {

namespace {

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
  // The layout's version is in the name: builds of another layout keep files of their own
  // beside these rather than each writing over the other's.
  std::snprintf(name, sizeof name, "program%d-%016llx.bin", kProgramFileVersion,
                static_cast<unsigned long long>(fnv1a(sources, fnv1a(driver_))));
  return (std::filesystem::path(folder_) / name).string();
}

bool ProgramCache::load(uint32_t program, const std::string& sources) const {
  if (!enabled()) return false;
  std::string bytes, error;
  if (!readFileCapped(fileFor(sources), kMaxProgramFileBytes, bytes, error)) return false;
  ProgramFile file;
  if (!parseProgramFile(bytes, driver_, file)) return false;
  auto setBinary = reinterpret_cast<PFNGLPROGRAMBINARYOESPROC>(setBinary_);
  setBinary(program, file.format, file.binary.data(), GLint(file.binary.size()));
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  loaded_ += linked != 0;
  return linked != 0;
}

void ProgramCache::save(uint32_t program, const std::string& sources) const {
  if (!enabled()) return;
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH_OES, &length);
  if (length <= 0 || size_t(length) > kMaxProgramFileBytes) return;
  std::vector<char> binary(static_cast<size_t>(length));
  GLsizei got = 0;
  GLenum format = 0;
  auto getBinary = reinterpret_cast<PFNGLGETPROGRAMBINARYOESPROC>(getBinary_);
  getBinary(program, length, &got, &format, binary.data());
  if (got <= 0 || got > length) return;
  const std::string out =
      makeProgramFile(driver_, format, std::string_view(binary.data(), size_t(got)));
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  // Another copy of the game reading it sees the old file or the new one, never half of one.
  std::string error;
  replaceFile(fileFor(sources), out, error);
}

}  // namespace eng::sdl
