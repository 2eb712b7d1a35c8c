#include "front/Window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

#include "front/RenderChoice.h"

#include "front/LayoutReport.h"
#include "platform/Engine.h"
#include "run/Session.h"

namespace qm {

namespace {

constexpr double kTargetFrame = 1.0 / 60.0;
// How long a still window (the menu open, out of sight, a paused screen) waits for input
// between turns: 10 turns a second, one for each tenth a clock shows; input ends the wait.
constexpr int kStillWaitMs = 100;

// The window's icon, drawn here: a tank under a gold sun on the field's green.
SDL_Surface* makeIcon() {
    const int size = 64;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return nullptr;
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(icon);
    if (!r) return icon;
    auto fill = [&](int x, int y, int w, int h, Uint8 cr, Uint8 cg, Uint8 cb) {
        SDL_SetRenderDrawColor(r, cr, cg, cb, 255);
        SDL_Rect rect{x, y, w, h};
        SDL_RenderFillRect(r, &rect);
    };
    SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
    SDL_RenderClear(r);
    fill(4, 4, 56, 56, 0x2E, 0x5A, 0x3A);
    fill(40, 10, 12, 12, 0xFF, 0xD9, 0x66);
    fill(12, 38, 40, 12, 0x3C, 0x78, 0xD8);
    fill(10, 48, 44, 6, 0x22, 0x22, 0x28);
    fill(24, 30, 16, 10, 0x9F, 0xC5, 0xF8);
    fill(30, 16, 4, 16, 0x9F, 0xC5, 0xF8);
    SDL_RenderPresent(r);
    SDL_DestroyRenderer(r);
    return icon;
}

}  // namespace

Window::Window(Session& session, Options options)
    : session_(session), options_(options), settings_(options_.settingsPath) {
    sound_ = std::make_unique<Sound>();
    presentation_ = std::make_unique<Presentation>(sound_.get());
    overlay_ = std::make_unique<Overlay>(session_.store());
    Menu::Actions actions;
    actions.toggleSound = [this] { toggleSound(); };
    actions.toggleFullscreen = [this] { toggleFullscreen(); };
    actions.quit = [this] { quit_ = true; };
    actions.records = [this] { overlay_->openRecords(); };
    actions.soundOn = [this] { return !sound_->muted(); };
    actions.fullscreen = [this] {
        return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    };
    actions.exportSave = [this] { saves_->exportSave(); };
    actions.importSave = [this] { saves_->importSave(); };
    actions.openSettings = [this] { settingsPage_->open(); };
    menu_ = std::make_unique<Menu>(std::move(actions));
    settingsPage_ = std::make_unique<SettingsPage>(*menu_, settings_, [this] {
        // A language picked here is the player's from now on; another setting changed while
        // --lang shows a language keeps the file's own.
        if (settings_.language() != shownLanguage_) storedLanguage_.clear();
        shownLanguage_ = settings_.language();
        applySettings();
        saveSettings();
    });
    plan_ = std::make_unique<ScreenPlan>();
    saves_ = std::make_unique<SavePanels>(session_, *menu_,
                                          options_.saveExits.send
                                              ? options_.saveExits
                                              : SavePanels::windowExits(options_.exportFolder));
}

Window::~Window() {
    presentation_.reset();
    sound_.reset();
    renderer_.reset();
    text_.reset();
    if (videoStarted_) SDL_StopTextInput();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string Window::open() {
    FontChoice fonts = font_.empty() ? findFonts() : FontChoice{{{font_, 0}}, ""};
    if (fonts.faces.empty()) return fonts.error;
    // Our own SIGINT and SIGTERM handlers end the loop in order; SDL must not take them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return std::string("cannot open a window (no display?): ") + SDL_GetError() +
               "; --headless, --script and --screenshot need none";
    videoStarted_ = true;
    // Without a display SDL falls back to drivers that draw nowhere: a window nobody sees
    // would play on for ever. They serve only when asked for by name.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && *asked))
        return "cannot open a window: no display was found (DISPLAY and WAYLAND_DISPLAY are "
               "unset); --headless, --script and --screenshot need none";

    int w = options_.width, h = options_.height;
    if (w <= 0 || h <= 0) {
        // The portrait canvas, as large as the screen allows.
        SDL_Rect usable{0, 0, 720, 1280};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 720, 1280};
        float scale = std::min({1.0f, static_cast<float>(usable.w) * 0.92f / 720.0f,
                                static_cast<float>(usable.h) * 0.92f / 1280.0f});
        w = std::max(180, static_cast<int>(720.0f * scale));
        h = std::max(320, static_cast<int>(1280.0f * scale));
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ =
        SDL_CreateWindow("Quellmark", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) return std::string("cannot open a window: ") + SDL_GetError();
    SDL_SetWindowMinimumSize(window_, 180, 320);
    if (SDL_Surface* icon = makeIcon()) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
    if (softwareDrawsBetter(window_)) {
        // Its picture then stays plain memory, not a texture of the same software OpenGL.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdl_)
        sdl_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdl_) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl_) return std::string("cannot draw in the window: ") + SDL_GetError();
    SDL_RendererInfo info{};
    keepsPicture_ =
        SDL_GetRendererInfo(sdl_, &info) == 0 && info.name && std::string(info.name) == "software";
    text_ = std::make_unique<TextCache>(sdl_, fonts.faces);
    if (!text_->error().empty()) return text_->error();
    renderer_ = std::make_unique<Renderer>(sdl_, *text_);
    plan_ = std::make_unique<ScreenPlan>(text_->lineHeightPerEm());
    SDL_StopTextInput();  // only a focused input field takes typing
    frequency_ = static_cast<double>(SDL_GetPerformanceFrequency());
    if (paced_) measureVsync();
    if (std::string bad = settings_.load(); !bad.empty()) {
        session_.log().error(bad);
        if (options_.settingsKeptAside) options_.settingsKeptAside(settings_.keptAside(), bad);
        // The defaults are written in the damaged file's place: the page keeps them too.
        if (!settings_.keptAside().empty() && options_.settingsSaved) options_.settingsSaved();
    }
    if (!options_.language.empty() && options_.language != settings_.language()) {
        storedLanguage_ = settings_.language();
        settings_.setLanguage(options_.language);
    }
    shownLanguage_ = settings_.language();
    applySettings();
    // A machine without sound plays on in silence.
    if (std::string quiet = sound_->open(); !quiet.empty()) session_.log().debug(quiet);
    return "";
}

void Window::toggleFullscreen() {
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::toggleSound() {
    sound_->setMuted(!sound_->muted());
    settings_.setSoundOn(!sound_->muted());
    saveSettings();
}

void Window::applySettings() {
    sound_->setMuted(!settings_.soundOn());
    sound_->setVolumes(settings_.musicVolume(), settings_.effectsVolume());
    if (renderer_) renderer_->setLook(lookOf(settings_));
    if (plan_) plan_->setTextScale(textScaleOf(settings_.textSize()));
    stale_ = true;
}

void Window::saveSettings() {
    // The language of --lang is this run's: the file keeps the player's own.
    Settings kept = settings_;
    if (!storedLanguage_.empty()) kept.setLanguage(storedLanguage_);
    if (std::string bad = kept.save(); !bad.empty())
        session_.log().error(bad);
    else if (options_.settingsSaved)
        options_.settingsSaved();
}

void Window::run(const std::function<bool()>& stop) {
    while (!stop() && step()) {
    }
}

bool Window::step() {
    if (quit_) return false;
    bool events = std::exchange(heard_, false);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handle(event);
        events = true;
    }
    if (quit_) return false;

    Uint64 now = SDL_GetPerformanceCounter();
    double real =
        lastCounter_ ? static_cast<double>(now - lastCounter_) / frequency_ : kTargetFrame;
    lastCounter_ = now;
    if (Scene* scene = session_.engine().scene()) {
        menu_->attach(*scene);
        settingsPage_->attach(*scene);
        plan_->attach(*scene);
        saves_->attach(*scene);
        overlay_->attach(*scene, *menu_);
    }
    // With the menu open the game stands still: no frame runs, so nothing in it moves. So it
    // does while the window is out of sight, as a page in the background does.
    bool seen = (SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
    bool ran = false;
    if (!menu_->isOpen() && seen) {
        // The engine's clock caps a long stall itself.
        session_.frames(1, real);
        presentation_->afterFrame(session_.engine().scene(), static_cast<float>(real));
        overlay_->afterFrame(session_.engine().scene(), static_cast<float>(real));
        ran = true;
    }
    bool presented = false;
    if (seen) {
        bool whole = false;
        presented = show(ran || events, whole);
        if (presented) pacer_.changed(FramePacer::Clock::now(), whole);
    }
    // A page is paced by the browser instead and must never wait.
    if (!paced_) return true;
    FramePacer::Clock::time_point at = FramePacer::Clock::now();
    FramePacer::Clock::time_point next = pacer_.next(at, presented);
    if (focused_ || (ran && !pacer_.still(at))) {
        std::this_thread::sleep_until(next);
    } else {
        // Nothing moves by itself (the menu open, out of sight), or only now and then (a
        // paused screen's clock): the loop waits a few frames' time for the player, and an
        // event ends the wait at once.
        SDL_Event heard;
        if (SDL_WaitEventTimeout(&heard, kStillWaitMs)) {
            handle(heard);
            heard_ = true;  // the next turn looks at what it did
        }
    }
    return true;
}

bool Window::show(bool lookAgain, bool& whole) {
    // Play goes on while saving fails, but the player must see that it does.
    bool warn = !session_.store().saveProblem().empty();
    bool caretOn = caretVisible();
    // Between frames and events only the save warning and a focused field's caret move.
    if (!stale_ && !lookAgain && warn == warnShown_ && caretOn == caretShown_) return false;
    return draw(false, &whole);
}

bool Window::caretVisible() const {
    return focused_ && (SDL_GetTicks() / 500) % 2 == 0;
}

void Window::measureVsync() {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(sdl_, &info) != 0 || !(info.flags & SDL_RENDERER_PRESENTVSYNC)) return;
    // Renderers that only claim it come back at once; the first presents may find a free
    // buffer even where the display is waited for.
    std::vector<double> intervals;
    Uint64 last = 0;
    for (int i = 0; i < 8; ++i) {
        SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
        SDL_RenderClear(sdl_);
        SDL_RenderPresent(sdl_);
        Uint64 at = SDL_GetPerformanceCounter();
        if (i >= 2) intervals.push_back(static_cast<double>(at - last) / frequency_);
        last = at;
    }
    pacer_.followVsync(pacer_.looksLikeVsync(intervals));
}

void Window::setSafeArea(float top, float right, float bottom, float left) {
    safe_[0] = top;
    safe_[1] = right;
    safe_[2] = bottom;
    safe_[3] = left;
    stale_ = true;
}

Viewport Window::viewport() const {
    Viewport v;
    int ww = 1, wh = 1, ow = 1, oh = 1;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    if (sdl_) SDL_GetRendererOutputSize(sdl_, &ow, &oh);
    // Output pixels per window unit (a high-density display), times what the display's
    // density asks for on top where the window's units are its pixels.
    float ratio = static_cast<float>(ow) / static_cast<float>(std::max(1, ww));
    float dpi = 0;
#ifndef __EMSCRIPTEN__
    if (window_) {
        int display = SDL_GetWindowDisplayIndex(window_);
        if (display < 0 || SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) != 0) dpi = 0;
    }
#endif
    float density = dpi > 0 ? std::clamp(std::round(dpi / 96.0f * 4.0f) / 4.0f, 1.0f, 3.0f) : 1.0f;
    v.pixelRatio = std::max(0.25f, ratio * density);
    v.width = static_cast<float>(ow) / v.pixelRatio;
    v.height = static_cast<float>(oh) / v.pixelRatio;
    v.safeTop = safe_[0];
    v.safeRight = safe_[1];
    v.safeBottom = safe_[2];
    v.safeLeft = safe_[3];
    return v;
}

