#include "goals/ui_text.h"

namespace goals {

eng::RefPtr<eng::Label> panelText(const std::string& text, float scale) {
  auto label = eng::Label::createWithBMFont(kPanelFont, text, eng::TextAlign::Center);
  label->setScale(scale);
  return label;
}

}  // namespace goals
