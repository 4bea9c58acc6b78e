// Every asset the game names: sheets and their frames, frame animations, image files, fonts with
// the characters the game shows in them, particle files, sounds and the level map. The asset
// pack's tests check the pack against it, and `sweetswap-assets check` checks a modded pack or an
// overlay against it. A name the game starts to use is added here.
#pragma once

#include <string>
#include <vector>

namespace screens {

struct AssetManifest {
  struct Font {
    std::string file;
    std::string chars;  ///< every character the game shows in this font
  };
  std::vector<std::string> searchPaths;     ///< folders searched for bare names, in order
  std::vector<std::string> sheets;          ///< sprite-sheet property lists, in loading order
  std::vector<std::string> animationFiles;  ///< frame-animation property lists
  std::vector<std::string> frames;          ///< sheet frames the game shows by name
  std::vector<std::string> animations;      ///< animation names the game plays
  std::vector<std::string> images;          ///< image files shown by file name
  std::vector<Font> fonts;
  std::vector<std::string> particles;
  std::vector<std::string> sounds;
  std::vector<std::string> maps;            ///< Tiled maps
  std::string mapObjectGroup;               ///< the map's group of level buttons
  int mapLevels = 0;                        ///< objects "1".."mapLevels" in that group
};

/// The one manifest (built once).
const AssetManifest& assetManifest();

}  // namespace screens
