// Sprite sheets, sprites (trimmed and rotated frames) and frame animations.
#include "content_util.h"
#include "engine/actions.h"

using namespace eng;
using content_test::LogCapture;
using content_test::TempDir;

namespace {

// Copies the 64 x 32 sheet fixture and writes its page into a fresh data folder.
void loadSheet(TempDir& dir) {
  // The data folder becomes this temporary one, so later names such as res/sheet.plist are
  // relative to it. The helper leaves the frame cache alone: each test adds the sheet itself, and
  // can set up a log capture first if it needs one.
  content_test::freshEngine(dir.path());
  dir.copyFixture("sheet.plist", "res/sheet.plist");
  // The size matters: the tests work out u and v by dividing page pixels by 64 and 32, so x 16 is
  // u 0.25 and y 8 is v 0.25. Another page size would break every expected corner.
  dir.png("res/sheet.png", 64, 32);
}

// Compares one corner's place and texture coordinates. The trace carries the corner's name,
// because every failure is reported from the same lines in this helper and would otherwise not
// tell which corner was wrong.
void expectCorner(const QuadVertex& v, float x, float y, float u, float vv, const char* which) {
  SCOPED_TRACE(which);
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.u, u);
  EXPECT_FLOAT_EQ(v.v, vv);
}

}  // namespace

TEST(Sprite, HelloWorld) {
  TempDir dir;
  loadSheet(dir);
  {
    LogCapture log;
    // Loading succeeds although one frame is refused: a bad frame costs only itself, not the
    // sheet.
    ASSERT_TRUE(SpriteFrameCache::get()->addSpriteFramesWithFile("res/sheet.plist"));
    // The frame reaching outside its page is left out, with one line naming it.
    EXPECT_TRUE(log.oneErrorWith({"sheet.plist", "outside.png", "outside"}));
  }
  // The three left are plain.png, trimmed.png and rotated.png, which the other tests use by name.
  EXPECT_EQ(SpriteFrameCache::get()->count(), 3u);
  EXPECT_EQ(SpriteFrameCache::get()->getSpriteFrameByName("outside.png"), nullptr);

  auto s = Sprite::createWithSpriteFrameName("plain.png");
  EXPECT_EQ(s->getContentSize(), Size(16, 16));
  EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
  s->setOpacity(128);
  s->setColor({255, 0, 0});
  s->setBlendFunc(BlendFunc::additive());
  content_test::CaptureRenderer r;
  // A pure move by (100, 50), with no scale or turn, so the corners below are the sprite's own box
  // plus that offset.
  Affine at{1, 0, 0, 1, 100, 50};
  s->draw(r, at);
  ASSERT_EQ(r.draws.size(), 1u);
  EXPECT_EQ(r.draws[0].texture, s->getTexture());
  EXPECT_EQ(r.draws[0].blend, BlendFunc::additive());
  ASSERT_EQ(r.draws[0].quads.size(), 1u);
  const Quad& q = r.draws[0].quads[0];
  // The bottom-left corner lands exactly on the transform's origin: the quad is measured from the
  // corner of the content box, and the centred anchor does not shift it here. The 16 x 16 picture
  // sits at the page's top-left, so it spans u 0 to 16/64 = 0.25 and v 0 to 16/32 = 0.5. v grows
  // downwards, which gives the bottom corner the larger value.
  expectCorner(q.bl, 100, 50, 0, 0.5f, "bl");
  expectCorner(q.tr, 116, 66, 0.25f, 0, "tr");
  // Tint and opacity travel in the vertex colour, packed together, rather than as separate draw
  // state.
  EXPECT_EQ(q.tl.rgba, packColor({255, 0, 0}, 128));
}

