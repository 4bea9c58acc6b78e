// Sprite frames, the sheet loader, sprites, and frame animations.
//
// Sheet layout (texture-packer property lists): a "frames" dict of frame name -> frame dict,
// format 1/2 keys ("frame", "offset", "rotated", "sourceSize") or format 3 keys ("textureRect",
// "spriteOffset", "textureRotated", "spriteSourceSize", "aliases"), and a "metadata" dict naming
// the page ("textureFileName", else "realTextureFileName"; else the sheet's name with ".png").
// Page rectangles use the image's top-left origin; offsets are y up.
#include "sprite.h"

#include <algorithm>
#include <cmath>

#include "files.h"
#include "plist.h"

namespace eng {

// --- SpriteFrame ---------------------------------------------------------------------------

RefPtr<SpriteFrame> SpriteFrame::create(Texture* texture, Rect rectInPixels, bool rotated,
                                        Vec2 offset, Size originalSize) {
  // Values are stored as given, with no check against the page. addSpriteFramesWithFile tests the
  // rectangle and sizes before it calls this, and other callers must pass usable ones.
  RefPtr<SpriteFrame> f(new SpriteFrame());
  f->texture_ = texture;
  f->rect_ = rectInPixels;
  f->rotated_ = rotated;
  f->offset_ = offset;
  f->originalSize_ = originalSize;
  return f;
}

// Places the trimmed picture inside the untrimmed original box, whose bottom-left corner is (0,
// 0), y up. Example: a 60x40 picture with offset (10, -5) in a 100x80 box gets x0 = 20 + 10 = 30
// and y0 = 20 - 5 = 15, so it spans 30..90 by 15..55.
Quad SpriteFrame::localQuad(bool flipX, bool flipY) const {
  const float w = rect_.size.width, h = rect_.size.height;
  // A flip mirrors the whole box, so the offset changes sign too. In a 100-wide box a 60-wide
  // picture at 30..90 moves to 10..70. Without this the picture would turn over in place and
  // trimmed frames would jump.
  const float ox = flipX ? -offset_.x : offset_.x;
  const float oy = flipY ? -offset_.y : offset_.y;
  const float x0 = (originalSize_.width - w) * 0.5f + ox;
  const float y0 = (originalSize_.height - h) * 0.5f + oy;
  const float x1 = x0 + w, y1 = y0 + h;

  // A frame may have no texture. Dividing by 1 then avoids a null access, and Sprite::draw skips
  // such a frame before its coordinates are used.
  const float tw = texture_ ? float(texture_->getWidth()) : 1.0f;
  const float th = texture_ ? float(texture_->getHeight()) : 1.0f;
  const float px = rect_.origin.x, py = rect_.origin.y;

  // Texture coordinates of the picture's corners (v = 0 at the top of the page).
  Vec2 tl, tr, bl, br;
  if (!rotated_) {
    float u0 = px / tw, u1 = (px + w) / tw, v0 = py / th, v1 = (py + h) / th;
    tl = {u0, v0};
    tr = {u1, v0};
    bl = {u0, v1};
    br = {u1, v1};
  } else {
    // Stored turned 90 degrees clockwise: the page holds an h-wide, w-tall block whose
    // top-right corner is the picture's top-left.
    float u0 = px / tw, u1 = (px + h) / tw, v0 = py / th, v1 = (py + w) / th;
    // Example on a 100x100 page: a 60x40 picture stored at (10, 20) fills 40x60 there, so u runs
    // 0.1..0.5 and v 0.2..0.8. Its top edge goes from (0.5, 0.2) to (0.5, 0.8), down the right
    // side of the block.
    tl = {u1, v0};
    tr = {u1, v1};
    br = {u0, v1};
    bl = {u0, v0};
  }
  // Flips swap texture coordinates, not positions, so bl stays the bottom-left vertex. They come
  // after the rotation mapping and therefore act on the upright picture however it is stored.
  if (flipX) {
    std::swap(tl, tr);
    std::swap(bl, br);
  }
  if (flipY) {
    std::swap(tl, bl);
    std::swap(tr, br);
  }
  // White is a placeholder: Sprite::makeQuad writes the sprite's own colour and opacity over it.
  const uint32_t white = 0xffffffffu;
  Quad q;
  q.bl = {x0, y0, bl.x, bl.y, white};
  q.br = {x1, y0, br.x, br.y, white};
  q.tl = {x0, y1, tl.x, tl.y, white};
  q.tr = {x1, y1, tr.x, tr.y, white};
  return q;
}

// --- SpriteFrameCache ----------------------------------------------------------------------

SpriteFrameCache* SpriteFrameCache::get() {
  // Made on first use and never deleted, so its destructor does not run at exit and the frames it
  // holds are not released during static destruction.
  static SpriteFrameCache* cache = new SpriteFrameCache();
  return cache;
}

namespace {

// Finds the page image of a sheet: next to the sheet first, then through the search paths, and
// only inside the game's folders (a name leading out of them is refused, and said once).
std::string findPage(const std::string& sheetFull, const std::string& name) {
  std::string why;
  bool refused = false;
  // An empty path makes the caller fall back to the sheet's own name with ".png".
  std::string path = FileUtils::get()->fullPathForReference(sheetFull, name, true, why, &refused);
  if (refused)
    logError("sprite sheet '" + sheetFull + "': texture " + why);
  return path;
}

// rect keeps the picture's upright width and height even when rotated is true. The two are swapped
// only where the space taken on the page is worked out.
struct FrameData {
  Rect rect;
  bool rotated = false;
  Vec2 offset;
  Size source;
};

// Reads one frame dict (formats 0 to 3). Empty string on success, else what is wrong.
std::string readFrame(const plist::Value& f, FrameData& out) {
  // Formats are told apart by the keys present, the newest first. On an error `out` may be half
  // filled, so the caller must drop it whenever the returned text is not empty.
  if (!f.isDict()) return "is not a dict";
  if (const plist::Value* r = f.get("textureRect")) {  // format 3
    if (!plist::parseRect(r->asString(), out.rect)) return "bad textureRect";
    if (const plist::Value* o = f.get("spriteOffset"))
      if (!plist::parseVec2(o->asString(), out.offset)) return "bad spriteOffset";
    if (const plist::Value* rot = f.get("textureRotated")) out.rotated = rot->asBool();
    // Set before the optional key is read, so a frame that gives no source size counts as
    // untrimmed: its box is the picture itself.
    out.source = out.rect.size;
    if (const plist::Value* s = f.get("spriteSourceSize"))
      if (!plist::parseSize(s->asString(), out.source)) return "bad spriteSourceSize";
    return "";
  }
  if (const plist::Value* r = f.get("frame")) {  // formats 1 and 2
    if (!plist::parseRect(r->asString(), out.rect)) return "bad frame rectangle";
    if (const plist::Value* o = f.get("offset"))
      if (!plist::parseVec2(o->asString(), out.offset)) return "bad offset";
    if (const plist::Value* rot = f.get("rotated")) out.rotated = rot->asBool();
    out.source = out.rect.size;
    if (const plist::Value* s = f.get("sourceSize"))
      if (!plist::parseSize(s->asString(), out.source)) return "bad sourceSize";
    return "";
  }
  if (f.get("x") && f.get("width")) {  // format 0
    // Only x and width are needed to recognise this format. A missing height is read as 0, which
    // the caller then rejects as an empty rectangle.
    out.rect = Rect(f.get("x")->asFloat(), f.get("y") ? f.get("y")->asFloat() : 0.0f,
                    f.get("width")->asFloat(), f.get("height") ? f.get("height")->asFloat() : 0.0f);
    out.offset = Vec2(f.get("offsetX") ? f.get("offsetX")->asFloat() : 0.0f,
                      f.get("offsetY") ? f.get("offsetY")->asFloat() : 0.0f);
    // The sign is dropped here, so an originalWidth of -64 counts as 64.
    out.source =
        Size(f.get("originalWidth") ? std::fabs(f.get("originalWidth")->asFloat()) : 0.0f,
             f.get("originalHeight") ? std::fabs(f.get("originalHeight")->asFloat()) : 0.0f);
    // One missing side replaces both: 64 wide with no height gives 64x0, and the whole size
    // becomes that of the rectangle.
    if (out.source.width <= 0 || out.source.height <= 0) out.source = out.rect.size;
    return "";
  }
  return "has no frame rectangle";
}

}  // namespace

// Fails as a whole only when the property list, its "frames" dictionary or the page image is
// unusable, and then no frame has been added. A bad single frame is logged and skipped, and the
// result is still true.
bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistFile) {
  if (loadedSheets_.count(FileUtils::get()->fullPathForFilename(plistFile))) return true;
  plist::Value root;
  std::string full, error;
  if (!plist::load(plistFile, root, full, error)) {
    logError("sprite sheet '" + (full.empty() ? plistFile : full) + "': " + error);
    return false;
  }
  const plist::Value* frames = root.get("frames");
  if (!frames || !frames->isDict()) {
    logError("sprite sheet '" + full + "': no \"frames\" dictionary");
    return false;
  }
  std::string pageName;
  if (const plist::Value* meta = root.get("metadata")) {
    if (const plist::Value* t = meta->get("textureFileName")) pageName = t->asString();
    if (pageName.empty())
      if (const plist::Value* t = meta->get("realTextureFileName")) pageName = t->asString();
  }
  std::string pagePath = pageName.empty() ? "" : findPage(full, pageName);
  // Reached when the metadata names no page and also when the named page was not found.
  if (pagePath.empty()) {
    std::string base = full;
    size_t slash = base.find_last_of('/');
    size_t dot = base.find_last_of('.');
    // The dot counts only after the last slash, so a dot in a folder name is left alone:
    // "gfx/sheet.plist" becomes "gfx/sheet.png", while "ui.v2/sheet" becomes "ui.v2/sheet.png".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
    pagePath = base + ".png";
  }
  Texture* page = TextureCache::get()->addImage(pagePath);
  if (!page) {
    logError("sprite sheet '" + full + "': its page image '" + pagePath + "' cannot be loaded");
    return false;
  }
  // Recorded only once the page is loaded, so a failed call can be tried again. A sheet with
  // skipped frames counts as loaded and is not recorded again until removeAll().
  loadedSheets_.insert(full);
  const float pw = float(page->getWidth()), ph = float(page->getHeight());
  for (const auto& [name, f] : frames->dict) {
    FrameData d;
    std::string why = readFrame(f, d);
    if (why.empty()) {
      // Example: a rotated 60x40 frame at x = 70 ends at 110 and fits a 120-wide page. Measured
      // unrotated it would end at 130 and be refused.
      const Rect& r = d.rect;
      // A rotated frame occupies height x width in the page.
      float inW = d.rotated ? r.size.height : r.size.width;
      float inH = d.rotated ? r.size.width : r.size.height;
      // This test must come first. Comparisons with NaN are false, so a NaN origin would pass the
      // page bounds test below, and an infinite size would pass the test for being above zero.
      bool finite = true;
      for (float v : {r.origin.x, r.origin.y, r.size.width, r.size.height, d.offset.x, d.offset.y,
                      d.source.width, d.source.height})
        finite = finite && std::isfinite(v);
      if (!finite)
        why = "has a value that is not a number";
      else if (!(r.size.width > 0 && r.size.height > 0 && d.source.width > 0 &&
                 d.source.height > 0))
        why = "has an empty rectangle";
      else if (r.origin.x < 0 || r.origin.y < 0 || r.origin.x + inW > pw || r.origin.y + inH > ph)
        why = "lies outside its " + std::to_string(page->getWidth()) + "x" +
              std::to_string(page->getHeight()) + " page";
    }
    if (!why.empty()) {
      logError("sprite sheet '" + full + "': frame '" + name + "' " + why + "; skipped");
      continue;
    }
    RefPtr<SpriteFrame> sf = SpriteFrame::create(page, d.rect, d.rotated, d.offset, d.source);
    // A later sheet replaces an earlier frame of the same name. Aliases are further entries for
    // the same frame object, not copies.
    frames_[name] = sf;
    if (const plist::Value* aliases = f.get("aliases"))
      for (const plist::Value& a : aliases->array)
        if (a.isString() && !a.text.empty()) frames_[a.text] = sf;
  }
  return true;
}

