// Particle systems from particle-designer property lists.
//
// A definition (and its texture) is read once per file and shared by every system made from it:
// the game starts a burst on every cleared candy. Colours are premultiplied like every other
// drawing of ours, so a source blend factor of "source alpha" in a file is used as "one".
#include "particles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "files.h"
#include "plist.h"
#include "random.h"
#include "renderer.h"
#include "tiff.h"

namespace eng {

namespace {

// Upper limit readDef puts on a file's maxParticles. It bounds the memory create reserves for each
// system and the number of quads draw builds.
constexpr int kMaxParticlesCap = 10000;
// Pending steps kept before the particles are moved anyway (about four seconds of frames), so a
// system that is never drawn holds little memory.
constexpr size_t kMaxPendingSteps = 256;
constexpr float kPi = 3.14159265358979f;

// One parsed file, kept under its full path. texture is null when no picture could be loaded; the
// entry is cached all the same, so later systems from that file draw nothing and the failure is
// not logged again until removeAll.
struct CachedDef {
  ParticleSystem::Def def;
  RefPtr<Texture> texture;
};

// The map is allocated once and never deleted, so its textures are not released during static
// destruction at program exit.
std::unordered_map<std::string, CachedDef>& defCache() {
  static auto* cache = new std::unordered_map<std::string, CachedDef>();
  return *cache;
}

float num(const plist::Value& root, const char* key, float def) {
  const plist::Value* v = root.get(key);
  return v ? v->asFloat(def) : def;
}

// Appends the channel name to the prefix, so "startColor" reads startColorRed, startColorGreen,
// startColorBlue and startColorAlpha. Each channel falls back to def on its own.
Color4F color(const plist::Value& root, const char* prefix, Color4F def) {
  std::string p(prefix);
  return {num(root, (p + "Red").c_str(), def.r), num(root, (p + "Green").c_str(), def.g),
          num(root, (p + "Blue").c_str(), def.b), num(root, (p + "Alpha").c_str(), def.a)};
}

// Also maps NaN (from a damaged file) to 0.
float clamp01(float v) { return !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v); }

// readDef checks both factors here while they are still signed ints, so a negative or unknown
// number from a file is rejected before the cast to uint32_t.
bool knownBlendFactor(int f) {
  switch (f) {
    case BF_ZERO:
    case BF_ONE:
    case BF_SRC_ALPHA:
    case BF_ONE_MINUS_SRC_ALPHA:
    case BF_DST_ALPHA:
    case BF_ONE_MINUS_DST_ALPHA:
    case BF_SRC_COLOR:
    case BF_ONE_MINUS_SRC_COLOR:
    case BF_DST_COLOR:
    case BF_ONE_MINUS_DST_COLOR:
      return true;
    default:
      return false;
  }
}

int intKey(const plist::Value& root, const char* key, int def) {
  const plist::Value* v = root.get(key);
  return v ? v->asInt(def) : def;
}

// Tries the referenced picture first and the embedded data only when that reference does not
// resolve. Once a path is found, whatever addImage gives is the result, with no second attempt
// from textureImageData. Null is a valid outcome: create keeps the definition without a picture.
RefPtr<Texture> loadTexture(const plist::Value& root, const std::string& full,
                            const std::string& textureFile) {
  FileUtils* fu = FileUtils::get();
  // Reason a reference was turned down; when it is not empty, the final message prints it in place
  // of "not found".
  std::string refused;
  if (!textureFile.empty()) {
    std::string path = fu->fullPathForReference(full, textureFile, true, refused);
    if (!path.empty()) return TextureCache::get()->addImage(path);
  }
  const plist::Value* data = root.get("textureImageData");
  if (data && !data->asString().empty()) {
    // Base64 of a PNG, JPEG or TIFF picture, gzip- or zlib-compressed or not at all. PNG and
    // JPEG give their size now and their pixels when first drawn; the small TIFFs that particle
    // tools write are decoded at once.
    std::vector<uint8_t> packed, image;
    // Each failing step logs its own reason and falls through to the null return below; only the
    // two Texture calls leave with a picture.
    if (!plist::decodeBase64(data->asString(), packed))
      logError("particles '" + full + "': textureImageData is not base64");
    else if (!plist::inflateBytes(packed, image))
      logError("particles '" + full + "': textureImageData does not inflate");
    else if (!looksLikeTiff(image))
      return Texture::createFromEncoded(std::move(image), full + "#textureImageData");
    else {
      int w = 0, h = 0;
      std::vector<uint8_t> pixels;
      std::string why;
      if (decodeTiff(image, w, h, pixels, why))
        return Texture::createFromPixels(w, h, std::move(pixels), full + "#textureImageData");
      logError("particles '" + full + "': textureImageData is not an image (" + why + ")");
    }
    return nullptr;
  }
  logError("particles '" + full + "': texture " + (refused.empty() ? "'" + textureFile + "' not found" : refused) +
           " and no textureImageData; particles will not show");
  return nullptr;
}

// Fills d from the dictionary, using a default for each optional key. On false, error holds the
// reason and d may be partly filled, so the caller must drop it.
bool readDef(const plist::Value& root, ParticleSystem::Def& d, std::string& error) {
  if (!root.isDict()) {
    error = "not a dictionary";
    return false;
  }
  const plist::Value* maxV = root.get("maxParticles");
  if (!maxV) {
    error = "no maxParticles (not a particle file?)";
    return false;
  }
  double maxP = maxV->asNumber(-1.0);
  // Written as a negated comparison so that NaN is refused too; a value that is not at least 1
  // would leave nothing to emit.
  if (!(maxP >= 1.0)) {
    error = "maxParticles must be at least 1";
    return false;
  }
  // The limit is applied while the value is still a double, because converting a huge number to
  // int first would be undefined. 1e12 becomes 10000, and 2.7 becomes 2.
  d.maxParticles = int(std::min<double>(maxP, kMaxParticlesCap));
  int type = intKey(root, "emitterType", 0);
  if (type != 0 && type != 1) {
    error = "emitterType " + std::to_string(type) + " is neither 0 (gravity) nor 1 (radius)";
    return false;
  }
  d.mode = type == 1 ? ParticleSystem::Mode::Radius : ParticleSystem::Mode::Gravity;
  // A negative duration means endless emission: update compares the elapsed time only when
  // duration_ is 0 or more.
  d.duration = num(root, "duration", -1.0f);
  d.life = std::max(0.0f, num(root, "particleLifespan", 1.0f));
  d.lifeVar = num(root, "particleLifespanVariance", 0.0f);
  d.angle = num(root, "angle", 90.0f);
  d.angleVar = num(root, "angleVariance", 0.0f);
  d.speed = num(root, "speed", 0.0f);
  d.speedVar = num(root, "speedVariance", 0.0f);
  d.gravity = Vec2(num(root, "gravityx", 0.0f), num(root, "gravityy", 0.0f));
  d.radialAccel = num(root, "radialAcceleration", 0.0f);
  d.radialAccelVar = num(root, "radialAccelVariance", 0.0f);
  d.tangentialAccel = num(root, "tangentialAcceleration", 0.0f);
  d.tangentialAccelVar = num(root, "tangentialAccelVariance", 0.0f);
  d.startSize = num(root, "startParticleSize", 10.0f);
  d.startSizeVar = num(root, "startParticleSizeVariance", 0.0f);
  // -1 is a marker, not a size: addParticle then keeps the start size for the particle's whole
  // life and draws one random number fewer.
  d.endSize = num(root, "finishParticleSize", -1.0f);
  d.endSizeVar = num(root, "finishParticleSizeVariance", 0.0f);
  d.startColor = color(root, "startColor", {1, 1, 1, 1});
  d.startColorVar = color(root, "startColorVariance", {0, 0, 0, 0});
  // The default finish colour has alpha 0, so particles fade out when a file names no finish
  // colour.
  d.endColor = color(root, "finishColor", {1, 1, 1, 0});
  d.endColorVar = color(root, "finishColorVariance", {0, 0, 0, 0});
  d.startSpin = num(root, "rotationStart", 0.0f);
  d.startSpinVar = num(root, "rotationStartVariance", 0.0f);
  d.endSpin = num(root, "rotationEnd", 0.0f);
  d.endSpinVar = num(root, "rotationEndVariance", 0.0f);
  d.sourcePosVar =
      Vec2(num(root, "sourcePositionVariancex", 0.0f), num(root, "sourcePositionVariancey", 0.0f));
  d.maxRadius = num(root, "maxRadius", 0.0f);
  d.maxRadiusVar = num(root, "maxRadiusVariance", 0.0f);
  d.minRadius = num(root, "minRadius", 0.0f);
  d.minRadiusVar = num(root, "minRadiusVariance", 0.0f);
  d.rotatePerSecond = num(root, "rotatePerSecond", 0.0f);
  d.rotatePerSecondVar = num(root, "rotatePerSecondVariance", 0.0f);
  int src = intKey(root, "blendFuncSource", BF_ONE);
  int dst = intKey(root, "blendFuncDestination", BF_ONE_MINUS_SRC_ALPHA);
  if (!knownBlendFactor(src) || !knownBlendFactor(dst)) {
    error = "blendFuncSource / blendFuncDestination " + std::to_string(src) + " / " +
            std::to_string(dst) + " are not blend factors";
    return false;
  }
  if (src == BF_SRC_ALPHA) src = BF_ONE;  // our colours already carry their alpha
  d.blend = {uint32_t(src), uint32_t(dst)};
  if (const plist::Value* t = root.get("textureFileName")) d.textureFile = t->asString();
  return true;
}

}  // namespace

