// The 22 goal kinds (goal::Kind) live with the board's other codes in board/BoardCodes.h; this
// header keeps the goals folder's include working.
#pragma once

#include "board/BoardCodes.h"
