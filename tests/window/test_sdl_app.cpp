// The desktop app: frame size, input mapped to the engine's touch and keys, the fixed-step loop,
// suspending while minimized, and quitting.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/actions.h"
#include "engine/events.h"
#include "engine/node.h"
#include "engine/texture.h"
#include "window_fixture.h"

using namespace eng;

namespace {

// Records what reaches a scene's touch and keyboard listeners.
struct Recorder {
  std::vector<std::string> lines;
  std::vector<Vec2> points;  // every touch location, unrounded
  RefPtr<Scene> scene = Scene::create();

  Recorder() {
    auto touch = TouchListener::create();
    auto log = [this](const char* what, Touch* t) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s %.0f %.0f", what, t->getLocation().x, t->getLocation().y);
      lines.push_back(buf);
      points.push_back(t->getLocation());
    };
    touch->onTouchBegan = [log](Touch* t, Event*) { log("began", t); return true; };
    touch->onTouchMoved = [log](Touch* t, Event*) { log("moved", t); };
    touch->onTouchEnded = [log](Touch* t, Event*) { log("ended", t); };
    touch->onTouchCancelled = [log](Touch* t, Event*) { log("cancelled", t); };
    auto keys = KeyboardListener::create();
    keys->onKeyPressed = [this](int k, Event*) { lines.push_back("down " + std::to_string(k)); };
    keys->onKeyReleased = [this](int k, Event*) { lines.push_back("up " + std::to_string(k)); };
    auto* d = Director::get()->getEventDispatcher();
    d->addEventListenerWithSceneGraphPriority(touch, scene);
    d->addEventListenerWithSceneGraphPriority(keys, scene);
    Director::get()->runWithScene(scene);
  }
  std::vector<std::string> take() {
    points.clear();
    return std::exchange(lines, {});
  }
};

SDL_Event mouseButton(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  e.button.which = which;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event key(Uint32 type, SDL_Keycode sym, SDL_Scancode scan = SDL_SCANCODE_UNKNOWN, int repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scan;
  e.key.repeat = Uint8(repeat);
  return e;
}

SDL_Event windowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

}  // namespace

TEST_F(WindowTest, FrameSizeIsTheDrawableAndTheDesignWidthFillsIt) {
  Director* d = Director::get();
  EXPECT_EQ(d->getFrameSize(), Size(float(app.drawableWidth()), float(app.drawableHeight())));
  EXPECT_EQ(d->getVisibleSize().width, 768.0f);
  EXPECT_EQ(d->getVisibleSize().height,
            std::ceil(float(app.drawableHeight()) * 768.0f / float(app.drawableWidth())));

  // A Director reset forgets both; the next frame drawn brings them back.
  Director::reset();
  app.drawFrame();
  app.present();
  EXPECT_EQ(Director::get()->getRenderer(), &app.renderer());
  EXPECT_EQ(Director::get()->getFrameSize().width, float(app.drawableWidth()));
}

TEST_F(WindowTest, MouseAndFingersBecomeOneTouchInDesignCoordinates) {
  Recorder rec;
  app.stepAndDraw(1);
  // The window is 384 x 568 screen units showing 768 x 1136 design units, y flipped.
  app.handleEvent(mouseMotion(10, 10));  // no button down: nothing
  app.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 96, 142));
  app.handleEvent(mouseMotion(100, 142));
  app.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 50, 50, 0, SDL_BUTTON_RIGHT));  // not a touch
  app.handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 100, 284));
  EXPECT_EQ(rec.take(), (std::vector<std::string>{"began 192 852", "moved 200 852", "ended 200 568"}));

  // Fingers arrive normalized; a second finger is ignored while the first is down, and the
  // mouse events SDL makes up for touches are not counted twice.
  app.handleEvent(finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f));
  app.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 192, 142, SDL_TOUCH_MOUSEID));
  app.handleEvent(finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f));
  app.handleEvent(finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f));
  app.handleEvent(finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f));
  app.handleEvent(finger(SDL_FINGERUP, 8, 0.2f, 0.2f));
  app.handleEvent(finger(SDL_FINGERUP, 7, 0.75f, 1.0f));
  EXPECT_EQ(rec.take(), (std::vector<std::string>{"began 384 852", "moved 384 568", "ended 576 0"}));

  // A release lost to another window never leaves the touch stuck.
  app.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
  app.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 20, 10));
  app.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  app.handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 20, 10));
  EXPECT_EQ(rec.take(), (std::vector<std::string>{"began 20 1116", "ended 20 1116",
                                                  "began 40 1116", "cancelled 40 1116"}));
}

