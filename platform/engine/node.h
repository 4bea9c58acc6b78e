// The scene graph: Node, Layer and Scene.
//
// A node has a position, anchor point, per-axis scale, rotation (clockwise degrees), content
// size, local z-order, tag, name, visibility, opacity and blend function. Children are kept
// sorted by local z-order; ties keep insertion order. Opacity does NOT cascade: a parent at
// opacity 0 still shows its children. Parents own their children (RefPtr).
//
// Lifecycle: a node is "running" while it is in the running scene. Actions and timers given to
// a node that is not running are kept paused and start when it enters; removing a node from the
// tree (with cleanup, the default) stops its actions and timers and drops its event listeners.
// Removing or adding children while the tree is being walked (from an action callback, a timer or
// a touch handler) is safe: the walk works on a snapshot.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "geometry.h"
#include "ref.h"

namespace eng {

class Action;
class Renderer;
class Scene;
struct NodeActions;

/// A node of the scene graph. Draws nothing itself; sprites, labels etc. derive from it.
class Node : public Ref {
 public:
  Node();
  ~Node() override;

  /// A new empty node at (0, 0) with anchor (0, 0) and content size (0, 0).
  static RefPtr<Node> create();

  // --- tree --------------------------------------------------------------------------------
  /// Adds child with its current local z-order and tag. A child that already has a parent is
  /// ignored (with a diagnostic).
  void addChild(Node* child);
  void addChild(Node* child, int localZOrder);
  void addChild(Node* child, int localZOrder, int tag);
  void addChild(Node* child, int localZOrder, const std::string& name);
  /// Removes a child. cleanup = true stops its actions, timers and listeners (recursively).
  void removeChild(Node* child, bool cleanup = true);
  void removeChildByTag(int tag, bool cleanup = true);
  void removeChildByName(const std::string& name, bool cleanup = true);
  void removeAllChildren(bool cleanup = true);
  /// Removes this node from its parent (no-op without one).
  void removeFromParent(bool cleanup = true);
  /// The first child with this tag / name, or null.
  Node* getChildByTag(int tag) const;
  Node* getChildByName(const std::string& name) const;
  /// Children in drawing order (z-order, then insertion order).
  const std::vector<RefPtr<Node>>& getChildren() const;
  size_t getChildrenCount() const { return children_.size(); }
  Node* getParent() const { return parent_; }
  /// Changes the local z-order; the node moves behind siblings of equal z added before the change.
  void setLocalZOrder(int z);
  int getLocalZOrder() const { return localZOrder_; }

  // --- properties ----------------------------------------------------------------------------
  void setPosition(Vec2 p);
  void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
  Vec2 getPosition() const { return position_; }
  float getPositionX() const { return position_.x; }
  float getPositionY() const { return position_.y; }
  void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
  void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
  /// Position as a fraction of the parent's content size (0..1 each), applied now.
  void setNormalizedPosition(Vec2 p);
  /// Anchor point as a fraction of the content size; (0.5, 0.5) is the centre.
  void setAnchorPoint(Vec2 a);
  Vec2 getAnchorPoint() const { return anchor_; }
  /// Uniform scale (sets both axes).
  void setScale(float s);
  void setScale(float sx, float sy);
  void setScaleX(float sx);
  void setScaleY(float sy);
  /// The x scale (also what getScale returns; equal to y for uniform scales).
  float getScale() const { return scaleX_; }
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  /// Rotation in degrees, clockwise on screen.
  void setRotation(float degrees);
  float getRotation() const { return rotation_; }
  /// Opacity 0..255 of this node's own drawing (does not cascade to children).
  void setOpacity(uint8_t opacity);
  uint8_t getOpacity() const { return opacity_; }
  /// RGB tint of this node's own drawing.
  void setColor(Color3B c);
  Color3B getColor() const { return color_; }
  void setVisible(bool v);
  bool isVisible() const { return visible_; }
  virtual void setContentSize(Size s);
  Size getContentSize() const { return contentSize_; }
  /// Blend function of this node's drawing; default BlendFunc::normal().
  void setBlendFunc(BlendFunc f) { blend_ = f; }
  BlendFunc getBlendFunc() const { return blend_; }
  void setTag(int tag) { tag_ = tag; }
  int getTag() const { return tag_; }
  void setName(const std::string& n) { name_ = n; }
  const std::string& getName() const { return name_; }
  /// When true (Scene and Layer) the anchor is ignored for positioning: position is the
  /// lower-left corner.
  void setIgnoreAnchorPointForPosition(bool ignore);
  bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

