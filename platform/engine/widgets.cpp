// Image button, vertical scroll view and loading bar.
#include "widgets.h"

#include <algorithm>
#include <cmath>

#include "actions.h"
#include "director.h"
#include "events.h"
#include "files.h"
#include "renderer.h"

namespace eng {

namespace {

// The walk starts at the node itself, so one hidden ancestor is enough to make a node ignore new
// touches.
bool visibleChain(const Node* n) {
  for (; n; n = n->getParent())
    if (!n->isVisible()) return false;
  return true;
}

// Starts at the parent and returns the nearest enclosing view. Children of a view sit under its
// inner node, so the view is at least two levels above them.
ScrollView* scrollParentOf(const Node* n) {
  for (Node* p = n->getParent(); p; p = p->getParent())
    if (auto* sv = dynamic_cast<ScrollView*>(p)) return sv;
  return nullptr;
}

// A fresh touch listener for a node entering the scene. The one it had before is dropped first:
// a node that left with cleanup has lost it already, one that left without cleanup still has it.
RefPtr<TouchListener> freshListener(RefPtr<TouchListener>& old) {
  if (old) Director::get()->getEventDispatcher()->removeEventListener(old);
  return TouchListener::create();
}

// Local names an image file; any other type names a sprite frame.
RefPtr<Sprite> picture(const std::string& name, TextureResType type) {
  return type == TextureResType::Local ? Sprite::create(name)
                                       : Sprite::createWithSpriteFrameName(name);
}

// How far (design units) a finger may travel on a button inside a scroll view before the touch
// counts as a drag of the view.
constexpr float kDragSlop = 10.0f;
// Below this speed (design units per second) a glide stops.
constexpr float kMinGlideSpeed = 30.0f;

}  // namespace

// --- ImageButton ---------------------------------------------------------------------------

ImageButton::ImageButton() { anchor_ = Vec2(0.5f, 0.5f); }

// The normal picture fixes the button's size, and the optional pictures are centred on it whatever
// their own size. An empty name leaves that picture null, and updateLook() then falls back to the
// normal one.
RefPtr<ImageButton> ImageButton::create(const std::string& normalImage,
                                        const std::string& selectedImage,
                                        const std::string& disabledImage, TextureResType type) {
  RefPtr<ImageButton> b(new ImageButton());
  b->normal_ = picture(normalImage, type);
  Size size = b->normal_->getContentSize();
  b->setContentSize(size);
  Vec2 centre(size.width * 0.5f, size.height * 0.5f);
  b->normal_->setPosition(centre);
  b->Node::addChild(b->normal_);
  if (!selectedImage.empty()) {
    b->selected_ = picture(selectedImage, type);
    b->selected_->setPosition(centre);
    b->Node::addChild(b->selected_);
  }
  if (!disabledImage.empty()) {
    b->disabled_ = picture(disabledImage, type);
    b->disabled_->setPosition(centre);
    b->Node::addChild(b->disabled_);
  }
  b->updateLook();
  return b;
}

// The content size is left alone: the new picture is centred in the old area, so the touch area
// and the title stay where they were. Being added after the other pictures does no harm, as
// updateLook() shows one picture at a time.
void ImageButton::loadTextureNormal(const std::string& image, TextureResType type) {
  RefPtr<Sprite> next = picture(image, type);
  next->setPosition(contentSize_.width * 0.5f, contentSize_.height * 0.5f);
  if (normal_) removeChild(normal_);
  normal_ = next;
  Node::addChild(normal_);
  updateLook();
}

// Derives the whole look from enabled_, pressed_ and the pictures present, so code that changes
// one of these calls it afterwards. Disabled wins over pressed.
void ImageButton::updateLook() {
  if (!normal_) return;
  Sprite* shown = normal_;
  if (!enabled_ && disabled_)
    shown = disabled_;
  else if (pressed_ && selected_)
    shown = selected_;
  // This factor shrinks the title only; the picture has its own squash below.
  const float scale = pressed_ ? 0.9f : 1.0f;
  for (Sprite* s : {normal_.get(), selected_.get(), disabled_.get()}) {
    if (!s) continue;
    // Must be read before the scale is set below, since the scale itself is the only record that
    // this picture was squashed.
    const bool wasSquashed = s->getScaleY() < s->getScaleX();
    // A spring still running would go on writing the scale over the value chosen here.
    s->stopActionByTag(kSpringTag);
    s->setVisible(s == shown);
    if (s == shown && pressed_) {
      // Pressed, the picture squashes: wider and flatter, about its centre.
      s->setScale(kSquashX, kSquashY);
    } else if (s == shown && wasSquashed) {
      // Let go, it springs back through a small stretch.
      s->runAction(act::tagged(act::sequence({act::scaleTo(kSpringSeconds * 0.5f, 0.95f, 1.05f),
                                              act::scaleTo(kSpringSeconds * 0.5f, 1.0f)}),
                               kSpringTag));
    } else {
      s->setScale(1.0f);
    }
  }
  if (titleLabel_) {
    BitmapFont* f = titleLabel_->getFont();
    // A size of 0 means the font's own size. Size 30 with a line height of 40 gives 0.75, and
    // 0.675 while pressed.
    float fontScale =
        (fontSize_ > 0.0f && f && f->lineHeight() > 0) ? fontSize_ / float(f->lineHeight()) : 1.0f;
    titleLabel_->setScale(fontScale * scale);
  }
}

// The flag is kept as well as passed on, because onEnter() makes a new listener each time and sets
// it from swallow_.
void ImageButton::setSwallowTouches(bool s) {
  swallow_ = s;
  if (listener_) listener_->setSwallowTouches(s);
}

// Builds the label anew from the stored font, text and colour, so these can be set in any order
// before it exists. The closing updateLook() gives the new label its scale.
void ImageButton::makeTitleLabel() {
  if (titleLabel_) {
    removeChild(titleLabel_);
    titleLabel_.reset();
  }
  titleLabel_ = Label::createWithBMFont(fontName_.empty() ? kDefaultTitleFont : fontName_, title_,
                                        TextAlign::Center);
  titleLabel_->setPosition(contentSize_.width * 0.5f, contentSize_.height * 0.5f);
  titleLabel_->setColor(titleColor_);
  Node::addChild(titleLabel_, 1);
  updateLook();
}

void ImageButton::setTitleText(const std::string& text) {
  title_ = text;
  if (titleLabel_)
    titleLabel_->setString(text);
  else
    makeTitleLabel();
}

// Zero, negative and NaN sizes all become 0, which updateLook() takes as the font's own size.
void ImageButton::setTitleFontSize(float size) {
  fontSize_ = size > 0.0f ? size : 0.0f;
  updateLook();
}

// Without a label the name is only stored, and the first setTitleText() uses it.
void ImageButton::setTitleFontName(const std::string& fntFile) {
  if (fntFile == fontName_) return;
  fontName_ = fntFile;
  if (titleLabel_) makeTitleLabel();
}

void ImageButton::setTitleColor(Color3B c) {
  titleColor_ = c;
  if (titleLabel_) titleLabel_->setColor(c);
}

// The test is made in the button's own space, so its scale and rotation count. The point must also
// lie in every enclosing scroll view, because parts scrolled out of a view are clipped and must
// not react.
bool ImageButton::hitTest(Vec2 world) const {
  Vec2 local = convertToNodeSpace(world);
  if (!Rect(0, 0, contentSize_.width, contentSize_.height).containsPoint(local)) return false;
  for (Node* p = getParent(); p; p = p->getParent())
    if (auto* sv = dynamic_cast<ScrollView*>(p))
      if (!sv->getWorldBoundingBox().containsPoint(world)) return false;
  return true;
}

void ImageButton::fireClick() {
  RefPtr<ImageButton> keep(this);  // the handler may remove the button (or its whole scene)
  // Calls a copy, so a handler that assigns onClick_ does not destroy the function while it runs.
  auto cb = onClick_;
  if (cb) cb(this);
}

// A click from code: it needs only enabled_, with no check of visibility or of being in a running
// scene.
void ImageButton::click() {
  if (enabled_) fireClick();
}

void ImageButton::onEnter() {
  Node::onEnter();
  listener_ = freshListener(listener_);
  listener_->setSwallowTouches(swallow_);
  listener_->onTouchBegan = [this](Touch* t, Event*) {
    if (!enabled_ || !isRunning() || !visibleChain(this)) return false;
    Vec2 p = t->getLocation();
    if (!hitTest(p)) return false;
    pressed_ = true;
    dragged_ = false;
    touchStart_ = p;
    updateLook();
    // The enclosing view gets the same touch, so a drag that starts on a button still scrolls it.
    if (ScrollView* sv = scrollParentOf(this)) sv->handleTouchBegan(p);
    return true;
  };
  listener_->onTouchMoved = [this](Touch* t, Event*) {
    Vec2 p = t->getLocation();
    if (ScrollView* sv = scrollParentOf(this)) {
      sv->handleTouchMoved(p);
      // Stays set until the next touch begins, so returning to the start does not make it a click
      // again. A move of (6, 8) is exactly 10 long and still a click; (6, 9) is a drag.
      if (p.distance(touchStart_) > kDragSlop) dragged_ = true;
    }
    pressed_ = enabled_ && !dragged_ && hitTest(p);
    updateLook();
  };
  listener_->onTouchEnded = [this](Touch* t, Event*) {
    Vec2 p = t->getLocation();
    // Decided before the view handles the release, which may move the content and the button with
    // it.
    bool clicked = enabled_ && !dragged_ && hitTest(p);
    pressed_ = false;
    updateLook();
    if (ScrollView* sv = scrollParentOf(this)) sv->handleTouchEnded(p);
    // Comes last because the handler may remove the button; no member is used after it.
    if (clicked) fireClick();
  };
  listener_->onTouchCancelled = [this](Touch* t, Event*) {
    pressed_ = false;
    updateLook();
    // The view must be told as well, or it would stay in its dragging state.
    if (ScrollView* sv = scrollParentOf(this)) sv->handleTouchEnded(t->getLocation());
  };
  Director::get()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_, this);
}

