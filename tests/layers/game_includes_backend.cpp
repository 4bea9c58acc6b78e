// Must not compile: game code reaches the platform through engine/ only.
#include "backends/headless/headless.h"
