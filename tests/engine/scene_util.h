// A fresh headless engine running an empty scene, and plain nodes in it: the set-up of the
// engine tests that time actions and timers.
#pragma once

#include "backends/headless/headless.h"
#include "engine/director.h"
#include "engine/node.h"

namespace scene_test {

/// Installs the headless backend and runs a new empty scene.
inline eng::RefPtr<eng::Scene> runningScene() {
  eng::headless::install();
  auto scene = eng::Scene::create();
  eng::Director::get()->runWithScene(scene);
  return scene;
}

/// A plain node added to the scene.
inline eng::RefPtr<eng::Node> childOf(eng::Scene* scene) {
  auto n = eng::Node::create();
  scene->addChild(n);
  return n;
}

}  // namespace scene_test
