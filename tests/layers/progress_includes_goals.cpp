// Must not compile with the progress library's flags: the goals sit above the progress.
#include "goals/GoalKinds.h"
