// A window wider than the game shows bars beside it. Every screen dresses them the same way: the
// sky and meadow of the game background carried on sideways, behind the scene.
#pragma once

#include "engine/geometry.h"

namespace eng {
class LayerColor;
class Node;
class Scene;
}

namespace screens {

/// Fills the scene's surround with the background's side pieces ("bgs/portrait/12left.jpg" and
/// "12right.jpg"), at the scale and height of a background that covers the visible area as the
/// game screen's does. Past the side pieces the pieces repeat mirrored, so even a very wide
/// window shows no seam and no black. Replaces the pieces it laid before (shades added by
/// shadeWindowSides stay).
void dressWindowSides(eng::Scene* scene);
/// The same with another background and its side pieces.
void dressWindowSides(eng::Scene* scene, const char* background, const char* left,
                      const char* right);
/// The same with both side pieces in one picture, the left one then the right one (the loading
/// screen's).
void dressWindowSides(eng::Scene* scene, const char* background, const char* sides);

/// Darkens a wide window's bars with `shade` (a layer that darkens the screen, already added to
/// its scene; else the running scene is taken): a layer in the scene's surround, far larger than
/// any window, drawn with the shade's colour and opacity whenever the shade is in the running
/// scene and shown, and never once it is gone.
void shadeWindowSides(eng::LayerColor* shade);
/// The same for a picture that shades the screen (a dimmer sprite): the bars take `colour`, at
/// the picture's opacity; in `scene` when given (a screen still being built).
void shadeWindowSides(eng::Node* shade, eng::Color4B colour, eng::Scene* scene = nullptr);

}  // namespace screens
