// The kept shader programs' file: what this game wrote reads back, and a damaged, cut, old or
// foreign file is refused before any of its bytes could reach a driver.
#include <gtest/gtest.h>

#include <string>

#include "backends/gles2/program_file.h"

using eng::sdl::makeProgramFile;
using eng::sdl::parseProgramFile;
using eng::sdl::ProgramFile;

namespace {

const std::string kDriver = "Mesa | llvmpipe (LLVM 15.0.6, 256 bits) | OpenGL ES 3.2 Mesa 22.3.6";
// The explicit length of 10 is needed because the literal starts with a zero byte: built from the
// bare pointer, the string would end there and be empty. The zero and 0xff also make the round
// trip cover bytes that text handling would spoil.
const std::string kBinary = std::string("\x00\x01program\xff", 10) + std::string(300, 'b');

bool accepted(const std::string& bytes, const std::string& driver = kDriver) {
  ProgramFile f;
  return parseProgramFile(bytes, driver, f);
}

}  // namespace

TEST(ProgramFile, WhatIsWrittenReadsBack) {
  const std::string file = makeProgramFile(kDriver, 0x8741, kBinary);
  ProgramFile f;
  ASSERT_TRUE(parseProgramFile(file, kDriver, f));
  EXPECT_EQ(f.format, 0x8741u);
  EXPECT_EQ(f.binary, kBinary);
}

TEST(ProgramFile, DamagedFilesAreRefused) {
  const std::string good = makeProgramFile(kDriver, 0x8741, kBinary);
  // Offset of the 16 bytes just before the binary: format at +0, length at +4, checksum from +8 to
  // +15, so the binary starts at +16.
  const size_t numbers = good.size() - kBinary.size() - 16;  // format, length, checksum
  auto flip = [&](size_t at) {
    std::string s = good;
    // XOR with a nonzero mask changes the byte whatever it held, so no flip can leave the file
    // intact.
    s[at] = char(s[at] ^ 0x10);
    return s;
  };
  std::string hugeLength = good;
  hugeLength.replace(numbers + 4, 4, "\xff\xff\xff\x7f");
  std::string older = good;
  // The replacement is 20 bytes long, like the magic it overwrites, so everything after it keeps
  // its offset.
  older.replace(0, 20, "sweetswap program 1\n");
  const struct {
    const char* what;
    std::string bytes;
    // The driver handed to the parser, not the one stored in the file.
    std::string driver;
  } cases[] = {
      {"empty", "", kDriver},
      {"the magic only", good.substr(0, 20), kDriver},
      {"the header only", good.substr(0, numbers + 16), kDriver},
      {"an older layout", older, kDriver},
      {"another driver", good, kDriver + " (debug)"},
      {"a driver whose name this one's starts", good, kDriver.substr(0, kDriver.size() - 1)},
      {"a byte of the driver line changed", flip(30), kDriver},
      {"the format changed", flip(numbers), kDriver},
      {"the length changed", flip(numbers + 4), kDriver},
      {"a length past the end", hugeLength, kDriver},
      {"the checksum changed", flip(numbers + 9), kDriver},
      {"the binary's first byte changed", flip(numbers + 16), kDriver},
      {"the binary's last byte changed", flip(good.size() - 1), kDriver},
      {"a byte more", good + "x", kDriver},
      {"an empty binary", makeProgramFile(kDriver, 0x8741, ""), kDriver},
  };
  for (const auto& c : cases) EXPECT_FALSE(accepted(c.bytes, c.driver)) << c.what;
  // Cut anywhere.
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_FALSE(accepted(good.substr(0, n))) << "cut at " << n;
  // The control: the same bytes uncut are accepted, so the refusals above come from the damage.
  EXPECT_TRUE(accepted(good));
}
