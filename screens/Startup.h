// What the game asks of the engine before its first screen: the design resolution and the
// search paths. Kept here so the program, the tests and the benchmarks set up alike.
#pragma once

namespace screens {

/// The design screen: 768 units wide, filling the window width; the height follows the window
/// (1136 on a 768 x 1136 screen).
inline constexpr float kDesignWidth = 768.0f, kDesignHeight = 1136.0f;

/// Sets the design width and appends the search paths "res" and "res/panelccs".
void configureEngine();

}  // namespace screens
