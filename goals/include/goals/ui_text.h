// The texts the game writes on its panels and cards (result panels, the offer, the pause panel,
// first-appearance cards): one place that chooses their font, so a new typeface is one change.
#pragma once

#include <string>

#include "engine/label.h"
#include "engine/node.h"

namespace goals {

/// The bitmap fonts of panel texts: titles (kTitleScale and larger) in the game's outlined score
/// face, every other text in the rounded body face.
inline constexpr const char* kPanelFont = "res/assests/score.fnt";
inline constexpr const char* kPanelBodyFont = "res/assests/body.fnt";
/// The body face's colour unless a caller tints it otherwise: the plum of the panels' rims.
inline constexpr eng::Color3B kPanelBodyColour{90, 40, 110};
/// Text scales: a card's title, its body sentences, a button's word.
inline constexpr float kTitleScale = 0.9f, kBodyScale = 0.5f, kButtonTextSize = 40.0f;

/// A centred label of `text` at `scale` (of the score face's size: body text in the body face is
/// scaled so its lines are as tall, and plum: tint it otherwise with setColor).
eng::RefPtr<eng::Label> panelText(const std::string& text, float scale);

/// The framed card behind the result, pause and first-appearance panels' texts: a node 600 x 760
/// before scaling, anchored at its centre. Its picture, "res/card.png", holds the card's two
/// edges and a few of the identical columns between them; those are stretched to fill the middle.
eng::RefPtr<eng::Node> cardFrame();

}  // namespace goals
