// Engine-private helpers shared by the engine's own .cpp files (not for game code).
#pragma once

#include <cstdint>

namespace eng {
class Node;
namespace internal {
/// Restarts the draw-order numbering at the start of a drawing walk.
void resetDrawCounter();
/// The next draw-order number (1, 2, ...).
uint32_t nextDrawOrder();
}  // namespace internal
}  // namespace eng
