// Linked shader programs kept between runs, through GL_OES_get_program_binary: a later run hands
// the driver the program it linked before instead of compiling the GLSL again. Besides the time,
// this saves memory on Mesa's software rasterizer: its GLSL compiler, once used, keeps its
// built-in functions for the rest of the process (7 MB of the window's peak on a level).
//
// One file a program, named after a hash of the driver and the program's sources, holding the
// driver's name and version and the binary. A file of another driver or version, a damaged one,
// or one the driver refuses is passed over (the program is compiled and the file written anew).
// Nothing is ever required of the folder: when it cannot be read or written, programs are
// compiled as without it.
#pragma once

#ifdef SWEETSWAP_GAME_CODE
#error "game code reaches the platform through engine/ only and never includes a backend"
#endif

#include <cstdint>
#include <string>

namespace eng::sdl {

class ProgramCache {
 public:
  /// Resolves a GL function by name (SDL_GL_GetProcAddress).
  using ProcAddress = void* (*)(const char*);
  ProgramCache() = default;
  /// Needs the context current. Off when `folder` is empty, `procAddress` is null, or the
  /// driver offers no program binaries.
  ProgramCache(std::string folder, ProcAddress procAddress);
  bool enabled() const { return getBinary_ && setBinary_; }
  /// The name of a program's file: the driver and the sources (and the binding of attribute
  /// slots the caller makes) decide it.
  std::string fileFor(const std::string& sources) const;
  /// Gives `program` (made, nothing attached) the binary kept for `sources`; true when the
  /// driver took it and the program is linked.
  bool load(uint32_t program, const std::string& sources) const;
  /// Keeps the binary of linked `program` for `sources`.
  void save(uint32_t program, const std::string& sources) const;
  /// Programs load() gave so far.
  int loadedCount() const { return loaded_; }

 private:
  mutable int loaded_ = 0;
  std::string folder_, driver_;
  void* getBinary_ = nullptr;
  void* setBinary_ = nullptr;
};

}  // namespace eng::sdl