// --- ScrollView ----------------------------------------------------------------------------

ScrollView::ScrollView() {
  inner_ = Node::create();
  // The qualified call is needed: this class's own addChild() would put the node inside itself.
  Node::addChild(inner_);
}

RefPtr<ScrollView> ScrollView::create() { return RefPtr<ScrollView>(new ScrollView()); }

// The inner node's lowest resting y, where the content's top meets the view's top; at 0 the
// bottoms meet. A view 400 high with content 1000 high gives -600.
float ScrollView::minInnerY() const {
  return contentSize_.height - inner_->getContentSize().height;
}

void ScrollView::setInnerY(float y) { inner_->setPosition(0.0f, y); }

// Passing the inner size through again raises it to the new view size where needed, and also
// returns the scroll position to the top.
void ScrollView::setContentSize(Size s) {
  Node::setContentSize(s);
  if (inner_) setInnerContainerSize(inner_->getContentSize());
}

// The inner size is never below the view's, which keeps minInnerY() at or below 0. The std::clamp
// calls in this class rely on that, as their lower bound must not exceed the upper.
void ScrollView::setInnerContainerSize(Size s) {
  s.width = std::max(s.width, contentSize_.width);
  s.height = std::max(s.height, contentSize_.height);
  inner_->setContentSize(s);
  setInnerY(minInnerY());  // content top at the view top
  velocity_ = 0.0f;
  autoScrolling_ = false;
}

