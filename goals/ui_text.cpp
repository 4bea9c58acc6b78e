#include "goals/ui_text.h"

#include "engine/sprite.h"

namespace goals {

eng::RefPtr<eng::Label> panelText(const std::string& text, float scale) {
  if (scale >= kTitleScale) {
    auto label = eng::Label::createWithBMFont(kPanelFont, text, eng::TextAlign::Center);
    label->setScale(scale);
    return label;
  }
  auto label = eng::Label::createWithBMFont(kPanelBodyFont, text, eng::TextAlign::Center);
  // As tall as the score face's lines at this scale.
  auto reference = eng::Label::createWithBMFont(kPanelFont, "", eng::TextAlign::Center);
  const eng::BitmapFont* body = label ? label->getFont() : nullptr;
  const eng::BitmapFont* score = reference ? reference->getFont() : nullptr;
  const float ratio = body && score && body->lineHeight() > 0
                          ? float(score->lineHeight()) / float(body->lineHeight())
                          : 1.0f;
  if (label) {
    label->setScale(scale * ratio);
    label->setColor(kPanelBodyColour);
  }
  return label;
}

eng::RefPtr<eng::Node> cardFrame() {
  // The card's drawn size and the width of each edge piece, in the picture's pixels.
  constexpr float kWidth = 600.0f, kHeight = 760.0f, kEdge = 68.0f;
  auto node = eng::Node::create();
  node->setContentSize({kWidth, kHeight});
  node->setAnchorPoint({0.5f, 0.5f});
  auto whole = eng::Sprite::create("res/card.png");
  eng::Texture* t = whole->getTexture();
  const float w = t ? float(t->getWidth()) : 0.0f, h = t ? float(t->getHeight()) : 0.0f;
  if (w < 2 * kEdge + 3 || h <= 0) {
    // Not the strip (a missing picture draws nothing; another one is stretched whole).
    whole->setAnchorPoint({0.0f, 0.0f});
    if (w > 0 && h > 0) whole->setScale(kWidth / w, kHeight / h);
    node->addChild(whole);
    return node;
  }
  auto piece = [&](float x, float width, float at, float drawnWidth) {
    auto s = eng::Sprite::createWithSpriteFrame(
        eng::SpriteFrame::create(t, eng::Rect(x, 0, width, h), false, {}, {width, h}));
    s->setAnchorPoint({0.0f, 0.0f});
    s->setPosition(at, 0.0f);
    s->setScale(drawnWidth / width, kHeight / h);
    node->addChild(s);
  };
  piece(0, kEdge, 0, kEdge);
  // The middle columns one pixel in from each side, so filtering never reaches into an edge.
  piece(kEdge + 1, w - 2 * kEdge - 2, kEdge, kWidth - 2 * kEdge);
  piece(w - kEdge, kEdge, kWidth - kEdge, kEdge);
  return node;
}

}  // namespace goals
