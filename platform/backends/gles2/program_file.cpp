#include "program_file.h"

namespace eng::sdl {

namespace {

constexpr std::string_view kMagic = "sweetswap program 2\n";
static_assert(kMagic[18] == char('0' + kProgramFileVersion),
              "the magic names the layout's version");
constexpr size_t kNumbers = 4 + 4 + 8;  // format, length, checksum

void put(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
}

uint64_t get(std::string_view in, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(uint8_t(in[at + size_t(i)])) << (8 * i);
  return v;
}

// Over the driver line (newline included), the format and length, and the binary: a flipped
// byte anywhere but in the magic or the checksum itself shows.
uint64_t checksum(std::string_view driverLine, std::string_view formatAndLength,
                  std::string_view binary) {
  return fnv1a(binary, fnv1a(formatAndLength, fnv1a(driverLine)));
}

}  // namespace

uint64_t fnv1a(std::string_view s, uint64_t h) {
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string makeProgramFile(std::string_view driver, uint32_t format, std::string_view binary) {
  std::string out(kMagic);
  out.append(driver);
  out += '\n';
  const size_t numbers = out.size();
  put(out, format, 4);
  put(out, binary.size(), 4);
  const uint64_t sum =
      checksum(std::string_view(out).substr(kMagic.size(), numbers - kMagic.size()),
               std::string_view(out).substr(numbers, 8), binary);
  put(out, sum, 8);
  out.append(binary);
  return out;
}

bool parseProgramFile(std::string_view bytes, std::string_view driver, ProgramFile& out) {
  if (bytes.size() > kMaxProgramFileBytes || bytes.substr(0, kMagic.size()) != kMagic) return false;
  // The driver line must be exactly this driver's: a binary fits the driver that made it only.
  const size_t lineEnd = kMagic.size() + driver.size();
  if (bytes.size() < lineEnd + 1 + kNumbers ||
      bytes.substr(kMagic.size(), driver.size()) != driver || bytes[lineEnd] != '\n')
    return false;
  const size_t numbers = lineEnd + 1;
  const uint64_t length = get(bytes, numbers + 4, 4);
  if (length == 0 || bytes.size() - numbers - kNumbers != length) return false;
  const std::string_view binary = bytes.substr(numbers + kNumbers);
  if (get(bytes, numbers + 8, 8) != checksum(bytes.substr(kMagic.size(), numbers - kMagic.size()),
                                             bytes.substr(numbers, 8), binary))
    return false;
  out.format = uint32_t(get(bytes, numbers, 4));
  out.binary = binary;
  return true;
}

}  // namespace eng::sdl
