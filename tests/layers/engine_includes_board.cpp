// Must not compile: the engine sees platform/ only, so no game header resolves there.
#include "board/GameScene.h"
