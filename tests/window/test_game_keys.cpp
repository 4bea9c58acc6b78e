// The game in a real window, played through SDL's own events: the wheel and the keys scroll the
// level map, and a level is won with the keyboard alone, its cursor drawn on the board.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/game_app.h"
#include "app/options.h"
#include "board/GameScene.h"
#include "board/Utility.h"
#include "engine/director.h"
#include "engine/widgets.h"
#include "screens/LevelPage.h"
#include "screens/Controller.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace {

SDL_Event keyEvent(Uint32 type, SDL_Keycode sym) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  return e;
}

class GameWindow : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    dir_ = fs::temp_directory_path() / ("sweetswap-window-keys-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    app::stopGame();
    WindowTest::TearDown();
    fs::remove_all(dir_);
  }
  bool start(int level) {
    app::Options o;
    o.dataDir = SWEETSWAP_DATA_ROOT;
    o.overlayDir = std::string(SWEETSWAP_SOURCE_DIR) + "/tests/app/end_to_end/levels";
    o.settingsFile = (dir_ / "settings.json").string();
    o.level = level;
    o.seed = 3;
    return app::startGame(o);
  }
  void press(SDL_Keycode sym) {
    app.handleEvent(keyEvent(SDL_KEYDOWN, sym));
    app.handleEvent(keyEvent(SDL_KEYUP, sym));
    app.stepAndDraw(1);
  }
  fs::path dir_;
};

}  // namespace

TEST_F(GameWindow, TheWheelAndTheKeysScrollTheMap) {
  LevelPage::soundVolume = true;
  ASSERT_TRUE(start(0));
  for (int i = 0; i < 600 && !(LevelPage::scrollView && LevelPage::scrollView->isRunning()); ++i)
    app.stepAndDraw(1);
  ASSERT_NE(LevelPage::scrollView, nullptr) << "the level map did not open";
  app.stepAndDraw(30);  // its first scroll is over
  eng::Node* inner = LevelPage::scrollView->getInnerContainer();
  const float start = inner->getPositionY();

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 2;
  wheel.wheel.preciseY = 2.0f;
  wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  app.handleEvent(wheel);
  app.stepAndDraw(1);
  EXPECT_NEAR(start - inner->getPositionY(), 240.0f, 0.5f) << "two notches up the map";
  press(SDLK_DOWN);
  EXPECT_NEAR(start - inner->getPositionY(), 120.0f, 0.5f) << "one arrow back down";
  const float before = inner->getPositionY();
  press(SDLK_PAGEUP);
  EXPECT_LT(inner->getPositionY(), before - 500.0f) << "page up: most of a screen";
  press(SDLK_PAGEDOWN);
  EXPECT_NEAR(inner->getPositionY(), before, 0.5f);
}

TEST_F(GameWindow, ALevelIsWonWithTheKeyboardAlone) {
  ASSERT_TRUE(start(3));
  app.stepAndDraw(210);  // the goal introduction
  Controller* layer = nullptr;
  for (auto& child : eng::Director::get()->getRunningScene()->getChildren())
    if (auto* c = dynamic_cast<Controller*>(child.get())) layer = c;
  ASSERT_NE(layer, nullptr);
  ASSERT_NE(layer->gameScene, nullptr);

  for (SDL_Keycode k : {SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_SPACE}) press(k);
  // The cursor's gold frame (picked) is drawn on the edge of cell (0, 3).
  const eng::Vec2 cell = Utility::cellOnScreen(0, 3);
  auto px = drawAndRead();
  const Rgb edge = at(px, cell.x, cell.y - 42.0f + 3.0f);
  EXPECT_TRUE(near(edge, 255, 200, 40, 12))
      << "the frame's bottom bar is (" << edge.r << ", " << edge.g << ", " << edge.b << ")";

  press(SDLK_LEFT);  // the swap that lines up the last goal candies
  for (int i = 0; i < 120 && !layer->gameScene->resultShown; ++i) app.stepAndDraw(60);
  EXPECT_TRUE(layer->gameScene->resultShown);
  EXPECT_EQ(layer->gameScene->panelShown, "win");
}

// In a real window of each shape players use, a click at the centre of a cell as the window
// shows it picks that cell: the window's pixels, the visible column and the board's own scale
// (larger on a tall window) all agree.
TEST_F(GameWindow, AClickAtACellPicksItOnEveryWindowShape) {
  struct Shape {
    int w, h;
  } shapes[] = {{360, 780}, {390, 844}, {432, 640}, {800, 800}, {1280, 720}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.w) + " x " + std::to_string(shape.h));
    if (!resizeTo(shape.w, shape.h)) GTEST_SKIP() << "this display does not resize windows";
    if (app.drawableWidth() != shape.w || app.drawableHeight() != shape.h)
      GTEST_SKIP() << "the drawable is not the window's size (high-DPI screen)";
    ASSERT_TRUE(start(5));
    app.stepAndDraw(210);  // the goal introduction
    ASSERT_NE(GameScene::gamePlayLayer, nullptr);
    const eng::Size visible = eng::Director::get()->getVisibleSize();
    if (shape.h * 3 > shape.w * 4) {
      EXPECT_GT(Utility::boardScale(), 1.0f);
    }
    const eng::sdl::Viewport vp = app.viewport();
    for (auto [r, c] : {std::pair{0, 0}, {7, 7}, {4, 2}}) {
      // Near the cell's corner towards the middle of the board: a place worked out without the
      // board's scale would miss.
      const float reach = 0.8f * 42.0f * Utility::boardScale();
      const eng::Vec2 p = Utility::cellOnScreen(r, c) +
                          eng::Vec2(c >= 4 ? -reach : reach, r >= 4 ? -reach : reach);
      const int x = vp.x + int(p.x * float(vp.width) / visible.width);
      const int y = vp.y + int(float(vp.height) - p.y * float(vp.height) / visible.height);
      SDL_Event down{};
      down.type = SDL_MOUSEBUTTONDOWN;
      down.button.button = SDL_BUTTON_LEFT;
      down.button.x = x;
      down.button.y = y;
      app.handleEvent(down);
      ASSERT_NE(GameScene::touchedRow, nullptr) << r << "," << c;
      EXPECT_EQ(*GameScene::touchedRow, r);
      EXPECT_EQ(*GameScene::touchedColumn, c);
      SDL_Event up = down;
      up.type = SDL_MOUSEBUTTONUP;
      app.handleEvent(up);
      app.stepAndDraw(1);
    }
    app::stopGame();
  }
}
