#include "goals/ui_text.h"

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

}  // namespace goals
