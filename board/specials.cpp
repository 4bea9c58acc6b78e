// Special candy creation: turning an ordinary candy record into a row-clearing, column-clearing,
// area-bomb or colour-bomb candy, with its picture and its creation sparkle.
//
// Two ways in: generateSpecialCandy for specials earned by matches (called by the clearing
// pass), generateSpecial for specials handed out by the final bonus and by colour-bomb
// combinations (800 points each). Neither plays a clearing effect; the particle children
// travel with the candy's sprite.
#include <cstdlib>
#include <string>

#include "board/Candy.h"
#include "board/GameScene.h"
#include "board/Utility.h"
#include "board/LevelReadFromJson.h"
#include "board/Tiles.h"
#include "board/special_fx.h"
#include "board/sound_hook.h"
#include "effects/MySprite.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/label.h"
#include "engine/particles.h"
#include "engine/sprite.h"

namespace specialfx {

std::string specialFrameName(const std::string& prefix, int colour) {
  return prefix + std::to_string(std::abs(colour)) + ".png";
}

void addParticle(eng::Node* parent, const std::string& file, eng::Vec2 at, float scale,
                 float life, bool relative) {
  if (!parent) return;
  eng::RefPtr<eng::ParticleSystem> p = eng::ParticleSystem::create(file);
  if (!p) return;  // a missing particle file only loses the sparkle
  p->setPosition(at);
  p->setScale(scale);
  if (life > 0.0f) p->setLife(life);
  if (relative) p->setPositionType(eng::ParticleSystem::PositionType::Relative);
  parent->addChild(p);
}

void creationSparkle(eng::Sprite* sprite) {
  using namespace eng::act;
  const eng::Vec2 mid(36.0f, 36.0f);
  addParticle(sprite, "res/particle/play_effect_hecheng.plist", mid, 0.5f);

  eng::RefPtr<eng::Sprite> e1 = eng::Sprite::create("res/particle/effect1.png");
  e1->setPosition(mid);
  e1->setScale(0.5f);
  sprite->addChild(e1);
  e1->runAction(sequence({scaleTo(0.6f, 0.0f), delay(0.1f), scaleTo(0.6f, 0.5f),
                          fadeOut(0.25f), removeSelf()}));

  eng::RefPtr<eng::Sprite> e2 = eng::Sprite::create("res/particle/effect2.png");
  e2->setPosition(mid);
  e2->setScale(0.0f);
  sprite->addChild(e2);
  e2->runAction(sequence({delay(0.1f), rotateBy(0.4f, 360.0f), scaleTo(0.6f, 1.0f),
                          fadeOut(0.25f), removeSelf()}));

  eng::RefPtr<eng::Sprite> e3 = eng::Sprite::create("res/particle/effect3.png");
  e3->setPosition(mid);
  e3->setScale(0.0f);
  sprite->addChild(e3);
  e3->runAction(sequence({delay(0.1f), scaleTo(0.6f, 1.0f), rotateBy(0.4f, 180.0f),
                          fadeOut(0.25f), removeSelf()}));
}

void playSound(const std::string& file) {
  board::playSound(file);
}

void pulse(eng::Node* node) {
  using namespace eng::act;
  node->runAction(sequence({scaleTo(0.4f, 1.5f), scaleTo(0.4f, 1.0f)}));
}

}  // namespace specialfx

void GameScene::generateSpecialCandy(Candy* candy, const std::string& prefix, int type,
                                     int colour) {
  if (!candy || !candy->sprite || !board::canCarrySpecial(candy->kind)) return;
  Tiles* tile = tile_Array[candy->row][candy->column];
  if (tile && board::isCover(tile->code)) return;  // no specials under ice or chains

  const int n = std::abs(colour);
  const std::string name = specialfx::specialFrameName(prefix, colour);

  if (candy->specialType != board::kOrdinary) {
    // The old special goes off first; its own blast clears this candy.
    _handleSpecialCandy(candy->specialType, candy->row, candy->column);
    if (candy->sprite) {
      // Only reachable if the blast could not clear the cell: never leave the old picture
      // behind under the new one.
      candy->marker = nullptr;
      candy->sprite->removeFromParent();
      candy->sprite = nullptr;
    }
    candy->kind = n;
    // A frame missing from the sheets gives an invisible candy rather than a kind without a
    // picture, so the board rules stay consistent.
    eng::RefPtr<MySprite> fresh = MySprite::createOrEmpty(name);
    fresh->initOptions(n, candy->row, candy->column);
    candy->sprite = fresh;
    if (gamePlayLayer) gamePlayLayer->addChild(fresh, board::kZUnderCandy);
  } else {
    candy->sprite->setSpriteFrame(name);
    if (n == 12) {
      candy->kind = 12;
      candy->sprite->setTag(12);
    }
  }
  candy->specialType = type;

  MySprite* sprite = candy->sprite;
  if (type == 3) specialfx::addParticle(sprite, "defaultParticle.plist", {55.0f, 60.0f}, 0.5f);
  specialfx::pulse(sprite);
  specialfx::creationSparkle(sprite);
  specialfx::addParticle(sprite, "res/particle/special2.plist", {36.0f, 36.0f}, 1.2f, 1.0f);
}

void GameScene::generateSpecial(Candy* candy, const std::string& prefix, int type, int colour) {
  // The cell is read when the effect reaches it, which may be after an object was placed or has
  // fallen there: such a cell is left alone.
  if (!candy || !candy->sprite || !board::canCarrySpecial(candy->kind)) return;
  score += 800;
  if (scoreLabel) scoreLabel->setString(std::to_string(score));

  if (LevelReadFromJson::moves > 0 && finalBonusRunning) {
    LevelReadFromJson::moves -= 1;
    if (movesLabel) movesLabel->setString(std::to_string(LevelReadFromJson::moves));
    // An existing special keeps its type and picture.
    if (candy->specialType != board::kOrdinary) return;
    specialfx::playSound("sound/specialgenrate.ogg");
    if (movesLabel) {
      using namespace eng::act;
      movesLabel->runAction(sequence(
        {scaleTo(0.07f, 0.5f * Utility::hudScale()), scaleTo(0.06f, Utility::hudScale())}));
    }
    specialfx::pulse(candy->sprite);
    specialfx::creationSparkle(candy->sprite);
  }

  candy->sprite->setSpriteFrame(specialfx::specialFrameName(prefix, colour));
  candy->specialType = type;
  if (type == 3) {
    specialfx::addParticle(candy->sprite, "defaultParticle.plist", {55.0f, 60.0f}, 0.5f, 0.0f,
                           true);
  }
  specialfx::addParticle(candy->sprite, "res/particle/special2.plist", {36.0f, 36.0f}, 1.2f,
                         1.0f);
}
