// Must not compile: the board, goals and progress never include a screen.
#include "screens/Controller.h"
