// The buttons a touch can reach now, by name: what the dump's "buttons" field lists and what the
// script command `press NAME` taps. A button is an eng::ImageButton with a node name; it counts
// while input is on, it is enabled and running, it and all its ancestors are visible, and its
// centre lies inside the visible screen and inside every scroll view window around it.
#pragma once

#include <string>
#include <vector>

#include "engine/geometry.h"

namespace app {

struct ReachableButton {
  std::string name;
  eng::Vec2 centre;  ///< world position of the button's centre, design units
};

/// The reachable buttons of the running scene, in scene-graph order (parents before children,
/// children in the order they were added). Empty when there is no scene or input is off.
std::vector<ReachableButton> reachableButtons();

}  // namespace app
