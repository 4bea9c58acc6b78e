// A notice over the running screen: a panel with a title and a few lines of text, and a close
// button (named "close" for scripts). While it shows, nothing under it takes touches or the back
// key; the close button and the back key close it. The desktop host shows its answers to
// "privacy" and "rateMe" this way.
#pragma once

#include <string>
#include <vector>

#include "engine/node.h"

namespace screens {

class Notice : public eng::Layer {
 public:
  /// Adds a notice to the running scene (nothing when no scene runs). Returns it, or null.
  static Notice* show(const std::string& title, const std::vector<std::string>& lines);
  /// The open notice of the running scene, or null.
  static Notice* current();
  void close();

  /// Z-order over every screen's own layers.
  static constexpr int kZOrder = 1000;
  /// The shade over a wide window's bars (in the scene's surround) while the notice shows.
  eng::RefPtr<eng::Node> sideShade;
  /// Widest line in characters before a long word (a file path) is broken.
  static constexpr size_t kLineChars = 34;
};

/// Breaks `text` into lines of at most `width` characters, at spaces or after a '/' (a long path
/// breaks between its folders; a piece longer than a line is cut).
std::vector<std::string> wrapText(const std::string& text, size_t width);

/// The privacy notice: what the game keeps (the progress), where (on this computer, or only in
/// memory for a headless run without a save file), and that the game sends nothing. (The save
/// file's path is in the README, not shown to players.)
std::vector<std::string> privacyLines(bool savedOnThisComputer = true);

}  // namespace screens