Size ScrollView::getInnerContainerSize() const { return inner_->getContentSize(); }

// This and the overloads below put children in the inner node, so they move with the scrolling.
void ScrollView::addChild(Node* child, int z, int tag) { inner_->addChild(child, z, tag); }
void ScrollView::addChild(Node* child) { inner_->addChild(child); }
void ScrollView::addChild(Node* child, int z) { inner_->addChild(child, z); }
void ScrollView::addChild(Node* child, int z, const std::string& name) {
  inner_->addChild(child, z, name);
}
void ScrollView::addScrollChild(Node* child, int z) { inner_->addChild(child, z); }

static float clampPercent(float percent) {
  if (!(percent >= 0.0f)) return 0.0f;  // also NaN
  return std::min(percent, 100.0f);
}

void ScrollView::jumpToPercentVertical(float percent) {
  autoScrolling_ = false;
  velocity_ = 0.0f;
  // 0 is the top and 100 the bottom: with minInnerY() at -600, 25 percent gives y = -450.
  setInnerY(minInnerY() * (1.0f - clampPercent(percent) / 100.0f));
}

// Only records the movement; update() carries it out. A time that is zero, negative or NaN jumps
// at once, which also keeps update() from dividing by zero.
void ScrollView::scrollToPercentVertical(float percent, float seconds, bool attenuated) {
  if (!(seconds > 0.0f)) {
    jumpToPercentVertical(percent);
    return;
  }
  autoFrom_ = inner_->getPositionY();
  autoTo_ = minInnerY() * (1.0f - clampPercent(percent) / 100.0f);
  autoTime_ = seconds;
  autoElapsed_ = 0.0f;
  autoAttenuated_ = attenuated;
  autoScrolling_ = true;
  velocity_ = 0.0f;
}

