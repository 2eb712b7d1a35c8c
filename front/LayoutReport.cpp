/*
 * Describes a laid-out screen as JSON: the viewport, world views, controls, texts, scrolls and the
 * share of the screen in use. layoutReport() walks the drawn items in order and keeps the controls
 * that a tap would reach and the texts that nothing clickable covers. Tests are made in the
 * layout's own units; lengths are multiplied by uiScale only as they are written out, so the two
 * must not be mixed.
 */
#include "front/LayoutReport.h"

#include <algorithm>
#include <string>

#include "game/SceneKit.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Ui.h"

namespace qm {

namespace {

// Scales first and rounds to one decimal after, so the rounding error does not grow with the
// scale: 12.34 at scale 2 gives 24.7, where the other order would give 24.6.
nlohmann::json rectJson(Rect r, float k = 1.0f) {
    r = Rect{r.x * k, r.y * k, r.w * k, r.h * k};
    auto round = [](float v) { return std::round(v * 10.0f) / 10.0f; };
    return {{"x", round(r.x)}, {"y", round(r.y)}, {"w", round(r.w)}, {"h", round(r.h)}};
}

// Walks up from the inner object through its parents. An object holds itself, too.
bool holds(const GameObject& outer, const GameObject& inner) {
    for (const GameObject* o = &inner; o; o = o->transform().parent())
        if (o == &outer) return true;
    return false;
}

// Whether anything that takes clicks was drawn over the point after the item at index i
// (its own parents aside): then a player sees and reaches something else there.
bool coveredAfter(const std::vector<Renderer::Drawn>& drawn, size_t i, glm::vec2 point) {
    const GameObject& self = drawn[i].widget->gameObject();
    // Later items lie on top, so only those after i can cover it. A clickable parent drawn later
    // is skipped, since the text belongs to it.
    for (size_t j = i + 1; j < drawn.size(); ++j) {
        const Widget& w = *drawn[j].widget;
        if (!w.raycastTarget || !drawn[j].rect.contains(point)) continue;
        if (holds(w.gameObject(), self)) continue;
        return true;
    }
    return false;
}

// The share of the screen the game draws on: its views, bands and columns, and the panels.
float coverage(const ScreenLayout& layout, const std::vector<Renderer::Drawn>& drawn) {
    // Measured in layout units throughout; a share needs no scaling.
    const Viewport& v = layout.viewport;
    std::vector<Rect> areas;
    for (const WorldView& view : layout.views) areas.push_back(view.screenRect());
    for (const ScreenLayout::Backdrop& b : layout.backdrops) areas.push_back(b.rect);
    for (const Renderer::Drawn& d : drawn)
        if (dynamic_cast<const Image*>(d.widget) && d.widget->raycastTarget)
            areas.push_back(d.rect);
    // Samples the middle of each 4 by 4 cell instead of adding up areas, so overlapping rectangles
    // count once. A 12 by 8 viewport gives 3 times 2, six points.
    const float step = 4.0f;
    long covered = 0, total = 0;
    for (float y = step * 0.5f; y < v.height; y += step)
        for (float x = step * 0.5f; x < v.width; x += step) {
            ++total;
            glm::vec2 p(x, y);
            if (std::any_of(areas.begin(), areas.end(),
                            [&](const Rect& r) { return r.contains(p); }))
                ++covered;
        }
    // A viewport without a sample point gives 0 rather than a division by zero.
    return total ? static_cast<float>(covered) / static_cast<float>(total) : 0.0f;
}

}  // namespace

nlohmann::json layoutReport(const Scene& scene, const ScreenLayout& layout,
                            const std::vector<Renderer::Drawn>& drawn) {
    (void)scene;
    const Viewport& v = layout.viewport;
    const float k = layout.uiScale;  // the layout's units to the screen's
    nlohmann::json out;
    // Sizes are multiplied by the scale and the pixel ratio is divided by it, so their product
    // stays the same: 400 wide at ratio 4 with scale 2 becomes 800 at ratio 2, 1600 pixels either
    // way.
    out["viewport"] = {{"width", std::round(v.width * k * 10.0f) / 10.0f},
                       {"height", std::round(v.height * k * 10.0f) / 10.0f},
                       {"pixelRatio", v.pixelRatio / k},
                       {"uiScale", k},
                       {"safe",
                        {{"top", v.safeTop * k},
                         {"right", v.safeRight * k},
                         {"bottom", v.safeBottom * k},
                         {"left", v.safeLeft * k}}}};
    out["orientation"] = v.landscape() ? "landscape" : "portrait";
    nlohmann::json views = nlohmann::json::array();
    for (const WorldView& view : layout.views) {
        nlohmann::json j = rectJson(view.screenRect(), k);
        // World coordinates, so the scale does not apply here.
        j["world"] = {{"left", view.min.x},
                      {"bottom", view.min.y},
                      {"right", view.max.x},
                      {"top", view.max.y}};
        views.push_back(j);
    }
    out["views"] = views;
    nlohmann::json controls = nlohmann::json::array(), texts = nlohmann::json::array();
    for (size_t i = 0; i < drawn.size(); ++i) {
        const Renderer::Drawn& d = drawn[i];
        const Widget& w = *d.widget;
        // Buttons and input fields go to the controls; anything else is listed only when it has
        // text.
        bool control = dynamic_cast<const Button*>(&w) || dynamic_cast<const InputField*>(&w);
        // Inside a scroll only what its view shows is there; a control or text its edge cuts
        // says so (scrolling shows it whole).
        const Rect shown = d.shown();
        // Scrolled wholly out of view: nothing to see or tap.
        if (shown.w <= 0 || shown.h <= 0) continue;
        // Half a unit of tolerance keeps rounding from counting as a cut: 39.7 shown of 40 is
        // whole, 30 of 40 is cut.
        const bool cut = shown.w < d.rect.w - 0.5f || shown.h < d.rect.h - 0.5f;
        if (control) {
            // Tests the middle of the part that shows, not of the whole control, which may lie
            // outside the scroll's view. If the tap would go to another widget, the control is
            // left out.
            if (layout.hit(scene, shown.center()) != &w) continue;
            nlohmann::json c;
            c["name"] = w.gameObject().name();
            c["kind"] = dynamic_cast<const Button*>(&w) ? "button" : "input";
            // Stays empty for input fields and for buttons without a label.
            std::string caption;
            if (auto* b = dynamic_cast<const Button*>(&w))
                if (Label* l = kit::caption(const_cast<Button&>(*b))) caption = l->plainText();
            c["caption"] = caption;
            c["tap"] = rectJson(shown, k);
            if (cut) c["cut"] = true;
            if (const ScreenLayout::Scroll* s = layout.scrollOf(w.gameObject()))
                c["scroll"] = s->id;
            // A control inside another (a button on an advert's strip) names it.
            for (const GameObject* o = w.gameObject().transform().parent(); o;
                 o = o->transform().parent())
                if (o->getComponent<Button>() || o->getComponent<InputField>()) {
                    // Only the nearest enclosing control is named.
                    c["within"] = o->name();
                    break;
                }
            controls.push_back(c);
        } else if (!d.text.empty()) {
            // Texts are tested against what was drawn later instead of by a tap, as a text need
            // not take clicks itself.
            if (coveredAfter(drawn, i, shown.center())) continue;
            if (d.rect.x + d.rect.w <= 0 || d.rect.y + d.rect.h <= 0 || d.rect.x >= v.width ||
                d.rect.y >= v.height)
                continue;
            nlohmann::json t;
            t["name"] = w.gameObject().name();
            t["text"] = d.text;
            t["fontSize"] = std::round(d.fontSize * k * 10.0f) / 10.0f;
            t["lineHeight"] = std::round(d.lineHeight * k * 10.0f) / 10.0f;
            t["box"] = rectJson(d.rect, k);
            t["lines"] = d.lines;
            // Compares height alone, with one unit to spare: three lines of 20 fit a box 59 high
            // but not one 58 high.
            t["fits"] = d.lineHeight * static_cast<float>(d.lines) <= d.rect.h + 1.0f;
            t["floating"] = d.floating;
            if (cut) t["cut"] = true;
            texts.push_back(t);
        }
    }
    out["controls"] = controls;
    out["texts"] = texts;
    nlohmann::json scrolls = nlohmann::json::array();
    for (const ScreenLayout::Scroll& s : layout.scrolls) {
        nlohmann::json j = rectJson(s.view, k);
        j["id"] = s.id;
        // Content length and offset are scaled like the view's rectangle, so the three can be
        // compared directly.
        j["content"] = std::round(s.content * k * 10.0f) / 10.0f;
        j["offset"] = std::round(s.offset * k * 10.0f) / 10.0f;
        scrolls.push_back(j);
    }
    out["scrolls"] = scrolls;
    out["coverage"] = std::round(coverage(layout, drawn) * 1000.0f) / 1000.0f;
    return out;
}

}  // namespace qm
