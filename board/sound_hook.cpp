/*
 * Forwards each sound request to one replaceable player; while that is null, requests are dropped.
 */
#include "board/sound_hook.h"

namespace board {
namespace {
SoundPlayer installed = nullptr;
}  // namespace

void setSoundPlayer(SoundPlayer player) { installed = player; }

void playSound(const std::string& file) {
  if (installed) installed(file);
}

}  // namespace board
