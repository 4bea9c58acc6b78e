// Must not compile as a board header (SWEETSWAP_BOARD_HEADER_CHECK): board headers never
// include a goals or progress header.
#include "goals/SpecialTargetSprite.h"