const ScreenLayout& Window::layOut() {
    Scene* scene = session_.engine().scene();
    Viewport v = viewport();
    if (!scene) {
        fallback_ = ScreenLayout::letterbox(v.width, v.height);
        fallback_.viewport = v;
        layout_ = &fallback_;
    } else {
        layout_ = &plan_->layout(*scene, v);
    }
    return *layout_;
}

nlohmann::json Window::layoutReport() const {
    Scene* scene = session_.engine().scene();
    if (!scene || !renderer_) return nlohmann::json::object();
    return qm::layoutReport(*scene, *layout_, renderer_->drawn());
}

void Window::redraw() {
    draw(true);
}

bool Window::draw(bool force, bool* whole) {
    Scene* scene = session_.engine().scene();
    const ScreenLayout& layout = layOut();
    Renderer::Pointer pointer;
    pointer.hovered = hovered_.get();
    pointer.pressed = pressed_.get();
    pointer.focused = focused_.get();
    pointer.keyFocus = keyFocus_.get();
    // The caret blinks only in a field that takes typing.
    bool caretOn = caretVisible();
    pointer.caretOn = caretOn;
    // A still screen costs nothing but the check: the picture is drawn only when it changes.
    // Play goes on while saving fails, but the player must see that it does.
    bool warn = !session_.store().saveProblem().empty();
    // One look at the scene serves the digest and the drawing.
    renderer_->gather(scene);
    std::uint64_t world = 0;
    std::uint64_t showing = renderer_->digestGathered(pointer, layout, &world) ^ (warn ? 1u : 0u);
    if (!force && !stale_ && showing == shown_) return false;
    bool all = force || stale_ || world != worldShown_ || warn != warnShown_;
    if (whole) *whole = all;
    // The software renderer draws into the window's own picture, which stays between frames:
    // a change on the canvas alone is drawn again only where it is.
    SDL_Rect area{0, 0, 0, 0};
    bool part = keepsPicture_ && renderer_->changedArea(pointer, layout, all, area) && !all;
    // A change the canvas's own looks do not place (the pointer on something else): all of it.
    if (SDL_RectEmpty(&area)) part = false;
    renderer_->drawGathered(pointer, layout, part ? &area : nullptr);
    if (warn) renderer_->drawWarning(kSaveFailedWarning);
    // A part goes to the screen alone; a present would send the whole picture again.
    if (!part || SDL_RenderFlush(sdl_) != 0 || SDL_UpdateWindowSurfaceRects(window_, &area, 1) != 0)
        SDL_RenderPresent(sdl_);
    shown_ = showing;
    worldShown_ = world;
    warnShown_ = warn;
    caretShown_ = caretOn;
    stale_ = false;
    return true;
}

