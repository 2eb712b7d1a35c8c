#include "front/RenderChoice.h"

#include <SDL_syswm.h>

#include <cstring>
#include <initializer_list>

namespace qm {

bool softwareDrawsBetter(SDL_Window* window) {
    if (const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER); asked && *asked) return false;
    if (const char* soft = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
        soft && *soft && std::strcmp(soft, "0") != 0)
        return true;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // OpenGL reaches a graphics card only through direct rendering (or NVIDIA's own
    // extension); without any, the client library falls back to drawing in software.
    int opcode = 0, event = 0, error = 0;
    for (const char* direct : {"DRI3", "DRI2", "NV-GLX"})
        if (XQueryExtension(info.info.x11.display, direct, &opcode, &event, &error)) return false;
    return true;
#else
    (void)window;
    return false;
#endif
}

}  // namespace qm
