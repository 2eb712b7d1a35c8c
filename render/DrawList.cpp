#include "render/DrawList.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "platform/Ui.h"

namespace qm {

DrawList::Kind DrawList::kindOf(const Component& c) {
    const std::type_info* type = &typeid(c);
    auto it = kinds_.find(type);
    if (it != kinds_.end()) return it->second;
    Kind kind = Kind::Other;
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
    return kind;
}

void DrawList::visit(const GameObject& o, const Pose* parent, bool inCanvas) {
    if (!o.activeSelf()) return;
    const Transform& t = o.transform();
    Pose pose;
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
    if (!inCanvas)
        for (auto& c : o.components())
            if (kindOf(*c) == Kind::Canvas) inCanvas = true;
    for (auto& c : o.components()) {
        const Component* component = c.get();
        Kind kind = kindOf(*component);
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
                continue;  // no widget
        }
        auto* w = static_cast<const Widget*>(component);
        (inCanvas ? canvas_ : overlay_).push_back(Item{w, nullptr, !inCanvas, widget, pose});
    }
    for (const GameObject* child : t.children()) visit(*child, &pose, inCanvas);
}

void DrawList::gather(const Scene& scene) {
    world_.clear();
    overlay_.clear();
    canvas_.clear();
    for (const GameObject* root : scene.roots()) visit(*root, nullptr, false);
    // By order, then scene order: a stable sort, without the buffer std::stable_sort asks for.
    std::sort(world_.begin(), world_.end(), [](const Placed& a, const Placed& b) {
        return a.sprite->order != b.sprite->order ? a.sprite->order < b.sprite->order
                                                  : a.seq < b.seq;
    });
    // Floating world texts first, then the canvas: the same order clicks see.
    overlay_.insert(overlay_.end(), canvas_.begin(), canvas_.end());
}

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
