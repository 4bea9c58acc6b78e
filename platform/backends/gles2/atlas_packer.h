// Places rectangles on a page and takes them back: the bookkeeping of the renderer's
// shared texture pages (no GL here, so it can be tested on its own).
//
// Guillotine packing: the page's free space is a list of rectangles that never overlap. A
// rectangle goes into the free one it fits best (least area left over) at that one's corner,
// and what is left of it is cut in two along the line that keeps the larger piece whole.
// A rectangle taken back becomes free again and is joined with free neighbours along a whole
// shared edge, so the same pictures coming back (a screen shown again) find their room.
#pragma once

#include <vector>

namespace eng::sdl {

struct PackRect {
  int x = 0, y = 0, w = 0, h = 0;
  constexpr bool operator==(const PackRect&) const = default;
};

class AtlasPacker {
 public:
  AtlasPacker() = default;
  AtlasPacker(int width, int height) { reset(width, height); }
  /// Empties the page, width x height.
  void reset(int width, int height);
  /// Room for a w x h rectangle: true with its place in `out`, false when it does not fit.
  bool insert(int w, int h, PackRect& out);
  /// Gives back a rectangle insert() handed out.
  void release(const PackRect& r);
  /// Rectangles handed out and not given back.
  int used() const { return used_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<PackRect>& freeRects() const { return free_; }

 private:
  void mergeFree();
  int width_ = 0, height_ = 0;
  int used_ = 0;
  std::vector<PackRect> free_;
};

}  // namespace eng::sdl