// Returns null for an unknown name. The pointer is borrowed from the map, so a caller that keeps
// it past a replacement or removeAll() must hold its own reference.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
  auto it = frames_.find(name);
  return it == frames_.end() ? nullptr : it->second.get();
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
  if (frame) frames_[name] = frame;
}

// Both must be cleared together: if a sheet stayed marked as loaded, adding it again would return
// true at once and bring no frames back.
void SpriteFrameCache::removeAll() {
  frames_.clear();
  loadedSheets_.clear();
}

// --- Sprite --------------------------------------------------------------------------------

namespace {
size_t liveSprites = 0;
}

// The create functions all come through here, so a sprite whose picture failed to load is counted
// as well.
Sprite::Sprite() {
  anchor_ = Vec2(0.5f, 0.5f);
  ++liveSprites;
}
Sprite::~Sprite() { --liveSprites; }
size_t Sprite::liveCount() { return liveSprites; }

// The result of the init call is dropped: the caller gets a sprite even when the image is missing,
// and that sprite has no frame and draws nothing. createWithSpriteFrameName behaves the same way.
RefPtr<Sprite> Sprite::create(const std::string& fileName) {
  RefPtr<Sprite> s(new Sprite());
  s->initWithFile(fileName);
  return s;
}

RefPtr<Sprite> Sprite::createWithSpriteFrameName(const std::string& frameName) {
  RefPtr<Sprite> s(new Sprite());
  s->initWithSpriteFrameName(frameName);
  return s;
}