TEST_F(WindowTest, BackKeysSendCodeSixPressedAndReleased) {
  Recorder rec;
  app.stepAndDraw(1);
  struct {
    SDL_Keycode sym;
    SDL_Scancode scan;
  } backs[] = {{SDLK_ESCAPE, SDL_SCANCODE_ESCAPE},
               {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE},
               {SDLK_AC_BACK, SDL_SCANCODE_AC_BACK},
               {SDLK_UNKNOWN, SDL_SCANCODE_AC_BACK}};
  for (auto k : backs) {
    app.handleEvent(key(SDL_KEYDOWN, k.sym, k.scan));
    app.handleEvent(key(SDL_KEYDOWN, k.sym, k.scan, 1));  // auto-repeat: not a new press
    app.handleEvent(key(SDL_KEYUP, k.sym, k.scan));
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"down 6", "up 6"})) << "scancode " << k.scan;
  }
  app.handleEvent(key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A));
  EXPECT_TRUE(rec.take().empty());
}

TEST_F(WindowTest, MinimizedWindowStopsTheGameAndRestoreDoesNotCatchUp) {
  Recorder rec;
  app.stepAndDraw(1);
  app.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 96, 142));
  app.handleEvent(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
  EXPECT_TRUE(app.isSuspended());
  EXPECT_TRUE(Director::get()->isAnimationStopped());
  // The touch that was down when the window went away is cancelled, not left hanging.
  EXPECT_EQ(rec.take(), (std::vector<std::string>{"began 192 852", "cancelled 192 852"}));

  uint64_t frames = Director::get()->getFrameCount();
  app.runOnce();
  EXPECT_EQ(Director::get()->getFrameCount(), frames);
  // A script's virtual clock keeps going: a replay must not depend on the window.
  app.stepAndDraw(2);
  EXPECT_EQ(Director::get()->getFrameCount(), frames + 2);
  EXPECT_TRUE(Director::get()->isAnimationStopped());
  frames += 2;
  SDL_Delay(200);  // twelve frames' worth of time away

  uint32_t restored = SDL_GetTicks();
  app.handleEvent(windowEvent(SDL_WINDOWEVENT_RESTORED));
  EXPECT_FALSE(app.isSuspended());
  EXPECT_FALSE(Director::get()->isAnimationStopped());
  app.runOnce();
  // Replaying the time away would run the five catch-up steps; the time since the restore allows
  // one, and a slow machine one extra. A machine so loaded that the restore itself took three
  // frames' time or more cannot tell the two apart, so it is not judged.
  if (SDL_GetTicks() - restored < 50) {
    EXPECT_LE(Director::get()->getFrameCount(), frames + 2) << "time spent minimized was replayed";
  }
}

TEST_F(WindowTest, LoopStepsOnceEachSixtiethAndCapsTheCatchUp) {
  Recorder rec;
  app.stepAndDraw(0);
  EXPECT_EQ(Director::get()->getFrameCount(), 0u);
  app.stepAndDraw(3);
  EXPECT_EQ(Director::get()->getFrameCount(), 3u);
  // A long stall (half a second = 30 frames) runs at most five catch-up steps.
  SDL_Delay(500);
  app.runOnce();
  EXPECT_EQ(Director::get()->getFrameCount(), 8u);
}

