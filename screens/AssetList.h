// The sprite sheets and frame-animation files the game loads at start-up, in loading order.
// Every screen finds its frames in the caches these fill.
#pragma once

namespace screens {

inline constexpr const char* kSpriteSheets[] = {
    "res/assests/gameplayimages.plist", "res/assests/levelpageElements.plist",
    "res/assests/match.plist",          "res/assests/panelplist.plist",
    "res/assests/panels.plist",         "res/assests/panelsnew.plist",
    "res/assests/worlds.plist",         "res/assests/noticepanels.plist"};

inline constexpr const char* kAnimationFiles[] = {"res/assests/myanimatio.plist",
                                                  "res/assests/levelpageanimation.plist"};

}  // namespace screens
