// Must not compile: effects never include the board.
#include "board/GameScene.h"
