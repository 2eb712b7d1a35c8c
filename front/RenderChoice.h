#pragma once

#include <SDL.h>

namespace qm {

// Whether the window draws better with SDL's own software renderer than through OpenGL: so
// when the display gives OpenGL only through a software rasteriser (an X server without
// direct rendering, as Xvfb, most VNC servers or a remote display). That rasteriser draws
// this flat picture with more CPU than the software renderer and keeps its compiler and
// buffers resident, about 100 MB. A renderer named in SDL_RENDER_DRIVER is always respected.
bool softwareDrawsBetter(SDL_Window* window);

}  // namespace qm
