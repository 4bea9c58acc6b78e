// Must not compile with the board's flags: the goals sit above the board, so their headers are
// not on its include path (a board header or source that needs a goal counter uses a hook).
#include "goals/SpecialTargetSprite.h"