TEST(Sprite, TrimmedFrameDrawsAtItsOffset) {
  TempDir dir;
  loadSheet(dir);
  ASSERT_TRUE(SpriteFrameCache::get()->addSpriteFramesWithFile("res/sheet.plist"));
  auto s = Sprite::createWithSpriteFrameName("trimmed.png");
  // Content size is the untrimmed 20 x 20; the 10 x 8 picture's centre sits (2, -3) from the
  // source centre (10, 10): x 7..17, y 3..11.
  EXPECT_EQ(s->getContentSize(), Size(20, 20));
  // The identity transform leaves the corners in the sprite's own coordinates, so they can be read
  // straight against the content box.
  Quad q = s->makeQuad(Affine::identity());
  expectCorner(q.bl, 7, 3, 16 / 64.0f, 8 / 32.0f, "bl");
  expectCorner(q.br, 17, 3, 26 / 64.0f, 8 / 32.0f, "br");
  expectCorner(q.tl, 7, 11, 16 / 64.0f, 0, "tl");
  expectCorner(q.tr, 17, 11, 26 / 64.0f, 0, "tr");

  // Flipped, the picture and its offset mirror inside the box.
  s->setFlippedX(true);
  q = s->makeQuad(Affine::identity());
  // In a box 20 wide, x 7..17 mirrors to 20 - 17 = 3 and 20 - 7 = 13, while y stays 3..11. The u
  // values swap sides as well, so the left edge now shows the picture's right edge, 26/64. Moving
  // the box without swapping u, or the reverse, would fail one of these corners.
  expectCorner(q.bl, 3, 3, 26 / 64.0f, 8 / 32.0f, "flipped bl");
  expectCorner(q.tr, 13, 11, 16 / 64.0f, 0, "flipped tr");
}

// A sprite keeps its frame's quad between frames: a new frame, a flip or a new size after a
// quad was made gives the quad a fresh sprite in that state makes.
TEST(Sprite, ItsQuadFollowsANewFrameFlipAndSize) {
  TempDir dir;
  loadSheet(dir);
  ASSERT_TRUE(SpriteFrameCache::get()->addSpriteFramesWithFile("res/sheet.plist"));
  auto s = Sprite::createWithSpriteFrameName("trimmed.png");
  const Affine m = Affine::identity();
  // Checks all four corners of the first quad, with the second as the expected one. The label
  // tells which change left the quad out of date.
  auto expectSame = [](const Quad& a, const Quad& b, const char* what) {
    for (auto [p, q] : {std::pair{&a.bl, &b.bl}, {&a.br, &b.br}, {&a.tl, &b.tl}, {&a.tr, &b.tr}})
      expectCorner(*p, q->x, q->y, q->u, q->v, what);
  };
  // The result is dropped on purpose: this call makes the sprite build a quad for trimmed.png, so
  // that a stale one would show up after the change of frame.
  s->makeQuad(m);
  s->setSpriteFrame("rotated.png");
  auto fresh = Sprite::createWithSpriteFrameName("rotated.png");
  expectSame(s->makeQuad(m), fresh->makeQuad(m), "new frame");
  // The changes add up: the flip is applied on top of the new frame, and the stretch below on top
  // of both. The fresh sprite gets the same steps.
  s->setFlippedY(true);
  fresh->setFlippedY(true);
  expectSame(s->makeQuad(m), fresh->makeQuad(m), "flipped");
  // The frame's own size is 14 x 6, so this doubles it both ways.
  s->setContentSize(Size(28, 12));
  fresh->setContentSize(Size(28, 12));
  expectSame(s->makeQuad(m), fresh->makeQuad(m), "stretched");
  // A fixed number beside the comparison: two sprites that both ignored the new size would still
  // match each other. The picture's right edge is at x 14 of 14, and twice that is 28. The
  // vertical flip does not touch x.
  EXPECT_FLOAT_EQ(s->makeQuad(m).br.x, 28.0f);
}