void Window::moveKeyFocus(int step) {
    Scene* scene = session_.engine().scene();
    if (!scene) return;
    // The controls a tap reaches now, in reading order.
    // (What a scroll holds counts wherever it is scrolled: the focus brings it into view.)
    std::vector<Widget*> controls;
    for (const Renderer::Drawn& d : renderer_->drawn()) {
        auto* b = dynamic_cast<const Button*>(d.widget);
        if (!b || layout_->hit(*scene, d.rect.center(), true) != d.widget) continue;
        controls.push_back(const_cast<Widget*>(d.widget));
    }
    if (controls.empty()) {
        keyFocus_.reset();
        return;
    }
    std::stable_sort(controls.begin(), controls.end(), [this](Widget* a, Widget* b) {
        Rect ra = layout_->rectOf(*a), rb = layout_->rectOf(*b);
        if (std::abs(ra.y - rb.y) > 8) return ra.y < rb.y;
        return ra.x < rb.x;
    });
    auto at = std::find(controls.begin(), controls.end(), keyFocus_.get());
    long n = static_cast<long>(controls.size());
    long i = at == controls.end() ? (step > 0 ? -1 : 0) : at - controls.begin();
    Widget* next = controls[static_cast<size_t>(((i + step) % n + n) % n)];
    keyFocus_ = next;
    if (const ScreenLayout::Scroll* s = layout_->scrollOf(next->gameObject()))
        plan_->reveal(s->id, layout_->rectOf(*next));
}

