// The 22 goal kinds (goal::Kind) live with the board's other codes in board/BoardCodes.h, their
// table in board/goal_kinds.h; this header keeps the goals folder's include working.
#pragma once

#ifdef SWEETSWAP_EFFECTS_CODE
#error "effects never include the board, goals or progress: the board hands them what they need"
#endif

#include "board/BoardCodes.h"
#include "board/goal_kinds.h"