TEST(Sprite, RotatedFrameMapsItsCornersIntoTheTurnedBlock) {
  TempDir dir;
  loadSheet(dir);
  ASSERT_TRUE(SpriteFrameCache::get()->addSpriteFramesWithFile("res/sheet.plist"));
  auto s = Sprite::createWithSpriteFrameName("rotated.png");
  // A 12 x 6 picture stored turned clockwise as a 6 x 12 block at (32, 0): its top-left corner
  // is the block's top-right, its bottom-right the block's bottom-left. Trimmed into 14 x 6
  // with offset (1, 0): x 2..14.
  EXPECT_EQ(s->getContentSize(), Size(14, 6));
  // The turned block covers x 32..38 and y 0..12 on the page, its width and height being those of
  // the picture swapped.
  const float u0 = 32 / 64.0f, u1 = 38 / 64.0f, v0 = 0, v1 = 12 / 32.0f;
  Quad q = s->makeQuad(Affine::identity());
  // Going along the picture's top edge, from tl to tr, v changes and u stays at u1, because that
  // edge runs down the right side of the block. An upright frame would change u there instead. The
  // x range comes from the centre: 14 / 2 + 1 = 8, and 6 to either side gives 2..14.
  expectCorner(q.tl, 2, 6, u1, v0, "tl");
  expectCorner(q.tr, 14, 6, u1, v1, "tr");
  expectCorner(q.br, 14, 0, u0, v1, "br");
  expectCorner(q.bl, 2, 0, u0, v0, "bl");
}

TEST(Sprite, Format3SheetReadsLikeFormat2) {
  TempDir dir;
  loadSheet(dir);
  // The page is deliberately not called sheet3.png, so the frames can only get it from the
  // textureFileName entry, not from the sheet's own name.
  dir.png("res/page3.png", 64, 32);
  // The two frames repeat the numbers of trimmed.png and rotated.png in the other key layout. The
  // rotated one gives its rect as 12 x 6, the size before turning, and leaves out both spriteSize
  // and aliases, so neither key is required.
  dir.write("res/sheet3.plist", R"(<plist version="1.0"><dict>
    <key>frames</key><dict>
      <key>trimmed3.png</key><dict>
        <key>aliases</key><array><string>alias.png</string></array>
        <key>spriteOffset</key><string>{2,-3}</string>
        <key>spriteSize</key><string>{10,8}</string>
        <key>spriteSourceSize</key><string>{20,20}</string>
        <key>textureRect</key><string>{{16,0},{10,8}}</string>
        <key>textureRotated</key><false/>
      </dict>
      <key>rotated3.png</key><dict>
        <key>spriteOffset</key><string>{1,0}</string>
        <key>spriteSourceSize</key><string>{14,6}</string>
        <key>textureRect</key><string>{{32,0},{12,6}}</string>
        <key>textureRotated</key><true/>
      </dict>
    </dict>
    <key>metadata</key><dict>
      <key>format</key><integer>3</integer>
      <key>textureFileName</key><string>page3.png</string>
    </dict>
  </dict></plist>)");
  ASSERT_TRUE(SpriteFrameCache::get()->addSpriteFramesWithFile("res/sheet.plist"));
  // Both sheets stay in the cache together, which works because their frame names differ.
  ASSERT_TRUE(SpriteFrameCache::get()->addSpriteFramesWithFile("res/sheet3.plist"));
  // The third pair checks that an alias finds a frame with the same data as the name it stands
  // for.
  for (auto [f2, f3] : {std::pair{"trimmed.png", "trimmed3.png"},
                        {"rotated.png", "rotated3.png"},
                        {"trimmed.png", "alias.png"}}) {
    SCOPED_TRACE(f3);
    SpriteFrame* a = SpriteFrameCache::get()->getSpriteFrameByName(f2);
    SpriteFrame* b = SpriteFrameCache::get()->getSpriteFrameByName(f3);
    ASSERT_NE(b, nullptr);
    // The page name in the sheet has no folder, yet the file is found in res: it is looked up
    // beside the sheet.
    EXPECT_EQ(b->getTexture()->getPath(), dir.file("res/page3.png"));
    EXPECT_EQ(a->getRect().origin, b->getRect().origin);
    EXPECT_EQ(a->getRect().size, b->getRect().size);
    EXPECT_EQ(a->isRotated(), b->isRotated());
    EXPECT_EQ(a->getOffset(), b->getOffset());
    EXPECT_EQ(a->getOriginalSize(), b->getOriginalSize());
  }
}

