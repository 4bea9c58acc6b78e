// Bitmap fonts and labels: glyph placement, kerning, lines, alignment, bad font files.
#include "content_util.h"

using namespace eng;
using content_test::LogCapture;
using content_test::TempDir;

namespace {

// The engine is reset onto the scratch folder first, since the font name is then looked up there.
// The page picture is 32 x 32, which is where the 32 in the expected texture coordinates comes
// from.
void setUpFont(TempDir& dir) {
  content_test::freshEngine(dir.path());
  dir.copyFixture("font.fnt", "fonts/font.fnt");
  dir.png("fonts/font.png", 32, 32);
}

std::vector<float> leftEdges(const Label& l) {
  std::vector<float> xs;
  for (const Quad& q : l.glyphQuads()) xs.push_back(q.bl.x);
  return xs;
}

}  // namespace

TEST(Label, HelloWorld) {
  TempDir dir;
  setUpFont(dir);
  auto l = Label::createWithBMFont("fonts/font.fnt", "AV");
  ASSERT_NE(l->getFont(), nullptr);
  EXPECT_EQ(l->getFont()->lineHeight(), 16);
  EXPECT_EQ(l->getFont()->base(), 12);
  EXPECT_EQ(l->getAnchorPoint(), Vec2(0.5f, 0.5f));
  ASSERT_EQ(l->glyphQuads().size(), 2u);
  // "A": xoffset 1, 8 x 10 from the page's top-left corner, 2 below the top of the line.
  const Quad& a = l->glyphQuads()[0];
  // Label coordinates grow upwards from the lower-left corner: in a line of 16, a glyph 2 below
  // the top and 10 high spans y from 16 - 2 - 10 = 4 to 14, and x from 1 to 1 + 8 = 9.
  EXPECT_EQ(Vec2(a.bl.x, a.bl.y), Vec2(1, 4));
  EXPECT_EQ(Vec2(a.tr.x, a.tr.y), Vec2(9, 14));
  // v runs downwards from the page's top, opposite to the label's y, so the top corner has v 0 and
  // the bottom one 10 / 32.
  EXPECT_FLOAT_EQ(a.tl.u, 0.0f);
  EXPECT_FLOAT_EQ(a.tl.v, 0.0f);
  EXPECT_FLOAT_EQ(a.br.u, 8 / 32.0f);
  EXPECT_FLOAT_EQ(a.br.v, 10 / 32.0f);

  l->setColor({0, 255, 0});
  content_test::CaptureRenderer r;
  l->draw(r, Affine{1, 0, 0, 1, 50, 60});
  ASSERT_EQ(r.draws.size(), 1u);  // one page: one call
  EXPECT_EQ(r.draws[0].texture, l->getFont()->page(0));
  ASSERT_EQ(r.draws[0].quads.size(), 2u);
  EXPECT_FLOAT_EQ(r.draws[0].quads[0].bl.x, 51.0f);
  EXPECT_FLOAT_EQ(r.draws[0].quads[0].bl.y, 64.0f);
  EXPECT_EQ(r.draws[0].quads[1].tr.rgba, packColor({0, 255, 0}, 255));
}

