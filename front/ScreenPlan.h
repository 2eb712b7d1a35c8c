#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/Ref.h"
#include "render/ScreenLayout.h"

namespace qm {

class GameObject;
class Scene;

// How the game's screen is laid out on a phone or a window of any size: the world keeps
// its 720 x 1280 rules and is seen through views, while the heads-up, the controls and the
// panels are placed in the screen's own units (CSS pixels, points) at sizes made for
// fingers and eyes. A phone held upright gets the heads-up on top, the battle, and a bar of
// controls at the foot with a sheet for the economy; on its side (or a wide window) the
// battle stands at full height between a column of figures and a column of controls.
class ScreenPlan {
  public:
    // Text sizes (em, in the screen's units): the least any text is set at, the main
    // figures, body text, captions and titles.
    static constexpr float kLeast = 12.0f;
    static constexpr float kFigure = 17.0f;
    static constexpr float kText = 13.0f;
    static constexpr float kCaption = 14.0f;
    static constexpr float kTitle = 18.0f;
    // The least side of a control a finger taps.
    static constexpr float kTap = 44.0f;

    // The control at the foot of an upright screen that opens and closes the economy sheet.
    static constexpr const char* kEconomyTab = "JingjiBT";

    // Line height per em of the game's font (the text cache knows it).
    explicit ScreenPlan(float lineHeightPerEm = 1.25f) : lineHeightPerEm_(lineHeightPerEm) {}

    // Puts the plan's own controls on the scene's canvas when they are not there yet: at
    // start and after every reload.
    void attach(Scene& scene);
    bool economyOpen() const { return economyOpen_; }
    void setEconomyOpen(bool open);
    // How much larger than normal the player sets texts (1, 1.25, 1.5): the whole phone layout
    // grows with them, as on a smaller screen, and what no longer fits scrolls.
    void setTextScale(float scale);
    float textScale() const { return textScale_; }

    // Scrolling, in the last layout's units: what scrolls at the point (a wheel, a drag), the
    // scroll of that id, or its scroll so the rect is in view (the keyboard's focus). Each says
    // whether anything moved; the next layout shows it.
    bool scrollAt(glm::vec2 point, float dy);
    bool scrollBy(const std::string& id, float dy);
    bool reveal(const std::string& id, const Rect& rect);

    // The layout of the scene on that screen; laid out afresh only when what shapes it
    // changed (the screen, a panel shown or hidden, the sheet), so a frame mostly pays for
    // the check. The reference holds until the next call.
    const ScreenLayout& layout(const Scene& scene, const Viewport& viewport);
    // Whether a screen of that size is laid out on its side.
    static bool sideways(const Viewport& viewport);
    // How much a screen of that size grows the layout of a phone's screen (1 on a phone).
    static float uiScale(const Viewport& viewport);

  private:
    std::uint64_t shapeKey(const Scene& scene, const Viewport& viewport) const;

    float lineHeightPerEm_;
    float textScale_ = 1.0f;
    bool economyOpen_ = false;
    Ref<GameObject> tab_;
    std::uint64_t key_ = 0;
    ScreenLayout layout_;
    std::map<std::string, float> scrolled_;  // each scroll's offset, by its id
};

}  // namespace qm