TEST(Sprite, PageFallsBackToTheSheetNameWithPng) {
  TempDir dir;
  content_test::freshEngine(dir.path());
  dir.png("solo.png", 8, 8);
  // With no metadata there is nothing to name a page, so solo.plist has to lead to solo.png.
  dir.write("solo.plist", R"(<plist><dict><key>frames</key><dict>
    <key>dot.png</key><dict><key>frame</key><string>{{0,0},{8,8}}</string></dict>
  </dict></dict></plist>)");
  ASSERT_TRUE(SpriteFrameCache::get()->addSpriteFramesWithFile("solo.plist"));
  SpriteFrame* f = SpriteFrameCache::get()->getSpriteFrameByName("dot.png");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->getOriginalSize(), Size(8, 8));  // no sourceSize: the frame's own size
}

TEST(Sprite, MalformedSheetsFailWithOneLine) {
  TempDir dir;
  content_test::freshEngine(dir.path());
  dir.png("page.png", 16, 16);
  // This piece and the metadata below are well formed, so each case built from them fails for the
  // one fault it adds.
  const std::string frame =
      R"(<key>a.png</key><dict><key>frame</key><string>{{0,0},{8,8}}</string></dict>)";
  const std::string meta =
      R"(<key>metadata</key><dict><key>textureFileName</key><string>page.png</string></dict>)";
  // The last field is a piece of text the error must contain, which ties each failure to its cause
  // and not just to the file. In the last case neither gone.png nor nopage.png exists, so the
  // fallback to the sheet's name finds nothing either.
  struct Case {
    const char* name;
    std::string text;
    const char* says;
  } cases[] = {
      {"truncated.plist", "<plist><dict><key>frames</key><dict>" + frame, "XML error"},
      {"noframes.plist", "<plist><dict>" + meta + "</dict></plist>", "frames"},
      {"notxml.plist", "frames = { a.png }", "XML error"},
      {"dangling.plist", "<plist><dict><key>frames</key></dict></plist>", "no value"},
      {"nopage.plist",
       "<plist><dict><key>frames</key><dict>" + frame +
           "</dict><key>metadata</key><dict><key>textureFileName</key><string>gone.png</string>"
           "</dict></dict></plist>",
       "page image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write(c.name, c.text);
    LogCapture log;
    EXPECT_FALSE(SpriteFrameCache::get()->addSpriteFramesWithFile(c.name));
    auto errs = log.errors();
    ASSERT_FALSE(errs.empty());
    // The last line logged is the one that must name the sheet and the reason.
    EXPECT_NE(errs.back().find(c.name), std::string::npos) << errs.back();
    EXPECT_NE(errs.back().find(c.says), std::string::npos) << errs.back();
  }
  LogCapture log;
  EXPECT_FALSE(SpriteFrameCache::get()->addSpriteFramesWithFile("absent.plist"));
  EXPECT_TRUE(log.oneErrorWith({"absent.plist", "not found"}));

  // A bad frame among good ones is skipped on its own.
  dir.write("mixed.plist",
            "<plist><dict><key>frames</key><dict>" + frame +
                R"(<key>b.png</key><dict><key>frame</key><string>{{0,0}}</string></dict>)" +
                R"(<key>c.png</key><dict><key>frame</key><string>{{nan,0},{4,4}}</string></dict>)" +
                "</dict>" + meta + "</dict></plist>");
  // Drops the line about absent.plist, so the count below covers only the mixed sheet.
  log.clear();
  // b.png's rect lacks a size and the x of c.png is not a number. Each costs one line, in sheet
  // order, and the load still succeeds with a.png.
  EXPECT_TRUE(SpriteFrameCache::get()->addSpriteFramesWithFile("mixed.plist"));
  auto errs = log.errors();
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_NE(errs[0].find("'b.png'"), std::string::npos) << errs[0];
  EXPECT_NE(errs[1].find("'c.png'"), std::string::npos) << errs[1];
  EXPECT_NE(SpriteFrameCache::get()->getSpriteFrameByName("a.png"), nullptr);
  EXPECT_EQ(SpriteFrameCache::get()->getSpriteFrameByName("b.png"), nullptr);
  EXPECT_EQ(SpriteFrameCache::get()->getSpriteFrameByName("c.png"), nullptr);
}

TEST(Sprite, MissingPictureGivesAnEmptySpriteThatDrawsNothing) {
  TempDir dir;
  loadSheet(dir);
  ASSERT_TRUE(SpriteFrameCache::get()->addSpriteFramesWithFile("res/sheet.plist"));
  content_test::CaptureRenderer r;
  // The plus turns each lambda into a plain function pointer. Two lambdas have two different types
  // and could not share one list otherwise.
  for (auto make : {+[] { return Sprite::create("res/nothere.png"); },
                    +[] { return Sprite::createWithSpriteFrameName("nothere.png"); }}) {
    LogCapture log;
    RefPtr<Sprite> s = make();
    // A missing picture still gives a real sprite, so callers can place it and draw it without a
    // null check.
    ASSERT_TRUE(s);
    EXPECT_TRUE(log.oneErrorWith({"nothere.png"}));
    EXPECT_EQ(s->getTexture(), nullptr);
    EXPECT_EQ(s->getContentSize(), Size(0, 0));
    s->draw(r, Affine::identity());
  }
  // The renderer outlives the loop, so this covers the draws of both sprites.
  EXPECT_TRUE(r.draws.empty());

  // Changing to a missing frame keeps the picture shown.
  auto s = Sprite::createWithSpriteFrameName("plain.png");
  LogCapture log;
  s->setSpriteFrame("nothere.png");
  EXPECT_TRUE(log.oneErrorWith({"nothere.png"}));
  EXPECT_EQ(s->getSpriteFrame(), SpriteFrameCache::get()->getSpriteFrameByName("plain.png"));

  // An image file makes a one-frame sprite of its own size.
  dir.png("res/whole.png", 5, 3);
  auto w = Sprite::create("res/whole.png");
  EXPECT_EQ(w->getContentSize(), Size(5, 3));
  Quad q = w->makeQuad(Affine::identity());
  // The picture is the whole page, so its top-right corner is at u 1 and v 0.
  expectCorner(q.tr, 5, 3, 1, 0, "tr");
}

TEST(Animation, LoadsFramesAndSkipsMissingOnes) {
  TempDir dir;
  loadSheet(dir);
  dir.copyFixture("anims.plist", "res/anims.plist");
  // The frames have to be in the cache before the animations load, since those name their frames
  // and a name not found is skipped.
  ASSERT_TRUE(SpriteFrameCache::get()->addSpriteFramesWithFile("res/sheet.plist"));
  LogCapture log;
  ASSERT_TRUE(AnimationCache::get()->addAnimationsWithFile("res/anims.plist"));
  auto errs = log.errors();
  ASSERT_EQ(errs.size(), 2u);  // one line per animation with missing frames
  Animation* walk = AnimationCache::get()->getAnimation("walk");
  ASSERT_NE(walk, nullptr);
  ASSERT_EQ(walk->getFrames().size(), 3u);
  EXPECT_EQ(walk->getFrames()[2].get(),
            SpriteFrameCache::get()->getSpriteFrameByName("rotated.png"));
  EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), 0.25f);
  // Only the frames that were found count: 3 x 0.25 s = 0.75 s.
  EXPECT_FLOAT_EQ(walk->getDuration(), 0.75f);
  EXPECT_EQ(AnimationCache::get()->getAnimation("ghost"), nullptr);  // nothing left to show

  // Format 2: frame dicts, delay per unit, loops, restore flag.
  dir.write("res/anims2.plist", R"(<plist><dict>
    <key>animations</key><dict><key>spin</key><dict>
      <key>delayPerUnit</key><real>0.2</real>
      <key>loops</key><integer>3</integer>
      <key>restoreOriginalFrame</key><true/>
      <key>frames</key><array>
        <dict><key>spriteframe</key><string>plain.png</string><key>delayUnits</key><integer>1</integer></dict>
        <dict><key>spriteframe</key><string>trimmed.png</string><key>delayUnits</key><integer>1</integer></dict>
      </array>
    </dict></dict>
    <key>properties</key><dict><key>format</key><integer>2</integer></dict>
  </dict></plist>)");
  ASSERT_TRUE(AnimationCache::get()->addAnimationsWithFile("res/anims2.plist"));
  Animation* spin = AnimationCache::get()->getAnimation("spin");
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->getFrames().size(), 2u);
  EXPECT_EQ(spin->getLoops(), 3u);
  EXPECT_TRUE(spin->getRestoreOriginalFrame());
  // The duration includes the loops: two frames of one unit make 2 x 0.2 = 0.4 s, and three rounds
  // make 1.2 s.
  EXPECT_NEAR(spin->getDuration(), 1.2f, 1e-5);

  // Delays that are no time (negative, or too big for a float) fall back to 0.1 s a frame.
  for (const char* delay : {"-1", "1e60"}) {
    SCOPED_TRACE(delay);
    dir.write("res/odd.plist", std::string(R"(<plist><dict><key>animations</key><dict>
      <key>odd</key><dict><key>delay</key><real>)") + delay + R"(</real>
      <key>frames</key><array><string>plain.png</string></array></dict></dict></dict></plist>)");
    // Without this, an "odd" left by the first round could satisfy the checks of the second.
    AnimationCache::get()->removeAll();
    ASSERT_TRUE(AnimationCache::get()->addAnimationsWithFile("res/odd.plist"));
    ASSERT_NE(AnimationCache::get()->getAnimation("odd"), nullptr);
    // 1e60 is a valid double but far above the largest float, about 3.4e38, so the range has to be
    // checked before the value is narrowed.
    EXPECT_FLOAT_EQ(AnimationCache::get()->getAnimation("odd")->getDelayPerUnit(), 0.1f);
  }

  dir.write("res/broken.plist", "<plist><dict><key>animations</key><dict><key>x</key>");
  // The capture has been open since the start of the test and holds earlier lines, which would
  // spoil the check for a single one.
  log.clear();
  EXPECT_FALSE(AnimationCache::get()->addAnimationsWithFile("res/broken.plist"));
  EXPECT_TRUE(log.oneErrorWith({"broken.plist", "XML error"}));
}

