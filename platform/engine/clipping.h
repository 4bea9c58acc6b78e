// A clipping node: its children show only inside its stencil's drawn pixels, or only outside
// them when inverted. With an alpha threshold below 1, a stencil texel counts only when its alpha
// is above the threshold; the default 1 means no alpha test (every drawn texel counts). The
// stencil node is drawn only into the stencil buffer, with this node's transform.
#pragma once

#include "node.h"

namespace eng {

class ClippingNode : public Node {
 public:
  static RefPtr<ClippingNode> create(Node* stencil = nullptr);
  void setStencil(Node* stencil);
  Node* getStencil() const { return stencil_; }
  void setInverted(bool inverted) { inverted_ = inverted; }
  bool isInverted() const { return inverted_; }
  /// Default 1 (every drawn pixel counts).
  void setAlphaThreshold(float t) { alphaThreshold_ = t; }
  float getAlphaThreshold() const { return alphaThreshold_; }
  void visit(Renderer& renderer, const Affine& parentToWorld) override;
  void onEnter() override;
  void onExit() override;
  void cleanup() override;

 private:
  RefPtr<Node> stencil_;
  bool inverted_ = false;
  float alphaThreshold_ = 1.0f;
};

}  // namespace eng
