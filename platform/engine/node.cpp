// The scene graph: Node, Layer, Scene and LayerColor.
//
// Children live in a vector kept sorted (stably) by local z-order, then order of arrival; the
// sort is lazy (childrenDirty_) and happens before any walk. Walks that run game code (enter,
// exit, cleanup) iterate a snapshot, so handlers may add or remove nodes freely.
#include "node.h"

#include <algorithm>
#include <cmath>

#include "director.h"
#include "engine_internal.h"
#include "events.h"
#include "files.h"
#include "renderer.h"
#include "scheduler.h"

namespace eng {

namespace {
// One counter serves every node: the constructor, addChild() and setLocalZOrder() each take the
// next value, so two siblings do not share a number and the sort has no ties left to settle.
uint64_t g_arrival = 0;

// Keeps a node alive for the length of a call that may drop its last owner (a handler removing
// its own parent). A node already being destroyed (no owner left, e.g. removeAllChildren from a
// destructor) is left alone: retaining it would delete it a second time.
class KeepAlive {
 public:
  explicit KeepAlive(Node* n) : n_(n->getReferenceCount() > 0 ? n : nullptr) {
    if (n_) n_->retain();
  }
  ~KeepAlive() {
    if (n_) n_->release();
  }
  // A copy would release the node a second time without having retained it.
  KeepAlive(const KeepAlive&) = delete;
  KeepAlive& operator=(const KeepAlive&) = delete;

 private:
  Node* n_;
};
// Counts the nodes drawn since the last reset; visit() stores the number in drawOrder_.
uint32_t g_drawCounter = 0;
constexpr float kPi = 3.14159265358979323846f;
}  // namespace

namespace internal {
void resetDrawCounter() { g_drawCounter = 0; }
// Numbering starts at 1 after a reset, so 0 stays apart from the first node drawn.
uint32_t nextDrawOrder() { return ++g_drawCounter; }

}  // namespace internal

// --- Node ----------------------------------------------------------------------------------------

Node::Node() : orderOfArrival_(++g_arrival) {}

// How many living nodes have a time scale other than 1. setTimeScale() and the destructor both
// have to keep it exact.
int Node::scaledNodes_ = 0;

// The count moves only when the scale leaves or reaches 1: going from 1 to 0.5 adds one, 0.5 to 2
// changes nothing, 2 back to 1 takes one off. Writing timeScale_ directly would break that
// balance.
void Node::setTimeScale(float scale) {
  if (!(scale > 0.0f)) scale = 0.0f;  // NaN and negatives stand still
  if (scale == timeScale_) return;
  if (timeScale_ == 1.0f) ++scaledNodes_;
  if (scale == 1.0f) --scaledNodes_;
  timeScale_ = scale;
}

// Multiplies the scales from this node upwards but stops before the topmost one, so the root's own
// scale is left out. A node at 0.5 in a layer at 2 in a scene at 3 gives 1, not 3; a node without
// a parent gives 1.
float Node::timeScaleInScene() const {
  float s = 1.0f;
  for (const Node* n = this; n && n->parent_; n = n->parent_) s *= n->timeScale_;
  return s;
}

Node::~Node() {
  if (timeScale_ != 1.0f) --scaledNodes_;
  // A child that someone else still holds outlives this node, and its parent_ is a plain pointer
  // that would be left dangling.
  for (auto& c : children_) c->parent_ = nullptr;
  // Timers and listeners hold plain pointers to their node: drop them. Actions need no such care:
  // the action manager holds a node that has any.
  Director* d = Director::get();
  if (d->getScheduler()) d->getScheduler()->unscheduleAllForTarget(this);
  if (d->getEventDispatcher()) d->getEventDispatcher()->removeEventListenersForTarget(this);
}

RefPtr<Node> Node::create() { return makeRef<Node>(); }

void Node::addChild(Node* child) {
  if (child) addChild(child, child->localZOrder_, child->tag_);
}
void Node::addChild(Node* child, int localZOrder) {
  if (child) addChild(child, localZOrder, child->tag_);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
  if (!child) {
    logError("Node::addChild: null child ignored");
    return;
  }
  // A node sits in one children_ vector at a time, and parent_ can name only that one. Moving a
  // node therefore takes a removal first; the refused call leaves its z-order and tag as they
  // were.
  if (child->parent_ || child == this) {
    logError("Node::addChild: the child already has a parent; remove it first");
    return;
  }
  // Holds the child to the end of the call, since its onEnter() may remove it from this node
  // again.
  RefPtr<Node> keep(child);
  child->tag_ = tag;
  child->localZOrder_ = localZOrder;
  // A fresh number puts the child after its equal-z siblings even if it was created before them.
  child->orderOfArrival_ = ++g_arrival;
  child->parent_ = this;
  children_.push_back(keep);
  childrenDirty_ = true;
  // Under a parent that is not running the child just waits: the parent's own onEnter() will reach
  // it. The links above are already in place, so handlers see the child attached.
  if (running_) {
    child->onEnter();
    // Mid-transition the child gets its call with the rest of the tree.
    if (transitionFinished_ && child->parent_ == this && child->running_)
      child->onEnterTransitionDidFinish();
  }
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
  if (!child) {
    logError("Node::addChild: null child ignored");
    return;
  }
  // Named before it is added, so that onEnter() can already find the child by name.
  child->name_ = name;
  addChild(child, localZOrder, child->tag_);
}

// The child exits and is cleaned up while still attached, so its handlers can use their parent.
// With cleanup false its actions, timers and listeners are only paused by onExit(), and continue
// if the node is added to a running parent again.
void Node::removeChild(Node* child, bool cleanup) {
  if (!child || child->parent_ != this) return;
  RefPtr<Node> keep(child);
  KeepAlive self(this);
  if (child->running_) child->onExit();
  if (cleanup) child->cleanup();
  // The exit handlers may have moved things around: look the child up only now.
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const RefPtr<Node>& c) { return c.get() == child; });
  // Nothing is left to do if a handler has already removed the child or moved it to another
  // parent.
  if (it != children_.end() && child->parent_ == this) {
    child->parent_ = nullptr;
    children_.erase(it);
  }
}

