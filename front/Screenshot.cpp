#include "front/Screenshot.h"

#include <cmath>
#include <functional>
#include <memory>

#include <SDL.h>
#include <SDL_image.h>

#include "front/LayoutReport.h"
#include "front/Menu.h"
#include "front/SavePanels.h"
#include "front/ScreenPlan.h"
#include "front/SettingsPage.h"
#include "render/Renderer.h"
#include "render/TextCache.h"
#include "run/Session.h"

namespace qm {

namespace {

using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

}  // namespace

Screenshot::Screenshot(Session& session) : session_(session) {
    Menu::Actions actions;
    actions.exportSave = [this] { saves_->exportSave(); };
    actions.importSave = [this] { saves_->importSave(); };
    actions.openSettings = [this] { settingsPage_->open(); };
    menu_ = std::make_unique<Menu>(std::move(actions));
    // The page changes this picture's settings; a picture keeps nothing.
    settingsPage_ = std::make_unique<SettingsPage>(*menu_, settings_, nullptr);
    plan_ = std::make_unique<ScreenPlan>(TextCache::lineHeightPerEm(findFonts().faces));
    // A picture copies nothing anywhere: the panel says where the window would put the file.
    SavePanels::Exits exits;
    exits.send = [](const std::string&, const std::string& fileName) {
        return std::vector<std::string>{"存档文件：", fileName};
    };
    saves_ = std::make_unique<SavePanels>(session_, *menu_, exits);
    auto attach = [this](Scene& scene) {
        menu_->attach(scene);
        settingsPage_->attach(scene);
        saves_->attach(scene);
        plan_->attach(scene);
    };
    session_.engine().setSceneLoaded(attach);
    if (Scene* scene = session_.engine().scene()) attach(*scene);
}

Screenshot::~Screenshot() {
    session_.engine().setSceneLoaded(nullptr);
}

Viewport Screenshot::viewport(int width, int height) {
    Viewport v;
    v.width = static_cast<float>(width);
    v.height = static_cast<float>(height);
    return v;
}

namespace {

// Draws the session's scene once, as a window of that size lays it out, then hands the
// renderer and the layout to `after`.
std::string drawOnce(Session& session, ScreenPlan& plan, const Settings& settings,
                     const Viewport& viewport, Surface& surface,
                     const std::function<void(Renderer&, const ScreenLayout&)>& after) {
    FontChoice fonts = findFonts();
    if (fonts.faces.empty()) return fonts.error;
    int width = static_cast<int>(std::lround(viewport.width * viewport.pixelRatio));
    int height = static_cast<int>(std::lround(viewport.height * viewport.pixelRatio));
    surface.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888));
    if (!surface) return std::string("cannot make a picture of that size: ") + SDL_GetError();
    std::unique_ptr<SDL_Renderer, decltype(&SDL_DestroyRenderer)> sdl(
        SDL_CreateSoftwareRenderer(surface.get()), SDL_DestroyRenderer);
    if (!sdl) return std::string("cannot draw into the picture: ") + SDL_GetError();
    // The text textures belong to the renderer, so they go first.
    TextCache text(sdl.get(), fonts.faces);
    if (!text.error().empty()) return text.error();
    Renderer renderer(sdl.get(), text);
    renderer.setLook(lookOf(settings));
    plan.setTextScale(textScaleOf(settings.textSize()));
    Scene* scene = session.engine().scene();
    if (scene) {
        const ScreenLayout& layout = plan.layout(*scene, viewport);
        renderer.draw(scene, Renderer::Pointer{}, layout);
        if (!session.store().saveProblem().empty()) renderer.drawWarning(kSaveFailedWarning);
        after(renderer, layout);
    } else {
        ScreenLayout layout = ScreenLayout::letterbox(viewport.width, viewport.height);
        layout.viewport = viewport;
        renderer.draw(nullptr, Renderer::Pointer{}, layout);
        after(renderer, layout);
    }
    SDL_RenderPresent(sdl.get());
    return "";
}

}  // namespace

std::string Screenshot::save(const std::string& path, const Viewport& viewport) {
    Surface surface(nullptr, SDL_FreeSurface);
    std::string error = drawOnce(session_, *plan_, settings_, viewport, surface,
                                 [](Renderer&, const ScreenLayout&) {});
    if (!error.empty()) return error;
    if (IMG_SavePNG(surface.get(), path.c_str()) != 0)
        return "cannot write " + path + ": " + IMG_GetError();
    return "";
}

std::string Screenshot::layout(const Viewport& viewport, nlohmann::json& out) {
    Surface surface(nullptr, SDL_FreeSurface);
    return drawOnce(session_, *plan_, settings_, viewport, surface,
                    [&](Renderer& renderer, const ScreenLayout& layout) {
                        const Scene* scene = session_.engine().scene();
                        out = scene ? layoutReport(*scene, layout, renderer.drawn())
                                    : nlohmann::json::object();
                    });
}

}  // namespace qm
