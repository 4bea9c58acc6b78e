// BMFont files (text and XML): any bytes as "font.fnt" over a 32 x 32 page ("font.png"). Every
// glyph of an accepted font lies inside a page that exists, and laying out text with it works.
#include "engine/label.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUp();
  static bool page = (fuzz::writePage("font.png", 32, 32), true);
  (void)page;
  fuzz::write("font.fnt", data, size);
  eng::BitmapFont::removeAll();
  eng::BitmapFont* font = eng::BitmapFont::load("font.fnt");
  if (!font) return 0;
  for (const auto& [id, g] : font->glyphs_) {
    eng::Texture* page = font->page(g.page);
    FUZZ_CHECK(page, "a glyph's page exists");
    FUZZ_CHECK(g.x >= 0 && g.y >= 0 && g.width >= 0 && g.height >= 0, "a glyph has a real box");
    FUZZ_CHECK(int64_t(g.x) + g.width <= page->getWidth() &&
                   int64_t(g.y) + g.height <= page->getHeight(),
               "an accepted glyph lies inside its page");
  }
  FUZZ_CHECK(font->lineHeight() > 0, "a font has a line height");
  auto label = eng::Label::createWithBMFont("font.fnt", "Level 12\nScore: 3,450 \xc3\xa9\xe2\x98\x85!",
                                            eng::TextAlign::Center);
  FUZZ_CHECK(label, "a label can be made with an accepted font");
  return 0;
}
