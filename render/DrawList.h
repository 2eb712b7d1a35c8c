#pragma once

#include <vector>

namespace qm {

class Scene;
class Sprite;
class Widget;

// What one frame draws, in order: the world's sprites, then the UI above them.
class DrawList {
  public:
    // One UI step: a widget, or a sprite that sits inside the canvas.
    struct Item {
        const Widget* widget = nullptr;
        const Sprite* sprite = nullptr;
        bool floating = false;  // a widget in the world, not on the canvas
    };

    // Shown sprites outside any canvas, by their order, then scene order.
    static std::vector<const Sprite*> world(const Scene& scene);
    // Every shown widget and every shown sprite inside a canvas, in scene order, depth first,
    // widgets floating in the world before the canvas; a later element covers an earlier one
    // (as clicks see it).
    static std::vector<Item> overlay(const Scene& scene);
    // The same into lists the caller keeps, so a window looking every frame reuses them.
    static void world(const Scene& scene, std::vector<const Sprite*>& out);
    static void overlay(const Scene& scene, std::vector<Item>& out, std::vector<Item>& scratch);
};

}  // namespace qm
