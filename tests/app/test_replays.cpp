// Recorded games that once went wrong, replayed through the program as a player's run: each
// must play to its end with status 0 and leave a sound board. The levels they were recorded on
// are kept as copies in replays/levels, so a redesign of the shipped levels does not change them.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "board/BoardCodes.h"
#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

const std::string kReplays = std::string(SWEETSWAP_SOURCE_DIR) + "/tests/app/replays";

// A fresh save in which every first-appearance card has been seen, so the recorded swipes meet
// the board and not a card.
std::string settingsFile() {
  const fs::path dir = fs::temp_directory_path() / ("sweetswap-replays-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "settings.json";
  std::ofstream(file) << "{\"seenCards\": \"ice,chain,cover,floor,stone,marker,object6,object7,"
                         "object8,row,column,areabomb,colourbomb\"}\n";
  return file.string();
}

// No cell of the dump holds a special on anything but a candy (an object, a stone, an empty cell).
void expectSpecialsOnlyOnCandies(const rapidjson::Value& dump) {
  const auto& kinds = dump["kinds"];
  const auto& specials = dump["specials"];
  for (rapidjson::SizeType r = 0; r < kinds.Size(); ++r)
    for (rapidjson::SizeType c = 0; c < kinds[r].Size(); ++c) {
      if (specials[r][c].GetInt() == board::kOrdinary) continue;
      EXPECT_TRUE(board::canCarrySpecial(kinds[r][c].GetInt()))
          << "special " << specials[r][c].GetInt() << " on kind " << kinds[r][c].GetInt()
          << " at (" << r << ", " << c << ")";
    }
}

}  // namespace

// An area bomb swapped with a colour bomb turns every candy of the bomb's colour into an area
// bomb when its beam arrives. Here a collection puts a new object on one of those candies before
// its beam arrives: the object must not become a bomb (it could never be cleared, and its blast
// would set itself off for ever).
TEST(Replays, AreaBombWithColourBombWhileAnObjectArrives) {
  const auto ran = test_support::runCommand(
      std::string(SWEETSWAP_BINARY) + " --headless --level 140 --seed 1091 --overlay " +
      kReplays + "/levels --data " + SWEETSWAP_DATA_ROOT + " --settings " + settingsFile() +
      " --script " + kReplays + "/area_bomb_with_colour_bomb.txt");
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err.find("tandl_8.png"), std::string::npos) << ran.err;
  const auto dumps = test_support::dumpLines(ran.out);
  ASSERT_EQ(dumps.size(), 1u) << "the script plays to its last line";
  EXPECT_EQ(dumps[0]["level"].GetInt(), 140);
  EXPECT_EQ(dumps[0]["moves"].GetInt(), 49 - 16) << "each of the 16 recorded swipes was a move";
  expectSpecialsOnlyOnCandies(dumps[0]);
}
