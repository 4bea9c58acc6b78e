/*
 * Sets the design width and adds the manifest's search paths in order, as needed before bare file
 * names are looked up.
 */
#include "screens/Startup.h"

#include "engine/director.h"
#include "engine/files.h"
#include "screens/asset_manifest.h"

namespace screens {

void configureEngine() {
  eng::Director::get()->setDesignWidth(kDesignWidth);
  auto* files = eng::FileUtils::get();
  for (const std::string& path : assetManifest().searchPaths) files->addSearchPath(path);
}

}  // namespace screens
