#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "front/Settings.h"
#include "render/ScreenLayout.h"

namespace qm {

class Menu;
class Overlay;
class SavePanels;
class Scene;
class ScreenPlan;
class SettingsPage;
class Session;

// Frames of the game as a window of some size shows them, drawn in memory by SDL's software
// renderer: no display, window or GPU is needed. Made before the session plays, it puts the
// window's own controls (the menu's, the economy tab) and the front end's overlay (the boss
// bar, the hints, the records) on every scene the session loads, so a script can press them
// as a player would, and watches every frame for the overlay. A caller that sets the
// session's watcher itself calls afterFrame() from it.
class Screenshot {
  public:
    explicit Screenshot(Session& session);
    ~Screenshot();
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;

    ScreenPlan& plan() { return *plan_; }
    Overlay& overlay() { return *overlay_; }
    Menu& menu() { return *menu_; }
    // What the window does after each frame for the overlay.
    void afterFrame();
    // The player's settings the pictures show (language, notation, text size, colour-safe);
    // the settings page of the menu changes them as the window's does.
    Settings& settings() { return settings_; }
    // The menu's save panels; an export here hands its code nowhere.
    SavePanels& saves() { return *saves_; }

    // Draws the frame to a PNG; returns "" when the file was written, else why not.
    [[nodiscard]] std::string save(const std::string& path, const Viewport& viewport);
    // What that frame shows, as JSON (see LayoutReport): every control a tap reaches and
    // every text with its size. Returns "" or why it could not draw.
    [[nodiscard]] std::string layout(const Viewport& viewport, nlohmann::json& out);

    // A viewport of that many pixels, one pixel a unit, no insets.
    static Viewport viewport(int width, int height);

  private:
    void attach(Scene& scene);

    Session& session_;
    std::unique_ptr<Overlay> overlay_;
    Settings settings_;
    std::unique_ptr<Menu> menu_;
    std::unique_ptr<SettingsPage> settingsPage_;
    std::unique_ptr<ScreenPlan> plan_;
    std::unique_ptr<SavePanels> saves_;
};

}  // namespace qm
