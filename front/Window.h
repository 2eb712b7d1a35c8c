#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <SDL.h>
#include <nlohmann/json.hpp>

#include "front/FramePacer.h"
#include "front/Menu.h"
#include "front/Overlay.h"
#include "front/Presentation.h"
#include "front/SavePanels.h"
#include "front/ScreenPlan.h"
#include "front/Settings.h"
#include "front/SettingsPage.h"
#include "front/Sound.h"
#include "platform/Ref.h"
#include "platform/Ui.h"
#include "render/Renderer.h"
#include "render/TextCache.h"

namespace qm {

class Session;

// The game in a desktop window: the frame loop fed with real frame time, drawing a frame
// when it shows something new, and the mouse, touch and keyboard turned into clicks and typing.
// A still screen is not drawn again; with the menu open or the window out of sight the game
// stands still, and the loop only waits for the next turn.
class Window {
  public:
    struct Options {
        bool fullscreen = false;
        int width = 0, height = 0;  // 0: fit 720 x 1280 to the screen
        std::string settingsPath;   // the settings' file; "" keeps them for this run only
        // Told after the settings file was written (the page copies it where it lasts); and,
        // below, where a damaged one was kept aside with what was wrong with it.
        std::function<void()> settingsSaved;
        // Where an exported .qmsave file goes (the data folder, beside the save).
        std::string exportFolder;
        // The page's way with save codes; unset, the window's clipboard, folder and drops.
        SavePanels::Exits saveExits;
        // The language to show this run (--lang, ?lang=): "" for the settings' own. It is not
        // kept unless the player picks a language in the settings.
        std::string language{};
        std::function<void(const std::string& keptAs, const std::string& problem)>
            settingsKeptAside{};
    };

    Window(Session& session, Options options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Draws text with this font file instead of the installed WenQuanYi Micro Hei (the page
    // brings its own). Before open().
    void useFont(std::string path) { font_ = std::move(path); }
    // Off in a page, whose animation frames set the pace.
    void setPaced(bool paced) { paced_ = paced; }
    // Opens the window; returns "" or why it could not.
    [[nodiscard]] std::string open();
    // Plays until the window is closed or stop() says so, at most 60 frames a second.
    void run(const std::function<bool()>& stop = [] { return false; });
    // One turn of the loop: events, one frame, drawing. False once the window is closed.
    bool step();
    SDL_Window* sdlWindow() const { return window_; }
    Menu& menu() { return *menu_; }
    SettingsPage& settingsPage() { return *settingsPage_; }
    // The player's settings as the window plays with them.
    const Settings& settings() const { return settings_; }
    Overlay& overlay() { return *overlay_; }
    SavePanels& saves() { return *saves_; }
    Sound& sound() { return *sound_; }
    ScreenPlan& plan() { return *plan_; }
    // The edges a notch, a rounded corner or the home bar takes, in the screen's units (the
    // page hands them in from CSS's safe-area insets).
    void setSafeArea(float top, float right, float bottom, float left);
    // The screen as the layout sees it now: its size in points (CSS pixels in a page), how
    // many output pixels make one, and the safe insets.
    Viewport viewport() const;
    // The layout of the last frame drawn, and what it showed (see LayoutReport).
    const ScreenLayout& layout() const { return *layout_; }
    nlohmann::json layoutReport() const;
    // Draws the current frame again at once (a page that was resized, a test that looks).
    void redraw();
    // The control the keyboard's focus is on (Tab moves it, Enter or Space presses it).
    const Widget* keyFocus() const { return keyFocus_.get(); }

  private:
    void handle(const SDL_Event& event);
    // Lays the current scene out for the window as it is now.
    const ScreenLayout& layOut();
    // Draws and presents the frame when it shows something new (or always, forced); true
    // when it did, and whether the world changed (not only the canvas).
    bool draw(bool force, bool* whole = nullptr);
    bool caretVisible() const;
    // Moves the keyboard's focus to the next (or previous) control a tap would reach.
    void moveKeyFocus(int step);
    // A press and a release at output pixels; the release clicks what the press began on.
    void press(glm::vec2 output);
    void release(glm::vec2 output);
    glm::vec2 windowToOutput(float x, float y) const;
    Widget* hit(glm::vec2 output) const;
    void focus(InputField* field);
    void toggleFullscreen();
    void toggleSound();
    // Draws and presents the frame if anything may have changed (a frame ran, an event came,
    // the caret blinked); true when it presented one.
    bool show(bool lookAgain, bool& whole);
    // Whether presents wait for the display's refresh (a few back to back, timed).
    void measureVsync();
    // Hands the settings to the sound, the renderer and the layout.
    void applySettings();
    void saveSettings();
    // A finger or the mouse dragged by dy (layout units) since the last move, from a press
    // on something that scrolls.
    void drag(glm::vec2 output);
    // The keyboard's scrolling keys: the scroll the focus is in, or the first there is.
    bool scrollByKey(SDL_Keycode key);

    Session& session_;
    Options options_;
    std::string font_;
    bool paced_ = true;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<TextCache> text_;
    std::unique_ptr<Renderer> renderer_;
    double frequency_ = 1.0;
    Uint64 lastCounter_ = 0;
    // What the window shows now: a frame that would show the same is not drawn again.
    bool stale_ = true;
    bool heard_ = false;  // an event came during the last wait
    bool warnShown_ = false;
    bool caretShown_ = false;
    std::uint64_t shown_ = 0, worldShown_ = 0;  // digests of the last picture
    // The software renderer's picture stays between frames: a change is drawn where it is.
    bool keepsPicture_ = false;
    FramePacer pacer_;
    bool quit_ = false;
    bool videoStarted_ = false;
    Ref<Widget> hovered_, pressed_, keyFocus_;
    float safe_[4] = {0, 0, 0, 0};
    ScreenLayout fallback_;
    const ScreenLayout* layout_ = &fallback_;
    Ref<InputField> focused_;
    Settings settings_;
    std::string storedLanguage_;  // the file's, while the run shows another
    std::string shownLanguage_;   // the language on screen before the settings page's change
    glm::vec2 pressedAt_{0.0f};   // output pixels
    std::string dragging_;        // the scroll a press began on, while it may drag
    bool dragged_ = false;
    std::unique_ptr<Sound> sound_;
    std::unique_ptr<Presentation> presentation_;
    std::unique_ptr<Overlay> overlay_;
    std::unique_ptr<Menu> menu_;
    std::unique_ptr<SettingsPage> settingsPage_;
    std::unique_ptr<ScreenPlan> plan_;
    std::unique_ptr<SavePanels> saves_;
};

}  // namespace qm