TEST_F(WindowTest, LoopPresentsOnlyFramesTheGameSteppedOrTheWindowLost) {
  Recorder rec;
  app.runOnce();  // the first frame after opening is always drawn
  EXPECT_EQ(app.framesPresented(), 1u);
  // Let the display's own first expose arrive before counting.
  SDL_Delay(50);
  app.runOnce();
  // Until 15 steps have run (a quarter of a second on an idle machine; at most 3 s on a loaded
  // one), every present follows a step in the same loop: the display's own rate, or a driver that
  // ignores the swap interval, adds none. The only presents without a step are the window's own
  // redraws (an expose from the display server). Counted loop by loop, so a loaded machine
  // cannot fake a failure.
  uint64_t steps = 0, presentsWithoutStep = 0;
  uint64_t redraws0 = app.framesRedrawnForTheWindow();
  int loops = 0;
  uint32_t start = SDL_GetTicks();
  while (steps < 15 && SDL_GetTicks() - start < 3000) {
    uint64_t s0 = Director::get()->getFrameCount(), p0 = app.framesPresented();
    app.runOnce();
    ++loops;
    uint64_t stepped = Director::get()->getFrameCount() - s0, shown = app.framesPresented() - p0;
    EXPECT_LE(shown, 1u);
    if (shown > 0 && stepped == 0) ++presentsWithoutStep;
    steps += stepped;
  }
  EXPECT_GE(steps, 8u);
  EXPECT_LE(presentsWithoutStep, app.framesRedrawnForTheWindow() - redraws0);
  // The loop sleeps between steps instead of spinning (a spinning loop runs thousands of times).
  EXPECT_LE(loops, int(steps) * 4 + 20);

  // A window that lost its picture is drawn again at once, step or not.
  app.stepAndDraw(0);
  uint64_t before = app.framesPresented();
  app.handleEvent(windowEvent(SDL_WINDOWEVENT_EXPOSED));
  app.runOnce();
  EXPECT_EQ(app.framesPresented(), before + 1);
}

// A screen at rest is drawn once and then presents nothing while the game steps on; a node that
// moves is presented at every step it moves, and the window falls quiet again after it.
TEST_F(WindowTest, AScreenAtRestPresentsNothingUntilSomethingMoves) {
  Recorder rec;
  auto panel = LayerColor::create(Color4B{200, 40, 40, 255}, 200, 200);
  rec.scene->addChild(panel);
  app.runOnce();
  SDL_Delay(50);  // the display's own first expose
  app.runOnce();
  // Loops that stepped the game (one loop may step several frames on a busy machine, and then
  // draws once), and the presents that were not the window's own redraws.
  auto loopFor = [&](uint32_t ms, uint64_t& steps, uint64_t& presents) {
    steps = presents = 0;
    for (uint32_t start = SDL_GetTicks(); SDL_GetTicks() - start < ms;) {
      const uint64_t s0 = Director::get()->getFrameCount(), p0 = app.framesPresented();
      const uint64_t r0 = app.framesRedrawnForTheWindow();
      app.runOnce();
      steps += Director::get()->getFrameCount() > s0;
      presents += app.framesPresented() - p0 - (app.framesRedrawnForTheWindow() - r0);
    }
  };
  uint64_t steps = 0, presents = 0;
  loopFor(300, steps, presents);
  EXPECT_GE(steps, 5u);
  EXPECT_EQ(presents, 0u) << "nothing moved, yet frames were presented";

  panel->runAction(act::moveBy(10.0f, Vec2(300, 0)));  // moves at every step while the test looks
  loopFor(200, steps, presents);
  EXPECT_GE(steps, 3u);
  EXPECT_EQ(presents, steps) << "every loop that moved the panel presents it";

  panel->stopAllActions();
  app.runOnce();
  loopFor(200, steps, presents);
  EXPECT_EQ(presents, 0u);
}

TEST_F(WindowTest, ClosingTheWindowOrDirectorEndStopsTheLoop) {
  Recorder rec;
  EXPECT_TRUE(app.runOnce());
  app.handleEvent(windowEvent(SDL_WINDOWEVENT_CLOSE));
  EXPECT_FALSE(app.runOnce());

  app.shutdown();
  ASSERT_TRUE(openWindow());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(app.runOnce());

  app.shutdown();
  ASSERT_TRUE(openWindow());
  Director::get()->end();
  app.run();  // returns at once
  SUCCEED();
}

TEST(Letterbox, ViewportKeepsAtLeastFourByThreePortraitAndCentresTheRest) {
  using eng::sdl::Viewport;
  struct {
    int w, h;
    Viewport expected;
  } cases[] = {
      {432, 640, {0, 0, 432, 640}},       // the default window: tall enough
      {540, 1170, {0, 0, 540, 1170}},     // a phone
      {768, 1024, {0, 0, 768, 1024}},     // exactly 4:3
      {526, 701, {0, 0, 525, 701}},       // a hair too wide: a one-pixel bar on the right
      {1000, 700, {237, 0, 525, 700}},    // landscape
      {800, 800, {100, 0, 600, 800}},     // square
      {2000, 1400, {475, 0, 1050, 1400}},  // the landscape window on a 2x high-DPI screen
      {3, 1, {1, 0, 1, 1}},               // never an empty frame
  };
  for (auto c : cases) {
    Viewport v = eng::sdl::letterboxViewport(c.w, c.h);
    EXPECT_EQ(v, c.expected) << c.w << " x " << c.h << " gave " << v.x << ", " << v.y << ", "
                             << v.width << " x " << v.height;
    if (c.w < 100) continue;
    // What the game then sees: the whole width and never less height than HUD plus board.
    Director::reset();
    Director::get()->setFrameSize(float(v.width), float(v.height));
    EXPECT_EQ(Director::get()->getVisibleSize().width, 768.0f);
    EXPECT_GE(Director::get()->getVisibleSize().height, 1024.0f) << c.w << " x " << c.h;
  }
  Director::reset();
}

