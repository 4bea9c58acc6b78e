/*
 * Walks the scene graph from the open notice, or else from the running scene, and gathers the
 * named buttons whose centre a touch would hit. The result is built afresh on each call, so it
 * holds for the current moment only.
 */
#include "app/buttons.h"

#include "engine/director.h"
#include "engine/events.h"
#include "engine/widgets.h"
#include "screens/Notice.h"

namespace app {

namespace {

void collect(eng::Node* node, const eng::Rect& screen, std::vector<ReachableButton>& out) {
  // Returning here skips the whole subtree, which is how a hidden ancestor rules out its buttons.
  if (!node->isVisible()) return;
  if (auto* button = dynamic_cast<eng::ImageButton*>(node)) {
    if (!button->getName().empty() && button->isEnabled() && button->isRunning()) {
      eng::Size size = button->getContentSize();
      eng::Vec2 centre = button->convertToWorldSpace({size.width / 2, size.height / 2});
      // Both tests use world coordinates: a 100x40 button is probed at its local point (50, 20),
      // converted first.
      if (screen.containsPoint(centre) && button->hitTest(centre))
        out.push_back({button->getName(), centre});
    }
  }
  for (const auto& child : node->getChildren()) collect(child.get(), screen, out);
}

}  // namespace

std::vector<ReachableButton> reachableButtons() {
  std::vector<ReachableButton> out;
  auto* director = eng::Director::get();
  eng::Scene* scene = director->getRunningScene();
  if (!scene || !director->getEventDispatcher()->isEnabled()) return out;
  eng::Vec2 origin = director->getVisibleOrigin();
  eng::Size size = director->getVisibleSize();
  // An open notice (privacy, rate) takes every touch that misses its own buttons: only those
  // can be reached.
  eng::Node* top = screens::Notice::current();
  if (!top || !top->isRunning()) top = scene;
  collect(top, eng::Rect(origin.x, origin.y, size.width, size.height), out);
  return out;
}

}  // namespace app