float ScrollView::getScrolledPercentVertical() const {
  float minY = minInnerY();
  if (minY >= 0.0f) return 0.0f;  // nothing to scroll
  // The inverse of the jump formula: -450 of -600 gives 25. The result is not clamped, so content
  // pulled past the bottom to y = 60 reads 110.
  return (1.0f - inner_->getPositionY() / minY) * 100.0f;
}

bool ScrollView::isScrolling() const {
  float y = inner_->getPositionY();
  // Content past an end counts as scrolling even at zero speed, since update() still has to bring
  // it back.
  return dragging_ || autoScrolling_ || velocity_ != 0.0f || y > 0.0f || y < minInnerY();
}

void ScrollView::handleTouchBegan(Vec2 world) {
  dragging_ = true;
  autoScrolling_ = false;
  velocity_ = 0.0f;
  pendingDelta_ = 0.0f;
  lastTouch_ = world;
}

void ScrollView::handleTouchMoved(Vec2 world) {
  if (!dragging_) return;
  // Both points are converted by the view, which stays put while the inner node moves. In a view
  // drawn at double scale, 20 world units become 10 here.
  float dy = convertToNodeSpace(world).y - convertToNodeSpace(lastTouch_).y;
  lastTouch_ = world;
  const float y = inner_->getPositionY(), minY = minInnerY();
  float ny;
  if (bounce_) {
    // Past an end the content follows the finger at half speed, at most half a view far.
    bool outside = y + dy > 0.0f || y + dy < minY;
    // The test uses the place the full step would reach: from y = -10 a step of 30 would end at
    // 20, so only 15 is applied and y becomes 5.
    ny = y + (outside ? dy * 0.5f : dy);
    float stretch = contentSize_.height * 0.5f;
    ny = std::clamp(ny, minY - stretch, stretch);
  } else {
    ny = std::clamp(y + dy, minY, 0.0f);
  }
  // Sums the distance the content really moved, after damping and clamping, until update() turns
  // it into a speed. Several moves may arrive in one frame.
  pendingDelta_ += ny - y;
  setInnerY(ny);
}

void ScrollView::handleTouchEnded(Vec2 world) {
  if (!dragging_) return;
  // The last movement must be applied while dragging_ is still true, as handleTouchMoved() ignores
  // it otherwise.
  handleTouchMoved(world);
  dragging_ = false;
  // Movement since the last frame counts into the release speed; a finger that rested before
  // lifting leaves (almost) none.
  if (pendingDelta_ != 0.0f)
    velocity_ = velocity_ * 0.5f + (pendingDelta_ / Director::kFrameSeconds) * 0.5f;
  if (!inertia_ || std::fabs(velocity_) < kMinGlideSpeed) velocity_ = 0.0f;
  pendingDelta_ = 0.0f;
}

