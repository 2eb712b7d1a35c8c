#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

#include "platform/Ref.h"
#include "platform/Screen.h"

namespace qm {

class GameObject;
class Scene;
class Widget;

// The screen a frame is laid out on, in its own units: CSS pixels in the page, points in the
// window. pixelRatio output pixels make one unit. The safe insets are what a notch, a
// rounded corner or the home bar takes at each edge.
struct Viewport {
    float width = screen::kCanvasWidth;
    float height = screen::kCanvasHeight;
    float pixelRatio = 1.0f;
    float safeTop = 0, safeRight = 0, safeBottom = 0, safeLeft = 0;

    bool landscape() const { return width > height; }
    // The part of the screen no notch or bar covers.
    Rect safe() const {
        return Rect{safeLeft, safeTop, width - safeLeft - safeRight, height - safeTop - safeBottom};
    }
};

// Where something of the game's canvas is drawn. The canvas is laid out in 720 x 1280 design
// pixels (the world's own screen); a design point p lands at p * scale + offset on the
// screen, and its texts are set at textScale screen units per design pixel of line height,
// never below minLineHeight.
struct Placement {
    glm::vec2 scale{1.0f};
    glm::vec2 offset{0.0f};
    float textScale = 1.0f;
    float minLineHeight = 0.0f;
    int scroll = -1;  // the scroll it is seen through (an index of the layout's), or none

    glm::vec2 map(glm::vec2 design) const { return design * scale + offset; }
    Rect map(const Rect& design) const {
        return Rect{design.x * scale.x + offset.x, design.y * scale.y + offset.y,
                    design.w * scale.x, design.h * scale.y};
    }
    // Puts the design rect `from` onto the screen rect `to`.
    static Placement between(const Rect& from, const Rect& to, float textScale,
                             float minLineHeight = 0.0f);
};

// A window of the screen onto the world: the world's rect from min to max (world units, y
// up) drawn at one scale on both axes, scale screen units per design pixel of the canvas.
// A world point lands where the canvas would put it, shifted so min.x and max.y meet offset.
struct WorldView {
    glm::vec2 min{-screen::kHalfWidth, -screen::kHalfHeight};
    glm::vec2 max{screen::kHalfWidth, screen::kHalfHeight};
    float scale = 1.0f;
    glm::vec2 offset{0.0f};

    // Screen units per world unit.
    float unit() const { return screen::kPixelsPerUnit * scale; }
    glm::vec2 toScreen(glm::vec3 world) const {
        return offset + glm::vec2((world.x - min.x) * screen::kPixelsPerUnit,
                                  (max.y - world.y) * screen::kPixelsPerUnit) *
                            scale;
    }
    Rect screenRect() const {
        return Rect{offset.x, offset.y, (max.x - min.x) * unit(), (max.y - min.y) * unit()};
    }
    bool contains(glm::vec3 world) const {
        return world.x >= min.x && world.x <= max.x && world.y >= min.y && world.y <= max.y;
    }
    // The view that shows this part of the world fitted into a screen rect, centred.
    static WorldView fit(glm::vec2 min, glm::vec2 max, const Rect& into);
};

// How one screen shows the game: the world through one or more views (the battle first),
// and every element of the canvas at its placement. What no rule places is drawn where the
// whole canvas, fitted to the screen, would put it.
class ScreenLayout {
  public:
    Viewport viewport;
    std::vector<WorldView> views;
    Placement canvas;
    // Flat areas of the screen's own: the bands and columns around the views (under the
    // world or over it, as a sheet is), in screen units.
    struct Backdrop {
        Rect rect;
        glm::vec4 color{0.0f};
        bool overWorld = false;
        float radius = 0.0f;
    };
    std::vector<Backdrop> backdrops;
    // Where the band that says saving fails goes, over the top of the field.
    Rect warning;
    // Today's picture (letterbox()): the UI is kept to the canvas's rect, as the world is.
    bool letterboxed = false;
    // A large screen is laid out as a phone's screen grown this much: the layout's units
    // are the screen's units divided by it (and the pixel ratio holds it).
    float uiScale = 1.0f;
    // A rect of the layout in the screen's own units (CSS pixels, points).
    Rect onScreen(const Rect& r) const {
        return Rect{r.x * uiScale, r.y * uiScale, r.w * uiScale, r.h * uiScale};
    }
    // The least line height of any text, floating world texts included (screen units).
    float minLineHeight = 0.0f;
    // A digest of everything that shaped the layout, so a still screen can tell it is still.
    std::uint64_t key = 0;

    // A part of the screen that holds more than it shows: its content is laid out at its full
    // height, moved up by the offset and seen only inside the view (screen units).
    struct Scroll {
        std::string id;
        Rect view;
        float content = 0;  // the content's height
        float offset = 0;   // from 0 to most()
        float most() const { return content > view.h ? content - view.h : 0.0f; }
    };
    std::vector<Scroll> scrolls;
    // The view an object is seen through (its placement's scroll), or null when it is not cut.
    const Scroll* scrollOf(const GameObject& object) const;
    // The scroll whose view holds the point, or null.
    const Scroll* scrollAt(glm::vec2 point) const;

    // Today's picture: the whole canvas and world fitted into the screen, bars beside it.
    static ScreenLayout letterbox(float width, float height);

    void place(const GameObject& object, const Placement& placement);
    // Left off this screen although the game shows it (what a closed sheet holds).
    void hide(const GameObject& object);

    // The object's placement, or its nearest placed parent's, or the canvas's.
    const Placement& placementOf(const GameObject& object) const;
    bool isPlaced(const GameObject& object) const;
    // Whether it or a parent is left off this screen.
    bool isHidden(const GameObject& object) const;
    // Where a widget is drawn, in screen units.
    Rect rectOf(const Widget& widget) const;
    // Whether a widget is drawn at all: active in the scene and not left off.
    bool shows(const Widget& widget) const;
    // The topmost widget drawn at a screen point that takes clicks, or null. A widget scrolled
    // out of its view is not there, unless throughScrolls (what scrolling would bring in).
    Widget* hit(const Scene& scene, glm::vec2 point, bool throughScrolls = false) const;
    // The view a world point is seen through (the first that holds it), or null.
    const WorldView* viewOf(glm::vec3 world) const;

  private:
    static std::uint64_t keyOf(const GameObject& object);
    std::unordered_map<std::uint64_t, Placement> placed_;
    std::unordered_set<std::uint64_t> hidden_;
};

}  // namespace qm