TEST(Letterbox, WindowPointsMapThroughTheViewport) {
  using eng::sdl::Viewport;
  const Size tall{768, 1136}, box{768, 1024};
  struct {
    const char* what;
    Size window, drawable;
    Viewport vp;
    Size visible;
    Vec2 point, design;
    bool inside;
  } cases[] = {
      {"full window", {384, 568}, {384, 568}, {0, 0, 384, 568}, tall, {96, 142}, {192, 852}, true},
      {"full window, 2x drawable", {384, 568}, {768, 1136}, {0, 0, 768, 1136}, tall, {96, 142},
       {192, 852}, true},
      {"letterbox centre", {1000, 700}, {1000, 700}, {237, 0, 525, 700}, box, {500, 350},
       {384.73f, 512}, true},
      {"letterbox top-left edge", {1000, 700}, {1000, 700}, {237, 0, 525, 700}, box, {237, 0},
       {0, 1024}, true},
      {"letterbox bottom-right edge", {1000, 700}, {1000, 700}, {237, 0, 525, 700}, box,
       {762, 700}, {768, 0}, true},
      {"left bar clamps", {1000, 700}, {1000, 700}, {237, 0, 525, 700}, box, {100, 350},
       {0, 512}, false},
      {"right bar clamps", {1000, 700}, {1000, 700}, {237, 0, 525, 700}, box, {900, 175},
       {768, 768}, false},
      {"below the window clamps", {1000, 700}, {1000, 700}, {237, 0, 525, 700}, box,
       {500, 800}, {384.73f, 0}, false},
      {"letterbox, 2x drawable", {1000, 700}, {2000, 1400}, {475, 0, 1050, 1400}, box,
       {500, 350}, {384, 512}, true},
      {"2x drawable, viewport edge", {1000, 700}, {2000, 1400}, {475, 0, 1050, 1400}, box,
       {237.5f, 700}, {0, 0}, true},
      {"2x drawable, left bar", {1000, 700}, {2000, 1400}, {475, 0, 1050, 1400}, box,
       {200, 350}, {0, 512}, false},
  };
  for (const auto& c : cases) {
    bool inside = !c.inside;
    Vec2 p = eng::sdl::windowToDesign(c.point.x, c.point.y, c.window, c.drawable, c.vp, Vec2(),
                                      c.visible, &inside);
    EXPECT_NEAR(p.x, c.design.x, 0.01f) << c.what;
    EXPECT_NEAR(p.y, c.design.y, 0.01f) << c.what;
    EXPECT_EQ(inside, c.inside) << c.what;
  }
}

TEST_F(WindowTest, ResizingTheWindowResizesOrLetterboxesTheFrame) {
  auto scene = Scene::create();
  scene->addChild(LayerColor::create(Color4B{90, 90, 90, 255}, 768, 2000));
  Director::get()->runWithScene(scene);
  Director::get()->step();
  struct {
    int w, h;
    int barLeft, frameW;  // expected viewport: x and width (full height)
  } cases[] = {
      {480, 640, 0, 480},     // taller than 4:3: the whole window, as ever
      {1000, 700, 237, 525},  // landscape
      {800, 800, 100, 600},   // square
      {432, 640, 0, 432},     // back to the default shape: no bars left behind
  };
  for (auto c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    if (!resizeTo(c.w, c.h)) GTEST_SKIP() << "this display does not resize windows";
    if (app.drawableWidth() != c.w || app.drawableHeight() != c.h)
      GTEST_SKIP() << "the drawable is not the window's size (high-DPI screen)";
    Director* d = Director::get();
    EXPECT_EQ(app.viewport(), (eng::sdl::Viewport{c.barLeft, 0, c.frameW, c.h}));
    EXPECT_EQ(d->getFrameSize(), Size(float(c.frameW), float(c.h)));
    EXPECT_EQ(d->getVisibleSize(), Size(768, std::ceil(float(c.h) * 768.0f / float(c.frameW))));

    drawAndRead();  // some GL drivers give the back buffer its new size only at the swap
    auto px = drawAndRead();
    const int right = c.barLeft + c.frameW;  // first column past the frame
    const int y = c.h / 2;
    EXPECT_RGB(pixel(px, c.barLeft, y), 90, 90, 90);
    EXPECT_RGB(pixel(px, right - 1, y), 90, 90, 90);
    if (c.barLeft > 0) {
      EXPECT_RGB(pixel(px, c.barLeft - 1, y), 0, 0, 0);
    }
    if (right < c.w) {
      EXPECT_RGB(pixel(px, right, y), 0, 0, 0);
    }
  }
}