bool Window::scrollByKey(SDL_Keycode key) {
    const ScreenLayout::Scroll* s = nullptr;
    if (const Widget* focus = keyFocus_.get()) s = layout_->scrollOf(focus->gameObject());
    for (const ScreenLayout::Scroll& any : layout_->scrolls)
        if (!s && any.most() > 0) s = &any;
    if (!s) return false;
    float page = s->view.h * 0.8f;
    float dy = key == SDLK_PAGEDOWN ? page
               : key == SDLK_PAGEUP ? -page
               : key == SDLK_DOWN   ? 40.0f
               : key == SDLK_UP     ? -40.0f
               : key == SDLK_END    ? s->content
                                    : -s->content;
    return plan_->scrollBy(s->id, dy);
}

void Window::drag(glm::vec2 output) {
    if (dragging_.empty()) return;
    float dy = (output.y - pressedAt_.y) / layout_->viewport.pixelRatio;
    // A finger that moves a little still taps; one that travels scrolls.
    if (!dragged_ && std::abs(dy) < 8.0f) return;
    dragged_ = true;
    pressed_.reset();
    plan_->scrollBy(dragging_, -dy);
    pressedAt_ = output;
}

glm::vec2 Window::windowToOutput(float x, float y) const {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(sdl_, &ow, &oh);
    return glm::vec2(x * static_cast<float>(ow) / static_cast<float>(std::max(1, ww)),
                     y * static_cast<float>(oh) / static_cast<float>(std::max(1, wh)));
}

Widget* Window::hit(glm::vec2 output) const {
    Scene* scene = session_.engine().scene();
    if (!scene) return nullptr;
    return layout_->hit(*scene, output / layout_->viewport.pixelRatio);
}

