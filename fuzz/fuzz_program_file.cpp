// Kept shader program files: any bytes read as one. An accepted file's binary lies inside the
// bytes, is not empty, and writing it again gives the same bytes back; a file this game wrote
// and then had one byte changed (past the magic) is refused.
#include <string>
#include <string_view>

#include "backends/gles2/program_file.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The driver line is the input's own first line when it has one, so accepted files are found.
  const std::string_view magic = "sweetswap program 2\n";
  std::string_view driver = "Mesa | llvmpipe | OpenGL ES 3.2";
  if (bytes.substr(0, magic.size()) == magic) {
    const size_t end = bytes.find('\n', magic.size());
    if (end != std::string_view::npos) driver = bytes.substr(magic.size(), end - magic.size());
  }
  eng::sdl::ProgramFile file;
  if (eng::sdl::parseProgramFile(bytes, driver, file)) {
    FUZZ_CHECK(!file.binary.empty(), "an accepted binary has bytes");
    FUZZ_CHECK(file.binary.data() >= bytes.data() &&
                   file.binary.data() + file.binary.size() == bytes.data() + bytes.size(),
               "an accepted binary is the file's tail");
    FUZZ_CHECK(eng::sdl::makeProgramFile(driver, file.format, file.binary) == bytes,
               "an accepted file is what writing it gives");
  }
  // Any bytes as a binary: the file made of them reads back, and no changed byte is taken.
  if (size == 0 || size > 4096) return 0;
  const std::string made = eng::sdl::makeProgramFile(driver, 7, bytes);
  eng::sdl::ProgramFile back;
  FUZZ_CHECK(
      eng::sdl::parseProgramFile(made, driver, back) && back.format == 7 && back.binary == bytes,
      "a written file reads back");
  const size_t at = magic.size() + size_t(data[0]) * 131 % (made.size() - magic.size());
  std::string damaged = made;
  damaged[at] = char(damaged[at] ^ (1 + data[size - 1] % 255));
  FUZZ_CHECK(!eng::sdl::parseProgramFile(damaged, driver, back), "a changed byte is refused");
  FUZZ_CHECK(
      !eng::sdl::parseProgramFile(std::string_view(made).substr(0, made.size() - 1), driver, back),
      "a cut file is refused");
  return 0;
}