TEST_F(WindowTest, LetterboxedWindowDrawsAndTakesInputInTheCentredFrame) {
  if (!resizeTo(1000, 700)) GTEST_SKIP() << "this display does not resize windows";
  EXPECT_EQ(Director::get()->getVisibleSize(), Size(768, 1024));
  Recorder rec;
  // Grey over everything the game can see, and a red 64-unit square at the design centre.
  rec.scene->addChild(LayerColor::create(Color4B{90, 90, 90, 255}, 768, 1024));
  auto mark = LayerColor::create(Color4B{255, 0, 0, 255}, 64, 64);
  mark->setPosition(Vec2(384 - 32, 512 - 32));
  rec.scene->addChild(mark);
  app.stepAndDraw(1);

  // The screenshot is the whole window, bars included.
  app.drawFrame();
  auto path = (std::filesystem::temp_directory_path() /
               ("sweetswap_letterbox_" + std::to_string(::getpid()) + ".png"))
                  .string();
  ASSERT_TRUE(app.saveScreenshot(path));
  app.present();
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  ASSERT_TRUE(decodeImage(bytes, w, h, px));
  ASSERT_EQ(w, app.drawableWidth());
  ASSERT_EQ(h, app.drawableHeight());
  const int cx = w / 2, cy = h / 2;
  const int half = int(32.0f * float(app.viewport().width) / 768.0f);  // the square's half side
  EXPECT_RGB(pixel(px, w / 10, cy), 0, 0, 0);      // left bar
  EXPECT_RGB(pixel(px, w - w / 10, cy), 0, 0, 0);  // right bar
  EXPECT_RGB(pixel(px, cx, 1), 90, 90, 90);        // the frame reaches the top and the bottom
  EXPECT_RGB(pixel(px, cx, h - 2), 90, 90, 90);
  for (int dx : {-1, 1})
    for (int dy : {-1, 1}) {
      EXPECT_RGB(pixel(px, cx + dx * (half - 3), cy + dy * (half - 3)), 255, 0, 0);
      EXPECT_RGB(pixel(px, cx + dx * (half + 3), cy + dy * (half + 3)), 90, 90, 90);
    }

  // A click at the window centre lands on the design centre (within one pixel: 768 / 525).
  int winCx = app.windowWidth() / 2, winCy = app.windowHeight() / 2;
  app.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, winCx, winCy));
  ASSERT_EQ(rec.points.size(), 1u);
  EXPECT_NEAR(rec.points[0].x, 384.0f, 1.5f);
  EXPECT_NEAR(rec.points[0].y, 512.0f, 1.5f);
  // Dragged out over a bar it sticks to the frame's edge; it lifts there too.
  app.handleEvent(mouseMotion(app.windowWidth() - 5, winCy));
  app.handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 5, winCy));
  auto drag = rec.take();
  ASSERT_EQ(drag.size(), 3u);
  EXPECT_EQ(drag[1], "moved 768 512");
  EXPECT_EQ(drag[2], "ended 0 512");

  // Presses on a bar are not presses on the game, by mouse or by finger.
  app.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 10, winCy));
  app.handleEvent(mouseMotion(winCx, winCy));
  app.handleEvent(mouseButton(SDL_MOUSEBUTTONUP, winCx, winCy));
  app.handleEvent(finger(SDL_FINGERDOWN, 3, 0.99f, 0.5f));
  app.handleEvent(finger(SDL_FINGERUP, 3, 0.5f, 0.5f));
  EXPECT_TRUE(rec.take().empty());
}