void Window::focus(InputField* field) {
    focused_ = field;
    if (field)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void Window::press(glm::vec2 output) {
    // The music comes in with the player's first touch, as a browser allows no sooner.
    sound_->startMusic();
    pressed_ = hit(output);
    pressedAt_ = output;
    const ScreenLayout::Scroll* s = layout_->scrollAt(output / layout_->viewport.pixelRatio);
    dragging_ = s ? s->id : "";
    dragged_ = false;
}

void Window::release(glm::vec2 output) {
    Widget* began = pressed_.get();
    pressed_.reset();
    dragging_.clear();
    if (dragged_) {
        dragged_ = false;
        return;
    }
    Widget* now = hit(output);
    if (!began || began != now) return;
    if (auto* field = dynamic_cast<InputField*>(now)) {
        focus(field);
        return;
    }
    focus(nullptr);
    if (auto* button = dynamic_cast<Button*>(now)) {
        button->click();
        sound_->play(Effect::Click);
        session_.settle();
    }
}

void Window::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            stale_ = true;  // shown again, resized or uncovered: draw afresh
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) sound_->setFocused(false);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) sound_->setFocused(true);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID) {
                glm::vec2 at =
                    windowToOutput(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                hovered_ = hit(at);
                if (e.motion.state & SDL_BUTTON_LMASK) drag(at);
            }
            break;
        case SDL_MOUSEWHEEL: {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            glm::vec2 at = windowToOutput(static_cast<float>(x), static_cast<float>(y)) /
                           layout_->viewport.pixelRatio;
            float steps = static_cast<float>(e.wheel.y);
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
            plan_->scrollAt(at, -steps * 48.0f);
            break;
        }
        case SDL_FINGERMOTION: {
            int ow = 1, oh = 1;
            SDL_GetRendererOutputSize(sdl_, &ow, &oh);
            drag(glm::vec2(e.tfinger.x * static_cast<float>(ow),
                           e.tfinger.y * static_cast<float>(oh)));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            // Touches arrive as finger events too; their copies as mouse events are skipped.
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                press(
                    windowToOutput(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                release(
                    windowToOutput(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP: {
            int ow = 1, oh = 1;
            SDL_GetRendererOutputSize(sdl_, &ow, &oh);
            glm::vec2 p(e.tfinger.x * static_cast<float>(ow), e.tfinger.y * static_cast<float>(oh));
            if (e.type == SDL_FINGERDOWN)
                press(p);
            else
                release(p);
            break;
        }
        case SDL_DROPFILE:
            // A .qmsave file dropped on the window offers its run for import.
            if (e.drop.file) {
                saves_->offerFile(e.drop.file);
                SDL_free(e.drop.file);
            }
            stale_ = true;
            break;
        case SDL_TEXTINPUT:
            if (InputField* f = focused_.get()) f->type(e.text.text);
            break;
        case SDL_KEYDOWN:
            if (InputField* f = focused_.get()) {
                if (e.key.keysym.sym == SDLK_BACKSPACE) f->erase();
                if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_ESCAPE)
                    focus(nullptr);
            } else if (e.key.keysym.sym == SDLK_F11) {
                toggleFullscreen();
                menu_->refresh();
            } else if (e.key.keysym.sym == SDLK_ESCAPE && e.key.repeat == 0) {
                menu_->toggle();
                keyFocus_.reset();
            } else if (e.key.keysym.sym == SDLK_TAB) {
                sound_->startMusic();
                moveKeyFocus((e.key.keysym.mod & KMOD_SHIFT) ? -1 : 1);
            } else if (e.key.keysym.sym == SDLK_PAGEDOWN || e.key.keysym.sym == SDLK_PAGEUP ||
                       e.key.keysym.sym == SDLK_DOWN || e.key.keysym.sym == SDLK_UP ||
                       e.key.keysym.sym == SDLK_HOME || e.key.keysym.sym == SDLK_END) {
                scrollByKey(e.key.keysym.sym);
            } else if ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_SPACE ||
                        e.key.keysym.sym == SDLK_KP_ENTER) &&
                       e.key.repeat == 0) {
                auto* button = dynamic_cast<Button*>(keyFocus_.get());
                Scene* scene = session_.engine().scene();
                sound_->startMusic();
                if (button && scene && button->gameObject().activeInHierarchy() &&
                    layout_->hit(*scene, layout_->rectOf(*button).center()) == button) {
                    button->click();
                    sound_->play(Effect::Click);
                    session_.settle();
                }
            }
            break;
        default:
            break;
    }
}

}  // namespace qm
