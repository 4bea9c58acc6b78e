// First-appearance cards (see the header).
#include "screens/FirstAppearance.h"
#include "screens/WindowSides.h"

#include <algorithm>
#include <memory>
#include <sstream>

#include "board/BoardCodes.h"
#include "board/GameScene.h"
#include "board/LevelReadFromJson.h"
#include "board/Tiles.h"
#include "engine/director.h"
#include "engine/settings.h"
#include "engine/sprite.h"
#include "engine/widgets.h"
#include "goals/touch_blocker.h"
#include "goals/ui_text.h"
#include "screens/Controller.h"

namespace screens {

namespace {

// Both the read and the write of the seen list use this name, so changing it makes every card
// count as new for players with an existing save.
const char* const kSeenKey = "seenCards";
constexpr int kCardZ = 12;  // above the pause layer

// The picture of a card: a candy with the thing on, over or under it, or the thing alone.
struct Picture {
  const char* under;  // a frame drawn first (a floor layer), or ""
  const char* base;   // the main picture: a frame, or an image file when it starts with "res/"
  const char* over;   // a frame drawn on top (a cover, the marker), or ""
};

struct Card {
  FirstAppearance text;
  Picture picture;
};

// The list is built once and must not change afterwards, because a Queue keeps plain pointers to
// its entries. Its order is the order in which a level shows its cards. Each key has to match a
// string that thingsInLevel() adds, and must hold no comma, since the save splits on commas.
const std::vector<Card>& cards() {
  static const std::vector<Card> all = {
      {{"ice", "Ice covers a candy:\nmake a line through it\nto crack the ice"},
       {"", "simple2.png", "ice-1.png"}},
      {{"chain", "Chains hold a candy in place:\nmake a line through it\nto break the chain"},
       {"", "simple3.png", "ice-2.png"}},
      {{"cover", "Thick covers take several hits:\neach line through one\npeels a layer off"},
       {"", "simple4.png", "ice-3.png"}},
      {{"floor", "Coloured floor lies under candies:\nclear the candy on top\nto wipe it away"},
       {"ice_2.png", "simple1.png", ""}},
      {{"stone", "Stones block the board:\nclear candies next to a stone\nto wear it down"},
       {"", "stone_1.png", ""}},
      {{"marker", "A candy with a star mark\ncounts for your goal:\nclear it in a line"},
       {"", "simple5.png", "collect.png"}},
      {{"object6", "Bring this down to\nthe bottom row\nto collect it"}, {"", "special_6.png", ""}},
      {{"object7", "Bring this down to\nthe bottom row\nto collect it"}, {"", "special_7.png", ""}},
      {{"object8", "Bring this down to\nthe bottom row\nto collect it"}, {"", "special_8.png", ""}},
      {{"row", "Line up four candies\nto make a special that\nclears a whole row"}, {"", "row1.png", ""}},
      {{"column", "Line up four candies\nto make a special that\nclears a whole column"},
       {"", "column1.png", ""}},
      {{"areabomb", "Match candies in a T or L\nto make a bomb that clears\nthe cells around it"},
       {"", "tandl_1.png", ""}},
      {{"colourbomb", "Line up five candies for a\ncolour bomb: swap it to clear\nevery candy of one colour"},
       {"", "res/sprite/12.png", ""}},
  };
  return all;
}

bool contains(const std::vector<std::string>& list, const std::string& key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

// Only a name that begins with "res/" is loaded as an image file: "res/sprite/12.png" is one,
// while "row1.png" is looked up among the sprite frames, so its sheet has to be loaded before a
// card is shown.
eng::RefPtr<eng::Sprite> pictureSprite(const char* name) {
  const std::string n = name;
  return n.rfind("res/", 0) == 0 ? eng::Sprite::create(n) : eng::Sprite::createWithSpriteFrameName(n);
}

// Reads the list back from the save, adds the key at the end and writes the whole list again, so
// "ice" followed by "chain" becomes "ice,chain". A key already there causes no write.
void markSeen(const std::string& key) {
  std::vector<std::string> seen = seenFirstAppearances();
  if (contains(seen, key)) return;
  seen.push_back(key);
  std::string text;
  for (const std::string& k : seen) text += (text.empty() ? "" : ",") + k;
  // A save that fails has said so on stderr; the card may then show again next run.
  eng::Settings::get()->update([&text](eng::Settings& s) { s.setStringForKey(kSeenKey, text); });
}

// The cards still to show on this screen, and how to put the game back when they are done.
struct Queue {
  // A plain pointer that does not keep the game layer alive.
  Controller* game = nullptr;
  std::vector<const Card*> left;
  bool dispatchWasOn = true;
};

// Shows one card per call. The card's button removes it and calls this again with the same queue,
// which the button's listener keeps alive between taps. The call that finds the queue empty lets
// the game go on.
void showNext(std::shared_ptr<Queue> q) {
  auto* d = eng::Director::get();
  eng::Node* scene = q->game->getParent();
  // Without a parent scene there is nowhere to hang a card, so the game resumes at once. Cards
  // still in the queue have not been marked as seen and can come up another time.
  if (q->left.empty() || !scene) {
    d->getEventDispatcher()->setEnabled(q->dispatchWasOn);
    q->game->setTimeScale(1.0f);
    return;
  }
  const Card* card = q->left.front();
  q->left.erase(q->left.begin());
  // A card counts as seen when it is put up, not when it is tapped away, so closing the game with
  // the card open does not bring it back.
  markSeen(card->text.key);

  const eng::Vec2 c = d->getVisibleOrigin() +
                      eng::Vec2(d->getVisibleSize().width * 0.5f, d->getVisibleSize().height * 0.5f);
  auto shade = eng::LayerColor::create(eng::Color4B{0, 0, 0, 150});
  shade->setName("firstAppearance");
  goals::blockTouchesBehind(shade);
  auto frame = goals::cardFrame();
  frame->setPosition(c);
  frame->setScale(0.9f, 0.8f);
  shade->addChild(frame);
  // The title in the same outlined face as the other panels' titles ("Paused", "Level N").
  auto title = eng::Label::createWithBMFont(goals::kPanelFont, "Something new!",
                                            eng::TextAlign::Center);
  title->setScale(goals::kTitleScale * 0.7f);
  title->setPosition(c + eng::Vec2(0.0f, 225.0f));
  shade->addChild(title, 1);
  const eng::Vec2 at = c + eng::Vec2(0.0f, 95.0f);
  // The order of this list is the drawing order, back to front. For "ice" the first name is empty
  // and skipped, then simple2.png is drawn and ice-1.png over it.
  for (const char* name : {card->picture.under, card->picture.base, card->picture.over}) {
    if (!*name) continue;
    auto p = pictureSprite(name);
    p->setAnchorPoint({0.5f, 0.5f});
    p->setPosition(at);
    p->setScale(1.5f);
    shade->addChild(p, 1);
  }
  auto sentence = goals::panelText(card->text.sentence, goals::kBodyScale * 0.88f);
  sentence->setPosition(c + eng::Vec2(0.0f, -60.0f));
  shade->addChild(sentence, 1);
  auto ok = eng::ImageButton::create("res/button_green.png");
  ok->setName("ok");
  ok->setSwallowTouches(true);
  ok->setTitleFontName(goals::kPanelFont);
  ok->setTitleFontSize(goals::kButtonTextSize * 1.5f);
  ok->setTitleText("ok");
  ok->setPosition(c + eng::Vec2(0.0f, -215.0f));
  ok->setScale(0.7f);
  // The listener takes a plain pointer because the shade owns the button and the button owns the
  // listener; a counted reference here would close a ring that keeps all three alive.
  eng::Node* holder = shade;
  ok->addClickEventListener([q, holder](eng::Node*) {
    holder->removeFromParent();
    showNext(q);
  });
  shade->addChild(ok, 1);
  // The card hangs on the scene beside the game layer, not inside it, because that layer's time
  // scale is 0 while cards are up.
  scene->addChild(shade, kCardZ);
  screens::shadeWindowSides(shade);
  // The button needs events even if they were off when the cards began; the last showNext() call
  // puts the earlier state back.
  d->getEventDispatcher()->setEnabled(true);
}

}  // namespace

const std::vector<FirstAppearance>& firstAppearances() {
  static const std::vector<FirstAppearance> all = [] {
    std::vector<FirstAppearance> out;
    for (const Card& c : cards()) out.push_back(c.text);
    return out;
  }();
  return all;
}

// Reads the tile and stone arrays and the goal values as they stand, so the level must already be
// drawn. Keys are gathered in the order they are met, each once, and sorted into card order at the
// end.
std::vector<std::string> thingsInLevel() {
  std::vector<std::string> found;
  auto add = [&found](const std::string& key) {
    if (!contains(found, key)) found.push_back(key);
  };
  // Levels 1-4 play on plain cells whatever their file says (see scene_draw).
  if (GameScene::currentLevelNumber > 4)
    for (int r = 0; r < board::kPlayRows; ++r)
      for (int col = 0; col < board::kPlayColumns; ++col) {
        const Tiles* t = GameScene::tile_Array[r][col];
        // An empty cell is treated as a hole.
        const int code = t ? t->code : board::kTileHole;
        // The first matching test wins, so a tile gives at most one key. The cover test takes
        // every code up to its limit that is neither ice nor chain.
        if (code == board::kTileIce) add("ice");
        else if (code == board::kTileChain) add("chain");
        else if (code <= board::kTileLayeredCover) add("cover");
        else if (board::isCollectable(code)) add("object" + std::to_string(code));
        else if (board::isFloorLayer(code)) add("floor");
        // Stones are looked up apart from the tile, so one cell can add two keys. The marker value
        // is tested first so that it never counts as a stone.
        const int stone = GameScene::stones[r][col];
        if (stone == board::kMarkerStoneValue) add("marker");
        else if (stone > 0) add("stone");
      }
  const int* goals = LevelReadFromJson::target_Values;
  // Goal kinds count from 1 but the array from 0: kind 6 is read from goals[5].
  auto wanted = [goals](int kind) { return goals[kind - 1] > 0; };
  for (int k = goal::kObject6; k <= goal::kObject8; ++k)
    if (wanted(k)) add("object" + std::to_string(k));
  if (wanted(goal::kMarkedCandy)) add("marker");
  // A goal to swap two specials brings in the cards of the specials it needs. Line with line adds
  // both "row" and "column"; area with line adds "areabomb" and, of the two line cards, only
  // "row".
  if (wanted(goal::kRowSpecial) || wanted(goal::kSwapLineLine) || wanted(goal::kSwapAreaLine) ||
      wanted(goal::kSwapBombLine))
    add("row");
  if (wanted(goal::kColumnSpecial) || wanted(goal::kSwapLineLine)) add("column");
  if (wanted(goal::kAreaBomb) || wanted(goal::kSwapAreaLine) || wanted(goal::kSwapAreaArea) ||
      wanted(goal::kSwapAreaBomb))
    add("areabomb");
  if (wanted(goal::kColourBomb) || wanted(goal::kSwapBombLine) || wanted(goal::kSwapAreaBomb) ||
      wanted(goal::kSwapBombBomb))
    add("colourbomb");
  // In card order.
  std::vector<std::string> ordered;
  // A key that has no card drops out here, so a new collectable object shows nothing until cards()
  // has an entry for it.
  for (const Card& c : cards())
    if (contains(found, c.text.key)) ordered.push_back(c.text.key);
  return ordered;
}

// Empty pieces and repeats are skipped: "ice,,ice,row" gives "ice" and "row", and a save without
// the entry gives an empty list.
std::vector<std::string> seenFirstAppearances() {
  std::vector<std::string> seen;
  std::stringstream text(eng::Settings::get()->getStringForKey(kSeenKey, ""));
  for (std::string key; std::getline(text, key, ',');)
    if (!key.empty() && !contains(seen, key)) seen.push_back(key);
  return seen;
}

bool showFirstAppearanceCards(Controller* game) {
  if (!game) return false;
  const std::vector<std::string> seen = seenFirstAppearances();
  auto q = std::make_shared<Queue>();
  q->game = game;
  for (const std::string& key : thingsInLevel())
    if (!contains(seen, key))
      for (const Card& c : cards())
        if (key == c.text.key) q->left.push_back(&c);
  // Returns before the clock or the event switch is touched, so a level that owes no card starts
  // undisturbed.
  if (q->left.empty()) return false;
  // Has to be read before showNext(), which turns the dispatcher on.
  q->dispatchWasOn = eng::Director::get()->getEventDispatcher()->isEnabled();
  game->setTimeScale(0.0f);  // the introduction and the tick wait for the cards
  showNext(q);
  return true;
}

}  // namespace screens
