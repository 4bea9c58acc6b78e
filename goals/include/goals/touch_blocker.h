// Shared by the end of level and the result panels.
#pragma once

namespace eng {
class Node;
}

namespace goals {

/// A full-screen catcher of touches on `node`: what lies behind the offer or a result panel (the
/// board) never sees a touch while it is open, so no move can be made with none left.
void blockTouchesBehind(eng::Node* node);

}  // namespace goals
