#include "front/Screenshot.h"

#include <functional>
#include <memory>

#include <SDL.h>
#include <SDL_image.h>

#include "front/LayoutReport.h"
#include "front/Menu.h"
#include "front/ScreenPlan.h"
#include "render/Renderer.h"
#include "render/TextCache.h"
#include "run/Session.h"

namespace qm {

namespace {

using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// Draws the session's scene once, as a window of that size lays it out with its menu control
// and tabs in place, then hands the renderer and the layout to `after`.
std::string drawOnce(Session& session, int width, int height, Surface& surface,
                     const std::function<void(Renderer&, const ScreenLayout&)>& after) {
    std::string why;
    std::string font = TextCache::findFont(&why);
    if (font.empty()) return why;
    surface.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888));
    if (!surface) return std::string("cannot make a picture of that size: ") + SDL_GetError();
    std::unique_ptr<SDL_Renderer, decltype(&SDL_DestroyRenderer)> sdl(
        SDL_CreateSoftwareRenderer(surface.get()), SDL_DestroyRenderer);
    if (!sdl) return std::string("cannot draw into the picture: ") + SDL_GetError();
    // The text textures belong to the renderer, so they go first.
    TextCache text(sdl.get(), font);
    if (!text.error().empty()) return text.error();
    Renderer renderer(sdl.get(), text);
    Scene* scene = session.engine().scene();
    Menu menu(Menu::Actions{});
    ScreenPlan plan(text.lineHeightPerEm());
    Viewport viewport;
    viewport.width = static_cast<float>(width);
    viewport.height = static_cast<float>(height);
    if (scene) {
        menu.attach(*scene);
        plan.attach(*scene);
        const ScreenLayout& layout = plan.layout(*scene, viewport);
        renderer.draw(scene, Renderer::Pointer{}, layout);
        if (!session.store().saveProblem().empty()) renderer.drawWarning(kSaveFailedWarning);
        after(renderer, layout);
    } else {
        ScreenLayout layout = ScreenLayout::letterbox(viewport.width, viewport.height);
        renderer.draw(nullptr, Renderer::Pointer{}, layout);
        after(renderer, layout);
    }
    SDL_RenderPresent(sdl.get());
    return "";
}

}  // namespace

std::string Screenshot::save(Session& session, const std::string& path, int width, int height) {
    Surface surface(nullptr, SDL_FreeSurface);
    std::string error =
        drawOnce(session, width, height, surface, [](Renderer&, const ScreenLayout&) {});
    if (!error.empty()) return error;
    if (IMG_SavePNG(surface.get(), path.c_str()) != 0)
        return "cannot write " + path + ": " + IMG_GetError();
    return "";
}

std::string Screenshot::layout(Session& session, int width, int height, nlohmann::json& out) {
    Surface surface(nullptr, SDL_FreeSurface);
    return drawOnce(
        session, width, height, surface, [&](Renderer& renderer, const ScreenLayout& layout) {
            const Scene* scene = session.engine().scene();
            out = scene ? layoutReport(*scene, layout, renderer.drawn()) : nlohmann::json::object();
        });
}

}  // namespace qm
