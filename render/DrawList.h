#pragma once

#include <cstdint>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace qm {

class Component;
class GameObject;
class Scene;
class Sprite;
class Widget;

// What one frame draws, in order: the world's sprites, then the UI above them. One walk of
// the scene gathers both lists, with where each object stands in the world; the lists keep
// their storage from frame to frame.
class DrawList {
  public:
    // An object's place in the world: the sums of Transform's world views, made once for
    // each object on the way down the tree instead of up the tree for every look.
    struct Pose {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };
    struct Placed {
        const Sprite* sprite = nullptr;
        Pose pose;
        std::uint32_t seq = 0;  // its place in scene order
    };
    // The kind of widget, so drawing it needs no type test.
    enum class WidgetKind : std::uint8_t { Other, Button, InputField, Label, Image };
    // One UI step: a widget, or a sprite that sits inside the canvas.
    struct Item {
        const Widget* widget = nullptr;
        const Sprite* sprite = nullptr;
        bool floating = false;  // a widget in the world, not on the canvas
        WidgetKind kind = WidgetKind::Other;
        Pose pose;
    };

    // Gathers both lists from the scene as it stands now.
    void gather(const Scene& scene);
    // Shown sprites outside any canvas, by their order, then scene order.
    const std::vector<Placed>& worldSprites() const { return world_; }
    // Every shown widget and every shown sprite inside a canvas, in scene order, depth first,
    // widgets floating in the world before the canvas; a later element covers an earlier one
    // (as clicks see it).
    const std::vector<Item>& overlayItems() const { return overlay_; }

    // The same lists gathered afresh, for a one-off look.
    static std::vector<const Sprite*> world(const Scene& scene);
    static std::vector<Item> overlay(const Scene& scene);

  private:
    enum class Kind : std::uint8_t {
        Other,
        Sprite,
        Canvas,
        Button,
        InputField,
        Label,
        Image,
        Widget
    };
    Kind kindOf(const Component& c);
    void visit(const GameObject& o, const Pose* parent, bool inCanvas);

    // Each component class's kind, found with one dynamic_cast the first time it is met.
    std::unordered_map<const std::type_info*, Kind> kinds_;
    const std::type_info* lastType_ = nullptr;
    Kind lastKind_ = Kind::Other;
    std::vector<Placed> world_;
    std::vector<Item> overlay_;
    std::vector<Item> canvas_;  // the canvas's part of the overlay, while gathering
};

}  // namespace qm
