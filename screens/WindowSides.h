// A window wider than the game shows bars beside it. Every screen dresses them the same way: the
// sky and meadow of the game background carried on sideways, behind the scene.
#pragma once

#if defined(SWEETSWAP_RULES_CODE) || defined(SWEETSWAP_EFFECTS_CODE)
#error "the board, goals, progress and effects never include a screen"
#endif

namespace eng {
class Scene;
}

namespace screens {

/// Fills the scene's surround with the background's side pieces ("bgs/portrait/12left.jpg" and
/// "12right.jpg"), at the scale and height of a background that covers the visible area as the
/// game screen's does. Past the side pieces the pieces repeat mirrored, so even a very wide
/// window shows no seam and no black. Replaces what the surround held.
void dressWindowSides(eng::Scene* scene);
/// The same with another background and its side pieces (the loading screen's).
void dressWindowSides(eng::Scene* scene, const char* background, const char* left,
                      const char* right);

}  // namespace screens
