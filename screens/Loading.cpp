/*
 * Puts up the start picture with an empty bar, fills the sprite and animation caches in a single
 * blocking step, and then hands over to the level map. init() schedules loadStep() once, and
 * loadStep() turns on update() only after the loading is done. The bar therefore counts frames,
 * not files loaded.
 */
#include "screens/Loading.h"

#include <algorithm>

#include "engine/director.h"
#include "engine/sprite.h"
#include "screens/LevelPage.h"
#include "screens/AssetList.h"
#include "screens/WindowSides.h"

namespace screens {

void loadGameSheets() {
  for (const char* sheet : kSpriteSheets)
    eng::SpriteFrameCache::get()->addSpriteFramesWithFile(sheet);
  for (const char* anim : kAnimationFiles) eng::AnimationCache::get()->addAnimationsWithFile(anim);
}

}  // namespace screens

eng::RefPtr<eng::Scene> Loading::createScene() {
  auto scene = eng::Scene::create();
  eng::RefPtr<Loading> layer(new Loading());
  if (layer->init()) scene->addChild(layer);
  screens::dressWindowSides(scene.get(), "res/loading_page.jpg", "res/loading_sides.jpg");
  return scene;
}

bool Loading::init() {
  if (!Layer::init()) return false;
  progressCount = 0;
  sheetsLoaded = false;
  auto* director = eng::Director::get();
  const eng::Size size = director->getVisibleSize();
  const eng::Vec2 origin = director->getVisibleOrigin();

  // The background covers the whole screen, cropping what overflows.
  auto background = eng::Sprite::create("res/loading_page.jpg");
  const eng::Size pic = background->getContentSize();
  // The larger ratio wins: a 100 x 200 picture on a 300 x 400 screen is scaled by 3, not 2, and
  // overflows in height. The size test avoids dividing by zero.
  if (pic.width > 0 && pic.height > 0)
    background->setScale(std::max(size.width / pic.width, size.height / pic.height));
  background->setNormalizedPosition({0.5f, 0.5f});
  addChild(background, -97);

  auto title = eng::Sprite::create("res/title.png");
  title->setPosition(origin.x + size.width * 0.5f, origin.y + size.height * 0.8f);
  addChild(title, -95);

  auto frame = eng::Sprite::create("res/loading_page_bar.png");
  frame->setPosition(origin.x + size.width * 0.5f, origin.y + size.height * 0.4f);
  addChild(frame, 0);

  auto bar = eng::LoadingBar::create("loading_page_barfill.png", 0.0f);
  bar->setDirection(eng::LoadingBar::Direction::Left);
  bar->setPosition(origin.x + size.width * 0.5f, origin.y + size.height * 0.4f);
  addChild(bar, 0);
  loadingBar = bar;

  // Loading inside init() would hold up the screen's first picture until everything was read.
  scheduleOnce([this](float) { loadStep(); }, "Loading", kLoadDelay);
  return true;
}

void Loading::loadStep() {
  screens::loadGameSheets();
  sheetsLoaded = true;
  scheduleUpdate();
}

void Loading::update(float) {
  if (progressCount < 100) ++progressCount;
  if (loadingBar) loadingBar->setPercent(float(progressCount));
  // The count stays at 100, so a further update() during the fade would build another map without
  // the mapOpened_ flag.
  if (progressCount == 100 && sheetsLoaded && !mapOpened_) {
    mapOpened_ = true;
    eng::Director::get()->replaceScene(LevelPage::createScene(), kFadeToMap);
  }
}