void ScrollView::update(float dt) {
  // The drag branch divides by dt.
  if (dt <= 0.0f) return;
  const float frames = dt / Director::kFrameSeconds;
  if (dragging_) {
    // Release speed: the drag's speed, smoothed over the last frames.
    velocity_ = velocity_ * 0.5f + (pendingDelta_ / dt) * 0.5f;
    pendingDelta_ = 0.0f;
    return;
  }
  const float minY = minInnerY();
  float y = inner_->getPositionY();
  if (autoScrolling_) {
    autoElapsed_ += dt;
    // Whole frames: the last one lands exactly on the target despite float sums.
    float t = autoTime_ - autoElapsed_ < 1e-4f ? 1.0f : autoElapsed_ / autoTime_;
    // Attenuated scrolling starts fast and slows down: at half the time it has covered about 97
    // percent of the way.
    float e = autoAttenuated_ ? 1.0f - std::pow(1.0f - t, 5.0f) : t;
    setInnerY(autoFrom_ + (autoTo_ - autoFrom_) * e);
    if (t >= 1.0f) autoScrolling_ = false;
    return;
  }
  if (y > 0.0f || y < minY) {
    float target = y > 0.0f ? 0.0f : minY;
    if (!bounce_) {
      setInnerY(target);
      velocity_ = 0.0f;
      return;
    }
    // Past an end: the glide dies quickly and the content springs back.
    y += velocity_ * dt;
    // Factors are given per frame and raised to the number of frames passed, so a long step decays
    // as much as several short ones.
    velocity_ *= std::pow(0.5f, frames);
    y = target + (y - target) * std::pow(0.8f, frames);
    // The gap shrinks to 80 percent per frame (100, 80, 64) and would never quite close, so the
    // last half unit is snapped.
    if (std::fabs(y - target) < 0.5f && std::fabs(velocity_) < kMinGlideSpeed) {
      y = target;
      velocity_ = 0.0f;
    }
    setInnerY(y);
    return;
  }
  if (velocity_ != 0.0f) {
    y += velocity_ * dt;
    velocity_ *= std::pow(0.95f, frames);
    if (std::fabs(velocity_) < kMinGlideSpeed) velocity_ = 0.0f;
    // With bounce on, the glide may cross the end here; the branch above takes over on the next
    // update.
    if (!bounce_ && (y > 0.0f || y < minY)) {
      y = std::clamp(y, minY, 0.0f);
      velocity_ = 0.0f;
    }
    setInnerY(y);
  }
}

void ScrollView::onEnter() {
  Node::onEnter();
  listener_ = freshListener(listener_);
  listener_->setSwallowTouches(true);
  listener_->onTouchBegan = [this](Touch* t, Event*) {
    if (!isRunning() || !visibleChain(this)) return false;
    if (!getWorldBoundingBox().containsPoint(t->getLocation())) return false;
    handleTouchBegan(t->getLocation());
    return true;
  };
  listener_->onTouchMoved = [this](Touch* t, Event*) { handleTouchMoved(t->getLocation()); };
  listener_->onTouchEnded = [this](Touch* t, Event*) { handleTouchEnded(t->getLocation()); };
  listener_->onTouchCancelled = [this](Touch* t, Event*) { handleTouchEnded(t->getLocation()); };
  Director::get()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_, this);
  // Release speed, gliding, springing back and timed scrolling all happen in update().
  scheduleUpdate();
}

void ScrollView::visit(Renderer& renderer, const Affine& parentToWorld) {
  if (!visible_) return;
  // The children show only inside the view's rectangle.
  const Affine world = parentToWorld * getNodeToParentTransform();
  const float w = contentSize_.width, h = contentSize_.height;
  // Transforming all four corners lets the mask follow a rotated or scaled view.
  Vec2 bl = world.apply(Vec2(0, 0)), br = world.apply(Vec2(w, 0));
  Vec2 tl = world.apply(Vec2(0, h)), tr = world.apply(Vec2(w, h));
  const uint32_t white = 0xffffffffu;
  Quad mask{{bl.x, bl.y, 0, 1, white},
            {br.x, br.y, 1, 1, white},
            {tl.x, tl.y, 0, 0, white},
            {tr.x, tr.y, 1, 0, white}};
  // The order matters: the mask goes into the stencil first, then the children are drawn against
  // it, then the stencil is ended.
  renderer.beginStencil(false, 1.0f);
  renderer.drawQuads(nullptr, BlendFunc::normal(), &mask, 1);
  renderer.beginClippedContent();
  Node::visit(renderer, parentToWorld);
  renderer.endStencil();
}