ParticleSystem::ParticleSystem() = default;

// Only the shared definitions are forgotten. Systems already made run on their own copy in def_,
// and the next create reads its file again.
void ParticleSystem::removeAll() { defCache().clear(); }

// Returns a new system, or null after logging when the file cannot be loaded or is not a valid
// definition. Failures are not cached, so a later call tries the file again.
RefPtr<ParticleSystem> ParticleSystem::create(const std::string& plistFile) {
  std::string full = FileUtils::get()->fullPathForFilename(plistFile);
  // An unresolved path skips the lookup and goes on to plist::load, whose error text is what gets
  // logged.
  auto it = full.empty() ? defCache().end() : defCache().find(full);
  if (it == defCache().end()) {
    plist::Value root;
    std::string error;
    if (!plist::load(plistFile, root, full, error)) {
      logError("particles '" + (full.empty() ? plistFile : full) + "': " + error);
      return nullptr;
    }
    CachedDef c;
    if (!readDef(root, c.def, error)) {
      logError("particles '" + full + "': " + error);
      return nullptr;
    }
    c.texture = loadTexture(root, full, c.def.textureFile);
    it = defCache().emplace(full, std::move(c)).first;
  }
  RefPtr<ParticleSystem> ps(new ParticleSystem());
  const Def& d = it->second.def;
  ps->def_ = d;
  ps->texture_ = it->second.texture;
  ps->mode_ = d.mode;
  ps->maxParticles_ = d.maxParticles;
  ps->duration_ = d.duration;
  ps->life_ = d.life;
  ps->lifeVar_ = d.lifeVar;
  // The rate that fills the system in one lifetime: 100 particles living 2 s give 50 per second.
  // The floor of 1/60 s avoids dividing by zero; a life of 0 with 100 particles gives 6000 per
  // second.
  ps->emissionRate_ = float(d.maxParticles) / std::max(d.life, 1.0f / 60.0f);
  ps->blend_ = d.blend;
  ps->particles_.reserve(size_t(d.maxParticles));
  return ps;
}