// A scene's surround fills the bars of a letterboxed window, under the scene, and darkens with
// a fade; what the scene itself draws past the visible edge still never shows in the bars.
TEST_F(WindowTest, SurroundDressesTheBarsOfALetterboxedWindow) {
  if (!resizeTo(1000, 700)) GTEST_SKIP() << "this display does not resize windows";
  Recorder rec;
  rec.scene->addChild(LayerColor::create(Color4B{90, 90, 90, 255}, 768, 1024));
  // The scene reaching out into the left bar: clipped to the frame as before.
  auto spill = LayerColor::create(Color4B{255, 0, 0, 255}, 400, 100);
  spill->setPosition(Vec2(-300, 100));
  rec.scene->addChild(spill);
  // The surround: green everywhere, and a blue square far out on the right (design x 900..1000,
  // past the visible width of 768).
  Node* surround = rec.scene->getSurround();
  auto field = LayerColor::create(Color4B{0, 160, 0, 255}, 4000, 3000);
  field->setPosition(Vec2(-1600, -1000));
  surround->addChild(field);
  auto mark = LayerColor::create(Color4B{0, 0, 255, 255}, 100, 100);
  mark->setPosition(Vec2(900, 462));
  surround->addChild(mark);
  app.stepAndDraw(1);

  drawAndRead();  // some GL drivers give the back buffer its new size only at the swap
  std::vector<uint8_t> px = drawAndRead();
  const int h = app.drawableHeight();
  const eng::sdl::Viewport vp = app.viewport();
  const float perUnit = float(vp.width) / 768.0f;
  // readFramePixels rows run top to bottom.
  auto design = [&](float designX, float designY) {
    int x = int(vp.x + designX * perUnit), y = h - 1 - int(vp.y + designY * perUnit);
    return pixel(px, x, y);
  };
  EXPECT_RGB(design(-100, 900), 0, 160, 0);  // left bar: the surround
  EXPECT_RGB(design(-100, 150), 0, 160, 0);  // the scene's spill stays out of the bar
  EXPECT_RGB(design(50, 150), 255, 0, 0);    // ... and shows inside the frame
  EXPECT_RGB(design(950, 512), 0, 0, 255);   // right bar, the surround's own picture
  EXPECT_RGB(design(384, 512), 90, 90, 90);  // the scene over it
  // A quarter into a 1 s fade the bars darken with the frame, to about half.
  Director::get()->replaceScene(Scene::create(), 1.0f);
  app.stepAndDraw(15);
  px = drawAndRead();
  const int bar = design(-100, 900).g, frame = design(384, 512).g;
  EXPECT_GT(bar, 50);
  EXPECT_LT(bar, 110);
  EXPECT_NEAR(float(bar) / 160.0f, float(frame) / 90.0f, 0.1f);
}

