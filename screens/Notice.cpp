#include "screens/Notice.h"

#include <algorithm>

#include "engine/director.h"
#include "engine/events.h"
#include "engine/label.h"
#include "engine/sprite.h"
#include "engine/widgets.h"

namespace screens {

namespace {
constexpr const char* kFont = "res/assests/score.fnt";
constexpr const char* kBodyFont = "res/assests/body.fnt";
constexpr const char* kName = "notice";
}  // namespace

// Fills lines greedily: pieces are added to the current line until the next one does not fit. With
// width 5, "abcd efg" becomes "abcd" and "efg"; empty text gives no lines. The width must be at
// least 1, because the cutting loop shortens a piece by that many characters per pass.
std::vector<std::string> wrapText(const std::string& text, size_t width) {
  // Pieces that may end a line: words with their trailing space, path parts with their '/'.
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : text) {
    piece += c;
    if (c == ' ' || c == '/') {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) pieces.push_back(piece);

  std::vector<std::string> lines;
  std::string line;
  // Trailing spaces are dropped, and a line left with nothing is not stored.
  auto flush = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    line.clear();
  };
  for (std::string p : pieces) {
    // A piece ending in a space may overrun by one, since flush drops that space. At width 34, a
    // line of 29 plus a piece of 6 makes 35 and is stored as 34.
    if (line.size() + p.size() > width + (p.back() == ' ' ? 1 : 0)) flush();
    // A piece this long has already flushed any text before it, so the order is kept. At width 34,
    // a piece of 80 gives two full lines and leaves 12 characters to start the next.
    while (p.size() > width) {  // longer than a whole line: cut it
      lines.push_back(p.substr(0, width));
      p.erase(0, width);
    }
    line += p;
  }
  flush();
  return lines;
}

std::vector<std::string> privacyLines(bool savedOnThisComputer) {
  // Said in words a player reads; the file's place is in the README for those who look.
  return {"Sweetswap keeps only your",  "progress: the stars, best scores",
          "and levels you have opened.",
          savedOnThisComputer ? "It is kept on this computer only." : "It is kept in memory, for this run only.",
          "",                           "Sweetswap sends nothing anywhere:",
          "no account, no ads, no tracking."};
}

Notice* Notice::show(const std::string& title, const std::vector<std::string>& lines) {
  eng::Scene* scene = eng::Director::get()->getRunningScene();
  if (!scene) return nullptr;
  if (Notice* open = current()) open->close();
  eng::RefPtr<Notice> notice(new Notice());
  if (!notice->init()) return nullptr;
  notice->setName(kName);
  const eng::Size size = eng::Director::get()->getVisibleSize();
  const eng::Vec2 origin = eng::Director::get()->getVisibleOrigin();
  const eng::Vec2 centre(origin.x + size.width * 0.5f, origin.y + size.height * 0.5f);

  constexpr eng::Color4B kShade{20, 10, 40, 170};
  notice->addChild(eng::LayerColor::create(kShade), 0);
  // The bars of a wide window darken with the screen.
  const float far = 64.0f * std::max(size.width, size.height);
  auto sides = eng::LayerColor::create(kShade, 2.0f * far, 2.0f * far);
  sides->setPosition(centre.x - far, centre.y - far);
  scene->getSurround()->addChild(sides);
  notice->sideShade = sides;
  auto panel = eng::Sprite::createWithSpriteFrameName("notice_panel.png");
  panel->setPosition(centre);
  notice->addChild(panel, 1);

  auto heading = eng::Label::createWithBMFont(kFont, title, eng::TextAlign::Center);
  heading->setPosition(centre.x, centre.y + 215.0f);
  heading->setScale(0.62f);
  notice->addChild(heading, 2);

  // The text, centred in the panel's inner field, one label per line.
  const float lineStep = 34.0f;
  float y = centre.y - 10.0f + lineStep * float(lines.size() - 1) * 0.5f;
  for (const std::string& line : lines) {
    auto label = eng::Label::createWithBMFont(kBodyFont, line, eng::TextAlign::Center);
    label->setPosition(centre.x, y);
    // A little smaller than the heading: the longest lines keep a margin inside the field.
    label->setScale(0.56f);
    label->setColor(eng::Color3B{90, 40, 110});
    notice->addChild(label, 2);
    y -= lineStep;
  }

  auto closeButton = eng::ImageButton::create("res/vdclose.png");
  closeButton->setName("close");
  closeButton->setPosition(centre.x + 255.0f, centre.y + 235.0f);
  Notice* raw = notice;
  closeButton->addClickEventListener([raw](eng::Node*) { raw->close(); });
  notice->addChild(closeButton, 3);

  // Every touch that misses the close button stops here; so do the keys (the back key closes).
  auto* events = eng::Director::get()->getEventDispatcher();
  auto touches = eng::TouchListener::create();
  touches->setSwallowTouches(true);
  touches->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
  events->addEventListenerWithSceneGraphPriority(touches, notice);
  auto keys = eng::KeyboardListener::create();
  keys->onKeyPressed = [](int, eng::Event* e) { e->stopPropagation(); };
  keys->onKeyReleased = [raw](int code, eng::Event* e) {
    e->stopPropagation();
    if (code == eng::kKeyBack) raw->close();
  };
  events->addEventListenerWithSceneGraphPriority(keys, notice);
  // The wheel too: the map must not scroll under the notice.
  auto wheel = eng::MouseListener::create();
  wheel->onScroll = [](float, eng::Event* e) { e->stopPropagation(); };
  events->addEventListenerWithSceneGraphPriority(wheel, notice);

  scene->addChild(notice, kZOrder);
  return notice;
}

Notice* Notice::current() {
  eng::Scene* scene = eng::Director::get()->getRunningScene();
  return scene ? dynamic_cast<Notice*>(scene->getChildByName(kName)) : nullptr;
}

void Notice::close() {
  if (sideShade) {
    sideShade->removeFromParent();
    sideShade = nullptr;
  }
  if (getParent()) removeFromParent();
}

}  // namespace screens