void Node::removeChildByTag(int tag, bool cleanup) {
  if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
  if (Node* c = getChildByName(name)) removeChild(c, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
  KeepAlive self(this);
  // removeChild() erases from children_, which would upset a loop over the vector itself. Children
  // added by exit handlers meanwhile are not in the copy and stay.
  auto snapshot = children_;
  for (auto& c : snapshot) removeChild(c, cleanup);
}

void Node::removeFromParent(bool cleanup) {
  if (parent_) parent_->removeChild(this, cleanup);
}

// Looks at direct children only. Sorting first settles duplicates: the lowest z-order wins, then
// the earliest arrival.
Node* Node::getChildByTag(int tag) const {
  sortChildren();
  for (auto& c : children_)
    if (c->tag_ == tag) return c;
  return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
  sortChildren();
  for (auto& c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

// This is the live vector, not a copy: adding or removing children while looping over it
// invalidates the loop.
const std::vector<RefPtr<Node>>& Node::getChildren() const {
  sortChildren();
  return children_;
}

// Setting the z-order a node already has still moves it: with A and B both at 0,
// A.setLocalZOrder(0) gives the order B, A.
void Node::setLocalZOrder(int z) {
  localZOrder_ = z;
  // A moved node goes behind (after) its new equal-z siblings.
  orderOfArrival_ = ++g_arrival;
  if (parent_) parent_->childrenDirty_ = true;
}

void Node::sortChildren() const {
  if (!childrenDirty_) return;
  std::stable_sort(children_.begin(), children_.end(),
                   [](const RefPtr<Node>& a, const RefPtr<Node>& b) {
                     if (a->localZOrder_ != b->localZOrder_) return a->localZOrder_ < b->localZOrder_;
                     return a->orderOfArrival_ < b->orderOfArrival_;
                   });
  childrenDirty_ = false;
}

// --- properties ----------------------------------------------------------------------------------

void Node::setPosition(Vec2 p) { position_ = p; }

// Worked out once from the present size: (0.5, 0.5) in an 800 x 600 parent stores (400, 300). A
// later resize or change of parent does not move the node.
void Node::setNormalizedPosition(Vec2 p) {
  // Without a parent the screen stands in for it.
  Size s = parent_ ? parent_->contentSize_ : Director::get()->getVisibleSize();
  position_ = Vec2(p.x * s.width, p.y * s.height);
}

void Node::setAnchorPoint(Vec2 a) { anchor_ = a; }
void Node::setScale(float s) { scaleX_ = scaleY_ = s; }
void Node::setScale(float sx, float sy) {
  scaleX_ = sx;
  scaleY_ = sy;
}
void Node::setScaleX(float sx) { scaleX_ = sx; }
void Node::setScaleY(float sy) { scaleY_ = sy; }
void Node::setRotation(float degrees) { rotation_ = degrees; }
void Node::setOpacity(uint8_t opacity) { opacity_ = opacity; }
void Node::setColor(Color3B c) { color_ = c; }
void Node::setVisible(bool v) { visible_ = v; }
void Node::setContentSize(Size s) { contentSize_ = s; }
void Node::setIgnoreAnchorPointForPosition(bool ignore) { ignoreAnchor_ = ignore; }

// --- transforms ----------------------------------------------------------------------------------

Affine Node::getNodeToParentTransform() const {
  // parent <- translate(position) * rotate(clockwise) * scale * translate(-anchor in points)
  float c = 1.0f, s = 0.0f;
  if (rotation_ != 0.0f) {
    float rad = rotation_ * kPi / 180.0f;
    c = std::cos(rad);
    s = std::sin(rad);
  }
  Affine m;
  m.a = c * scaleX_;
  // The minus sign makes positive angles clockwise with y pointing up: at 90 degrees the point (1,
  // 0) goes to (0, -1).
  m.b = -s * scaleX_;
  m.c = s * scaleY_;
  m.d = c * scaleY_;
  // With the anchor ignored, the origin of the node's space lands on the position, and scaling and
  // rotation turn about it.
  Vec2 ap = ignoreAnchor_ ? Vec2() : Vec2(anchor_.x * contentSize_.width, anchor_.y * contentSize_.height);
  // Shifts the node so that its anchor lands on position_. A 100 x 50 node with a centre anchor,
  // scale 2 and position (300, 200) has ap (50, 25), hence tx = 300 - 100 = 200 and ty = 200 - 50
  // = 150.
  m.tx = position_.x - (m.a * ap.x + m.c * ap.y);
  m.ty = position_.y - (m.b * ap.x + m.d * ap.y);
  return m;
}

Affine Node::getNodeToWorldTransform() const {
  Affine m = getNodeToParentTransform();
  // Each parent goes on the left because it applies after the transforms below it. Nothing is
  // cached, so every call walks up to the root.
  for (const Node* p = parent_; p; p = p->parent_) m = p->getNodeToParentTransform() * m;
  return m;
}

Affine Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const {
  return getWorldToNodeTransform().apply(worldPoint);
}
Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const {
  return getNodeToWorldTransform().apply(nodePoint);
}

// The upright box around the transformed rectangle. All four corners count, as rotation or a
// negative scale can make any of them the extreme: 100 x 50 turned 90 degrees about its origin
// spans x 0 to 50 and y -100 to 0.
static Rect hull(const Affine& m, Size s) {
  Vec2 p[4] = {m.apply({0, 0}), m.apply({s.width, 0}), m.apply({0, s.height}),
               m.apply({s.width, s.height})};
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (auto& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect Node::getBoundingBox() const { return hull(getNodeToParentTransform(), contentSize_); }
Rect Node::getWorldBoundingBox() const { return hull(getNodeToWorldTransform(), contentSize_); }

// --- actions -------------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
  if (!action) return nullptr;
  // An action given to a node that is not running is added paused; resume() in onEnter() starts
  // it. The timers below follow the same rule.
  Director::get()->getActionManager()->addAction(action, this, !running_);
  return action;
}
Action* Node::getActionByTag(int tag) const {
  // A node may have no action list at all; the queries then answer null, zero, false or an empty
  // list.
  return actionList_ ? actionList_->byTag(tag) : nullptr;
}
void Node::stopActionByTag(int tag) {
  Director::get()->getActionManager()->removeActionByTag(tag, this);
}
void Node::stopAction(Action* action) { Director::get()->getActionManager()->removeAction(action); }
void Node::stopAllActions() { Director::get()->getActionManager()->removeAllActionsFromTarget(this); }
size_t Node::getNumberOfRunningActions() const { return actionList_ ? actionList_->running() : 0; }
bool Node::anyActionRunning() const { return actionList_ && actionList_->anyRunning(); }
std::vector<Action*> Node::getRunningActions() const {
  return actionList_ ? actionList_->runningList() : std::vector<Action*>{};
}

// --- scheduling ----------------------------------------------------------------------------------

void Node::schedule(const TimerCallback& cb, const std::string& key, float interval,
                    unsigned repeat, float delay) {
  Director::get()->getScheduler()->schedule(this, key, cb, interval, repeat, delay, !running_);
}
void Node::scheduleOnce(const TimerCallback& cb, const std::string& key, float delay) {
  Director::get()->getScheduler()->schedule(this, key, cb, 0.0f, 0, delay, !running_);
}
void Node::unschedule(const std::string& key) { Director::get()->getScheduler()->unschedule(this, key); }
bool Node::isScheduled(const std::string& key) const {
  return Director::get()->getScheduler()->isScheduled(this, key);
}
void Node::scheduleUpdate() { Director::get()->getScheduler()->scheduleUpdate(this, !running_); }
void Node::unscheduleUpdate() { Director::get()->getScheduler()->unscheduleUpdate(this); }
void Node::unscheduleAllCallbacks() { Director::get()->getScheduler()->unscheduleAllForTarget(this); }
void Node::update(float) {}

// --- lifecycle -----------------------------------------------------------------------------------

void Node::onEnter() {
  // Set before any child is entered, so a child that a handler adds during the walk is entered by
  // addChild() itself.
  running_ = true;
  transitionFinished_ = false;
  resume();
  // The checks in the loop skip children that a handler has removed meanwhile, or that were
  // removed and added again and so have already entered.
  auto snapshot = children_;
  for (auto& c : snapshot)
    if (c->parent_ == this && !c->running_) c->onEnter();
}

void Node::onEnterTransitionDidFinish() {
  transitionFinished_ = true;
  auto snapshot = children_;
  for (auto& c : snapshot)
    if (c->parent_ == this && c->running_) c->onEnterTransitionDidFinish();
}

void Node::onExit() {
  // Cleared first, so a child added by an exit handler is not entered under a node that is
  // leaving.
  running_ = false;
  transitionFinished_ = false;
  pause();
  auto snapshot = children_;
  for (auto& c : snapshot)
    if (c->parent_ == this && c->running_) c->onExit();
}

void Node::cleanup() {
  // The action manager may hold the last reference to this node, and stopAllActions() drops it.
  KeepAlive self(this);
  stopAllActions();
  unscheduleAllCallbacks();
  Director::get()->getEventDispatcher()->removeEventListenersForTarget(this);
  // The children stay attached; cleanup goes down the whole subtree but takes no node out of it.
  auto snapshot = children_;
  for (auto& c : snapshot) c->cleanup();
}

// Affects this node alone. onExit() reaches the children by its own walk, so a direct call leaves
// them going.
void Node::pause() {
  Director* d = Director::get();
  d->getActionManager()->pauseTarget(this);
  d->getScheduler()->pauseTarget(this);
  d->getEventDispatcher()->pauseEventListenersForTarget(this);
}

void Node::resume() {
  Director* d = Director::get();
  d->getActionManager()->resumeTarget(this);
  d->getScheduler()->resumeTarget(this);
  d->getEventDispatcher()->resumeEventListenersForTarget(this);
}

// --- drawing -------------------------------------------------------------------------------------

void Node::visit(Renderer& renderer, const Affine& parentToWorld) {
  // Hides the whole subtree, whose nodes keep the drawOrder_ of their last drawing.
  if (!visible_) return;
  Affine toWorld = parentToWorld * getNodeToParentTransform();
  sortChildren();
  size_t i = 0;
  // Drawing runs no game code, but index checks keep a misbehaving draw() from crashing us.
  for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i) {
    // Holds the child through its own visit even if the vector changes under it.
    RefPtr<Node> c = children_[i];
    c->visit(renderer, toWorld);
  }
  // Taken after the children with negative z-order and before the others, so the numbers rise in
  // painting order and a higher one lies on top.
  drawOrder_ = internal::nextDrawOrder();
  draw(renderer, toWorld);
  for (; i < children_.size(); ++i) {
    RefPtr<Node> c = children_[i];
    c->visit(renderer, toWorld);
  }
}

void Node::draw(Renderer&, const Affine&) {}

// --- Layer, Scene, LayerColor --------------------------------------------------------------------

Layer::Layer() {
  // Position (0, 0) then covers the screen from its corner. The centre anchor below has no effect
  // on the transform until the anchor is no longer ignored.
  ignoreAnchor_ = true;
  anchor_ = Vec2(0.5f, 0.5f);
  // Read once, at construction; a later change of the visible size does not resize the layer.
  contentSize_ = Director::get()->getVisibleSize();
}

RefPtr<Layer> Layer::create() {
  auto l = makeRef<Layer>();
  l->init();
  return l;
}

bool Layer::init() { return true; }

Scene::Scene() {
  ignoreAnchor_ = true;
  anchor_ = Vec2(0.5f, 0.5f);
  contentSize_ = Director::get()->getVisibleSize();
}

RefPtr<Scene> Scene::create() { return makeRef<Scene>(); }

// Created on first use and owned by the scene, but not put into children_, so Node's walks over
// the children do not reach it.
Node* Scene::getSurround() {
  if (!surround_) surround_ = Node::create();
  return surround_.get();
}

RefPtr<LayerColor> LayerColor::create(Color4B color) {
  auto l = makeRef<LayerColor>();
  l->init();
  l->setColor4B(color);
  return l;
}

RefPtr<LayerColor> LayerColor::create(Color4B color, float width, float height) {
  auto l = create(color);
  l->setContentSize(Size(width, height));
  return l;
}

// The fill is kept apart from the node's colour; of those two properties only the opacity enters
// into drawing.
void LayerColor::setColor4B(Color4B c) { fill_ = c; }

// Adding 127 rounds to the nearest step: 200 x 200 is 40000, and 40127 / 255 gives 157 where plain
// division would give 156. Full alpha at full opacity stays 255.
void LayerColor::draw(Renderer& renderer, const Affine& m) {
  // The fill's own alpha times the node's opacity.
  uint8_t a = uint8_t((unsigned(fill_.a) * opacity_ + 127) / 255);
  if (a == 0) return;
  uint32_t rgba = packColor(Color3B{fill_.r, fill_.g, fill_.b}, a);
  float w = contentSize_.width, h = contentSize_.height;
  // Corners are moved to world space here, and the texture coordinates stay zero because the quad
  // is drawn without a texture.
  auto corner = [&](float x, float y) {
    Vec2 p = m.apply({x, y});
    return QuadVertex{p.x, p.y, 0.0f, 0.0f, rgba};
  };
  Quad q{corner(0, 0), corner(w, 0), corner(0, h), corner(w, h)};
  renderer.drawQuads(nullptr, blend_, &q, 1);
}

}  // namespace eng
