#pragma once

#include <vector>

#include "front/Records.h"
#include "platform/Ref.h"

namespace qm {

class GameObject;
class Label;
class Menu;
class Scene;

// The records page, opened from the menu and shown over it while the game stands still: the
// best stage, the fastest run to stage 100, the enemies destroyed, the gold earned and the
// runs played, with a way back to the menu.
class RecordsPage {
  public:
    static constexpr const char* kPage = "jiluyemian";
    static constexpr const char* kCard = "jiluka";
    static constexpr const char* kTitle = "jilubiaoti";
    static constexpr const char* kBack = "jiluFanhui";
    // The page's lines, by object name, in their order.
    static const std::vector<const char*>& lineNames();

    // Puts the (hidden) page under the menu's panel once the menu is on the scene.
    void attach(Scene& scene, Menu& menu);
    void open(const Records::Values& values);
    void close();
    bool isOpen() const;

  private:
    Ref<GameObject> page_;
    std::vector<Ref<Label>> lines_;
};

}  // namespace qm
