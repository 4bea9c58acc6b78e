#include "screens/WindowSides.h"

#include <algorithm>
#include <functional>

#include "engine/director.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/texture.h"

namespace screens {

namespace {

constexpr const char* kPieceName = "windowSide";

// Lays the side pieces (makePiece(0) the left one, makePiece(1) the right one) beside a
// background that covers the visible area, mirrored every other piece.
void dressSides(eng::Scene* scene, const char* background,
                const std::function<eng::RefPtr<eng::Sprite>(int side)>& makePiece);

// The bars' copy of a screen's shade: it draws only while its owner shows, with the owner's
// opacity (and a layer's colour).
class SideShade : public eng::LayerColor {
 public:
  eng::RefPtr<eng::Node> owner;
  eng::Color4B colour;
  void visit(eng::Renderer& renderer, const eng::Affine& parentToWorld) override {
    bool shown = owner && owner->isRunning();
    for (eng::Node* n = owner.get(); shown && n; n = n->getParent()) shown = n->isVisible();
    if (!shown) return;
    auto* layer = dynamic_cast<eng::LayerColor*>(owner.get());
    setColor4B(layer ? layer->getColor4B() : colour);
    setOpacity(owner->getOpacity());
    eng::LayerColor::visit(renderer, parentToWorld);
  }
};

}  // namespace

void shadeWindowSides(eng::LayerColor* shade) { shadeWindowSides(shade, eng::Color4B{}); }

void shadeWindowSides(eng::Node* shade, eng::Color4B colour, eng::Scene* scene) {
  if (!shade) return;
  auto* director = eng::Director::get();
  eng::Node* root = shade;
  while (root->getParent()) root = root->getParent();
  if (!scene) scene = dynamic_cast<eng::Scene*>(root);
  if (!scene) scene = director->getRunningScene();
  if (!scene) return;
  const eng::Size visible = director->getVisibleSize();
  const eng::Vec2 origin = director->getVisibleOrigin();
  const float far = 64.0f * std::max(visible.width, visible.height);
  auto side = eng::makeRef<SideShade>();
  side->init();
  side->owner = shade;
  side->colour = colour;
  side->setContentSize(eng::Size(2.0f * far, 2.0f * far));
  side->setPosition(origin.x + visible.width * 0.5f - far, origin.y + visible.height * 0.5f - far);
  scene->getSurround()->addChild(side);
}

void dressWindowSides(eng::Scene* scene) {
  dressWindowSides(scene, "bgs/portrait/12.jpg", "bgs/portrait/12left.jpg",
                   "bgs/portrait/12right.jpg");
}

void dressWindowSides(eng::Scene* scene, const char* background, const char* left,
                      const char* right) {
  dressSides(scene, background, [left, right](int side) {
    return eng::Sprite::create(side == 0 ? left : right);
  });
}

void dressWindowSides(eng::Scene* scene, const char* background, const char* sides) {
  eng::Texture* texture = eng::TextureCache::get()->addImage(sides);
  if (!texture || texture->getWidth() < 2) return;
  eng::RefPtr<eng::Texture> held(texture);
  dressSides(scene, background, [held](int side) {
    const float half = float(held->getWidth() / 2), height = float(held->getHeight());
    auto frame = eng::SpriteFrame::create(held.get(), eng::Rect(side * half, 0.0f, half, height),
                                          false, {}, eng::Size(half, height));
    return eng::Sprite::createWithSpriteFrame(frame);
  });
}

namespace {

void dressSides(eng::Scene* scene, const char* background,
                const std::function<eng::RefPtr<eng::Sprite>(int side)>& makePiece) {
  if (!scene) return;
  auto* director = eng::Director::get();
  const eng::Size visible = director->getVisibleSize();
  const eng::Vec2 origin = director->getVisibleOrigin();
  // The game background as the game screen shows it: covering the visible area, centred. The
  // side pieces were drawn as one picture with it, so they meet it at its edges.
  eng::Texture* back = eng::TextureCache::get()->addImage(background);
  if (!back || back->getWidth() <= 0 || back->getHeight() <= 0) return;
  const float scale =
      std::max(visible.width / float(back->getWidth()), visible.height / float(back->getHeight()));
  const eng::Vec2 centre(origin.x + visible.width * 0.5f, origin.y + visible.height * 0.5f);
  const float half = float(back->getWidth()) * scale * 0.5f;

  // Replaces the pieces it laid before; shades that follow the screen (shadeWindowSides) stay.
  eng::Node* surround = scene->getSurround();
  while (eng::Node* old = surround->getChildByName(kPieceName)) old->removeFromParent();
  constexpr int kPiecesEachSide = 6;
  for (int side = 0; side < 2; ++side) {
    float edge = side == 0 ? centre.x - half : centre.x + half;
    for (int i = 0; i < kPiecesEachSide; ++i) {
      auto piece = makePiece(side);
      const float width = piece->getContentSize().width * scale;
      if (width <= 0.0f) return;
      // Even pieces continue the background; odd ones are mirrored, so edges always meet.
      piece->setFlippedX(i % 2 == 1);
      piece->setName(kPieceName);
      piece->setScale(scale);
      piece->setAnchorPoint({side == 0 ? 1.0f : 0.0f, 0.5f});
      piece->setPosition(edge, centre.y);
      surround->addChild(piece);
      edge += side == 0 ? -width : width;
    }
  }
}

}  // namespace

}  // namespace screens