RefPtr<Sprite> Sprite::createWithSpriteFrame(SpriteFrame* frame) {
  RefPtr<Sprite> s(new Sprite());
  s->initWithSpriteFrame(frame);
  return s;
}

RefPtr<Sprite> Sprite::createEmpty() { return RefPtr<Sprite>(new Sprite()); }

bool Sprite::initWithFile(const std::string& fileName) {
  Texture* t = TextureCache::get()->addImage(fileName);  // logs when missing
  if (!t) return false;
  // The whole image becomes one unrotated frame with no offset. It belongs to this sprite and is
  // not entered in SpriteFrameCache.
  setSpriteFrame(SpriteFrame::create(t, Rect(0, 0, float(t->getWidth()), float(t->getHeight())),
                                     false, Vec2(), t->getContentSize()));
  return true;
}

bool Sprite::initWithSpriteFrameName(const std::string& frameName) {
  SpriteFrame* f = SpriteFrameCache::get()->getSpriteFrameByName(frameName);
  if (!f) {
    logError("sprite frame '" + frameName + "' not found (is its sheet loaded?)");
    return false;
  }
  setSpriteFrame(f);
  return true;
}

// A null frame is refused here and leaves the sprite as it was, whereas setSpriteFrame(nullptr)
// clears the picture.
bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
  if (!frame) return false;
  setSpriteFrame(frame);
  return true;
}

