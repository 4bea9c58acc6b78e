#include "atlas_packer.h"

#include <cstddef>
#include <cstdint>

namespace eng::sdl {

void AtlasPacker::reset(int width, int height) {
  width_ = width > 0 && height > 0 ? width : 0;
  height_ = width_ > 0 ? height : 0;
  used_ = 0;
  free_.clear();
  if (width_ > 0) free_.push_back({0, 0, width_, height_});
}

bool AtlasPacker::insert(int w, int h, PackRect& out) {
  if (w <= 0 || h <= 0) return false;
  int best = -1;
  int64_t bestLeft = INT64_MAX;
  for (size_t i = 0; i < free_.size(); ++i) {
    const PackRect& f = free_[i];
    if (f.w < w || f.h < h) continue;
    const int64_t left = int64_t(f.w) * f.h - int64_t(w) * h;
    if (left < bestLeft) {
      bestLeft = left;
      best = int(i);
    }
  }
  if (best < 0) return false;
  const PackRect f = free_[size_t(best)];
  free_.erase(free_.begin() + best);
  out = {f.x, f.y, w, h};
  // What is left: a piece to the right and a piece below. The cut runs along the shorter
  // leftover, so the longer one stays in one piece.
  const int rightW = f.w - w, belowH = f.h - h;
  PackRect right, below;
  if (rightW < belowH) {
    right = {f.x + w, f.y, rightW, h};
    below = {f.x, f.y + h, f.w, belowH};
  } else {
    right = {f.x + w, f.y, rightW, f.h};
    below = {f.x, f.y + h, w, belowH};
  }
  if (right.w > 0 && right.h > 0) free_.push_back(right);
  if (below.w > 0 && below.h > 0) free_.push_back(below);
  ++used_;
  return true;
}

void AtlasPacker::release(const PackRect& r) {
  if (r.w <= 0 || r.h <= 0 || used_ == 0) return;
  --used_;
  if (used_ == 0) {
    reset(width_, height_);  // an empty page is one free rectangle again, whatever the cuts were
    return;
  }
  free_.push_back(r);
  mergeFree();
}

// Joins free rectangles that share a whole edge, until no two do.
void AtlasPacker::mergeFree() {
  bool merged = true;
  while (merged) {
    merged = false;
    for (size_t i = 0; i < free_.size() && !merged; ++i)
      for (size_t j = i + 1; j < free_.size() && !merged; ++j) {
        PackRect& a = free_[i];
        const PackRect& b = free_[j];
        if (a.y == b.y && a.h == b.h && (a.x + a.w == b.x || b.x + b.w == a.x)) {
          a = {a.x < b.x ? a.x : b.x, a.y, a.w + b.w, a.h};
          merged = true;
        } else if (a.x == b.x && a.w == b.w && (a.y + a.h == b.y || b.y + b.h == a.y)) {
          a = {a.x, a.y < b.y ? a.y : b.y, a.w, a.h + b.h};
          merged = true;
        }
        if (merged) free_.erase(free_.begin() + long(j));
      }
  }
}

}  // namespace eng::sdl
