#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Ref.h"

namespace qm {

class GameObject;
class Label;
class Scene;

// The pause menu of the window: a small control in a corner (or Esc) opens it over the
// frozen frame, with resume, the sound switch, full screen, the save's export and import, the
// settings and quit. While it is open the
// window runs no frame at all, so no rule and no pause flag of the game is touched. Its
// elements live on the game's canvas, drawn and clicked like the game's own.
class Menu {
  public:
    struct Actions {
        std::function<void()> toggleSound, toggleFullscreen, quit, exportSave, importSave, records,
            openSettings;
        std::function<bool()> soundOn, fullscreen;
    };
    explicit Menu(Actions actions) : actions_(std::move(actions)) {}

    // Puts the corner control and the (hidden) menu on the scene's canvas when they are not
    // there yet: at start and after every reload.
    void attach(Scene& scene);
    bool isOpen() const { return open_; }
    void open();
    void close();
    // Esc: a panel shown over the menu closes first, then the menu.
    void toggle();
    // Writes the switch captions from the current state.
    void refresh();

    // A panel shown over the menu (a child of kPanel, made after attach()): Esc closes it
    // before the menu, and closing the menu closes it too.
    void addLayer(GameObject& panel);
    // The menu's own panel in the scene it was attached to (none before).
    GameObject* panel() const { return panel_.get(); }

    static constexpr const char* kCorner = "MenuBT";
    static constexpr const char* kPanel = "menuPanel";
    static constexpr const char* kRecords = "menuRecords";

  private:
    Actions actions_;
    bool open_ = false;
    Ref<GameObject> corner_, panel_;
    Ref<Label> soundText_, screenText_;
    std::vector<Ref<GameObject>> layers_;
};

}  // namespace qm
