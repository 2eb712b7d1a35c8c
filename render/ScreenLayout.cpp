/*
 * Decides where canvas widgets and world views land on the output, and answers pointer queries in
 * those same coordinates. A layout is built first, either by the letterbox or by placing and
 * hiding objects one at a time; the queries then walk from an object up through its parents, so
 * one entry governs a whole subtree. Drawing rectangles and hit tests share that lookup, which
 * keeps them in step.
 */
#include "render/ScreenLayout.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Ui.h"

namespace qm {

// The offset is taken after scaling, so the corner of from lands exactly on the corner of to: x
// 100, width 200 onto x 50, width 100 gives scale 0.5 and offset 0. An empty side keeps scale 1
// instead of dividing by zero.
Placement Placement::between(const Rect& from, const Rect& to, float textScale,
                             float minLineHeight) {
    Placement p;
    p.scale = glm::vec2(from.w > 0 ? to.w / from.w : 1.0f, from.h > 0 ? to.h / from.h : 1.0f);
    p.offset = glm::vec2(to.x - from.x * p.scale.x, to.y - from.y * p.scale.y);
    p.textScale = textScale;
    p.minLineHeight = minLineHeight;
    return p;
}

WorldView WorldView::fit(glm::vec2 min, glm::vec2 max, const Rect& into) {
    WorldView v;
    v.min = min;
    v.max = max;
    glm::vec2 size = (max - min) * screen::kPixelsPerUnit;
    // The smaller ratio keeps the whole range visible without distortion; the spare room is split
    // evenly on both sides. Both sides of the range must be non-zero.
    v.scale = std::min(into.w / size.x, into.h / size.y);
    v.offset = glm::vec2(into.x + (into.w - size.x * v.scale) * 0.5f,
                         into.y + (into.h - size.y * v.scale) * 0.5f);
    return v;
}

ScreenLayout ScreenLayout::letterbox(float width, float height) {
    ScreenLayout l;
    l.viewport.width = width;
    l.viewport.height = height;
    screen::Letterbox box = screen::Letterbox::fit(width, height);
    l.canvas.scale = glm::vec2(box.scale);
    l.canvas.offset = box.offset;
    l.canvas.textScale = box.scale;
    WorldView whole;
    whole.scale = box.scale;
    whole.offset = box.offset;
    l.views.push_back(whole);
    l.warning = l.canvas.map(Rect{16, 114, screen::kCanvasWidth - 32, 52});
    l.letterboxed = true;
    return l;
}

// The generation fills the high half, so an entry left for one object does not match another that
// has the same slot but a different generation.
std::uint64_t ScreenLayout::keyOf(const GameObject& object) {
    ObjectId id = object.id();
    return (static_cast<std::uint64_t>(id.generation) << 32) | id.slot;
}

void ScreenLayout::place(const GameObject& object, const Placement& placement) {
    placed_[keyOf(object)] = placement;
}

void ScreenLayout::hide(const GameObject& object) {
    hidden_.insert(keyOf(object));
}

bool ScreenLayout::isPlaced(const GameObject& object) const {
    return placed_.count(keyOf(object)) != 0;
}

// The nearest placed ancestor wins, the object itself first; with none, the canvas placement
// applies.
const Placement& ScreenLayout::placementOf(const GameObject& object) const {
    for (const GameObject* o = &object; o; o = o->transform().parent()) {
        auto it = placed_.find(keyOf(*o));
        if (it != placed_.end()) return it->second;
    }
    return canvas;
}

bool ScreenLayout::isHidden(const GameObject& object) const {
    if (hidden_.empty()) return false;
    for (const GameObject* o = &object; o; o = o->transform().parent())
        if (hidden_.count(keyOf(*o))) return true;
    return false;
}

Rect ScreenLayout::rectOf(const Widget& widget) const {
    return placementOf(widget.gameObject()).map(widget.screenRect());
}

bool ScreenLayout::shows(const Widget& widget) const {
    return widget.gameObject().activeInHierarchy() && !isHidden(widget.gameObject());
}

// Later widgets are drawn over earlier ones, so the loop runs to the end and keeps the last match.
// Unless throughScrolls is set, a widget scrolled out of its view cannot be hit there.
Widget* ScreenLayout::hit(const Scene& scene, glm::vec2 point, bool throughScrolls) const {
    Widget* hit = nullptr;
    for (Widget* w : ui::drawOrder(scene)) {
        if (!w->raycastTarget || isHidden(w->gameObject()) || !rectOf(*w).contains(point)) continue;
        const Scroll* s = throughScrolls ? nullptr : scrollOf(w->gameObject());
        if (!s || s->view.contains(point)) hit = w;
    }
    return hit;
}

const ScreenLayout::Scroll* ScreenLayout::scrollOf(const GameObject& object) const {
    int index = placementOf(object).scroll;
    return index >= 0 && index < static_cast<int>(scrolls.size())
               ? &scrolls[static_cast<size_t>(index)]
               : nullptr;
}

const ScreenLayout::Scroll* ScreenLayout::scrollAt(glm::vec2 point) const {
    for (const Scroll& s : scrolls)
        if (s.most() > 0 && s.view.contains(point)) return &s;
    return nullptr;
}

// A point outside every view falls back to the first one; null means there are no views.
const WorldView* ScreenLayout::viewOf(glm::vec3 world) const {
    for (const WorldView& v : views)
        if (v.contains(world)) return &v;
    return views.empty() ? nullptr : &views.front();
}

}  // namespace qm