// Scheduling on each entry matters because removal with cleanup cancels the per-frame update,
// which would otherwise stay off when the node is added again.
void ParticleSystem::onEnter() {
  Node::onEnter();
  scheduleUpdate();
}

// Ends emission only. Particles already alive keep ageing and moving until their own life runs
// out, and update removes the node after that if autoRemove_ is set.
void ParticleSystem::stopSystem() {
  active_ = false;
  elapsed_ = duration_;
  emitCounter_ = 0.0f;
}

// Particles and pending steps are cleared together, since each particle's firstPendingStep is an
// index into that list.
void ParticleSystem::resetSystem() {
  active_ = true;
  elapsed_ = 0.0f;
  emitCounter_ = 0.0f;
  particles_.clear();
  pendingSteps_.clear();
}

// Creates one particle with its start values and its change per second for colour, size, spin and
// radius. worldOrigin is used only for the Free position type.
void ParticleSystem::addParticle(Vec2 worldOrigin) {
  const Def& d = def_;
  // Every number the particle needs, drawn at once in the order they are used below.
  float drawn[19];
  // Both modes use 18 numbers: 1 for life, 2 for spread, 8 for colours, 1 for start size, 2 for
  // spin, 1 for angle and 3 for the mode. A real end size adds one. A new draw() call must raise
  // these counts and the array size, or next runs past the numbers filled in.
  randomMinus1To1(drawn, d.endSize == -1.0f ? 18 : 19);
  const float* next = drawn;
  auto draw = [&next] { return *next++; };
  Particle p{};
  p.timeToLive = std::max(0.0f, life_ + lifeVar_ * draw());
  // Keeps the divisions below finite for a particle whose life came out as 0.
  const float ttl = std::max(p.timeToLive, 1e-4f);
  // The spread's y is drawn before its x: the order the desktop build has always used (it used
  // to be left to the compiler, through the order of a call's arguments).
  const float spreadY = draw(), spreadX = draw();
  p.pos = Vec2(d.sourcePosVar.x * spreadX, d.sourcePosVar.y * spreadY);

  // Initialisers in braces are evaluated from left to right, so the channels take their numbers in
  // the order r, g, b, a.
  Color4F s{clamp01(d.startColor.r + d.startColorVar.r * draw()),
            clamp01(d.startColor.g + d.startColorVar.g * draw()),
            clamp01(d.startColor.b + d.startColorVar.b * draw()),
            clamp01(d.startColor.a + d.startColorVar.a * draw())};
  Color4F e{clamp01(d.endColor.r + d.endColorVar.r * draw()),
            clamp01(d.endColor.g + d.endColorVar.g * draw()),
            clamp01(d.endColor.b + d.endColorVar.b * draw()),
            clamp01(d.endColor.a + d.endColorVar.a * draw())};
  p.color = s;
  // Change per second: alpha going from 1 to 0 over 2 s gives -0.5.
  p.deltaColor = {(e.r - s.r) / ttl, (e.g - s.g) / ttl, (e.b - s.b) / ttl, (e.a - s.a) / ttl};

  float startSize = std::max(0.0f, d.startSize + d.startSizeVar * draw());
  p.size = startSize;
  if (d.endSize == -1.0f) {
    p.deltaSize = 0.0f;
  } else {
    float endSize = std::max(0.0f, d.endSize + d.endSizeVar * draw());
    p.deltaSize = (endSize - startSize) / ttl;
  }
  float startSpin = d.startSpin + d.startSpinVar * draw();
  float endSpin = d.endSpin + d.endSpinVar * draw();
  p.rotation = startSpin;
  p.deltaRotation = (endSpin - startSpin) / ttl;

  // Remembers where the emitter was, in world space for Free and in the parent's space for
  // Relative. currentOrigin must answer in the same space, as the two are subtracted later.
  // Grouped needs no start position.
  if (positionType_ == PositionType::Free)
    p.startPos = worldOrigin;
  else if (positionType_ == PositionType::Relative)
    p.startPos = position_;

  const float a = (d.angle + d.angleVar * draw()) * kPi / 180.0f;
  if (mode_ == Mode::Gravity) {
    float speed = d.speed + d.speedVar * draw();
    p.dir = Vec2(std::cos(a), std::sin(a)) * speed;
    p.radialAccel = d.radialAccel + d.radialAccelVar * draw();
    p.tangentialAccel = d.tangentialAccel + d.tangentialAccelVar * draw();
  } else {
    float startRadius = d.maxRadius + d.maxRadiusVar * draw();
    float endRadius = d.minRadius + d.minRadiusVar * draw();
    p.radius = startRadius;
    // A minRadius of exactly -1 keeps the radius constant. endRadius is drawn regardless, so the
    // numbers after it keep their places.
    p.deltaRadius = d.minRadius == -1.0f ? 0.0f : (endRadius - startRadius) / ttl;
    p.angle = a;
    p.degreesPerSecond =
        (d.rotatePerSecond + d.rotatePerSecondVar * draw()) * kPi / 180.0f;
    // Replaces the spread position set above: in radius mode the particle sits on a circle round
    // the emitter, opposite its angle. Angle 0 and radius 50 give (-50, 0).
    p.pos = Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
  }
  // Points at the step update is about to append. With 3 steps pending the index is 3, so the
  // particle gets this frame's step but none from before its birth.
  p.firstPendingStep = uint32_t(pendingSteps_.size());
  particles_.push_back(p);
}

