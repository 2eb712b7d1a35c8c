// The game in a page: the save the page opened, the same window front end on the page's canvas,
// and one frame per animation frame of the browser (a page must never block). Save and quit
// ends the session and leaves the page showing that the run is saved; a tap there starts a new
// session on the same save, without loading the page again.

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "front/Sound.h"
#include "front/Window.h"
#include "platform/Ui.h"
#include "platform/web/BrowserStore.h"
#include "render/Texts.h"
#include "run/Session.h"

// Implemented in web/page-lib.js.
extern "C" {
void qm_page_failed(const char* message);
void qm_page_notice(const char* message);
void qm_page_started();
void qm_page_menu(int open);
void qm_page_quit();
void qm_page_settings_saved(const char* path);
void qm_page_settings_kept_aside(const char* path, const char* problem);
void qm_page_export(const char* code, const char* fileName);
void qm_page_import();
}

namespace {

char* copyOut(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// Written into the page's memory file system by web/main.js before the game starts; the
// settings file too, from where the page keeps it between visits.
constexpr const char* kFont = "/quellmark.ttf";
constexpr const char* kSettings = "/settings.ini";

// The game's own work in each frame (simulation and drawing calls), in milliseconds: the page
// benchmark reads it, since the browser's frame rate alone cannot tell our work from its own.
class FrameWork {
  public:
    void add(double ms) {
        ms_[count_ % ms_.size()] = static_cast<float>(ms);
        ++count_;
    }
    // The frames since the last take (the newest ones if more came than are kept), as JSON.
    std::string take() {
        std::uint64_t kept = std::min<std::uint64_t>(count_ - taken_, ms_.size());
        std::string out = "{\"frames\":" + std::to_string(count_ - taken_) + ",\"ms\":[";
        for (std::uint64_t i = count_ - kept; i < count_; ++i) {
            if (i != count_ - kept) out += ',';
            out += std::to_string(ms_[i % ms_.size()]);
        }
        out += "]}";
        taken_ = count_;
        return out;
    }

  private:
    std::array<float, 16384> ms_{};
    std::uint64_t count_ = 0;
    std::uint64_t taken_ = 0;
};

struct Game {
    std::unique_ptr<qm::BrowserStore> store;
    std::unique_ptr<qm::Session> session;
    std::unique_ptr<qm::Window> window;
    bool started = false;
    bool menuOpen = false;
    bool quit = false;
    std::string language;  // ?lang=, for every start of this visit
    FrameWork work;
};

// Lives as long as the page: the browser calls in after main() has returned.
Game* game = nullptr;

void frame() {
    double began = emscripten_get_now();
    bool going = game->window->step();
    game->work.add(emscripten_get_now() - began);
    if (!going) {
        emscripten_cancel_main_loop();
        game->session->end();
        game->quit = true;
        qm_page_quit();
        return;
    }
    if (!game->started) {
        game->started = true;
        qm_page_started();
    }
    // The page keeps the screen awake while a run plays, not while the menu is open.
    if (bool open = game->window->menu().isOpen(); open != game->menuOpen) {
        game->menuOpen = open;
        qm_page_menu(open ? 1 : 0);
    }
}

// A session on the page's save, in the window on the canvas, one frame per animation frame.
// Returns "" or why it cannot start.
std::string play(const std::vector<std::string>& notices) {
    game->session = std::make_unique<qm::Session>(*game->store, std::random_device{}());
    qm::Session& session = *game->session;
    session.log().setSink([](const qm::Log::Line& line) {
        if (line.level == qm::Log::Level::Error) std::cerr << "quellmark: " << line.text << "\n";
    });
    for (const std::string& notice : notices) {
        session.log().error(notice);
        qm_page_notice(notice.c_str());
    }
    session.load();

    qm::Window::Options options;
    options.settingsPath = kSettings;
    options.settingsSaved = [] { qm_page_settings_saved(kSettings); };
    options.settingsKeptAside = [](const std::string& keptAs, const std::string& problem) {
        qm_page_settings_kept_aside(keptAs.c_str(), problem.c_str());
    };
    options.language = game->language;
    // The page copies the code and downloads its file, and has its own paste box and picker.
    options.saveExits.send = [](const std::string& code, const std::string& fileName) {
        qm_page_export(code.c_str(), fileName.c_str());
        return std::vector<std::string>{"存档文件已下载：", fileName};
    };
    options.saveExits.ask = [] { qm_page_import(); };
    game->window = std::make_unique<qm::Window>(session, options);
    game->window->useFont(kFont);
    game->window->setPaced(false);
    std::string error;
    try {
        error = game->window->open();
    } catch (const std::exception& e) {
        error = std::string("cannot start: ") + e.what();
    }
    if (!error.empty()) return error;
    game->started = false;
    game->menuOpen = false;
    game->quit = false;
    // 0 frames a second: the browser's animation frames set the pace.
    emscripten_set_main_loop(frame, 0, 0);
    return "";
}

}  // namespace

extern "C" {

// The page is going to the background or away: save the run as an orderly end would, and
// start writing it at once.
EMSCRIPTEN_KEEPALIVE void qm_web_save() {
    if (game && game->session && !game->quit) game->session->end();
}

// A tap on the saved screen: the game starts again from the save, as a new session.
EMSCRIPTEN_KEEPALIVE void qm_web_restart() {
    if (!game || !game->quit) return;
    // The window goes before the session it shows.
    game->window.reset();
    game->session.reset();
    if (std::string error = play({}); !error.empty()) qm_page_failed(error.c_str());
}

// The page went to the background or came back: the sound goes quiet with it.
EMSCRIPTEN_KEEPALIVE void qm_web_page_hidden(int hidden) {
    qm::Sound::setPageHidden(hidden != 0);
}

// The dump, as the headless runner prints it, for the page's own tests. Freed by the caller.
EMSCRIPTEN_KEEPALIVE char* qm_web_dump() {
    if (!game || !game->session) return nullptr;
    return copyOut(
        game->session->dump().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// A save code the player pasted or picked a file of (web/main.js): the menu shows its run
// and asks, or says why it cannot be imported.
EMSCRIPTEN_KEEPALIVE void qm_web_offer_code(const char* text) {
    if (game && game->window && text) game->window->saves().offer(text);
}

// The page's notice that the browser may clear the save offers the menu's 导出存档.
EMSCRIPTEN_KEEPALIVE void qm_web_export_save() {
    if (game && game->window && !game->quit) game->window->saves().exportSave();
}

// Whether the browser let the page copy the code to the clipboard (it answers late).
EMSCRIPTEN_KEEPALIVE void qm_web_save_note(int copied) {
    if (game && game->window)
        game->window->saves().note(copied ? "存档码已复制到剪贴板。"
                                          : "浏览器没有让游戏写剪贴板，请用下载的文件。");
}

// The game's work in each frame since the last call, {"frames":N,"ms":[...]}: for the page
// benchmark. Freed by the caller.
EMSCRIPTEN_KEEPALIVE char* qm_web_frame_work() {
    return game ? copyOut(game->work.take()) : nullptr;
}

// Where the button NAME that a tap would press lies on the page, in CSS pixels from the
// canvas's corner, as JSON {"x","y","w","h"}, or null: lets the page's tests tap it as a
// player would. Freed by the caller.
EMSCRIPTEN_KEEPALIVE char* qm_web_button(const char* name) {
    qm::Scene* scene = game && game->session ? game->session->engine().scene() : nullptr;
    if (!scene || !name || !game->window) return copyOut("null");
    const qm::ScreenLayout& layout = game->window->layout();
    for (qm::GameObject* o : scene->findAllIncludingHidden(name)) {
        auto* button = o->getComponent<qm::Button>();
        if (!button || !layout.shows(*button)) continue;
        qm::Rect r = layout.rectOf(*button);
        if (layout.hit(*scene, r.center()) != button) continue;
        r = layout.onScreen(r);
        nlohmann::json out = {{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}};
        return copyOut(out.dump());
    }
    return copyOut("null");
}

// A text of the game as the player's language shows it, for the page's own words (its paste
// box). The text holds until the next call.
EMSCRIPTEN_KEEPALIVE const char* qm_web_text(const char* text) {
    static std::string shown;
    shown = text ? text : "";
    if (game && game->window)
        shown = qm::Texts::game().show(shown, qm::lookOf(game->window->settings()).language,
                                       qm::Notation::Full);
    return shown.c_str();
}

// The code of the language the game shows ("zh", "en").
EMSCRIPTEN_KEEPALIVE const char* qm_web_language() {
    static std::string code;
    code = game && game->window ? game->window->settings().language() : "zh";
    return code.c_str();
}

// What the screen shows now: every control a tap reaches and every text with its size, in
// CSS pixels (window.quellmark.layout()). Freed by the caller.
EMSCRIPTEN_KEEPALIVE char* qm_web_layout() {
    if (!game || !game->window) return copyOut("null");
    return copyOut(game->window->layoutReport().dump(-1, ' ', false,
                                                     nlohmann::json::error_handler_t::replace));
}

// The edges a notch, a rounded corner or the home bar take (CSS's safe-area insets), in CSS
// pixels: the layout keeps every control inside them.
EMSCRIPTEN_KEEPALIVE void qm_web_set_safe_area(float top, float right, float bottom, float left) {
    if (game && game->window) game->window->setSafeArea(top, right, bottom, left);
}
}

namespace {

// The page passes ?lang= as "--lang CODE".
std::string languageAsked(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--lang") == 0) return argv[i + 1];
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    game = new Game();
    qm::BrowserStore::OpenResult opened = qm::BrowserStore::open();
    if (!opened.store) {
        qm_page_failed(opened.error.c_str());
        return 1;
    }
    game->store = std::move(opened.store);
    std::string language = languageAsked(argc, argv);
    if (qm::Texts::game().languageOf(language) >= 0)
        game->language = language;
    else if (!language.empty())
        std::cerr << "quellmark: ?lang=" << language.substr(0, 20)
                  << " is no language of the game\n";
    if (std::string error = play(opened.notices); !error.empty()) {
        qm_page_failed(error.c_str());
        return 1;
    }
    return 0;
}
