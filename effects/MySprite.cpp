// The candy sprite: its cell, and the touch that picks it as the first candy of a swipe.

#include "effects/MySprite.h"

#include <set>

#include "engine/director.h"
#include "engine/files.h"

// One set of hooks serves all candy sprites. The pointers start out null, so each is tested before
// it is called.
MySprite::BoardHooks MySprite::boardHooks;

MySprite::~MySprite() = default;

eng::RefPtr<MySprite> MySprite::createWithFrameCache(const std::string& frameName) {
  eng::SpriteFrame* frame = eng::SpriteFrameCache::get()->getSpriteFrameByName(frameName);
  if (!frame) return nullptr;
  eng::RefPtr<MySprite> sprite(new MySprite());
  if (!sprite->initWithSpriteFrame(frame)) return nullptr;
  sprite->addEvents();
  return sprite;
}

eng::RefPtr<MySprite> MySprite::createOrEmpty(const std::string& frameName) {
  if (eng::RefPtr<MySprite> sprite = createWithFrameCache(frameName)) return sprite;
  static std::set<std::string> reported;
  // insert reports true only for a name not yet in the set, which lives as long as the program.
  if (reported.insert(frameName).second)
    eng::logError("candy frame missing: " + frameName + " (the candy plays on without a picture)");
  eng::RefPtr<MySprite> empty(new MySprite());
  empty->addEvents();
  return empty;
}

// The cell and tag are stored even when no hook can supply a position.
void MySprite::initOptions(int kind, int row, int column) {
  if (boardHooks.cellCentre) setPosition(boardHooks.cellCentre(row, column));
  cellRow = row;
  cellColumn = column;
  setTag(kind);
}

void MySprite::addEvents() {
  if (listener_) return;  // one listener per sprite
  listener_ = eng::TouchListener::create();
  listener_->setSwallowTouches(false);
  listener_->onTouchBegan = [this](eng::Touch* touch, eng::Event*) {
    // Tested before the bounding box, so while the board takes no touches the sprite claims even
    // those that land elsewhere.
    if (boardHooks.takesTouches && !boardHooks.takesTouches()) return true;
    // The bounding box is in the parent's space; the touch is on the screen.
    eng::Vec2 p = touch->getLocation();
    // With an unscaled, unrotated parent at (100, 50), a touch at (120, 80) is tested as (20, 30).
    if (getParent()) p = getParent()->convertToNodeSpace(p);
    if (!getBoundingBox().containsPoint(p)) return false;
    // Hands over the addresses of this sprite's own fields, so whoever keeps them sees later
    // initOptions changes and must drop them before the sprite dies. A refused selection still
    // claims the touch but doesn't light the sprite.
    if (!boardHooks.selectCell || !boardHooks.selectCell(&cellRow, &cellColumn)) return true;
    setBlendFunc(eng::BlendFunc::additive());
    return true;
  };
  // Runs for claimed touches whether or not they lit the sprite, and simply sets the normal blend
  // again.
  auto unlight = [this](eng::Touch*, eng::Event*) { setBlendFunc(eng::BlendFunc::normal()); };
  listener_->onTouchMoved = unlight;
  listener_->onTouchEnded = unlight;
  listener_->onTouchCancelled = unlight;
  eng::Director::get()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_,
                                                                                     this);
}