  // --- transforms and hit testing -----------------------------------------------------------
  /// Node space -> parent space.
  Affine getNodeToParentTransform() const;
  /// Node space -> world (design-screen) space.
  Affine getNodeToWorldTransform() const;
  Affine getWorldToNodeTransform() const;
  Vec2 convertToNodeSpace(Vec2 worldPoint) const;
  Vec2 convertToWorldSpace(Vec2 nodePoint) const;
  /// The content rectangle (0, 0, w, h) transformed into the parent's space (axis-aligned hull).
  Rect getBoundingBox() const;
  /// The content rectangle transformed into world space (axis-aligned hull).
  Rect getWorldBoundingBox() const;

  // --- actions ------------------------------------------------------------------------------
  /// Starts an action on this node (paused until the node is running). Returns the action.
  Action* runAction(Action* action);
  /// The first running action with this tag, or null.
  Action* getActionByTag(int tag) const;
  void stopActionByTag(int tag);
  void stopAction(Action* action);
  void stopAllActions();
  /// Number of actions of this node that have not finished (children not counted).
  size_t getNumberOfRunningActions() const;
  /// Whether any action of this node has not finished (cheap: no Director, no lookup, and an
  /// inline check for the many nodes that have no actions at all).
  bool hasRunningActions() const { return actionList_ != nullptr && anyActionRunning(); }
  /// The actions of this node that have not finished, in start order.
  std::vector<Action*> getRunningActions() const;

  // --- scheduling ---------------------------------------------------------------------------
  using TimerCallback = std::function<void(float)>;
  /// Repeating keyed timer: first call after `delay` s, then every `interval` s (0 = every
  /// frame); repeat = how many more times after the first (kRepeatForever for endless).
  /// Scheduling an existing key again replaces its interval and keeps it running.
  static constexpr unsigned kRepeatForever = 0xfffffffeu;
  void schedule(const TimerCallback& cb, const std::string& key, float interval = 0.0f,
                unsigned repeat = kRepeatForever, float delay = 0.0f);
  /// One call after `delay` seconds.
  void scheduleOnce(const TimerCallback& cb, const std::string& key, float delay);
  void unschedule(const std::string& key);
  bool isScheduled(const std::string& key) const;
  /// Calls update(dt) once per frame.
  void scheduleUpdate();
  void unscheduleUpdate();
  /// Cancels every timer and the per-frame update of this node.
  void unscheduleAllCallbacks();
  /// Per-frame hook used by scheduleUpdate.
  virtual void update(float dt);

  // --- lifecycle ----------------------------------------------------------------------------
  /// The node (and then its children) entered the running scene: paused actions/timers resume.
  virtual void onEnter();
  /// Called after a scene transition into this node's scene has finished (or at once on a
  /// plain replace / when added to a running parent that has had its own call; a node added
  /// during a fade gets it with the rest of the scene at the fade's end).
  virtual void onEnterTransitionDidFinish();
  /// The node leaves the running scene.
  virtual void onExit();
  /// Stops actions, timers and event listeners of this node and its children.
  virtual void cleanup();
  bool isRunning() const { return running_; }
  /// Pauses / resumes this node's actions, timers and event listeners.
  void pause();
  void resume();

