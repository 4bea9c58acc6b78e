// Small picture and sound helpers shared by the special-candy and blocker files
// (board/specials.cpp, board/special_effects.cpp, board/blockers.cpp). Not part of GameScene.
#pragma once

#include <string>

#include "engine/geometry.h"

namespace eng {
class Node;
class Sprite;
}  // namespace eng

namespace specialfx {

/// "%s%d.png" with the prefix and |colour| ("row2.png", "tandl_3.png", "12.png").
std::string specialFrameName(const std::string& prefix, int colour);
/// A particle system from `file` as a child of `parent` at `at`; life > 0 overrides the
/// particle life; relative = particles follow the emitter. Missing files add nothing.
void addParticle(eng::Node* parent, const std::string& file, eng::Vec2 at, float scale,
                 float life = 0.0f, bool relative = false);
/// The sparkle of a new special: the merge particle and the three effect sprites at (36, 36).
void creationSparkle(eng::Sprite* sprite);
/// Scale to 1.5 in 0.4 s, back to 1.0 in 0.4 s.
void pulse(eng::Node* node);
/// One sound effect (no loop, pitch, pan and gain 1.0), only while the sound switch is on.
void playSound(const std::string& file);

}  // namespace specialfx
