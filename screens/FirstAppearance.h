// First-appearance cards: before the goal introduction of the first level that has a blocker
// kind, a collectable object, the collectable marker or a special goal the player has not met
// before, a card shows its picture and one plain sentence. A tap closes it (the next card, if
// any, follows). Which cards were seen is kept in the save ("seenCards": their keys, separated
// by commas), so each one shows once.
//
// While a card is up the game layer stands still (game speed 0): the introduction, the tick and
// every timer wait for it, so the level plays exactly as without it, only later.
#pragma once

#include <string>
#include <vector>

class Controller;

namespace screens {

/// One thing a card explains.
struct FirstAppearance {
  const char* key;        ///< its name in the save ("ice", "chain", "object6", "row", ...)
  const char* sentence;   ///< what the card says (lines split with '\n')
};

/// Every card, in the order a level shows them.
const std::vector<FirstAppearance>& firstAppearances();
/// The keys of the things the level now on the board has (its tile codes, stones, markers,
/// collectable objects and special goals), in card order.
std::vector<std::string> thingsInLevel();
/// The keys seen so far, from the save.
std::vector<std::string> seenFirstAppearances();
/// Shows the cards `game`'s level owes the player, one after another; false when none.
bool showFirstAppearanceCards(Controller* game);

}  // namespace screens
