// Must not compile with the flags of the board, the progress or the goals: they never include a
// screen.
#include "screens/Controller.h"
