#pragma once

#include <functional>

#include "front/Settings.h"
#include "platform/Ref.h"

namespace qm {

class GameObject;
class Label;
class Menu;
class Scene;

// The menu's 设置: a page over the menu with the player's settings. Language, notation, text
// size and colour-safe each step through their choices at a press; the music and the effects
// have a volume each, turned down and up. A change is applied and kept at once.
class SettingsPage {
  public:
    SettingsPage(Menu& menu, Settings& settings, std::function<void()> changed);

    // Puts the page over the menu when it is not there yet; after Menu::attach.
    void attach(Scene& scene);
    void open();
    // Writes the captions from the settings.
    void refresh();

    static constexpr const char* kPanel = "settingsPanel";
    static constexpr const char* kEntry = "menuSettings";
    // How far a press turns a volume.
    static constexpr int kVolumeStep = 10;

  private:
    void change(const std::function<void()>& edit);

    Menu& menu_;
    Settings& settings_;
    std::function<void()> changed_;
    Ref<GameObject> panel_;
    Ref<Label> language_, notation_, textSize_, music_, effects_, colourSafe_;
};

}  // namespace qm
