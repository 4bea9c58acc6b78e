// Shared by the end of level and the result panels.
#pragma once

#ifdef SWEETSWAP_BOARD_HEADER_CHECK
#error "board headers never include goals or progress: the board is below them"
#endif

namespace eng {
class Node;
}

namespace goals {

/// A full-screen catcher of touches on `node`: what lies behind the offer or a result panel (the
/// board) never sees a touch while it is open, so no move can be made with none left.
void blockTouchesBehind(eng::Node* node);

}  // namespace goals
