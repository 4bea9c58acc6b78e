#include "screens/Startup.h"

#include "engine/director.h"
#include "engine/files.h"

namespace screens {

void configureEngine() {
  eng::Director::get()->setDesignWidth(kDesignWidth);
  auto* files = eng::FileUtils::get();
  files->addSearchPath("res");
  files->addSearchPath("res/panelccs");
}

}  // namespace screens