TEST(SoftwareRasterizerThreads, FollowTheWindowsPixelsWithinTheCores) {
  struct Case {
    long long pixels;
    int cores, threads;
  } cases[] = {
      {432 * 640, 15, 2},     // a game-sized window: two threads
      {1920 * 1080, 15, 3},   // 0.75 megapixel a thread
      {2560 * 1440, 15, 5},
      {7680 * 4320, 15, 8},   // at most eight
      {3840 * 2160, 4, 4},    // never more than the cores
      {1, 1, 1},
      {0, 0, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(eng::sdl::softwareRasterizerThreads(c.pixels, c.cores), c.threads) << c.pixels;
}

TEST_F(WindowTest, TheWindowSetsTheSoftwareRasterizersThreadsUnlessThePlayerDid) {
  // The fixture's window is open: the variable is set (by it, or by whoever ran the tests).
  ASSERT_NE(SDL_getenv("LP_NUM_THREADS"), nullptr);
  const std::string before = SDL_getenv("LP_NUM_THREADS");
  app.shutdown();
  SDL_setenv("LP_NUM_THREADS", "3", 1);
  ASSERT_TRUE(openWindow());
  EXPECT_STREQ(SDL_getenv("LP_NUM_THREADS"), "3");
  SDL_setenv("LP_NUM_THREADS", before.c_str(), 1);
}

// The arrows and the page keys reach the game as its own codes (held, they repeat); the wheel
// as scroll lines.
TEST_F(WindowTest, ArrowPageKeysAndTheWheelReachTheGame) {
  Recorder rec;
  auto wheel = MouseListener::create();
  wheel->onScroll = [&rec](float lines, Event*) {
    rec.lines.push_back("wheel " + std::to_string(int(lines)));
  };
  Director::get()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(wheel, rec.scene);
  app.stepAndDraw(1);
  const std::pair<SDL_Keycode, int> keys[] = {{SDLK_LEFT, kKeyLeft},     {SDLK_RIGHT, kKeyRight},
                                              {SDLK_UP, kKeyUp},         {SDLK_DOWN, kKeyDown},
                                              {SDLK_PAGEUP, kKeyPageUp}, {SDLK_PAGEDOWN, kKeyPageDown},
                                              {SDLK_RETURN, kKeyEnter},  {SDLK_SPACE, kKeySpace}};
  for (auto [sym, code] : keys) {
    app.handleEvent(key(SDL_KEYDOWN, sym));
    app.handleEvent(key(SDL_KEYUP, sym));
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"down " + std::to_string(code),
                                                    "up " + std::to_string(code)}));
  }
  // Held, an arrow repeats (the map keeps scrolling); Enter does not.
  SDL_Event held = key(SDL_KEYDOWN, SDLK_DOWN, SDL_SCANCODE_UNKNOWN, 1);
  app.handleEvent(held);
  held = key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_UNKNOWN, 1);
  app.handleEvent(held);
  EXPECT_EQ(rec.take(), (std::vector<std::string>{"down " + std::to_string(kKeyDown)}));
  for (auto [y, dir] : {std::pair{2.0f, SDL_MOUSEWHEEL_NORMAL}, {2.0f, SDL_MOUSEWHEEL_FLIPPED}}) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseY = y;
    e.wheel.y = int(y);
    e.wheel.direction = dir;
    app.handleEvent(e);
  }
  EXPECT_EQ(rec.take(), (std::vector<std::string>{"wheel 2", "wheel -2"}));
}

// F11 and Alt+Enter switch full screen and back; neither reaches the game (an Enter without
// Alt does), and the size to come back to is the window's. Full screen is the window manager's
// to give: without one (as under a bare Xvfb) SDL reports the screen's size, which is what the
// game lays out for, but the window is not enlarged, so only the sizes are checked here.
TEST_F(WindowTest, F11AndAltEnterSwitchFullScreenAndBack) {
  Recorder rec;
  app.stepAndDraw(1);
  auto settle = [&] {
    for (int i = 0; i < 30; ++i) {
      SDL_Delay(10);
      app.pumpEvents();
    }
  };
  SDL_Rect screen{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0) << SDL_GetError();
  auto altEnter = [](Uint32 type) {
    SDL_Event e = key(type, SDLK_RETURN);
    e.key.keysym.mod = KMOD_LALT;
    return e;
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "F11" : "Alt+Enter");
    app.handleEvent(round == 0 ? key(SDL_KEYDOWN, SDLK_F11) : altEnter(SDL_KEYDOWN));
    app.handleEvent(round == 0 ? key(SDL_KEYUP, SDLK_F11) : key(SDL_KEYUP, SDLK_RETURN));
    settle();
    EXPECT_TRUE(app.isFullscreen());
    EXPECT_TRUE(SDL_GetWindowFlags(app.window()) & SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(app.windowWidth(), screen.w);
    EXPECT_EQ(app.windowHeight(), screen.h);
    EXPECT_EQ(app.windowedWidth(), kWinW);
    EXPECT_EQ(app.windowedHeight(), kWinH);
    EXPECT_EQ(Director::get()->getFrameSize().height, float(app.drawableHeight()));

    app.handleEvent(round == 0 ? key(SDL_KEYDOWN, SDLK_F11) : altEnter(SDL_KEYDOWN));
    settle();
    EXPECT_FALSE(app.isFullscreen());
    EXPECT_FALSE(SDL_GetWindowFlags(app.window()) & SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(app.windowWidth(), kWinW);
    EXPECT_EQ(app.windowHeight(), kWinH);
    EXPECT_TRUE(rec.take().empty()) << "the switch keys are the window's own";
  }
  app.handleEvent(key(SDL_KEYDOWN, SDLK_RETURN));
  EXPECT_EQ(rec.take(), (std::vector<std::string>{"down " + std::to_string(kKeyEnter)}));
}

