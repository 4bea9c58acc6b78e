// A small reader of the TIFF pictures that particle designer tools embed in their files: one
// image, 8 bits a sample, RGB or RGBA (or grey with or without alpha), samples interleaved, in
// strips, uncompressed or PackBits, either byte order. Anything else is refused, as are images
// over the texture limits. Every offset is checked against the data: a damaged file is refused,
// never read past its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

/// True when the bytes start like a TIFF file ("II*\0" or "MM\0*").
bool looksLikeTiff(const std::vector<uint8_t>& bytes);

/// Decodes a TIFF to premultiplied RGBA8, row 0 at the top. False (with `why` set) on data it
/// does not read.
bool decodeTiff(const std::vector<uint8_t>& bytes, int& width, int& height,
                std::vector<uint8_t>& rgbaPremultiplied, std::string& why);

}  // namespace eng
