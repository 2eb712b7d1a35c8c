/*
 * Draws the session's current scene into a surface in memory and turns the result into a PNG file
 * or a JSON report. The constructor builds the menu, settings page, panels, plan and overlay and
 * hooks them to the session: one callback attaches them to a scene when it loads, another runs the
 * overlay after a frame. save() and layout() both go through drawOnce(), which builds a fresh
 * renderer for the picture, while the plan, overlay and settings carry over from one picture to
 * the next. The session must outlive the object, since the destructor takes both callbacks back.
 */
#include "front/Screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "front/LayoutReport.h"
#include "front/Menu.h"
#include "front/Overlay.h"
#include "front/SavePanels.h"
#include "front/ScreenPlan.h"
#include "front/SettingsPage.h"
#include "render/Renderer.h"
#include "render/TextCache.h"
#include "run/Session.h"

namespace qm {

namespace {

using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// SDL_image writes the PNG into memory: the file is then written with every step checked.
struct Buffer {
    std::vector<unsigned char> bytes;
    // Where the next write lands; a seek can put it before the end or beyond it.
    size_t at = 0;
};

// Wraps the buffer as an SDL stream. The callbacks are plain C function pointers and capture
// nothing, so the buffer travels in data1 as a bare pointer and must outlive the stream.
SDL_RWops* memoryWriter(Buffer& buffer) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->hidden.unknown.data1 = &buffer;
    rw->size = [](SDL_RWops* ctx) -> Sint64 {
        return static_cast<Sint64>(static_cast<Buffer*>(ctx->hidden.unknown.data1)->bytes.size());
    };
    rw->seek = [](SDL_RWops* ctx, Sint64 offset, int whence) -> Sint64 {
        auto* b = static_cast<Buffer*>(ctx->hidden.unknown.data1);
        Sint64 base = whence == RW_SEEK_SET   ? 0
                      : whence == RW_SEEK_CUR ? static_cast<Sint64>(b->at)
                                              : static_cast<Sint64>(b->bytes.size());
        // A place before the start is refused and the position stays; one beyond the end is
        // allowed, and the next write fills the gap with zeros.
        if (base + offset < 0) return -1;
        b->at = static_cast<size_t>(base + offset);
        return static_cast<Sint64>(b->at);
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* ctx, const void* from, size_t size, size_t count) -> size_t {
        auto* b = static_cast<Buffer*>(ctx->hidden.unknown.data1);
        const size_t n = size * count;
        // Grows just when the write passes the end: with 100 bytes and at = 90, writing 20 makes
        // 110 and replaces the last 10; at = 20 with 4 bytes leaves the size at 100.
        if (b->bytes.size() < b->at + n) b->bytes.resize(b->at + n);
        std::memcpy(b->bytes.data() + b->at, from, n);
        b->at += n;
        // SDL expects the number of objects written, not of bytes.
        return count;
    };
    // Frees the stream alone; the bytes stay with the caller, who reads them after the close.
    rw->close = [](SDL_RWops* ctx) -> int {
        SDL_FreeRW(ctx);
        return 0;
    };
    return rw;
}

// write() may take less than it was given: if 4096 of 10000 bytes go out, the next round starts at
// 4096. An interrupted call is repeated, and errno is left for the caller to report.
bool writeAll(int fd, const std::vector<unsigned char>& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A picture is never left half written: a regular file is written beside and renamed into
// place once every write, the sync and the close have worked. What is not a regular file (a
// pipe, /dev/null) is written straight, each write checked.
std::string writeFile(const std::string& given, const std::vector<unsigned char>& bytes) {
    const std::string cannot = "cannot write " + given + ": ";
    std::string path = given;
    struct stat st;
    // stat() follows links, so a link to a pipe also comes this way. Renaming a new file over a
    // pipe or device would replace it.
    if (::stat(given.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        int fd = ::open(given.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return cannot + std::strerror(errno);
        bool ok = writeAll(fd, bytes);
        // Kept at once, because close() may overwrite errno; close's own error counts when the
        // writes had worked, so the first failure is the one reported.
        int err = errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            err = errno;
        }
        return ok ? "" : cannot + std::strerror(err);
    }
    // Through a link to the file it names, so the link stays a link.
    if (char* real = ::realpath(given.c_str(), nullptr)) {
        // realpath() fails for a file that does not exist yet; the path then stays as given and
        // the rename creates it.
        path = real;
        std::free(real);
    }
    // In the same folder as the target, since rename() cannot cross file systems.
    const std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return cannot + std::strerror(errno);
    // The sync is skipped after a failed write, so errno still tells of the write.
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    // The reason is already in err, so removing the temporary file cannot change the message.
    if (!ok) {
        ::unlink(temp.c_str());
        return cannot + std::strerror(err);
    }
    return "";
}

}  // namespace

Screenshot::Screenshot(Session& session)
    : session_(session), overlay_(std::make_unique<Overlay>(session.store())) {
    Menu::Actions actions;
    // These look up saves_ and settingsPage_ when pressed, not now, so the menu can be made before
    // the panels that need it.
    actions.exportSave = [this] { saves_->exportSave(); };
    actions.importSave = [this] { saves_->importSave(); };
    actions.openSettings = [this] { settingsPage_->open(); };
    actions.records = [this] { overlay_->openRecords(); };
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
    // Covers later loads; a scene already loaded is attached by the next line, or it would lack
    // the controls until a reload.
    session_.engine().setSceneLoaded([this](Scene& scene) { attach(scene); });
    if (Scene* scene = session_.engine().scene()) attach(*scene);
    session_.setWatcher([this] { afterFrame(); });
}

Screenshot::~Screenshot() {
    session_.engine().setSceneLoaded(nullptr);
    session_.setWatcher(nullptr);
}

void Screenshot::attach(Scene& scene) {
    menu_->attach(scene);
    settingsPage_->attach(scene);
    saves_->attach(scene);
    plan_->attach(scene);
    overlay_->attach(scene, *menu_);
}

void Screenshot::afterFrame() {
    overlay_->afterFrame(session_.engine().scene(), static_cast<float>(Session::kFrame));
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
std::string drawOnce(Session& session, ScreenPlan& plan, Overlay& overlay, const Settings& settings,
                     const Viewport& viewport, Surface& surface,
                     const std::function<void(Renderer&, const ScreenLayout&)>& after) {
    FontChoice fonts = findFonts();
    if (fonts.faces.empty()) return fonts.error;
    // Units to whole pixels, rounded: 375 units at a ratio of 1.5 are 562.5, so 563 pixels.
    int width = static_cast<int>(std::lround(viewport.width * viewport.pixelRatio));
    int height = static_cast<int>(std::lround(viewport.height * viewport.pixelRatio));
    // The caller owns the surface, so its pixels outlast the renderer, which is gone when this
    // returns.
    surface.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888));
    if (!surface) return std::string("cannot make a picture of that size: ") + SDL_GetError();
    std::unique_ptr<SDL_Renderer, decltype(&SDL_DestroyRenderer)> sdl(
        SDL_CreateSoftwareRenderer(surface.get()), SDL_DestroyRenderer);
    if (!sdl) return std::string("cannot draw into the picture: ") + SDL_GetError();
    // The text textures belong to the renderer, so they go first.
    TextCache text(sdl.get(), fonts.faces);
    if (!text.error().empty()) return text.error();
    Renderer renderer(sdl.get(), text);
    // Look and text scale are taken from the settings for each picture, so a change made in the
    // settings page shows in the next one. The scale must be set before the plan lays out.
    renderer.setLook(lookOf(settings));
    plan.setTextScale(textScaleOf(settings.textSize()));
    Scene* scene = session.engine().scene();
    if (scene) {
        // Comes before the layout, so whatever it changes in the scene is laid out in this same
        // picture.
        overlay.prepare(*scene);
        const ScreenLayout& layout = plan.layout(*scene, viewport);
        renderer.draw(scene, Renderer::Pointer{}, layout);
        if (!session.store().saveProblem().empty()) renderer.drawWarning(kSaveFailedWarning);
        // Called while the renderer and text cache still live; the layout reference holds until
        // the plan's next layout.
        after(renderer, layout);
    } else {
        ScreenLayout layout = ScreenLayout::letterbox(viewport.width, viewport.height);
        // letterbox() gets just the width and height, so the whole viewport, pixel ratio included,
        // is put in afterwards.
        layout.viewport = viewport;
        renderer.draw(nullptr, Renderer::Pointer{}, layout);
        after(renderer, layout);
    }
    // SDL may batch its drawing; presenting carries it out on the surface before save() encodes
    // it.
    SDL_RenderPresent(sdl.get());
    return "";
}

}  // namespace

