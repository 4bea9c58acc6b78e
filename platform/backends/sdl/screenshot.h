// Screenshots: reads back the frame just drawn and writes it as a PNG.
//
// Checklist:
//  [x] glReadPixels of the drawable (RGBA8), flipped so row 0 is the top of the screen
//  [x] PNG through the engine's writer (eng::writePng); saved pictures are opaque
//  [ ] no other formats, no asynchronous readback (a screenshot stalls one frame; fine for
//      tests and bug reports)
//
// Read before the buffers are swapped: after SDL_GL_SwapWindow the back buffer is undefined.
#pragma once

#ifdef SWEETSWAP_GAME_CODE
#error "game code reaches the platform through engine/ only and never includes a backend"
#endif

#include <cstdint>
#include <string>
#include <vector>

namespace eng::sdl {

/// The width x height pixels at the lower-left of the current framebuffer as RGBA8, row 0 at
/// the top. Empty when the size is not positive.
std::vector<uint8_t> readFramePixels(int width, int height);

/// Reads the frame (as above) and writes it to a PNG with alpha forced to 255. False, with one
/// stderr line, when the file cannot be written.
bool saveFramePng(const std::string& path, int width, int height);

}  // namespace eng::sdl