// The content size is reset to the frame's original size, or to an empty one for null, so a size
// set by hand must be set again after each change of frame.
void Sprite::setSpriteFrame(SpriteFrame* frame) {
  frame_ = frame;
  setContentSize(frame ? frame->getOriginalSize() : Size());
}

void Sprite::setSpriteFrame(const std::string& frameName) {
  SpriteFrame* f = SpriteFrameCache::get()->getSpriteFrameByName(frameName);
  if (!f) {
    logError("sprite frame '" + frameName + "' not found; the sprite keeps its picture");
    return;
  }
  setSpriteFrame(f);
}

// The frame's quad in node space, stretched to the content size: made again only when the frame,
// a flip or the size changed (most sprites keep theirs for good, and a frame is drawn at every
// step while anything moves). The cache holds the frame it was made from, so that frame's
// address cannot come back as another's.
const Quad& Sprite::nodeQuad() const {
  // The inputs are compared at each call, so code that changes a flip or the size need not
  // invalidate anything. Any new input to the quad must be added both to this test and to the
  // values stored below.
  if (nodeQuadFrame_.get() == frame_.get() && nodeQuadFlipX_ == flipX_ && nodeQuadFlipY_ == flipY_ &&
      nodeQuadSize_ == contentSize_)
    return nodeQuad_;
  Quad q = frame_ ? frame_->localQuad(flipX_, flipY_) : Quad{};
  // The frame's box is its original size; a sprite resized by hand stretches the picture.
  if (frame_) {
    Size os = frame_->getOriginalSize();
    // Scaling is about the box's bottom-left corner and stretches the trimmed margins too: a
    // 100-wide box set to 200 gives sx = 2, and a picture at 30..90 moves to 60..180. An original
    // size of 0 keeps the factor at 1 to avoid a division by zero.
    float sx = os.width > 0 ? contentSize_.width / os.width : 1.0f;
    float sy = os.height > 0 ? contentSize_.height / os.height : 1.0f;
    if (sx != 1.0f || sy != 1.0f)
      for (QuadVertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
        v->x *= sx;
        v->y *= sy;
      }
  }
  nodeQuad_ = q;
  nodeQuadFrame_ = frame_;
  nodeQuadFlipX_ = flipX_;
  nodeQuadFlipY_ = flipY_;
  nodeQuadSize_ = contentSize_;
  return nodeQuad_;
}

