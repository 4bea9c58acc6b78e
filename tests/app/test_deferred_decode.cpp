// Pictures are decoded only when a renderer uploads them: a headless game, with every sheet,
// font and particle texture of the pack loaded for their sizes, decodes none.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "app/game_app.h"
#include "backends/headless/headless.h"
#include "engine/director.h"
#include "engine/texture.h"

TEST(DeferredDecode, AHeadlessGameDecodesNoPicture) {
  eng::headless::install(768.0f, 1136.0f);
  app::Options o;
  o.headless = true;
  o.seed = 11;
  o.level = 5;
  o.dataDir = SWEETSWAP_DATA_ROOT;
  o.settingsFile = (std::filesystem::temp_directory_path() /
                    ("sweetswap-decode-" + std::to_string(::getpid()) + ".json"))
                       .string();
  const uint64_t before = eng::Texture::decodedCount();
  ASSERT_TRUE(app::startGame(o));
  for (int frame = 0; frame < 600; ++frame) eng::Director::get()->step();  // 10 s of play
  EXPECT_GT(eng::TextureCache::get()->count(), 5u) << "the pack's pictures were loaded";
  EXPECT_EQ(eng::Texture::decodedCount(), before);
  app::stopGame();
  std::filesystem::remove(o.settingsFile);
}
