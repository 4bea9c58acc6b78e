// The texts the game writes on its panels and cards (result panels, the offer, the pause panel,
// first-appearance cards): one place that chooses their font, so a new typeface is one change.
#pragma once

#ifdef SWEETSWAP_BOARD_HEADER_CHECK
#error "board headers never include goals or progress: the board is below them"
#endif

#include <string>

#include "engine/label.h"

namespace goals {

/// The bitmap font of every panel text.
inline constexpr const char* kPanelFont = "res/assests/score.fnt";
/// Text scales: a card's title, its body sentences, a button's word.
inline constexpr float kTitleScale = 0.9f, kBodyScale = 0.5f, kButtonTextSize = 40.0f;

/// A centred label of `text` in the panel font at `scale`.
eng::RefPtr<eng::Label> panelText(const std::string& text, float scale);

}  // namespace goals
