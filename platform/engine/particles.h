// Particle systems from the XML property lists of the common particle designers: gravity and
// radius emitter modes, duration (-1 = endless), max particles, life and variance, angle, speed,
// gravity, radial and tangential acceleration, start/end size, colour and spin with variances,
// blend function and texture file (or embedded PNG data). Emission rate, life and position type
// can be changed from code. Particles draw as textured quads.
//
// A finite system stops emitting when its duration is over; once its last particle has died it
// is done and, with auto-remove on (the default), removes itself from its parent.
// Every random draw goes through the shared generator.
//
// Particles move only when someone looks: each frame counts down their lives (which decide when
// the system is done), while their flight, colour, size and spin are brought up to date, step by
// step with the same frame steps, when they are drawn or their positions are read. The numbers
// are the same as when moving them every frame; a headless run, which never draws, skips the work.
//
// Colours are premultiplied like all our drawing, so a file's source blend factor "source alpha"
// (770) is used as "one"; (770, 1) is additive (one, one). A file is read once: later systems
// made from it share its definition and texture. A texture named in the file is looked up next
// to the file, then through the search paths; when it is not there the embedded
// "textureImageData" is used.
#pragma once

#include <string>
#include <vector>

#include "node.h"
#include "texture.h"

namespace eng {

class ParticleSystem : public Node {
 public:
  enum class PositionType { Free, Relative, Grouped };
  enum class Mode { Gravity, Radius };

  /// Loads a system from a .plist. Null, with one stderr line, when the file is missing or
  /// malformed.
  static RefPtr<ParticleSystem> create(const std::string& plistFile);
  /// Forgets every cached particle file (a file changed on disk is read again).
  static void removeAll();

  void setEmissionRate(float perSecond) { emissionRate_ = perSecond; }
  float getEmissionRate() const { return emissionRate_; }
  void setLife(float seconds) { life_ = seconds; }
  float getLife() const { return life_; }
  void setLifeVar(float seconds) { lifeVar_ = seconds; }
  void setDuration(float seconds) { duration_ = seconds; }
  float getDuration() const { return duration_; }
  void setPositionType(PositionType t) { positionType_ = t; }
  PositionType getPositionType() const { return positionType_; }
  void setAutoRemoveOnFinish(bool r) { autoRemove_ = r; }
  Mode getEmitterMode() const { return mode_; }
  int getTotalParticles() const { return maxParticles_; }
  /// Particles alive now.
  int getParticleCount() const { return int(particles_.size()); }
  bool isActive() const { return active_; }
  /// The particles' picture (null when the file named none that could be loaded).
  Texture* getTexture() const { return texture_; }
  void stopSystem();
  void resetSystem();

  /// True (the default) when the system removes itself from its parent once it has stopped
  /// and its last particle has died.
  bool isAutoRemoveOnFinish() const { return autoRemove_; }
  /// Where the live particles are now, in world space (tests, debugging).
  std::vector<Vec2> particlePositions() const;

  /// Emits and moves the particles (scheduled every frame once the system enters).
  void update(float dt) override;
  void onEnter() override;
  void draw(Renderer& renderer, const Affine& nodeToWorld) override;

  // Definition values (public for the loader and tests).
  struct Def {
    Mode mode = Mode::Gravity;
    int maxParticles = 100;
    float duration = -1.0f;
    float life = 1.0f, lifeVar = 0.0f;
    float angle = 90.0f, angleVar = 0.0f;
    float speed = 0.0f, speedVar = 0.0f;
    Vec2 gravity;
    float radialAccel = 0.0f, radialAccelVar = 0.0f;
    float tangentialAccel = 0.0f, tangentialAccelVar = 0.0f;
    float startSize = 10.0f, startSizeVar = 0.0f, endSize = -1.0f, endSizeVar = 0.0f;
    Color4F startColor{1, 1, 1, 1}, startColorVar, endColor{1, 1, 1, 0}, endColorVar;
    float startSpin = 0.0f, startSpinVar = 0.0f, endSpin = 0.0f, endSpinVar = 0.0f;
    Vec2 sourcePosVar;
    // Radius mode.
    float maxRadius = 0.0f, maxRadiusVar = 0.0f, minRadius = 0.0f, minRadiusVar = 0.0f;
    float rotatePerSecond = 0.0f, rotatePerSecondVar = 0.0f;
    BlendFunc blend = BlendFunc::normal();
    std::string textureFile;
  };
  const Def& def() const { return def_; }

 protected:
  ParticleSystem();
  struct Particle {
    Vec2 pos, startPos, dir;
    float radialAccel, tangentialAccel;
    Color4F color, deltaColor;
    float size, deltaSize, rotation, deltaRotation, timeToLive;
    float angle, degreesPerSecond, radius, deltaRadius;
    /// The first of the system's pending steps that this particle has not moved by yet.
    uint32_t firstPendingStep;
  };
  /// Emits one particle; `worldOrigin` is the emitter's place in the world (Free particles).
  void addParticle(Vec2 worldOrigin);
  /// Moves every particle by the steps it has not moved by yet; then none are pending.
  void catchUp() const;
  /// One frame step of a particle's flight, colour, size and spin.
  void move(Particle& p, float dt) const;
  /// The emitter's reference point for Free (world) and Relative (parent space) particles.
  Vec2 currentOrigin(const Affine& nodeToWorld) const;
  /// Where particle i draws, in node space.
  Vec2 particleNodePosition(size_t i, Vec2 currentOrigin) const;

  Def def_;
  Mode mode_ = Mode::Gravity;
  int maxParticles_ = 100;
  float emissionRate_ = 0.0f, emitCounter_ = 0.0f, elapsed_ = 0.0f;
  float duration_ = -1.0f, life_ = 1.0f, lifeVar_ = 0.0f;
  PositionType positionType_ = PositionType::Free;
  bool active_ = true, autoRemove_ = true;
  // Mutable: bringing the particles up to date (catchUp) changes no state that can be seen.
  mutable std::vector<Particle> particles_;
  /// Frame steps not yet applied to the particles' motion, oldest first.
  mutable std::vector<float> pendingSteps_;
  RefPtr<Texture> texture_;
};

}  // namespace eng
