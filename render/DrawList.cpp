#include "render/DrawList.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "platform/Ui.h"

namespace qm {

namespace {

template <class Fn>
void visit(const GameObject* o, bool inCanvas, Fn& fn) {
    if (!o->activeSelf()) return;
    inCanvas = inCanvas || o->getComponent<Canvas>() != nullptr;
    fn(*o, inCanvas);
    for (const GameObject* child : o->transform().children()) visit(child, inCanvas, fn);
}

template <class Fn>
void visitScene(const Scene& scene, Fn fn) {
    // The roots in creation order, as Scene::roots() lists them.
    for (const auto& o : scene.objects())
        if (!o->transform().parent()) visit(o.get(), false, fn);
}

}  // namespace

std::vector<const Sprite*> DrawList::world(const Scene& scene) {
    std::vector<const Sprite*> out;
    world(scene, out);
    return out;
}

void DrawList::world(const Scene& scene, std::vector<const Sprite*>& out) {
    out.clear();
    visitScene(scene, [&](const GameObject& o, bool inCanvas) {
        if (inCanvas) return;
        for (auto& c : o.components())
            if (auto* s = dynamic_cast<const Sprite*>(c.get())) out.push_back(s);
    });
    std::stable_sort(out.begin(), out.end(),
                     [](const Sprite* a, const Sprite* b) { return a->order < b->order; });
}

std::vector<DrawList::Item> DrawList::overlay(const Scene& scene) {
    std::vector<Item> out, canvas;
    overlay(scene, out, canvas);
    return out;
}

void DrawList::overlay(const Scene& scene, std::vector<Item>& out, std::vector<Item>& canvas) {
    // Floating world texts first, then the canvas: the same order clicks see.
    out.clear();
    canvas.clear();
    visitScene(scene, [&](const GameObject& o, bool inCanvas) {
        for (auto& c : o.components()) {
            if (auto* w = dynamic_cast<const Widget*>(c.get()))
                (inCanvas ? canvas : out).push_back(Item{w, nullptr, !inCanvas});
            else if (auto* s = dynamic_cast<const Sprite*>(c.get()); s && inCanvas)
                canvas.push_back(Item{nullptr, s});
        }
    });
    out.insert(out.end(), canvas.begin(), canvas.end());
}

}  // namespace qm