// --- LoadingBar ----------------------------------------------------------------------------

LoadingBar::LoadingBar() { anchor_ = Vec2(0.5f, 0.5f); }

// When the picture is missing frame_ stays null: the bar is still returned, but gets no size and
// draws nothing.
RefPtr<LoadingBar> LoadingBar::create(const std::string& textureFile, float percent,
                                      TextureResType type) {
  RefPtr<LoadingBar> bar(new LoadingBar());
  if (type == TextureResType::Local) {
    if (Texture* t = TextureCache::get()->addImage(textureFile))  // logs when missing
      bar->frame_ = SpriteFrame::create(t, Rect(0, 0, float(t->getWidth()), float(t->getHeight())),
                                        false, Vec2(), t->getContentSize());
  } else {
    bar->frame_ = SpriteFrameCache::get()->getSpriteFrameByName(textureFile);
    if (!bar->frame_) logError("loading bar: sprite frame '" + textureFile + "' not found");
  }
  if (bar->frame_) bar->setContentSize(bar->frame_->getOriginalSize());
  bar->setPercent(percent);
  return bar;
}

void LoadingBar::setPercent(float percent) { percent_ = clampPercent(percent); }

void LoadingBar::draw(Renderer& renderer, const Affine& m) {
  if (!frame_ || !frame_->getTexture() || percent_ <= 0.0f) return;
  Quad q = frame_->localQuad();
  const float W = frame_->getOriginalSize().width;
  const float shown = W * percent_ / 100.0f;
  // The visible span in picture units: at width 200 and 25 percent it is 0 to 50 for Left,
  // otherwise 150 to 200.
  const float lo = direction_ == Direction::Left ? 0.0f : W - shown;
  const float hi = direction_ == Direction::Left ? shown : W;
  const float x0 = q.bl.x, x1 = q.br.x;
  if (x1 <= x0) return;
  // The quad may cover only part of the original width, so the span is turned into fractions of
  // the quad. With a quad from 20 to 180, a span of 0 to 50 gives 0 to 0.1875.
  const float f0 = std::clamp((lo - x0) / (x1 - x0), 0.0f, 1.0f);
  const float f1 = std::clamp((hi - x0) / (x1 - x0), 0.0f, 1.0f);
  // The span lies wholly in the empty margin beside the quad.
  if (f1 <= f0) return;
  // Cut along the picture's bottom and top edges; the corners carry their texture
  // coordinates, so rotated frames crop correctly too.
  auto lerp = [](const QuadVertex& a, const QuadVertex& b, float f) {
    return QuadVertex{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.u + (b.u - a.u) * f,
                      a.v + (b.v - a.v) * f, a.rgba};
  };
  Quad c{lerp(q.bl, q.br, f0), lerp(q.bl, q.br, f1), lerp(q.tl, q.tr, f0), lerp(q.tl, q.tr, f1)};
  const Size os = frame_->getOriginalSize();
  // The cut was made in the picture's original size; this stretches it to the bar's content size.
  const float sx = os.width > 0 ? contentSize_.width / os.width : 1.0f;
  const float sy = os.height > 0 ? contentSize_.height / os.height : 1.0f;
  const uint32_t rgba = packColor(color_, opacity_);
  for (QuadVertex* v : {&c.bl, &c.br, &c.tl, &c.tr}) {
    Vec2 p = m.apply(Vec2(v->x * sx, v->y * sy));
    v->x = p.x;
    v->y = p.y;
    v->rgba = rgba;
  }
  renderer.drawQuads(frame_->getTexture(), blend_, &c, 1);
}

}  // namespace eng
