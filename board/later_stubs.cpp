// Stand-ins for operations the board rules call whose real bodies come with the end-of-level
// work. Each says what it does until then.
#include "board/GameScene.h"

// End check: does nothing yet (no praise, no hints, no win or loss); the tick keeps counting.
void GameScene::check_level_completed_or_not() {}

// Result call after the special sweep: does nothing yet (no popup, no win panel).
void GameScene::resultPannelCall() {}