// Emits, ages and drops particles, but leaves moving them to catchUp, which runs when positions
// are needed. Emission must come before the step is appended, because addParticle records the
// list's length.
void ParticleSystem::update(float dt) {
  RefPtr<ParticleSystem> keepAlive(this);  // removing ourselves below may drop the last owner
  if (active_ && emissionRate_ > 0.0f) {
    // Seconds between two particles, despite the name. At 50 per second it is 0.02: a first frame
    // of 1/60 s emits nothing, the second brings the counter to 0.033, emits one and leaves 0.013.
    const float rate = 1.0f / emissionRate_;
    // Time is saved up only while there is room, so a full system does not release a burst once
    // particles die.
    if (int(particles_.size()) < maxParticles_) emitCounter_ += dt;
    if (int(particles_.size()) < maxParticles_ && emitCounter_ > rate) {
      // Where Free particles start: the emitter stays put while it emits this frame's.
      const Vec2 origin =
          positionType_ == PositionType::Free ? convertToWorldSpace(Vec2()) : Vec2();
      while (int(particles_.size()) < maxParticles_ && emitCounter_ > rate) {
        addParticle(origin);
        emitCounter_ -= rate;
      }
    }
    elapsed_ += dt;
    if (duration_ >= 0.0f && duration_ < elapsed_) stopSystem();
  }
  // This frame's step is owed to every particle alive now (those just emitted too); the ones
  // whose life ends here are dropped without ever being moved by it.
  pendingSteps_.push_back(dt);
  // Removal copies the last particle into the gap, so order is not kept. The index stays put,
  // because the particle moved there has not been aged yet.
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.timeToLive -= dt;
    if (p.timeToLive <= 0.0f) {
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    ++i;
  }
  if (particles_.empty())
    pendingSteps_.clear();
  else if (pendingSteps_.size() >= kMaxPendingSteps)
    catchUp();
  if (!active_ && particles_.empty() && autoRemove_) {
    unscheduleUpdate();
    if (parent_) removeFromParent();
  }
}

