/*
 * Flattens the scene tree into two draw lists. gather() clears them and walks down from the roots
 * with visit(), which works out an object's pose from its parent's, asks kindOf() what its
 * components are and files them as world sprites, canvas items or floating widgets. Afterwards the
 * world sprites are sorted, and the canvas items are appended to the floating ones. The lists hold
 * plain pointers into the scene, so they are good only as long as the components they point to.
 */
#include "render/DrawList.h"

#include <algorithm>
#include <iterator>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "platform/Ui.h"

namespace qm {

DrawList::Kind DrawList::kindOf(const Component& c) {
    // The dynamic type's address is the key. The last answer is checked before the map, so a run
    // of one class costs a pointer comparison per component.
    const std::type_info* type = &typeid(c);
    // Objects of a kind come in runs (a crowd of tanks, their bars, their shells).
    if (type == lastType_) return lastKind_;
    auto it = kinds_.find(type);
    if (it != kinds_.end()) {
        lastType_ = type;
        lastKind_ = it->second;
        return lastKind_;
    }
    Kind kind = Kind::Other;
    // Widget is tested last because the specific widgets are Widgets too; tested earlier, it would
    // claim them and their own kind would be lost.
    if (dynamic_cast<const Sprite*>(&c))
        kind = Kind::Sprite;
    else if (dynamic_cast<const Canvas*>(&c))
        kind = Kind::Canvas;
    else if (dynamic_cast<const Button*>(&c))
        kind = Kind::Button;
    else if (dynamic_cast<const InputField*>(&c))
        kind = Kind::InputField;
    else if (dynamic_cast<const Label*>(&c))
        kind = Kind::Label;
    else if (dynamic_cast<const Image*>(&c))
        kind = Kind::Image;
    else if (dynamic_cast<const Widget*>(&c))
        kind = Kind::Widget;
    kinds_.emplace(type, kind);
    lastType_ = type;
    lastKind_ = kind;
    return kind;
}

void DrawList::visit(const GameObject& o, const Pose* parent, bool inCanvas) {
    if (!o.activeSelf()) return;
    const Transform& t = o.transform();
    Pose pose;
    // A root's local values are its world values. Below it they add up: a parent at x = 10 with
    // scale 2 and no rotation puts a child at local x = 3 at 10 + 2 * 3 = 16.
    if (!parent) {
        pose.position = t.localPosition;
        pose.rotation = t.localRotation;
        pose.scale = t.localScale;
    } else {
        // As Transform::position(), rotation() and lossyScale() reckon it, bit for bit.
        pose.position = parent->position + parent->rotation * (parent->scale * t.localPosition);
        pose.rotation = parent->rotation * t.localRotation;
        pose.scale = parent->scale * t.localScale;
    }
    // The kinds first (a canvas puts its own object's widgets on the canvas), kept for the
    // pass that sorts them; an object has a few components.
    const auto& components = o.components();
    // Eight is no limit on components: kinds past the eighth are asked for again in the second
    // pass.
    Kind kinds[8];
    const size_t known = std::min(components.size(), std::size(kinds));
    for (size_t i = 0; i < known; ++i) {
        kinds[i] = kindOf(*components[i]);
        // inCanvas is this call's own copy, so a canvas found here marks this object and its
        // descendants, not its siblings.
        inCanvas = inCanvas || kinds[i] == Kind::Canvas;
    }
    for (size_t i = known; i < components.size(); ++i)
        inCanvas = inCanvas || kindOf(*components[i]) == Kind::Canvas;
    for (size_t i = 0; i < components.size(); ++i) {
        const Component* component = components[i].get();
        Kind kind = i < known ? kinds[i] : kindOf(*component);
        if (kind == Kind::Sprite) {
            auto* s = static_cast<const Sprite*>(component);
            if (inCanvas)
                canvas_.push_back(Item{nullptr, s, false, WidgetKind::Other, pose});
            else
                world_.push_back(Placed{s, pose, static_cast<std::uint32_t>(world_.size())});
            continue;
        }
        WidgetKind widget = WidgetKind::Other;
        switch (kind) {
            case Kind::Button:
                widget = WidgetKind::Button;
                break;
            case Kind::InputField:
                widget = WidgetKind::InputField;
                break;
            case Kind::Label:
                widget = WidgetKind::Label;
                break;
            case Kind::Image:
                widget = WidgetKind::Image;
                break;
            case Kind::Widget:
                break;
            default:
                // Continues the component loop, so canvases and unknown components add no item of
                // their own.
                continue;  // no widget
        }
        auto* w = static_cast<const Widget*>(component);
        (inCanvas ? canvas_ : overlay_).push_back(Item{w, nullptr, !inCanvas, widget, pose});
    }
    // Children come after their parent's components and so cover them. The pose lives on this
    // stack frame, which outlasts the recursive calls.
    for (const GameObject* child : t.children()) visit(*child, &pose, inCanvas);
}

void DrawList::gather(const Scene& scene) {
    world_.clear();
    overlay_.clear();
    canvas_.clear();
    for (const GameObject* root : scene.roots()) visit(*root, nullptr, false);
    // By order, then scene order: a stable sort, without the buffer std::stable_sort asks for.
    std::sort(world_.begin(), world_.end(), [](const Placed& a, const Placed& b) {
        // seq is unique, so ties cannot arise: orders 1, 0, 1 at seq 0, 1, 2 come out as seq 1, 0,
        // 2.
        return a.sprite->order != b.sprite->order ? a.sprite->order < b.sprite->order
                                                  : a.seq < b.seq;
    });
    // Floating world texts first, then the canvas: the same order clicks see.
    overlay_.insert(overlay_.end(), canvas_.begin(), canvas_.end());
}

// Uses a list of its own, so the lists a caller already gathered stay untouched; the kind cache
// starts empty too.
std::vector<const Sprite*> DrawList::world(const Scene& scene) {
    DrawList list;
    list.gather(scene);
    std::vector<const Sprite*> out;
    for (const Placed& p : list.world_) out.push_back(p.sprite);
    return out;
}

std::vector<DrawList::Item> DrawList::overlay(const Scene& scene) {
    DrawList list;
    list.gather(scene);
    return list.overlay_;
}

}  // namespace qm
