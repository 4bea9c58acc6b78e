// How the board plays a sound effect. The sound switch belongs to the player's progress
// (LevelPage::soundVolume), which the board must not see: the progress layer installs the player
// that honours it (progress/progress.cpp), and the board only calls board::playSound.
#pragma once

#include <string>

namespace board {

using SoundPlayer = void (*)(const std::string& file);
/// Installs the player (null: the board is silent).
void setSoundPlayer(SoundPlayer player);
/// One sound effect through the installed player.
void playSound(const std::string& file);

}  // namespace board