TEST(Label, AdvanceKerningAndSkippedCharacters) {
  TempDir dir;
  setUpFont(dir);
  // The widths follow from the advances: A 10, V 9, space 5, '1' 6, e-acute 7. "AV" ends at 10 - 3
  // + 9 = 16 with V's left edge at 7; "VA" puts A at 9 plus its xoffset of 1. Skipping 'x' leaves
  // A and V as neighbours, so their kerning still applies.
  struct Case {
    const char* text;
    float width;
    std::vector<float> xs;
  } cases[] = {
      {"AV", 16, {1, 7}},    // kerning pair A,V pulls V 3 closer
      {"VA", 19, {0, 10}},   // no pair the other way round
      {"A V", 24, {1, 15}},  // the space advances but draws nothing
      {"AxV", 16, {1, 7}},   // 'x' is not in the font: skipped
      {"\xc3\xa9"
       "1",
       13,
       {0, 7}},  // UTF-8: e-acute is one glyph
      {"\xff"
       "A\xc3",
       10,
       {1}},  // broken UTF-8 bytes are dropped
      {"", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto l = Label::createWithBMFont("fonts/font.fnt", c.text);
    EXPECT_EQ(leftEdges(*l), c.xs);
    // The height is one full line even for the empty string, whose width is 0.
    EXPECT_EQ(l->getContentSize(), Size(c.width, 16));
  }
}

TEST(Label, LinesAndAlignment) {
  TempDir dir;
  setUpFont(dir);
  // Lines 16 and 6 wide; two lines of 16.
  struct Case {
    TextAlign align;
    float secondLineX;
  } cases[] = {{TextAlign::Left, 0}, {TextAlign::Center, 5}, {TextAlign::Right, 10}};
  // The second line is 16 - 6 = 10 narrower than the label, so centring shifts it by 5 and right
  // alignment by 10. The newline makes no quad, which leaves '1' at index 2.
  auto l = Label::createWithBMFont("fonts/font.fnt", "AV\n1");
  for (const Case& c : cases) {
    l->setAlignment(c.align);
    EXPECT_EQ(l->getContentSize(), Size(16, 32));
    ASSERT_EQ(l->glyphQuads().size(), 3u);
    EXPECT_FLOAT_EQ(l->glyphQuads()[0].tl.y, 30.0f);  // first line's top is the label's top
    EXPECT_FLOAT_EQ(l->glyphQuads()[2].bl.x, c.secondLineX);
    EXPECT_FLOAT_EQ(l->glyphQuads()[2].tl.y, 14.0f);
  }
  // A single line sets the label's width by itself, so the right alignment left over from the last
  // case has nothing to shift and the size shrinks to 6 x 16.
  l->setString("1");
  EXPECT_EQ(l->getContentSize(), Size(6, 16));
}

TEST(Label, BadFontsGiveAnEmptyLabel) {
  TempDir dir;
  setUpFont(dir);
  std::ifstream in(dir.file("fonts/font.fnt"));
  // The whole font text is read back so that the truncated case can cut it 20 characters after the
  // start of "char id=65", in the middle of that line's attributes.
  std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Case {
    const char* name;
    std::string text;
    const char* says;
  } cases[] = {
      {"truncated.fnt", good.substr(0, good.find("char id=65") + 20), "bad char line"},
      {"nocommon.fnt", "info face=\"x\"\npage id=0 file=\"font.png\"\n", "common"},
      {"badheight.fnt", "common lineHeight=zero base=1\n", "lineHeight"},
      {"nopage.fnt",
       "common lineHeight=16 base=12\nchar id=65 x=0 y=0 width=1 height=1 xadvance=1\n", "page"},
      {"lostpage.fnt",
       "common lineHeight=16 base=12\npage id=0 file=\"gone.png\"\n"
       "char id=65 x=0 y=0 width=1 height=1 xadvance=1\n",
       "gone.png"},
      {"absent.fnt", "", "not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty text means that no file is written, which is how the absent.fnt case comes about.
    if (!c.text.empty()) dir.write(std::string("fonts/") + c.name, c.text);
    LogCapture log;
    auto l = Label::createWithBMFont(std::string("fonts/") + c.name, "AV");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->getFont(), nullptr);
    EXPECT_TRUE(l->glyphQuads().empty());
    EXPECT_EQ(l->getContentSize(), Size(0, 0));
    auto errs = log.errors();
    ASSERT_FALSE(errs.empty());
    // The last error is the one examined, so a load may log others before it; that last line has
    // to give both the font file and the cause.
    EXPECT_NE(errs.back().find(c.name), std::string::npos) << errs.back();
    EXPECT_NE(errs.back().find(c.says), std::string::npos) << errs.back();
    content_test::CaptureRenderer r;
    l->draw(r, Affine::identity());
    EXPECT_TRUE(r.draws.empty());
  }

  // A glyph reaching outside its page is dropped; the rest of the font works.
  dir.write("fonts/overhang.fnt",
            "common lineHeight=16 base=12\npage id=0 file=\"font.png\"\n"
            "char id=65 x=0 y=0 width=8 height=10 xadvance=10\n"
            "char id=66 x=30 y=0 width=8 height=10 xadvance=10\n");
  LogCapture log;
  auto l = Label::createWithBMFont("fonts/overhang.fnt", "AB");
  // Glyph 66 would end at 30 + 8 = 38, past the 32-wide page, while glyph 65 ends at 8 and stays.
  EXPECT_TRUE(log.oneErrorWith({"overhang.fnt", "glyph 66"}));
  EXPECT_EQ(l->glyphQuads().size(), 1u);
}

// The XML flavour reads into exactly the font the text flavour gives; binary fonts are refused.
TEST(Label, XmlFontsReadLikeTextFontsAndBinaryOnesAreRefused) {
  TempDir dir;
  setUpFont(dir);
  dir.copyFixture("font_xml.fnt", "fonts/font_xml.fnt");
  BitmapFont* text = BitmapFont::load("fonts/font.fnt");
  BitmapFont* xml = BitmapFont::load("fonts/font_xml.fnt");
  ASSERT_NE(text, nullptr);
  ASSERT_NE(xml, nullptr);
  EXPECT_EQ(xml->lineHeight(), text->lineHeight());
  EXPECT_EQ(xml->base(), text->base());
  EXPECT_EQ(xml->kernings_, text->kernings_);
  // Equal counts plus a lookup of each text glyph in the XML font show that both hold the same
  // ids; without the count check, extra XML glyphs would go unnoticed.
  ASSERT_EQ(xml->glyphs_.size(), text->glyphs_.size());
  for (const auto& [id, g] : text->glyphs_) {
    const BitmapFont::Glyph* x = xml->glyph(id);
    ASSERT_NE(x, nullptr) << id;
    EXPECT_EQ(std::tie(x->x, x->y, x->width, x->height, x->xoffset, x->yoffset, x->xadvance),
              std::tie(g.x, g.y, g.width, g.height, g.xoffset, g.yoffset, g.xadvance))
        << id;
  }
  auto a = Label::createWithBMFont("fonts/font_xml.fnt", "AV");
  auto b = Label::createWithBMFont("fonts/font.fnt", "AV");
  EXPECT_EQ(a->getContentSize(), b->getContentSize());

  struct Case {
    const char* name;
    // The binary case passes its length of 8 explicitly, because a string built from the bare
    // literal would stop at the first zero byte, after 6 bytes.
    std::string text;
    const char* says;
  } cases[] = {
      {"fonts/bin.fnt", std::string("BMF\x03\x01\x10\x00\x00", 8), "binary BMFont"},
      {"fonts/notfont.fnt", "<?xml version=\"1.0\"?><svg/>", "no <font>"},
      {"fonts/badxml.fnt", "<font><common lineHeight=\"16\"", "XML error"},
      {"fonts/badchar.fnt", "<font><common lineHeight=\"16\"/><pages><page id=\"0\" file=\"font.png\"/>"
                            "</pages><chars><char id=\"65\" x=\"q\"/></chars></font>",
       "bad char line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write(c.name, c.text);
    LogCapture log;
    EXPECT_EQ(BitmapFont::load(c.name), nullptr);
    EXPECT_TRUE(log.oneErrorWith({c.says}));
  }
}
