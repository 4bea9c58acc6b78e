// The file a kept shader program lives in, read and written without GL: the driver's own
// words, the binary's format, its length and a checksum over all of it, then the binary.
//
//   "sweetswap program 2\n" <driver>"\n" format(4) length(4) checksum(8) <length bytes>
//
// Numbers are little-endian. The checksum (64-bit FNV-1a over the driver line, format, length
// and binary) is checked before any byte reaches the driver: a damaged or cut file is refused
// here on every driver, not only on those that check their binaries themselves.
#pragma once

#ifdef SWEETSWAP_GAME_CODE
#error "game code reaches the platform through engine/ only and never includes a backend"
#endif

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace eng::sdl {

/// The layout below; a file of another layout is refused (and is kept under another name).
constexpr int kProgramFileVersion = 2;
/// No program of this game's comes near this; a bigger file is no file of ours.
constexpr size_t kMaxProgramFileBytes = size_t(16) << 20;

/// What a program file holds; `binary` points into the bytes given to parseProgramFile.
struct ProgramFile {
  uint32_t format = 0;
  std::string_view binary;
};

/// 64-bit FNV-1a of `s`, going on from `h`: the file's checksum, and the cache's file names.
uint64_t fnv1a(std::string_view s, uint64_t h = 1469598103934665603ull);

/// The file for `binary` of `format`, made by `driver`.
std::string makeProgramFile(std::string_view driver, uint32_t format, std::string_view binary);

/// True and `out` filled when `bytes` is a whole, undamaged file of this layout made by exactly
/// `driver`, with a binary of at least one byte; false for anything else (`out` then unchanged).
bool parseProgramFile(std::string_view bytes, std::string_view driver, ProgramFile& out);

}  // namespace eng::sdl