// Plays one step. Velocity is updated before position, so the result depends on the step lengths;
// pending steps are therefore replayed one by one and not added into a single long one.
void ParticleSystem::move(Particle& p, float dt) const {
  if (mode_ == Mode::Gravity) {
    Vec2 radial;
    float len = p.pos.length();
    // A particle exactly on the emitter has no outward direction; radial stays zero and only
    // gravity acts on it.
    if (len > 0.0f) radial = p.pos / len;
    Vec2 tangential(-radial.y, radial.x);
    Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + def_.gravity;
    p.dir += accel * dt;
    p.pos += p.dir * dt;
  } else {
    p.angle += p.degreesPerSecond * dt;
    p.radius += p.deltaRadius * dt;
    p.pos = Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
  }
  p.color.r += p.deltaColor.r * dt;
  p.color.g += p.deltaColor.g * dt;
  p.color.b += p.deltaColor.b * dt;
  p.color.a += p.deltaColor.a * dt;
  p.size = std::max(0.0f, p.size + p.deltaSize * dt);
  p.rotation += p.deltaRotation * dt;
}

// Brings every particle up to date. It is const so that draw and particlePositions, both of which
// need current positions, can share it.
void ParticleSystem::catchUp() const {
  if (pendingSteps_.empty()) return;
  const uint32_t steps = uint32_t(pendingSteps_.size());
  for (Particle& p : particles_) {
    for (uint32_t k = p.firstPendingStep; k < steps; ++k) move(p, pendingSteps_[k]);
    // The list is emptied below, so indices start again. A particle left at 5 would miss the next
    // five steps.
    p.firstPendingStep = 0;
  }
  pendingSteps_.clear();
}

