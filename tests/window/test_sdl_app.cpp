// The desktop app: frame size, input mapped to the engine's touch and keys, the fixed-step loop,
// suspending while minimized, and quitting.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/node.h"
#include "window_fixture.h"

using namespace eng;

namespace {

// Records what reaches a scene's touch and keyboard listeners.
struct Recorder {
  std::vector<std::string> lines;
  RefPtr<Scene> scene = Scene::create();

  Recorder() {
    auto touch = TouchListener::create();
    auto log = [this](const char* what, Touch* t) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s %.0f %.0f", what, t->getLocation().x, t->getLocation().y);
      lines.push_back(buf);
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
  std::vector<std::string> take() { return std::exchange(lines, {}); }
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

  app.handleEvent(windowEvent(SDL_WINDOWEVENT_RESTORED));
  EXPECT_FALSE(app.isSuspended());
  EXPECT_FALSE(Director::get()->isAnimationStopped());
  app.runOnce();
  // Replaying the time away would run the five catch-up steps; allow a slow machine one extra.
  EXPECT_LE(Director::get()->getFrameCount(), frames + 2) << "time spent minimized was replayed";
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

TEST_F(WindowTest, ResizingTheWindowResizesTheFrame) {
  SDL_SetWindowSize(app.window(), 480, 640);
  // The X server answers asynchronously: wait for the size change to arrive.
  for (int i = 0; i < 100 && app.drawableWidth() != 480; ++i) {
    SDL_Delay(10);
    app.pumpEvents();
  }
  if (app.drawableWidth() != 480) GTEST_SKIP() << "this display does not resize windows";
  EXPECT_EQ(Director::get()->getFrameSize(), Size(480, float(app.drawableHeight())));
  EXPECT_EQ(Director::get()->getVisibleSize(),
            Size(768, std::ceil(float(app.drawableHeight()) * 768.0f / 480.0f)));
}
