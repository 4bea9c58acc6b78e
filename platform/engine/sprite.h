// Sprites, sprite-sheet frames and frame animations.
//
// Sheets are XML property lists in the layout common texture packers write (formats 2 and 3:
// frame rectangle, offset, rotated flag, source size), loaded into the sprite-frame cache with
// their PNG page. A rotated frame is stored turned 90 degrees clockwise in the page; a trimmed
// frame draws at its offset inside its source size. A sprite's content size is the frame's
// source (untrimmed) size.
//
// A sprite asked for a missing image file or a missing frame is an empty sprite (no texture,
// content size 0, draws nothing), and one stderr line names what is missing.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "node.h"
#include "renderer.h"
#include "texture.h"

namespace eng {

class SpriteFrame : public Ref {
 public:
  static RefPtr<SpriteFrame> create(Texture* texture, Rect rectInPixels, bool rotated,
                                    Vec2 offset, Size originalSize);
  Texture* getTexture() const { return texture_; }
  /// Rectangle in the page, in pixels, as stored (rotated frames: width/height of the
  /// unrotated picture, occupying height x width in the page).
  Rect getRect() const { return rect_; }
  bool isRotated() const { return rotated_; }
  /// Offset of the trimmed picture's centre from the source centre (y up).
  Vec2 getOffset() const { return offset_; }
  /// Untrimmed size.
  Size getOriginalSize() const { return originalSize_; }
  /// The frame's quad in node space: the trimmed picture placed at its offset inside the
  /// (0, 0, original width, original height) box, with its texture coordinates; colour white.
  /// Flipping mirrors the picture (and its offset) inside the box.
  Quad localQuad(bool flipX = false, bool flipY = false) const;

 private:
  RefPtr<Texture> texture_;
  Rect rect_;
  bool rotated_ = false;
  Vec2 offset_;
  Size originalSize_;
};

class SpriteFrameCache {
 public:
  static SpriteFrameCache* get();
  /// Loads every frame of a sheet (.plist, its page PNG named in the plist's metadata or next
  /// to it). False, with one stderr line, when the file is missing or malformed. A frame whose
  /// rectangle is unreadable or reaches outside the page is skipped (one line each). Loading a
  /// sheet already loaded does nothing and answers true.
  bool addSpriteFramesWithFile(const std::string& plist);
  /// The frame, or null.
  SpriteFrame* getSpriteFrameByName(const std::string& name) const;
  void addSpriteFrame(SpriteFrame* frame, const std::string& name);
  /// Forgets every frame (and which sheets were loaded).
  void removeAll();
  size_t count() const { return frames_.size(); }
  /// The names of every frame in the cache, sorted (tools and tests).
  std::vector<std::string> getFrameNames() const;

 private:
  std::unordered_map<std::string, RefPtr<SpriteFrame>> frames_;
  // Full paths of the sheets loaded: loading one again (an animation file naming its sheet)
  // is free.
  std::unordered_set<std::string> loadedSheets_;
};

/// A textured quad node.
class Sprite : public Node {
 public:
  Sprite();
  ~Sprite() override;
  /// Sprites alive in the process (leak checks in tests and benchmarks).
  static size_t liveCount();
  /// From an image file (resolved through the search paths). Never null (see above).
  static RefPtr<Sprite> create(const std::string& fileName);
  /// From a sprite-sheet frame name. Never null (see above).
  static RefPtr<Sprite> createWithSpriteFrameName(const std::string& frameName);
  static RefPtr<Sprite> createWithSpriteFrame(SpriteFrame* frame);
  /// An empty sprite (no texture).
  static RefPtr<Sprite> createEmpty();

  /// Set-up helpers for derived classes; false when the file / frame is missing.
  bool initWithFile(const std::string& fileName);
  bool initWithSpriteFrameName(const std::string& frameName);
  bool initWithSpriteFrame(SpriteFrame* frame);

  void setSpriteFrame(SpriteFrame* frame);
  /// Changes the frame by name; a missing name keeps the current frame (one stderr line).
  void setSpriteFrame(const std::string& frameName);
  SpriteFrame* getSpriteFrame() const { return frame_; }
  Texture* getTexture() const { return frame_ ? frame_->getTexture() : nullptr; }
  void setFlippedX(bool f) { flipX_ = f; }
  void setFlippedY(bool f) { flipY_ = f; }

  void draw(Renderer& renderer, const Affine& nodeToWorld) override;
  /// The quad this sprite would draw with the transform (for renderers and tests).
  Quad makeQuad(const Affine& nodeToWorld) const;

 protected:
  RefPtr<SpriteFrame> frame_;
  bool flipX_ = false, flipY_ = false;

 private:
  const Quad& nodeQuad() const;
  // nodeQuad()'s last answer and what it was made from (no frame: not made yet, or empty).
  mutable Quad nodeQuad_{};
  mutable RefPtr<SpriteFrame> nodeQuadFrame_;
  mutable Size nodeQuadSize_;
  mutable bool nodeQuadFlipX_ = false, nodeQuadFlipY_ = false;
};

/// A named frame animation: frames shown in turn, `delayPerUnit` seconds each.
class Animation : public Ref {
 public:
  static RefPtr<Animation> create(const std::vector<RefPtr<SpriteFrame>>& frames,
                                  float delayPerUnit, unsigned loops = 1);
  const std::vector<RefPtr<SpriteFrame>>& getFrames() const { return frames_; }
  float getDelayPerUnit() const { return delay_; }
  unsigned getLoops() const { return loops_; }
  void setLoops(unsigned l) { loops_ = l; }
  void setRestoreOriginalFrame(bool r) { restore_ = r; }
  bool getRestoreOriginalFrame() const { return restore_; }
  /// How long each frame shows, in units of the delay (a frame's "delayUnits"); empty when
  /// every frame shows for one unit. Values that are not positive count as one.
  void setFrameDelayUnits(std::vector<float> units);
  const std::vector<float>& getFrameDelayUnits() const { return units_; }
  /// The sum of the frames' delay units (the frame count when every frame has one unit).
  float getTotalDelayUnits() const;
  /// Total time: delay units x delay x loops.
  float getDuration() const { return getTotalDelayUnits() * delay_ * loops_; }

 private:
  std::vector<RefPtr<SpriteFrame>> frames_;
  std::vector<float> units_;
  float delay_ = 0.1f;
  unsigned loops_ = 1;
  bool restore_ = false;
};

class AnimationCache {
 public:
  static AnimationCache* get();
  /// Loads the named animations of a .plist (frame names + delay; the frames must already be in
  /// the sprite-frame cache). False, with one stderr line, on a missing or malformed file.
  bool addAnimationsWithFile(const std::string& plist);
  void addAnimation(Animation* a, const std::string& name);
  /// The animation, or null.
  Animation* getAnimation(const std::string& name) const;
  /// The names of every cached animation, sorted (tools and tests).
  std::vector<std::string> getAnimationNames() const;
  void removeAll();

 private:
  std::unordered_map<std::string, RefPtr<Animation>> animations_;
};

}  // namespace eng
