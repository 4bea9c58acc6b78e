// Must not compile with the flags of the effects, the board, the progress or the goals: the
// screens sit above them all, and the repository root their headers are found from is the
// screens' include folder alone.
#include "screens/Controller.h"