// Position in the node's own space. For Free and Relative, the emitter's movement since birth is
// taken off: born at x 100 with the emitter now at 130, a particle is shifted by -30 and so stays
// behind.
Vec2 ParticleSystem::particleNodePosition(size_t i, Vec2 currentOrigin) const {
  const Particle& p = particles_[i];
  if (positionType_ == PositionType::Grouped) return p.pos;
  return p.pos + (p.startPos - currentOrigin);
}

Vec2 ParticleSystem::currentOrigin(const Affine& nodeToWorld) const {
  if (positionType_ == PositionType::Free) return nodeToWorld.apply(Vec2());
  return position_;
}

std::vector<Vec2> ParticleSystem::particlePositions() const {
  catchUp();
  std::vector<Vec2> out;
  Vec2 origin = currentOrigin(getNodeToWorldTransform());
  for (size_t i = 0; i < particles_.size(); ++i)
    out.push_back(convertToWorldSpace(particleNodePosition(i, origin)));
  return out;
}

// Builds one quad per particle and hands them over in a single call. Without a texture it returns
// before catchUp, and the pending steps wait for the limit in update.
void ParticleSystem::draw(Renderer& renderer, const Affine& m) {
  if (particles_.empty() || !texture_) return;
  catchUp();
  const Vec2 origin = currentOrigin(m);
  std::vector<Quad> quads;
  quads.reserve(particles_.size());
  for (size_t i = 0; i < particles_.size(); ++i) {
    const Particle& p = particles_[i];
    Vec2 c = particleNodePosition(i, origin);
    float h = p.size * 0.5f;
    float r = -p.rotation * kPi / 180.0f;  // clockwise on screen
    float cs = std::cos(r), sn = std::sin(r);
    // Turns a corner offset about the particle's centre, then takes it through the node's
    // transform.
    auto corner = [&](float x, float y) {
      return m.apply(Vec2(c.x + x * cs - y * sn, c.y + x * sn + y * cs));
    };
    // Node opacity scales alpha, and alpha then scales the colour channels. Full red at alpha 0.5
    // and opacity 128 gives a of about 0.251, so the red and alpha bytes are both 64.
    float a = clamp01(p.color.a) * float(opacity_) / 255.0f;
    uint8_t bytes[4] = {uint8_t(clamp01(p.color.r) * a * 255.0f + 0.5f),
                        uint8_t(clamp01(p.color.g) * a * 255.0f + 0.5f),
                        uint8_t(clamp01(p.color.b) * a * 255.0f + 0.5f),
                        uint8_t(a * 255.0f + 0.5f)};
    uint32_t rgba;
    // Copying the bytes keeps them in r, g, b, a order in memory whatever the machine's byte
    // order.
    std::memcpy(&rgba, bytes, 4);
    Vec2 bl = corner(-h, -h), br = corner(h, -h), tl = corner(-h, h), tr = corner(h, h);
    quads.push_back({{bl.x, bl.y, 0.0f, 1.0f, rgba},
                     {br.x, br.y, 1.0f, 1.0f, rgba},
                     {tl.x, tl.y, 0.0f, 0.0f, rgba},
                     {tr.x, tr.y, 1.0f, 0.0f, rgba}});
  }
  renderer.drawQuads(texture_, blend_, quads.data(), int(quads.size()));
}

}  // namespace eng
