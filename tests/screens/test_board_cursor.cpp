// Keyboard play on the game screen: the cursor, picking a candy up and swapping it with an arrow.
#include <gtest/gtest.h>

#include "board/LevelReadFromJson.h"
#include "engine/director.h"
#include "engine/events.h"
#include "fixture.h"
#include "screens/BoardCursor.h"
#include "screens/PausePanel.h"

namespace {

using screens::BoardCursor;

void press(int code) {
  auto* events = eng::Director::get()->getEventDispatcher();
  events->dispatchKey(code, true);
  events->dispatchKey(code, false);
}

std::pair<int, int> at() {
  const BoardCursor* c = BoardCursor::current();
  return c ? std::pair{c->row(), c->column()} : std::pair{-1, -1};
}

// Swapping (0, 2) with its left neighbour lines up three 1s in the bottom row.
const std::vector<std::string> kOneSwap = {"23423423", "45145145", "12312312", "34534534",
                                           "51251251", "23423423", "45145145", "11211345"};

}  // namespace

class BoardCursorTest : public GameFixture {};

// No cursor until a key asks for one; the first key only shows it, at the board's middle (or
// the nearest cell of the board); arrows step over holes and stop at the edges.
TEST_F(BoardCursorTest, ArrowsWalkTheBoardOverHolesAndStopAtTheEdges) {
  TestLevel level;
  level.board = {"23423423", "45145145", "12312312", "345.4534",
                 "512.1251", "23423423", "45145145", "12312312"};
  ASSERT_TRUE(startLevel(level));
  EXPECT_EQ(BoardCursor::current(), nullptr) << "a game played by touch has no cursor";
  press(eng::kKeyRight);
  EXPECT_EQ(at(), (std::pair{2, 3})) << "(3, 3) is a hole: the nearest cell of the board";
  struct Step {
    int key;
    std::pair<int, int> to;
  } steps[] = {
      {eng::kKeyUp, {5, 3}},    // over the holes at (3, 3) and (4, 3)
      {eng::kKeyDown, {2, 3}},  // and back
      {eng::kKeyRight, {2, 4}}, {eng::kKeyRight, {2, 5}}, {eng::kKeyRight, {2, 6}},
      {eng::kKeyRight, {2, 7}}, {eng::kKeyRight, {2, 7}},  // the right edge
      {eng::kKeyDown, {1, 7}},  {eng::kKeyDown, {0, 7}},   {eng::kKeyDown, {0, 7}},  // the bottom
  };
  for (const Step& s : steps) {
    press(s.key);
    EXPECT_EQ(at(), s.to) << "key " << s.key;
  }
  EXPECT_FALSE(BoardCursor::current()->picked());
}

// Space or Enter picks the candy up and an arrow swaps it, as a swipe would (one move used, the
// line cleared); Space or Enter again puts it down, and the arrows move the cursor once more.
TEST_F(BoardCursorTest, APickedCandySwapsWithTheArrowLikeASwipe) {
  TestLevel level;
  level.board = kOneSwap;
  ASSERT_TRUE(startLevel(level));
  press(eng::kKeySpace);  // shows the cursor at (3, 3)
  for (int i = 0; i < 3; ++i) press(eng::kKeyDown);
  press(eng::kKeyLeft);
  EXPECT_EQ(at(), (std::pair{0, 2}));

  press(eng::kKeyEnter);
  EXPECT_TRUE(BoardCursor::current()->picked());
  press(eng::kKeySpace);
  EXPECT_FALSE(BoardCursor::current()->picked()) << "put down again";
  press(eng::kKeyLeft);
  EXPECT_EQ(at(), (std::pair{0, 1})) << "unpicked, an arrow moves the cursor";
  EXPECT_EQ(LevelReadFromJson::moves, 20);
  press(eng::kKeyRight);

  press(eng::kKeySpace);
  press(eng::kKeyLeft);
  EXPECT_FALSE(BoardCursor::current()->picked()) << "the swap puts the candy down";
  EXPECT_EQ(at(), (std::pair{0, 2})) << "the cursor stays where the player was looking";
  EXPECT_EQ(LevelReadFromJson::moves, 19);
  settle();
  EXPECT_NE(kinds()[7], "11211345") << "the line of three was cleared and refilled";
  EXPECT_TRUE(inputEnabled());
}

// While a finger is down the keys swap nothing (the touch is the finger's): the candy is put down.
TEST_F(BoardCursorTest, NoKeySwapWhileAFingerIsDown) {
  TestLevel level;
  level.board = kOneSwap;
  ASSERT_TRUE(startLevel(level));
  press(eng::kKeySpace);
  for (int i = 0; i < 3; ++i) press(eng::kKeyDown);
  press(eng::kKeyLeft);
  press(eng::kKeySpace);
  auto* events = eng::Director::get()->getEventDispatcher();
  events->dispatchTouchBegan(0, cellCentre(7, 7));
  press(eng::kKeyLeft);
  EXPECT_FALSE(BoardCursor::current()->picked());
  events->dispatchTouchEnded(0, cellCentre(7, 7));
  settle();
  EXPECT_EQ(LevelReadFromJson::moves, 20);
  EXPECT_EQ(kinds()[7], "11211345");
}

// Paused, the game takes no keyboard moves: the cursor stands still and nothing is swapped.
TEST_F(BoardCursorTest, APausedGameTakesNoKeyboardMoves) {
  TestLevel level;
  level.board = kOneSwap;
  ASSERT_TRUE(startLevel(level));
  press(eng::kKeySpace);
  for (int i = 0; i < 3; ++i) press(eng::kKeyDown);
  press(eng::kKeyLeft);
  PausePanel* pause = PausePanel::current();
  ASSERT_NE(pause, nullptr);
  pause->pauseGame();
  ASSERT_TRUE(pause->isPaused());
  for (int key : {eng::kKeyUp, eng::kKeySpace, eng::kKeyLeft}) press(key);
  EXPECT_EQ(at(), (std::pair{0, 2}));
  EXPECT_FALSE(BoardCursor::current()->picked());
  pause->resumeGame();
  settle();
  EXPECT_EQ(LevelReadFromJson::moves, 20);
  EXPECT_EQ(kinds()[7], "11211345");
}
