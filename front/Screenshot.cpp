#include "front/Screenshot.h"

#include <memory>

#include <SDL.h>
#include <SDL_image.h>

#include "render/Renderer.h"
#include "render/TextCache.h"
#include "run/Session.h"

namespace qm {

std::string Screenshot::save(Session& session, const std::string& path, int width, int height) {
    FontChoice fonts = findFonts();
    if (fonts.faces.empty()) return fonts.error;
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888),
        SDL_FreeSurface);
    if (!surface) return std::string("cannot make a picture of that size: ") + SDL_GetError();
    std::unique_ptr<SDL_Renderer, decltype(&SDL_DestroyRenderer)> sdl(
        SDL_CreateSoftwareRenderer(surface.get()), SDL_DestroyRenderer);
    if (!sdl) return std::string("cannot draw into the picture: ") + SDL_GetError();
    std::string error;
    {
        // The text textures belong to the renderer, so they go first.
        TextCache text(sdl.get(), fonts.faces);
        if (!text.error().empty()) return text.error();
        Renderer renderer(sdl.get(), text);
        renderer.draw(session.engine().scene(), Renderer::Pointer{});
        if (!session.store().saveProblem().empty()) renderer.drawWarning(kSaveFailedWarning);
        SDL_RenderPresent(sdl.get());
    }
    if (IMG_SavePNG(surface.get(), path.c_str()) != 0)
        return "cannot write " + path + ": " + IMG_GetError();
    return "";
}

}  // namespace qm
