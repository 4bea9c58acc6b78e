// Touch and keyboard input.
//
// One-touch listeners: began returns whether the listener claims the touch; moved and ended go
// only to the listeners that claimed it. A swallowing claimer hides the touch's began from the
// listeners behind it. Listeners are tried front-most first (scene-graph priority: the node
// drawn last comes first; a node's listeners in the order they were added). A listener belongs
// to its node: it is paused while the node is not running and goes away with the node.
// Dispatching can be switched off and on as a whole; a touch that begins while dispatching is
// off is ignored (moves and ends of a touch already claimed are still delivered only if
// dispatching is on at that moment).
#pragma once

#include <functional>
#include <vector>

#include "geometry.h"
#include "ref.h"

namespace eng {

class Node;

/// One finger (or the mouse), in design coordinates, y up.
class Touch {
 public:
  Vec2 getLocation() const { return location_; }
  Vec2 getPreviousLocation() const { return previous_; }
  Vec2 getStartLocation() const { return start_; }
  int getId() const { return id_; }

  Vec2 location_, previous_, start_;
  int id_ = 0;
};

/// Passed to every handler; a handler can stop the event from reaching later listeners.
class Event {
 public:
  void stopPropagation() { stopped_ = true; }
  bool isStopped() const { return stopped_; }
  bool stopped_ = false;
};

/// Key codes the game uses. Desktop: Escape, Backspace and the platform back key send kBack;
/// Return and the keypad's Enter send kKeyEnter. Keys the window itself handles (F11 and
/// Alt+Enter switch full screen) never reach the game.
enum KeyCode : int {
  kKeyNone = 0,
  kKeyBack = 6,
  kKeyPageUp = 22,
  kKeyPageDown = 25,
  kKeyLeft = 26,
  kKeyRight = 27,
  kKeyUp = 28,
  kKeyDown = 29,
  kKeyEnter = 35,
  kKeySpace = 59,
};

class EventListener : public Ref {
 public:
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }
  Node* getNode() const { return node_; }

 protected:
  bool enabled_ = true;
  Node* node_ = nullptr;
  bool removed_ = false;
  bool paused_ = false;  // its node is paused (Node::pause) or has left the running scene
  friend class EventDispatcher;
};

class TouchListener : public EventListener {
 public:
  static RefPtr<TouchListener> create();
  /// Claim-or-not handler; without one the listener never claims.
  std::function<bool(Touch*, Event*)> onTouchBegan;
  std::function<void(Touch*, Event*)> onTouchMoved;
  std::function<void(Touch*, Event*)> onTouchEnded;
  std::function<void(Touch*, Event*)> onTouchCancelled;
  void setSwallowTouches(bool s) { swallow_ = s; }
  bool isSwallowTouches() const { return swallow_; }
  /// Hears the start of every touch even while dispatching is switched off (a tap that skips a
  /// show playing with input off). While it is off such a listener gets only onTouchBegan, and
  /// what it answers claims nothing.
  void setHeardWhileDisabled(bool h) { heardWhileDisabled_ = h; }

 private:
  bool swallow_ = false;
  bool heardWhileDisabled_ = false;
  bool claimed_ = false;
  friend class EventDispatcher;
};

class KeyboardListener : public EventListener {
 public:
  static RefPtr<KeyboardListener> create();
  std::function<void(int keyCode, Event*)> onKeyPressed;
  std::function<void(int keyCode, Event*)> onKeyReleased;
};

/// The mouse wheel (or a touchpad's two-finger scroll): `lines` up (positive) or down
/// (negative), in wheel notches; fractions come from smooth-scrolling devices.
class MouseListener : public EventListener {
 public:
  static RefPtr<MouseListener> create();
  std::function<void(float lines, Event*)> onScroll;
};

/// The one dispatcher, owned by the Director.
class EventDispatcher {
 public:
  /// Registers a listener at the node's scene-graph priority.
  void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
  void removeEventListener(EventListener* listener);
  /// Removes every listener of this node (not of its children).
  void removeEventListenersForTarget(Node* node);
  void pauseEventListenersForTarget(Node* node);
  void resumeEventListenersForTarget(Node* node);
  /// Switches all dispatching off or on.
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }

  // Fed by the backends (design coordinates).
  void dispatchTouchBegan(int id, Vec2 p);
  void dispatchTouchMoved(int id, Vec2 p);
  void dispatchTouchEnded(int id, Vec2 p);
  void dispatchTouchCancelled(int id, Vec2 p);
  void dispatchKey(int keyCode, bool pressed);
  void dispatchScroll(float lines);
  /// True while a touch is down (began and not yet ended or cancelled).
  bool isTouchActive() const { return touchActive_; }

  /// Number of listeners registered (for tests).
  size_t listenerCount() const { return listeners_.size(); }

 private:
  /// Live listeners of the given kind, front-most node first (scene-graph order of the running
  /// scene computed afresh), as owning handles so handlers may remove them safely.
  template <class L>
  std::vector<RefPtr<L>> sortedListeners() const;
  static bool isLive(const EventListener* l);
  /// Numbers the running scene's nodes in drawing order (hidden ones too) into drawOrder_.
  static void numberSceneGraph(Node* n, uint32_t& counter);
  void purge();
  using TouchHandler = std::function<void(Touch*, Event*)> TouchListener::*;
  /// Hands the current touch to each live listener of `to` that has the handler, in order,
  /// until one stops the event.
  void deliver(const std::vector<RefPtr<TouchListener>>& to, TouchHandler handler);
  /// Ends the touch (lifted or cancelled) and tells its claimers through `handler`.
  void finishTouch(int id, Vec2 p, TouchHandler handler);
  std::vector<RefPtr<EventListener>> listeners_;
  int dispatching_ = 0;
  bool enabled_ = true;
  Touch touch_;
  bool touchActive_ = false;
  std::vector<RefPtr<TouchListener>> claimers_;
};

}  // namespace eng