TEST(Animation, PlaysOnASpriteFrameByFrame) {
  TempDir dir;
  loadSheet(dir);
  dir.copyFixture("anims.plist", "res/anims.plist");
  {
    // Both fixtures log errors by design, for outside.png and for the animations with missing
    // frames. Other tests check those lines; here they are only caught.
    LogCapture quiet;
    ASSERT_TRUE(SpriteFrameCache::get()->addSpriteFramesWithFile("res/sheet.plist"));
    ASSERT_TRUE(AnimationCache::get()->addAnimationsWithFile("res/anims.plist"));
  }
  auto scene = Scene::create();
  Director::get()->runWithScene(scene);
  // Starts on a frame other than the animation's first, so seeing plain.png after one step proves
  // that the action set it.
  auto s = Sprite::createWithSpriteFrameName("trimmed.png");
  scene->addChild(s);
  headless::advanceFrames(1);
  s->runAction(act::animate(AnimationCache::get()->getAnimation("walk")));
  auto frame = [](const char* n) { return SpriteFrameCache::get()->getSpriteFrameByName(n); };
  headless::advanceFrames(1);
  EXPECT_EQ(s->getSpriteFrame(), frame("plain.png"));
  // The content size follows the frame, from 20 x 20 to 16 x 16 and back again below.
  EXPECT_EQ(s->getContentSize(), Size(16, 16));
  headless::advanceFrames(15);  // 0.27 s: second frame (0.25 s each)
  EXPECT_EQ(s->getSpriteFrame(), frame("trimmed.png"));
  EXPECT_EQ(s->getContentSize(), Size(20, 20));
  headless::advanceFrames(45);  // past 0.75 s: done, staying on the last frame
  EXPECT_EQ(s->getSpriteFrame(), frame("rotated.png"));
  // A finished action removes itself from the sprite.
  EXPECT_EQ(s->getNumberOfRunningActions(), 0u);
}

