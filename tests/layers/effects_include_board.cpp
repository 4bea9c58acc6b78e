// Must not compile with the effects' flags: the board's headers are not on their include path.
#include "board/GameScene.h"