  // --- game speed ---------------------------------------------------------------------------
  /// How fast this node's and its descendants' actions and timers run, relative to its parent:
  /// 1 normal (the default), 0 stand still (touch listeners still answer), 2 twice as fast.
  /// Scales multiply down the tree. A running scene's own scale is played by the Director in
  /// whole frames where it is a whole number (8 runs eight 1/60 s frames a frame, exactly what
  /// eight normal frames would play); see Director::step. Negative values count as 0.
  void setTimeScale(float scale);
  float getTimeScale() const { return timeScale_; }
  /// The product of the scales of this node and its ancestors below the scene (the scene's own
  /// scale is the Director's): what the action manager and the scheduler step it by.
  float timeScaleInScene() const;
  /// True while some node has a scale other than 1 (the frame walk looks scales up only then).
  static bool anyTimeScaled() { return scaledNodes_ > 0; }

  // --- drawing ------------------------------------------------------------------------------
  /// Walks this subtree in drawing order: children with z < 0, this node, the rest.
  virtual void visit(Renderer& renderer, const Affine& parentToWorld);
  /// Draws this node's own content with the given node-to-world transform. Default: nothing.
  virtual void draw(Renderer& renderer, const Affine& nodeToWorld);

  /// Order number from the last drawing walk (larger = drawn later = in front). Used by the
  /// event dispatcher for scene-graph priority.
  uint32_t getDrawOrder() const { return drawOrder_; }

 protected:
  /// Sorts children if needed (stable by z-order).
  void sortChildren() const;
  bool anyActionRunning() const;

  std::string name_;
  Vec2 position_;
  Vec2 anchor_;
  float scaleX_ = 1.0f, scaleY_ = 1.0f;
  float rotation_ = 0.0f;
  Size contentSize_;
  int localZOrder_ = 0;
  int tag_ = -1;
  uint8_t opacity_ = 255;
  Color3B color_;
  bool visible_ = true;
  bool ignoreAnchor_ = false;
  bool running_ = false;
  bool transitionFinished_ = false;  // onEnterTransitionDidFinish has run since the last enter
  BlendFunc blend_ = BlendFunc::normal();
  Node* parent_ = nullptr;
  mutable std::vector<RefPtr<Node>> children_;
  mutable bool childrenDirty_ = false;
  uint64_t orderOfArrival_ = 0;
  uint32_t drawOrder_ = 0;
  // This node's running actions, owned by the action manager (null when it has none).
  NodeActions* actionList_ = nullptr;
  float timeScale_ = 1.0f;
  static int scaledNodes_;  // nodes whose timeScale_ is not 1
  friend class Director;
  friend class ActionManager;
  friend class EventDispatcher;
};

/// A node that fills the screen (content size = visible size) and ignores its anchor.
class Layer : public Node {
 public:
  Layer();
  static RefPtr<Layer> create();
  /// Set-up hook for derived layers; returns false when the layer cannot be set up.
  virtual bool init();
};

/// The root of a screen. Fills the screen and ignores its anchor.
class Scene : public Node {
 public:
  Scene();
  static RefPtr<Scene> create();

  /// Pictures drawn behind the scene across the whole window, where a window wider than the
  /// game shows bars beside it (design units, like the scene; the visible area is where it
  /// always is). The surround is only drawn, never entered: it takes no input and runs no
  /// actions or timers. Created empty on first use; without children the bars stay black.
  Node* getSurround();
  /// The surround, or null when nobody asked for one.
  Node* surroundIfAny() const { return surround_.get(); }

 private:
  RefPtr<Node> surround_;
};

/// A layer filled with one colour (used for shades and panels' backdrops).
class LayerColor : public Layer {
 public:
  /// A coloured rectangle of the given size (default: the visible size).
  static RefPtr<LayerColor> create(Color4B color);
  static RefPtr<LayerColor> create(Color4B color, float width, float height);
  void setColor4B(Color4B c);
  Color4B getColor4B() const { return fill_; }
  void draw(Renderer& renderer, const Affine& nodeToWorld) override;

 private:
  Color4B fill_;
};

}  // namespace eng
