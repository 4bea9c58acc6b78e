// Stencil clipping node.
#include "clipping.h"

#include "renderer.h"

namespace eng {

RefPtr<ClippingNode> ClippingNode::create(Node* stencil) {
  RefPtr<ClippingNode> n(new ClippingNode());
  n->setStencil(stencil);
  return n;
}

void ClippingNode::setStencil(Node* stencil) {
  // Setting the same stencil again must not send it through another exit and enter; null on a new
  // node also returns here.
  if (stencil == stencil_.get()) return;
  // The stencil is not a child: it follows this node in and out of the running scene.
  if (stencil_ && running_) stencil_->onExit();
  // Comes after onExit because this assignment may release the last reference to the old stencil.
  stencil_ = stencil;
  if (stencil_ && running_) stencil_->onEnter();
}

void ClippingNode::onEnter() {
  Node::onEnter();
  if (stencil_) stencil_->onEnter();
}

// Mirrors onEnter in reverse: the stencil leaves before this node does.
void ClippingNode::onExit() {
  if (stencil_) stencil_->onExit();
  Node::onExit();
}

void ClippingNode::cleanup() {
  if (stencil_) stencil_->cleanup();
  Node::cleanup();
}

void ClippingNode::visit(Renderer& renderer, const Affine& parentToWorld) {
  if (!visible_) return;
  if (!stencil_) {
    Node::visit(renderer, parentToWorld);
    return;
  }
  // The stencil is not a child, so this node's own transform has to be multiplied in here for it.
  const Affine world = parentToWorld * getNodeToParentTransform();
  renderer.beginStencil(inverted_, alphaThreshold_);
  stencil_->visit(renderer, world);
  renderer.beginClippedContent();
  Node::visit(renderer, parentToWorld);
  renderer.endStencil();
}

}  // namespace eng
