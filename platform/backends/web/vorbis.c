// stb_vorbis, compiled once for the browser build (the desktop decodes through SDL_mixer).
#include <stb_vorbis.h>
