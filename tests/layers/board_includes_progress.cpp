// Must not compile with the board's flags: the player's progress sits above the board (the board
// plays its sounds through board/sound_hook.h).
#include "progress/PlayerProgress.h"
