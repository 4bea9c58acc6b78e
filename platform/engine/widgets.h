// Widgets: image button, vertical scroll view and loading bar. (The coloured layer is
// LayerColor in node.h.)
#pragma once

#include <functional>
#include <string>

#include "label.h"
#include "node.h"
#include "sprite.h"

namespace eng {

class TouchListener;

/// Where a widget's picture comes from.
enum class TextureResType { Local, Plist };

/// A button showing a picture (image file or sheet frame). A touch that begins on it and ends on
/// it is a click; while pressed the picture squashes (kSquashX wide, kSquashY high, about its
/// centre), and let go it springs back over kSpringSeconds (an action tagged kSpringTag on the
/// picture). The title shrinks to 0.9 while pressed. Swallows touches by default. A disabled
/// button ignores touches.
class ImageButton : public Node {
 public:
  static RefPtr<ImageButton> create(const std::string& normalImage,
                                    const std::string& selectedImage = "",
                                    const std::string& disabledImage = "",
                                    TextureResType type = TextureResType::Local);
  void addClickEventListener(std::function<void(Node*)> cb) { onClick_ = std::move(cb); }
  /// Replaces the normal picture (the button keeps its size, position and state).
  void loadTextureNormal(const std::string& image, TextureResType type = TextureResType::Local);
  void setSwallowTouches(bool s);
  void setEnabled(bool e) {
    enabled_ = e;
    if (!e) pressed_ = false;
    updateLook();
  }
  bool isEnabled() const { return enabled_; }
  /// Title text drawn centred on the button with the game's bitmap font.
  void setTitleText(const std::string& text);
  const std::string& getTitleText() const { return title_; }
  /// Title height in design units (the bitmap font is scaled to it).
  void setTitleFontSize(float size);
  void setTitleFontName(const std::string& fntFile);
  void setTitleColor(Color3B c);
  Label* getTitleLabel() const { return titleLabel_; }
  Sprite* getRendererNormal() const { return normal_; }
  /// Simulates a click (tests).
  void click();
  void onEnter() override;
  /// True when the world point lies on the button and inside every scroll view around it.
  bool hitTest(Vec2 world) const;

  /// The pressed look and the spring back.
  static constexpr float kSquashX = 1.08f, kSquashY = 0.86f, kSpringSeconds = 0.16f;
  static constexpr int kSpringTag = 0x5b51;
  /// The bitmap font of titles unless setTitleFontName chooses another.
  static constexpr const char* kDefaultTitleFont = "res/assests/score.fnt";

 protected:
  ImageButton();
  /// Shows the picture of the current state (normal / pressed / disabled) and the pressed scale.
  void updateLook();
  void makeTitleLabel();
  void fireClick();
  RefPtr<Sprite> normal_, selected_, disabled_;
  RefPtr<Label> titleLabel_;
  RefPtr<TouchListener> listener_;
  std::function<void(Node*)> onClick_;
  std::string title_, fontName_;
  float fontSize_ = 0.0f;
  Color3B titleColor_;
  bool enabled_ = true, swallow_ = true, pressed_ = false;
  // Inside a scroll view a touch that travels becomes a drag of the view, not a click.
  bool dragged_ = false;
  Vec2 touchStart_;
};

/// A vertical scroll view: a clipping window (its content size) over an inner container that
/// holds the children. Drag scrolls; releasing keeps the flick's speed and slows down (inertia);
/// with bounce on, dragging past an end stretches and springs back; otherwise it stops at the
/// ends. Children added to the scroll view go into the inner container.
///
/// The inner container's y runs from (view height - inner height), content top at the view top
/// (0 %), to 0, content bottom at the view bottom (100 %). The inner container is never smaller
/// than the view. Buttons inside a scroll view hand their touches on to it, so a drag that starts
/// on a button scrolls (and does not click).
class ScrollView : public Node {
 public:
  enum class Direction { Vertical };
  static RefPtr<ScrollView> create();
  void setDirection(Direction d) { direction_ = d; }
  void setContentSize(Size s) override;
  void setInnerContainerSize(Size s);
  Size getInnerContainerSize() const;
  Node* getInnerContainer() const { return inner_; }
  void setBounceEnabled(bool b) { bounce_ = b; }
  bool isBounceEnabled() const { return bounce_; }
  void setInertiaScrollEnabled(bool b) { inertia_ = b; }
  /// Scrolls so that `percent` (0 = top of the content at the top, 100 = bottom at the bottom)
  /// shows, over `seconds`, eased out when attenuated, linear otherwise.
  void scrollToPercentVertical(float percent, float seconds, bool attenuated);
  void jumpToPercentVertical(float percent);
  /// Current vertical percentage (same scale); 0 when the content is no taller than the view.
  float getScrolledPercentVertical() const;
  void addChild(Node* child, int z, int tag);
  void addChild(Node* child);
  void addChild(Node* child, int z);
  void addChild(Node* child, int z, const std::string& name);
  void addScrollChild(Node* child, int z = 0);
  /// True while a touch drags the view, an inertia glide, a spring-back or a timed scroll runs.
  bool isScrolling() const;

  /// Touch handling in world coordinates (used by the view's own listener and by buttons
  /// inside it).
  void handleTouchBegan(Vec2 world);
  void handleTouchMoved(Vec2 world);
  void handleTouchEnded(Vec2 world);

  void update(float dt) override;
  void onEnter() override;
  void visit(Renderer& renderer, const Affine& parentToWorld) override;

 protected:
  ScrollView();
  float minInnerY() const;
  void setInnerY(float y);
  RefPtr<Node> inner_;
  RefPtr<TouchListener> listener_;
  Direction direction_ = Direction::Vertical;
  bool bounce_ = false, inertia_ = true, dragging_ = false, autoScrolling_ = false;
  float velocity_ = 0.0f, autoFrom_ = 0.0f, autoTo_ = 0.0f, autoTime_ = 0.0f, autoElapsed_ = 0.0f;
  bool autoAttenuated_ = false;
  Vec2 lastTouch_;
  /// Distance dragged since the last frame (turned into the release speed).
  float pendingDelta_ = 0.0f;
};

/// A bar picture revealed from one side up to `percent` (0..100, clamped).
class LoadingBar : public Node {
 public:
  enum class Direction { Left, Right };
  static RefPtr<LoadingBar> create(const std::string& textureFile, float percent = 0.0f,
                                   TextureResType type = TextureResType::Local);
  void setPercent(float percent);
  float getPercent() const { return percent_; }
  void setDirection(Direction d) { direction_ = d; }
  Direction getDirection() const { return direction_; }
  void draw(Renderer& renderer, const Affine& nodeToWorld) override;

 protected:
  LoadingBar();
  RefPtr<SpriteFrame> frame_;
  float percent_ = 0.0f;
  Direction direction_ = Direction::Left;
};

}  // namespace eng
