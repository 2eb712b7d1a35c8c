#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <SDL.h>

#include "front/FramePacer.h"
#include "front/Menu.h"
#include "front/Presentation.h"
#include "front/Settings.h"
#include "front/Sound.h"
#include "platform/Ref.h"
#include "platform/Ui.h"
#include "render/Renderer.h"
#include "render/TextCache.h"

namespace qm {

class Session;

// The game in a desktop window: the frame loop fed with real frame time, drawing what
// changed after every frame, and the mouse, touch and keyboard turned into clicks and typing.
// A still screen is not drawn again; with the menu open or the window out of sight the game
// stands still, and the loop only waits for the next turn.
class Window {
  public:
    struct Options {
        bool fullscreen = false;
        int width = 0, height = 0;  // 0: fit 720 x 1280 to the screen
        std::string settingsPath;   // the sound switch's file; "" keeps it for this run only
        // Told after the settings file was written (the page copies it where it lasts).
        std::function<void()> settingsSaved;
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
    Sound& sound() { return *sound_; }

  private:
    void handle(const SDL_Event& event);
    // A press and a release at output pixels; the release clicks what the press began on.
    void press(glm::vec2 output);
    void release(glm::vec2 output);
    glm::vec2 windowToOutput(float x, float y) const;
    Widget* hit(glm::vec2 output) const;
    void focus(InputField* field);
    void toggleFullscreen();
    void toggleSound();
    // Draws and presents what changed since the last picture, if anything may have (a frame
    // ran or an event came); true when it presented one, whole or in part.
    bool show(bool lookAgain, bool& whole);
    // Whether presents wait for the display's refresh (a few back to back, timed).
    void measureVsync();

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
    // The software renderer draws into the window's own picture, which stays between
    // frames: a change is drawn again only where it is.
    bool keepsPicture_ = false;
    FramePacer pacer_;
    bool quit_ = false;
    bool videoStarted_ = false;
    Ref<Widget> hovered_, pressed_;
    Ref<InputField> focused_;
    Settings settings_;
    std::unique_ptr<Sound> sound_;
    std::unique_ptr<Presentation> presentation_;
    std::unique_ptr<Menu> menu_;
};

}  // namespace qm
