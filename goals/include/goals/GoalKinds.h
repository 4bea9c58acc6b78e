// The 22 goal kinds (goal::Kind) live with the board's other codes in board/BoardCodes.h, their
// table in board/goal_kinds.h; this header keeps the goals folder's include working.
#pragma once

#include "board/BoardCodes.h"
#include "board/goal_kinds.h"
