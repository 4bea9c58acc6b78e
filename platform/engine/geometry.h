// Plain value types of the engine: points, sizes, rectangles, colours, blend functions and 2D
// affine transforms. Units are design units (the screen is 768 wide); y grows upwards.
#pragma once

#include <cmath>
#include <cstdint>

namespace eng {

/// A 2D point or vector, in design units.
struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr bool operator==(Vec2 o) const { return x == o.x && y == o.y; }
  constexpr bool operator!=(Vec2 o) const { return !(*this == o); }
  float length() const { return std::sqrt(x * x + y * y); }
  float distance(Vec2 o) const { return (*this - o).length(); }
};

/// A width and height, in design units.
struct Size {
  float width = 0.0f;
  float height = 0.0f;
  constexpr Size() = default;
  constexpr Size(float w, float h) : width(w), height(h) {}
  constexpr bool operator==(Size o) const { return width == o.width && height == o.height; }
  constexpr bool operator!=(Size o) const { return !(*this == o); }
};

/// An axis-aligned rectangle: origin is the lower-left corner.
struct Rect {
  Vec2 origin;
  Size size;
  constexpr Rect() = default;
  constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
  constexpr float getMinX() const { return origin.x; }
  constexpr float getMaxX() const { return origin.x + size.width; }
  constexpr float getMinY() const { return origin.y; }
  constexpr float getMaxY() const { return origin.y + size.height; }
  constexpr float getMidX() const { return origin.x + size.width * 0.5f; }
  constexpr float getMidY() const { return origin.y + size.height * 0.5f; }
  /// True when p lies inside or on the edge.
  constexpr bool containsPoint(Vec2 p) const {
    return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
  }
  constexpr bool intersectsRect(const Rect& r) const {
    return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
             r.getMaxY() < getMinY());
  }
};

/// An 8-bit RGB colour (tint).
struct Color3B {
  uint8_t r = 255, g = 255, b = 255;
  constexpr bool operator==(Color3B o) const { return r == o.r && g == o.g && b == o.b; }
};
/// An 8-bit RGBA colour.
struct Color4B {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr bool operator==(Color4B o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
/// A float RGBA colour, 0..1 per channel.
struct Color4F {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

/// Blend factors, with the values OpenGL uses.
enum BlendFactor : uint32_t {
  BF_ZERO = 0,
  BF_ONE = 1,
  BF_SRC_ALPHA = 0x0302,
  BF_ONE_MINUS_SRC_ALPHA = 0x0303,
  BF_DST_ALPHA = 0x0304,
  BF_ONE_MINUS_DST_ALPHA = 0x0305,
  BF_SRC_COLOR = 0x0300,
  BF_ONE_MINUS_SRC_COLOR = 0x0301,
  BF_DST_COLOR = 0x0306,
  BF_ONE_MINUS_DST_COLOR = 0x0307,
};

/// Source and destination blend factors of a node's drawing.
struct BlendFunc {
  uint32_t src = BF_ONE;
  uint32_t dst = BF_ONE_MINUS_SRC_ALPHA;
  constexpr bool operator==(BlendFunc o) const { return src == o.src && dst == o.dst; }
  constexpr bool operator!=(BlendFunc o) const { return !(*this == o); }
  /// Premultiplied-alpha normal blending (one, one minus source alpha): the default.
  static constexpr BlendFunc normal() { return {BF_ONE, BF_ONE_MINUS_SRC_ALPHA}; }
  /// Additive blending (one, one): lit candies, glows.
  static constexpr BlendFunc additive() { return {BF_ONE, BF_ONE}; }
};

/// A 2D affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
  float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;
  static constexpr Affine identity() { return {}; }
  constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  /// This transform applied after `inner`: (this * inner)(p) = this(inner(p)).
  constexpr Affine operator*(const Affine& m) const {
    return {a * m.a + c * m.b, b * m.a + d * m.b, a * m.c + c * m.d,
            b * m.c + d * m.d, a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
  }
  Affine inverse() const {
    float det = a * d - b * c;
    if (det == 0.0f) return {};
    float id = 1.0f / det;
    return {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
  }
};

}  // namespace eng
