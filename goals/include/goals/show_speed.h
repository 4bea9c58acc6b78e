// The speed of the end-of-level show: a tap while it plays runs the rest of it fast, up to the
// win panel at rest.
//
// The show runs on the running scene's game speed (eng::Node::setTimeScale). A whole-number speed
// plays whole frames of the game, so a skipped show plays exactly what the unskipped one does,
// only more of it per frame: the same random draws, score, stars, save and panel. The speed goes
// back to 1 on the frame the win panel arrives.
#pragma once

class GameScene;

namespace goals {

/// Frames of the show played per frame once it is skipped.
inline constexpr float kSkipSpeed = 8.0f;

/// Whether a tap now skips the show: the goals are met, no loss or offer is on screen, and the
/// win panel has not arrived yet.
bool showSkippable(const GameScene& game);
/// Runs the rest of the show at kSkipSpeed.
void skipShow();
/// Back to normal speed (the win panel has arrived).
void endSkip();

}  // namespace goals
