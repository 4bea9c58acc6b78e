// The state dump: one JSON object on one line, describing what the player would see and the
// game's bookkeeping. Field names are stable (tests, bots and bug reports rely on them); the
// README documents every field.
#pragma once

#include <string>

namespace app {

/// The dump of the current moment. Takes (and so clears) the host and audio call logs.
std::string stateDump();

}  // namespace app
