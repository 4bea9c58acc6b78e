// PlayerProgress: the player's saved progress and the sound and music switches, which last
// across levels and screens. The level map (LevelPage, screens/LevelPage.h) loads it and shows
// it; the win panel saves it.
//
// Progress lives in three process-wide variables: CandyChain::no_of_stars and
// CandyChain::bestScores (192 entries each, entry n - 1 for level n; board/CandyChain.h) and
// PlayerProgress::unlockLevelNumber (LevelPage::unlockLevelNumber to the level map). They are stored in the settings store (eng::Settings) under
// "StarValues" and "BestScores" (number lists, see below) and "unlockValue" (an integer).
//
// Number-list format: the entries in index order as signed decimals separated by single commas,
// no comma before the first or after the last ("3,2,1,0,...,0"). Reading is forgiving, so a
// damaged save never stops the game and never spills outside the arrays:
//  - fields are the pieces between commas; a trailing comma adds no field; "" has no field;
//  - leading white space is skipped, then an optional sign and digits; anything after the digits
//    is ignored; a field without digits reads 0;
//  - a number that does not fit in 32 bits reads 0 (like any other damaged field);
//  - fields past the 192nd are ignored; entries with no field stay as they were.
//
// Loading happens each time the level map is built (loadProgress); saving only when a level is
// won (saveWonLevel, from the win panel). The files: progress/progress.cpp.
#pragma once

#include <string>

class PlayerProgress {
 public:
  /// The number of levels the game has room for (and of fields in every stored list).
  static constexpr int kLevelCount = 192;

  // Progress and the sound switch last across levels: they are not part of a level attempt's
  // state (board/BoardState.h) and no new attempt resets them.
  /// The highest level the player may start; 0 until the level map loads it.
  static int unlockLevelNumber;
  /// The sound-effects switch: sound effects play only while it is true. Kept in the save
  /// ("sound", 1 or 0; on when absent) and read with the progress.
  static bool soundVolume;
  /// The music switch: the background music plays only while it is true. Kept in the save
  /// ("music", 1 or 0; on when absent) and read with the progress.
  static bool musicOn;
  /// The game screen's music.
  static constexpr const char* kGameMusic = "res/sound/menu.ogg";
  /// Turns the effects on or off (pausing or resuming them) and saves the switch.
  static void setSoundOn(bool on);
  /// Turns the music on or off and saves the switch. Turned on, paused music resumes; with
  /// `startIfSilent` (on the game screen) music that never started begins.
  static void setMusicOn(bool on, bool startIfSilent);
  /// Plays a sound effect once, when the sound switch is on: every effect of the game goes
  /// through here. `evenWhenSoundOff` is for the few sounds that play whatever the switch says
  /// (the result panel's stars).
  static void playSoundEffect(const std::string& file, bool evenWhenSoundOff = false);

  /// Reads `text` as a number list into CandyChain::no_of_stars.
  static void stringtoarrayforstars(const std::string& text);
  /// Reads `text` as a number list into CandyChain::bestScores.
  static void stringtoarrayforscores(const std::string& text);
  /// Reads a number list into `out` (at most `capacity` entries). The shared reader of the two
  /// above; public for tests.
  static void readNumberList(const std::string& text, int* out, int capacity);

  /// Loads the progress from the settings store: "unlockValue" (default 1), "StarValues" and
  /// "BestScores" (default ""). Called each time the level map is built.
  static void loadProgress();
  /// The save made when level `levelNumber` is won with `levelScore` (the win panel calls it):
  /// unlocks the next level when this was the highest unlocked one, keeps the best score, and
  /// writes the three entries under the store's lock, merged with what the file holds now (each
  /// level keeps the better of this copy's and another running copy's progress). Winning level
  /// 192 never changes "unlockValue". False when the save failed: the old file is untouched, the
  /// store said why in one stderr line, and the caller tells the player (the win panel).
  /// A number outside 1..192 has nothing to keep and answers true.
  static bool saveWonLevel(int levelNumber, int levelScore);
  /// True once loadProgress has run in this process. A save made before that (a level opened
  /// straight from the command line) first merges the stored progress in, so it never wipes it.
  static bool progressLoaded;
};