// A format-2 frame with "delayUnits" 3 shows three times as long as a frame with one unit.
TEST(Animation, FramesShowForTheirDelayUnits) {
  TempDir dir;
  loadSheet(dir);
  // The units are given once as a real and once as 0, besides the usual whole numbers, so the
  // reader has to accept each form.
  dir.write("res/units.plist", R"(<plist><dict>
    <key>animations</key><dict><key>blink</key><dict>
      <key>delayPerUnit</key><real>0.1</real>
      <key>frames</key><array>
        <dict><key>spriteframe</key><string>plain.png</string><key>delayUnits</key><integer>3</integer></dict>
        <dict><key>spriteframe</key><string>trimmed.png</string><key>delayUnits</key><real>1</real></dict>
        <dict><key>spriteframe</key><string>rotated.png</string><key>delayUnits</key><integer>0</integer></dict>
      </array>
    </dict></dict>
    <key>properties</key><dict><key>format</key><integer>2</integer></dict>
  </dict></plist>)");
  {
    LogCapture quiet;
    ASSERT_TRUE(SpriteFrameCache::get()->addSpriteFramesWithFile("res/sheet.plist"));
    ASSERT_TRUE(AnimationCache::get()->addAnimationsWithFile("res/units.plist"));
  }
  Animation* blink = AnimationCache::get()->getAnimation("blink");
  ASSERT_NE(blink, nullptr);
  // 3 + 1 + 1 (a unit of 0 counts as one) units of 0.1 s.
  EXPECT_NEAR(blink->getDuration(), 0.5f, 1e-6);
  auto scene = Scene::create();
  Director::get()->runWithScene(scene);
  auto s = Sprite::createWithSpriteFrameName("trimmed.png");
  scene->addChild(s);
  headless::advanceFrames(1);
  // The frame changes at 0.3 s and 0.4 s, and the run ends at 0.5 s. The steps below stop between
  // these points, not on them, so rounding in the summed frame times cannot tip a check.
  s->runAction(act::animate(blink));
  auto frame = [](const char* n) { return SpriteFrameCache::get()->getSpriteFrameByName(n); };
  headless::advanceFrames(17);  // 0.27 s: still the first frame (shown 0.3 s)
  EXPECT_EQ(s->getSpriteFrame(), frame("plain.png"));
  headless::advanceFrames(4);   // 0.33 s
  EXPECT_EQ(s->getSpriteFrame(), frame("trimmed.png"));
  headless::advanceFrames(6);   // 0.43 s
  EXPECT_EQ(s->getSpriteFrame(), frame("rotated.png"));
  // Played backwards, the long frame is the last one and still shows three units.
  s->stopAllActions();
  // The forward run has not reached its 0.5 s yet, which is why it is stopped first: otherwise
  // both actions would set the sprite's frame. Reversed, the units run 1, 1, 3, so plain.png
  // starts at 0.2 s instead of 0.
  s->runAction(act::animate(blink)->reverse());
  headless::advanceFrames(13);  // 0.2 s: rotated (0.1), trimmed (0.1), then plain
  EXPECT_EQ(s->getSpriteFrame(), frame("plain.png"));
}
