// The short particle burst shown on a sprite (a star reached on the star bar).

#include "board/GameScene.h"
#include "engine/actions.h"
#include "engine/particles.h"

void GameScene::particle_run(eng::Sprite* sprite) {
  if (!sprite) return;
  eng::RefPtr<eng::ParticleSystem> burst =
      eng::ParticleSystem::create("bgs/particle_texture.plist");
  if (!burst) return;  // the loader has already named the missing file
  const eng::Size size = sprite->getContentSize();
  burst->setPosition(size.width * 0.5f, size.height * 0.5f);
  burst->setEmissionRate(200.0f);
  sprite->addChild(burst, 300);
  burst->runAction(eng::act::sequence({eng::act::delay(0.5f), eng::act::removeSelf()}));
}