// Works on a copy, so the cached quad stays in node space. Colour and opacity are applied here,
// which is why changing them does not require a new cached quad.
Quad Sprite::makeQuad(const Affine& m) const {
  Quad q = nodeQuad();
  const uint32_t rgba = packColor(color_, opacity_);
  for (QuadVertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
    Vec2 p = m.apply(Vec2(v->x, v->y));
    v->x = p.x;
    v->y = p.y;
    v->rgba = rgba;
  }
  return q;
}

void Sprite::draw(Renderer& renderer, const Affine& nodeToWorld) {
  if (!frame_ || !frame_->getTexture()) return;
  Quad q = makeQuad(nodeToWorld);
  renderer.drawQuads(frame_->getTexture(), blend_, &q, 1);
}

std::vector<std::string> SpriteFrameCache::getFrameNames() const {
  std::vector<std::string> names;
  names.reserve(frames_.size());
  // Aliases are listed as names of their own.
  for (const auto& [name, frame] : frames_) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// --- Animation -----------------------------------------------------------------------------

RefPtr<Animation> Animation::create(const std::vector<RefPtr<SpriteFrame>>& frames,
                                    float delayPerUnit, unsigned loops) {
  RefPtr<Animation> a(new Animation());
  a->frames_ = frames;
  a->delay_ = delayPerUnit;
  a->loops_ = loops;
  return a;
}

// Needs frames_ to be set first, because the list is cut or padded to their number. With four
// frames, {1, 2, NaN} becomes {1, 2, 1, 1}. An empty list stands for one unit per frame.
void Animation::setFrameDelayUnits(std::vector<float> units) {
  bool allOne = true;
  for (float& u : units) {
    // Written as !(u > 0) so that NaN is caught along with zero and negatives.
    if (!(u > 0.0f) || !std::isfinite(u)) u = 1.0f;
    allOne &= u == 1.0f;
  }
  units.resize(frames_.size(), 1.0f);
  if (allOne) units.clear();
  units_ = std::move(units);
}

float Animation::getTotalDelayUnits() const {
  // Three frames with no list give 3, while units {1, 2, 1} give 4.
  if (units_.empty()) return float(frames_.size());
  float total = 0;
  for (float u : units_) total += u;
  return total;
}

AnimationCache* AnimationCache::get() {
  static AnimationCache* cache = new AnimationCache();
  return cache;
}

// Loads the named sheets first, since frames are looked up by name here and not at play time.
// There is no check for a file already loaded: a second call reads it again and replaces its
// animations.
bool AnimationCache::addAnimationsWithFile(const std::string& plistFile) {
  plist::Value root;
  std::string full, error;
  if (!plist::load(plistFile, root, full, error)) {
    logError("animations '" + (full.empty() ? plistFile : full) + "': " + error);
    return false;
  }
  const plist::Value* anims = root.get("animations");
  if (!anims || !anims->isDict()) {
    logError("animations '" + full + "': no \"animations\" dictionary");
    return false;
  }
  // Format 2 files may name the sheets their frames come from.
  if (const plist::Value* props = root.get("properties"))
    if (const plist::Value* sheets = props->get("spritesheets"))
      for (const plist::Value& s : sheets->array) {
        if (!s.isString()) continue;
        // Beside the file first, then as the game finds names; never out of the game's folders.
        std::string why;
        bool refused = false;
        std::string sheet = FileUtils::get()->fullPathForReference(full, s.text, true, why, &refused);
        if (!sheet.empty())
          SpriteFrameCache::get()->addSpriteFramesWithFile(sheet);
        else if (refused)
          logError("animations '" + full + "': sheet " + why);
        else
          SpriteFrameCache::get()->addSpriteFramesWithFile(s.text);  // says it is missing
      }

  SpriteFrameCache* frames = SpriteFrameCache::get();
  for (const auto& [name, a] : anims->dict) {
    const plist::Value* list = a.get("frames");
    if (!list || !list->isArray()) {
      logError("animations '" + full + "': animation '" + name + "' has no frame list; skipped");
      continue;
    }
    std::vector<RefPtr<SpriteFrame>> found;
    std::vector<float> units;
    std::vector<std::string> missing;
    for (const plist::Value& item : list->array) {
      // Format 1: frame names; format 2: dicts with "spriteframe".
      std::string fname =
          item.isDict()
              ? (item.get("spriteframe") ? item.get("spriteframe")->asString() : std::string())
              : item.asString();
      SpriteFrame* f = fname.empty() ? nullptr : frames->getSpriteFrameByName(fname);
      if (f) {
        // The frame and its units are added together, so the two lists keep matching indexes. If
        // the second of three frames is missing, units 1, 2, 3 leave {1, 3}.
        found.emplace_back(f);
        // Format 2: a frame may show for several units of the delay.
        const plist::Value* u = item.isDict() ? item.get("delayUnits") : nullptr;
        units.push_back(u ? u->asFloat(1.0f) : 1.0f);
      } else
        missing.push_back(fname.empty() ? "(unnamed)" : fname);
    }
    if (!missing.empty()) {
      std::string names;
      // The log names at most three: five missing frames a to e are shown as "a, b, c, ...".
      for (size_t i = 0; i < missing.size() && i < 3; ++i) names += (i ? ", " : "") + missing[i];
      if (missing.size() > 3) names += ", ...";
      logError("animations '" + full + "': animation '" + name + "' skips " +
               std::to_string(missing.size()) + " missing frame(s): " + names);
    }
    // With no frame left nothing is stored, and an animation already held under this name stays.
    if (found.empty()) continue;
    const plist::Value* delayV = a.get("delayPerUnit");
    if (!delayV) delayV = a.get("delay");
    float delay = delayV ? delayV->asFloat(0.1f) : 0.1f;
    if (!(delay > 0.0f) || !std::isfinite(delay)) delay = 0.1f;  // also a number too big for a float
    // Zero and negative counts become 1 before the cast, as -1 would otherwise turn into a huge
    // unsigned number.
    int loops = a.get("loops") ? a.get("loops")->asInt(1) : 1;
    RefPtr<Animation> anim = Animation::create(found, delay, unsigned(loops > 0 ? loops : 1));
    anim->setFrameDelayUnits(std::move(units));
    if (const plist::Value* r = a.get("restoreOriginalFrame"))
      anim->setRestoreOriginalFrame(r->asBool());
    animations_[name] = anim;
  }
  return true;
}

void AnimationCache::addAnimation(Animation* a, const std::string& name) {
  if (a) animations_[name] = a;
}

// Null for an unknown name. The pointer is borrowed from the cache, as with getSpriteFrameByName.
Animation* AnimationCache::getAnimation(const std::string& name) const {
  auto it = animations_.find(name);
  return it == animations_.end() ? nullptr : it->second.get();
}

std::vector<std::string> AnimationCache::getAnimationNames() const {
  std::vector<std::string> names;
  for (const auto& [name, a] : animations_) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// Drops the animations only; the frames stay in SpriteFrameCache.
void AnimationCache::removeAll() { animations_.clear(); }

}  // namespace eng
