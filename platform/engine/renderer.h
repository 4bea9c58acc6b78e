// The renderer interface every backend implements (GLES2 on desktop and web, null headless).
//
// Nodes draw by handing quads to the renderer during Director::drawFrame's tree walk. Vertex
// positions are in design units (world space, y up); the backend maps the visible area to the
// window. Colours are premultiplied: a node at opacity o with tint (r, g, b) passes
// (r*o/255, g*o/255, b*o/255, o). A quad with a null texture is a solid colour.
// The renderer batches consecutive quads with the same texture, blend and stencil state into
// one draw call.
//
// Stencil clipping (ClippingNode): beginStencil(inverted, alphaThreshold) -> the stencil's
// quads are drawn into the stencil buffer only (texels with alpha <= threshold are discarded)
// -> beginClippedContent() -> the children draw, masked (inside the stencil, or outside it when
// inverted) -> endStencil(). Stencils nest.
#pragma once

#include <cstdint>

#include "geometry.h"

namespace eng {

class Texture;

/// One corner of a quad.
struct QuadVertex {
  float x, y;      ///< world position, design units
  float u, v;      ///< texture coordinates 0..1 (v = 0 at the top row of the image)
  uint32_t rgba;   ///< premultiplied colour, bytes r, g, b, a in memory order
};

/// Four corners: bottom-left, bottom-right, top-left, top-right.
struct Quad {
  QuadVertex bl, br, tl, tr;
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  /// Starts a frame, clearing to the colour.
  virtual void beginFrame(Color4F clear) = 0;
  /// Queues quads drawn with the texture (null = solid colour) and blend function.
  virtual void drawQuads(Texture* texture, BlendFunc blend, const Quad* quads, int count) = 0;
  virtual void beginStencil(bool inverted, float alphaThreshold) = 0;
  virtual void beginClippedContent() = 0;
  virtual void endStencil() = 0;
  /// Ends the frame (flushes batches, presents where the backend does).
  virtual void endFrame() = 0;
  /// The texture's pixels are gone (texture destroyed): free its GPU copy. Default: nothing.
  virtual void releaseTexture(Texture*) {}
  /// Starts drawing the surround (Scene::getSurround): quads until endSurround() may cover the
  /// whole window, outside the visible area too, under what the frame draws next. False (and
  /// nothing to end) when the window shows nothing but the visible area. Default: false.
  virtual bool beginSurround() { return false; }
  /// Whether beginSurround() would draw a surround now (asked without drawing). Default: false.
  virtual bool drawsSurround() const { return false; }
  /// Back to drawing inside the visible area only.
  virtual void endSurround() {}
  /// Draw calls issued in the last finished frame (for tests, benchmarks and the state dump).
  virtual int lastFrameDrawCalls() const { return 0; }
  /// Quads drawn in the last finished frame (stencil shapes included).
  virtual int lastFrameQuads() const { return 0; }
};

/// Packs a premultiplied colour for QuadVertex::rgba from a tint and an opacity.
uint32_t packColor(Color3B tint, uint8_t opacity);

}  // namespace eng