std::string Screenshot::save(const std::string& path, const Viewport& viewport) {
    Surface surface(nullptr, SDL_FreeSurface);
    std::string error = drawOnce(session_, *plan_, *overlay_, settings_, viewport, surface,
                                 [](Renderer&, const ScreenLayout&) {});
    if (!error.empty()) return error;
    Buffer png;
    SDL_RWops* out = memoryWriter(png);
    // The 1 hands the stream to SDL_image to close, on failure too. Encoding ends before the file
    // is touched, so a failure here leaves an earlier picture at that path as it was.
    if (!out || IMG_SavePNG_RW(surface.get(), out, 1) != 0)
        return "cannot make the picture for " + path + ": " + IMG_GetError();
    return writeFile(path, png.bytes);
}

// Draws for real and drops the pixels, because the report needs what the renderer drew. Without a
// scene the result is an empty object; on an error `out` keeps its old value.
std::string Screenshot::layout(const Viewport& viewport, nlohmann::json& out) {
    Surface surface(nullptr, SDL_FreeSurface);
    return drawOnce(session_, *plan_, *overlay_, settings_, viewport, surface,
                    [&](Renderer& renderer, const ScreenLayout& layout) {
                        const Scene* scene = session_.engine().scene();
                        out = scene ? layoutReport(*scene, layout, renderer.drawn())
                                    : nlohmann::json::object();
                    });
}

}  // namespace qm
