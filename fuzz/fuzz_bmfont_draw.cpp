// BMFont files laid out and drawn: any bytes as "font.fnt" over a 64 x 32 page, then texts of
// every kind (several lines, each alignment, characters the font lacks, broken UTF-8) are laid
// out and drawn. Every quad drawn is finite, maps inside its page, and comes from the font.
#include <cmath>

#include "engine/label.h"
#include "engine/renderer.h"
#include "fuzz_util.h"

namespace {
struct CheckingRenderer : eng::Renderer {
  int quads = 0;
  void beginFrame(eng::Color4F) override {}
  void drawQuads(eng::Texture* t, eng::BlendFunc, const eng::Quad* q, int n) override {
    FUZZ_CHECK(t != nullptr && n >= 0, "a glyph draws from a page");
    for (int i = 0; i < n; ++i)
      for (const eng::QuadVertex* v : {&q[i].bl, &q[i].br, &q[i].tl, &q[i].tr}) {
        FUZZ_CHECK(std::isfinite(v->x) && std::isfinite(v->y), "glyph corners are numbers");
        FUZZ_CHECK(v->u >= 0.0f && v->u <= 1.0f && v->v >= 0.0f && v->v <= 1.0f,
                   "a glyph maps inside its page");
      }
    quads += n;
  }
  void beginStencil(bool, float) override {}
  void beginClippedContent() override {}
  void endStencil() override {}
  void endFrame() override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUp();
  static bool page = (fuzz::writePage("font.png", 64, 32), true);
  (void)page;
  fuzz::write("font.fnt", data, size);
  eng::BitmapFont::removeAll();
  if (!eng::BitmapFont::load("font.fnt")) return 0;
  const char* texts[] = {"Level 12\nScore: 3,450", "\xc3\xa9\xe2\x98\x85\xff\xfe!\n\n  x",
                         "", "AV AV\tAV", "\xf0\x9f\x8d\xac\xed\xa0\x80 9"};
  const eng::TextAlign aligns[] = {eng::TextAlign::Left, eng::TextAlign::Center,
                                   eng::TextAlign::Right};
  for (int i = 0; i < 5; ++i) {
    auto label = eng::Label::createWithBMFont("font.fnt", texts[i], aligns[i % 3]);
    FUZZ_CHECK(label && label->getFont(), "a label can be made with an accepted font");
    const eng::Size s = label->getContentSize();
    FUZZ_CHECK(std::isfinite(s.width) && std::isfinite(s.height) && s.width >= 0 && s.height >= 0,
               "a label has a real size");
    CheckingRenderer r;
    label->draw(r, eng::Affine::identity());
    FUZZ_CHECK(size_t(r.quads) <= label->glyphQuads().size(), "only the laid-out glyphs draw");
    label->setString(texts[(i + 1) % 5]);
    label->draw(r, eng::Affine::identity());
  }
  return 0;
}
