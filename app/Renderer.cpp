/*
 * Draws a scene with SDL: world sprites first, then the overlay's sprites and widgets, all inside
 * a letterboxed view. Shapes are cut into triangles that pile up in vertices_ and indices_ until
 * flush sends them in one call, while text goes to SDL at once as textures. Whatever draws text or
 * changes the clip therefore has to flush first, or the queued shapes would land on top or be
 * clipped wrongly. The drawing methods turn canvas units into pixels through box_, which draw and
 * drawWarning set anew before using it.
 */
#include "app/Renderer.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/DrawList.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "platform/Ui.h"

namespace qm {

namespace {

const glm::vec4 kBars{0.04f, 0.05f, 0.07f, 1.0f};
const glm::vec4 kVoid{0.06f, 0.08f, 0.11f, 1.0f};
constexpr float kPi = 3.14159265358979f;

// Channels outside 0 to 1 are clamped before scaling, so an overbright colour cannot wrap round in
// a byte: 1.2 gives 255, 0.5 gives 128.
SDL_Color toSdl(glm::vec4 c) {
    auto b = [](float v) {
        return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return SDL_Color{b(c.r), b(c.g), b(c.b), b(c.a)};
}

// Scales the colour channels only; alpha stays, so a shaded colour covers as much as the one it
// came from.
glm::vec4 shade(glm::vec4 c, float factor) {
    return glm::vec4(glm::clamp(glm::vec3(c) * factor, 0.0f, 1.0f), c.a);
}

glm::vec4 towards(glm::vec4 c, glm::vec3 target, float amount) {
    return glm::vec4(glm::mix(glm::vec3(c), target, amount), c.a);
}

// Points run from the right-hand end through a full turn. The first is not repeated at the end,
// because fan and ring join the last point to it themselves.
std::vector<glm::vec2> ellipse(glm::vec2 half, int segments) {
    std::vector<glm::vec2> out;
    out.reserve(static_cast<size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        out.emplace_back(std::cos(a) * half.x, std::sin(a) * half.y);
    }
    return out;
}

// The outline of a shape of the given size, centred on the origin, in world units.
std::vector<glm::vec2> outline(Sprite::Shape shape, glm::vec2 size, int segments) {
    glm::vec2 h = size * 0.5f;
    switch (shape) {
        case Sprite::Shape::Rect:
            return {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
        case Sprite::Shape::Triangle:
            return {{0, h.y}, {-h.x, -h.y}, {h.x, -h.y}};
        case Sprite::Shape::Diamond:
            return {{0, h.y}, {-h.x, 0}, {0, -h.y}, {h.x, 0}};
        case Sprite::Shape::Prow:
            return {{-h.x, -h.y}, {0.4f * h.x, -h.y}, {h.x, 0}, {0.4f * h.x, h.y}, {-h.x, h.y}};
        case Sprite::Shape::Star: {
            std::vector<glm::vec2> out;
            // Ten points, 36 degrees apart, alternate between the full radius and 0.42 of it. The
            // first is at 90 degrees, so one tip points up.
            for (int i = 0; i < 10; ++i) {
                float a = kPi * 0.5f + kPi * static_cast<float>(i) / 5.0f;
                float r = i % 2 == 0 ? 1.0f : 0.42f;
                out.emplace_back(std::cos(a) * h.x * r, std::sin(a) * h.y * r);
            }
            return out;
        }
        case Sprite::Shape::RoundRect: {
            // The radius follows the shorter side: a 10 by 4 shape has half sizes 5 and 2, so its
            // corners get a radius of 0.8.
            float r = std::min(h.x, h.y) * 0.4f;
            std::vector<glm::vec2> out;
            glm::vec2 corners[4] = {
                {h.x - r, h.y - r}, {-h.x + r, h.y - r}, {-h.x + r, -h.y + r}, {h.x - r, -h.y + r}};
            // Steps per corner: 12 segments give 3 steps, so 4 points a corner and 16 in all.
            // Corner c sweeps from c to c + 1 quarter turns, which is why the centres are listed
            // from the top right through the top left.
            int per = std::max(2, segments / 4);
            for (int c = 0; c < 4; ++c)
                for (int i = 0; i <= per; ++i) {
                    float a =
                        kPi * 0.5f *
                        (static_cast<float>(c) + static_cast<float>(i) / static_cast<float>(per));
                    out.push_back(corners[c] + glm::vec2(std::cos(a), std::sin(a)) * r);
                }
            return out;
        }
        case Sprite::Shape::Circle:
        case Sprite::Shape::Ring:
            return ellipse(h, segments);
    }
    return {};
}

}  // namespace

Renderer::Renderer(SDL_Renderer* sdl, TextCache& text) : sdl_(sdl), text_(text) {
    // Untextured geometry takes the renderer's blend mode; without this, colours with alpha below
    // 1 would be drawn opaque.
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
}

// Asks for the output size on each call, so a resized window is picked up with the next frame.
screen::Letterbox Renderer::letterbox() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    return screen::Letterbox::fit(static_cast<float>(w), static_cast<float>(h));
}

void Renderer::draw(const Scene* scene, const Pointer& pointer) {
    ++frame_;
    stats_ = Stats{};
    box_ = letterbox();
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_Color bars = toSdl(kBars);
    SDL_SetRenderDrawColor(sdl_, bars.r, bars.g, bars.b, 255);
    SDL_RenderClear(sdl_);
    Rect view = box_.viewport();
    // The clip keeps sprites that reach past the view from painting over the bars.
    SDL_Rect clip{static_cast<int>(std::floor(view.x)), static_cast<int>(std::floor(view.y)),
                  static_cast<int>(std::ceil(view.w)), static_cast<int>(std::ceil(view.h))};
    SDL_RenderSetClipRect(sdl_, &clip);
    rect(view, kVoid);
    if (scene) {
        for (const Sprite* s : DrawList::world(*scene)) drawSprite(*s);
        for (const DrawList::Item& item : DrawList::overlay(*scene)) {
            // An item with a sprite is drawn as one; otherwise the first matching widget type
            // decides, and a widget of another type draws nothing.
            if (item.sprite) {
                drawSprite(*item.sprite);
            } else if (auto* b = dynamic_cast<const Button*>(item.widget)) {
                drawButton(*b, pointer);
            } else if (auto* f = dynamic_cast<const InputField*>(item.widget)) {
                drawInputField(*f, pointer);
            } else if (auto* l = dynamic_cast<const Label*>(item.widget)) {
                drawLabel(*l);
            } else if (auto* i = dynamic_cast<const Image*>(item.widget)) {
                drawImage(*i);
            }
        }
    }
    // The last shapes are still queued here and need the view's clip, so they go out before it is
    // lifted.
    flush();
    SDL_RenderSetClipRect(sdl_, nullptr);
    text_.endFrame();
    // Old label layouts are swept out once every 60 frames. One last used in frame 100 survives
    // the sweep at 240, being 140 frames old, and goes at 300. Without the sweep, a label with
    // changing text, such as a counter, would add entries without end.
    if (frame_ % 60 == 0)
        for (auto it = layouts_.begin(); it != layouts_.end();)
            it = frame_ - it->second.lastUsed > 180 ? layouts_.erase(it) : std::next(it);
}

// ---- Shapes ----

void Renderer::triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, SDL_Color color) {
    // Every triangle has corners of its own: the software renderer takes two triangles that
    // share two corners for a rectangle when they look like one, and gets fans wrong.
    int base = static_cast<int>(vertices_.size());
    for (glm::vec2 p : {a, b, c})
        vertices_.push_back(SDL_Vertex{SDL_FPoint{p.x, p.y}, color, SDL_FPoint{0, 0}});
    indices_.insert(indices_.end(), {base, base + 1, base + 2});
}

// Joins the center to each edge of the outline, the last one wrapping back to the first point.
// This fills the shape properly only if straight lines from the center to the edges stay inside
// it, as with the outlines made here, the star included.
void Renderer::fan(const std::vector<glm::vec2>& points, glm::vec2 center, glm::vec4 color) {
    if (points.size() < 3 || color.a <= 0.0f) return;
    SDL_Color c = toSdl(color);
    size_t n = points.size();
    for (size_t i = 0; i < n; ++i) triangle(center, points[i], points[(i + 1) % n], c);
}

// Fills the band between two outlines with two triangles per step. Point i of one has to face
// point i of the other, so outlines of different lengths are turned away.
void Renderer::ring(const std::vector<glm::vec2>& outer, const std::vector<glm::vec2>& inner,
                    glm::vec4 color) {
    if (outer.size() < 3 || outer.size() != inner.size() || color.a <= 0.0f) return;
    SDL_Color c = toSdl(color);
    size_t n = outer.size();
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        triangle(outer[i], inner[i], outer[j], c);
        triangle(outer[j], inner[i], inner[j], c);
    }
}

void Renderer::rect(const Rect& r, glm::vec4 color) {
    fan({{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}}, r.center(),
        color);
}

void Renderer::roundRect(const Rect& r, float radius, glm::vec4 color) {
    // Half the shorter side is the most that fits: a larger radius would make the corner arcs
    // overlap. Below one pixel the rounding would not show, so a plain rectangle does.
    radius = std::clamp(radius, 0.0f, std::min(r.w, r.h) * 0.5f);
    if (radius < 1.0f) {
        rect(r, color);
        return;
    }
    std::vector<glm::vec2> points;
    glm::vec2 corners[4] = {{r.x + r.w - radius, r.y + radius},
                            {r.x + radius, r.y + radius},
                            {r.x + radius, r.y + r.h - radius},
                            {r.x + r.w - radius, r.y + r.h - radius}};
    const int per = 5;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= per; ++i) {
            // Output y runs down, so the corners go round the other way.
            float a = kPi * 0.5f * (static_cast<float>(c) + static_cast<float>(i) / per);
            points.push_back(corners[c] + glm::vec2(std::cos(a), -std::sin(a)) * radius);
        }
    fan(points, r.center(), color);
}

// Triangles are drawn in the order they were queued, so later shapes cover earlier ones. An empty
// queue costs no draw call, which lets callers flush freely.
void Renderer::flush() {
    if (indices_.empty()) return;
    ++stats_.drawCalls;
    stats_.triangles += static_cast<long>(indices_.size() / 3);
    SDL_RenderGeometry(sdl_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()),
                       indices_.data(), static_cast<int>(indices_.size()));
    vertices_.clear();
    indices_.clear();
}

// ---- World ----

void Renderer::drawSprite(const Sprite& s) {
    glm::vec4 color = s.drawnColor();
    if (color.a <= 0.0f) return;
    const Transform& t = s.gameObject().transform();
    glm::vec3 position = t.position();
    glm::quat rotation = t.rotation();
    glm::vec3 scale = t.lossyScale();
    // Only the amount of the scale counts here; its sign goes into mirror below, so sizes stay
    // positive for the outline and the pixel tests.
    glm::vec2 size = s.size * glm::abs(glm::vec2(scale));
    float pixels = screen::kPixelsPerUnit * box_.scale;
    float longest = std::max(size.x, size.y) * pixels;
    // Smaller than half a pixel: nothing worth drawing.
    if (longest < 0.5f) return;
    // Curves get finer with size on screen: 20 pixels would give 10 and is raised to 12, 100 gives
    // 50, and from 128 pixels on it stays at 64.
    int segments = std::clamp(static_cast<int>(longest * 0.5f), 12, 64);
    // Mirrored by flipX or a negative scale on that axis, then turned by the world rotation.
    glm::vec2 mirror((s.flipX ? -1.0f : 1.0f) * (scale.x < 0 ? -1.0f : 1.0f),
                     scale.y < 0 ? -1.0f : 1.0f);
    // Takes local outline points to output pixels. Mirroring comes before the rotation, so a
    // flipped sprite is flipped along its own axes and not the world's.
    auto place = [&](const std::vector<glm::vec2>& local) {
        std::vector<glm::vec2> out;
        out.reserve(local.size());
        for (glm::vec2 p : local) {
            glm::vec3 w = position + rotation * glm::vec3(p * mirror, 0.0f);
            out.push_back(box_.toOutput(screen::toCanvas(w)));
        }
        return out;
    };
    glm::vec2 center = box_.toOutput(screen::toCanvas(position));

    // Both outlines use the same segment count, as ring needs. The hole is 0.72 of the size, which
    // leaves a band of 14% of the size on either side.
    if (s.shape == Sprite::Shape::Ring) {
        glm::vec2 inner = size * 0.72f;
        ring(place(outline(s.shape, size, segments)), place(outline(s.shape, inner, segments)),
             color);
        return;
    }
    std::vector<glm::vec2> shape = outline(s.shape, size, segments);
    // Solid shapes of some size get a darker rim, so units read against the ground.
    float rim = std::max(1.0f, 1.5f * box_.scale) / pixels;
    // The rim is in world units, like size, so it keeps its pixel width at any sprite size.
    // Translucent sprites get none, since the dark shape under the face would show through;
    // neither do tiny or thin ones, which it would swallow, nor those with an order of -50 or
    // less.
    bool framed = color.a >= 0.99f && longest >= 8.0f && std::min(size.x, size.y) > 4.0f * rim &&
                  s.order > -50;
    if (!framed) {
        fan(place(shape), center, color);
        return;
    }
    // The rim is what stays visible of this full-size dark shape once the smaller face is drawn
    // over it.
    fan(place(shape), center, shade(color, 0.45f));
    // One rim off each side; the floor of 0 keeps a small shape from turning inside out.
    glm::vec2 inset = glm::max(size - glm::vec2(2.0f * rim), glm::vec2(0.0f));
    // A triangle's inset needs more room at its point to look even.
    if (s.shape == Sprite::Shape::Triangle || s.shape == Sprite::Shape::Star)
        inset = glm::max(size - glm::vec2(3.5f * rim), glm::vec2(0.0f));
    fan(place(outline(s.shape, inset, segments)), center, color);
}

// ---- UI ----

void Renderer::drawImage(const Image& image) {
    Rect r = box_.toOutput(image.screenRect());
    // A filled image shrinks from the right with its left edge fixed: at a fill of 0.25, a 200
    // pixel bar is 50 wide. At 0 it is skipped below.
    if (image.filled) r.w *= image.fillAmount();
    if (r.w <= 0 || r.h <= 0) return;
    rect(r, image.color);
    // A panel's opaque backdrop gets a light frame to set it off from the battle behind.
    if (image.raycastTarget && !image.filled && image.color.a >= 0.9f && r.w > 120 * box_.scale) {
        // Four strips laid inside the rectangle, at least one pixel thick so that the frame
        // survives a small window.
        float f = std::max(1.0f, 2.0f * box_.scale);
        glm::vec4 edge = towards(image.color, glm::vec3(0.75f, 0.8f, 0.9f), 0.35f);
        rect(Rect{r.x, r.y, r.w, f}, edge);
        rect(Rect{r.x, r.y + r.h - f, r.w, f}, edge);
        rect(Rect{r.x, r.y, f, r.h}, edge);
        rect(Rect{r.x + r.w - f, r.y, f, r.h}, edge);
    }
}

void Renderer::drawButton(const Button& button, const Pointer& pointer) {
    Rect r = box_.toOutput(button.screenRect());
    if (r.w <= 0 || r.h <= 0) return;
    glm::vec4 face = button.color;
    // Pressed only while the pointer is still over the button, so dragging off it lets the face
    // come up again.
    bool pressed = pointer.pressed == &button && pointer.hovered == &button;
    // The order matters: a button that is not interactable looks grey even when hovered or held.
    if (!button.interactable)
        face = towards(face, glm::vec3(0.45f), 0.6f);
    else if (pressed)
        face = shade(face, 0.75f);
    else if (pointer.hovered == &button)
        face = towards(face, glm::vec3(1.0f), 0.18f);
    // At scale 1 a button 40 pixels high gets a radius of 11.2; from 50 pixels up the limit of 14
    // holds.
    float radius = std::min(r.h * 0.28f, 14.0f * box_.scale);
    float lift = std::max(1.0f, 3.0f * box_.scale);
    Rect top = r;
    if (pressed)
        top.y += lift * 0.5f;  // pushed down onto its shadow
    else
        roundRect(Rect{r.x, r.y + lift, r.w, r.h}, radius, shade(face, 0.45f));
    roundRect(top, radius, face);
    // A lighter top edge gives the face some body.
    roundRect(Rect{top.x + radius * 0.5f, top.y + 1, top.w - radius, std::max(1.0f, r.h * 0.08f)},
              radius * 0.3f, towards(face, glm::vec3(1.0f), 0.22f));
}

void Renderer::drawInputField(const InputField& field, const Pointer& pointer) {
    Rect r = box_.toOutput(field.screenRect());
    if (r.w <= 0 || r.h <= 0) return;
    bool focused = pointer.focused == &field;
    float f = std::max(1.0f, (focused ? 3.0f : 1.5f) * box_.scale);
    // The frame is the whole rectangle in the edge colour, with the field's own colour laid over
    // it f pixels in. Focus makes it thicker and yellow.
    rect(r, focused ? glm::vec4(0.98f, 0.80f, 0.30f, 1.0f) : shade(field.color, 0.55f));
    rect(Rect{r.x + f, r.y + f, r.w - 2 * f, r.h - 2 * f}, field.color);
    float lineHeight = std::min(r.h * 0.6f, 1.6f * screen::kPixelsPerUnit * box_.scale);
    float pad = r.h * 0.25f;
    Rect inner{r.x + pad, r.y, std::max(1.0f, r.w - 2 * pad), r.h};
    std::vector<TextRun> runs{TextRun{field.text, field.textColor}};
    TextLayout single = TextLayout::wrap(
        runs, 0, lineHeight, [this](const std::string& t, float h) { return text_.measure(t, h); });
    // Long text keeps its end in view, as typing needs.
    float overflow = std::max(0.0f, single.width() - inner.w);
    // With 260 pixels of text in an inner width of 200, the overflow is 60: the box starts 60
    // further left and is 260 wide, so the text ends at the inner right edge and its start is
    // clipped away.
    Rect shifted{inner.x - overflow, inner.y, inner.w + overflow, inner.h};
    SDL_Rect clip{static_cast<int>(r.x + f), static_cast<int>(r.y), static_cast<int>(r.w - 2 * f),
                  static_cast<int>(r.h)};
    // Frame and face are still queued and must go out under the old clip, before the narrower one
    // is set.
    flush();
    SDL_Rect old;
    SDL_RenderGetClipRect(sdl_, &old);
    SDL_RenderSetClipRect(sdl_, &clip);
    drawText(single, shifted, static_cast<int>(Label::Align::Left), field.textColor.a);
    if (focused && pointer.caretOn) {
        float x = shifted.x + single.width() + 1;
        rect(
            Rect{x, r.y + (r.h - lineHeight) * 0.5f, std::max(1.0f, 2.0f * box_.scale), lineHeight},
            field.textColor);
        // The caret was queued after the text and has to be drawn before the field's clip is taken
        // off again.
        flush();
    }
    // SDL reports an empty rectangle when no clip was set, and a null pointer is what turns
    // clipping off again.
    SDL_RenderSetClipRect(sdl_, SDL_RectEmpty(&old) ? nullptr : &old);
}

// Fitting text means measuring it many times over, so results are kept under a key of box, line
// height, colour and text. The runs are not in the key: they have to follow from the label's text
// and colour alone, or a stale layout would come back. Alignment is left out because drawText
// applies it afterwards. The reference points into the cache, so use it before the sweep at the
// end of draw.
const TextLayout& Renderer::layout(const Label& label, const std::vector<TextRun>& runs,
                                   glm::vec2 box, float lineHeight) {
    std::string k =
        fmt::format("{:.1f}|{:.1f}|{:.2f}|{:.3f},{:.3f},{:.3f},{:.3f}|", box.x, box.y, lineHeight,
                    label.color.r, label.color.g, label.color.b, label.color.a) +
        label.text;
    auto it = layouts_.find(k);
    if (it == layouts_.end()) {
        TextLayout made =
            TextLayout::fit(runs, box, lineHeight,
                            [this](const std::string& t, float h) { return text_.measure(t, h); });
        it = layouts_.emplace(std::move(k), CachedLayout{std::move(made), 0}).first;
    }
    // Marks the entry as used in this frame, new ones included, so the sweep spares it.
    it->second.lastUsed = frame_;
    return it->second.layout;
}

void Renderer::drawLabel(const Label& label) {
    if (label.text.empty()) return;
    Rect r = box_.toOutput(label.screenRect());
    // The font size is in world units, so the label's own vertical scale and the window's scale
    // both count. The absolute value keeps a mirrored label readable.
    float lineHeight = label.fontSize * std::abs(label.gameObject().transform().lossyScale().y) *
                       screen::kPixelsPerUnit * box_.scale;
    if (lineHeight < 2.0f) return;
    const TextLayout& l = layout(label, label.runs(), glm::vec2(r.w, r.h), lineHeight);
    drawText(l, r, static_cast<int>(label.align), 1.0f);
}

// Centres the block of lines vertically in the box, so text that is too tall sticks out equally
// above and below. Each line is then aligned by its own width; alpha multiplies that of every
// piece.
void Renderer::drawText(const TextLayout& layout, const Rect& box, int align, float alpha) {
    if (layout.lines.empty()) return;
    // Shapes queued so far belong under the text, which does not go through the queue.
    flush();
    float y = box.y + (box.h - layout.height()) * 0.5f;
    float shadowOffset = std::max(1.0f, 1.5f * box_.scale);
    for (const TextLayout::Line& line : layout.lines) {
        float x = box.x;
        if (align == static_cast<int>(Label::Align::Center))
            x = box.x + (box.w - line.width) * 0.5f;
        if (align == static_cast<int>(Label::Align::Right)) x = box.x + box.w - line.width;
        for (const TextLayout::Piece& piece : line.pieces) {
            TextCache::Rendered t = text_.render(piece.text, layout.lineHeight);
            if (t.texture) {
                SDL_FRect dst{
                    std::round(x),
                    std::round(y + (layout.lineHeight - static_cast<float>(t.height)) * 0.5f),
                    static_cast<float>(t.width), static_cast<float>(t.height)};
                SDL_Color c = toSdl(glm::vec4(glm::vec3(piece.color), piece.color.a * alpha));
                // A soft dark shadow keeps light text readable over any colour.
                bool light = piece.color.r + piece.color.g + piece.color.b > 1.2f;
                // White adds up to 3 and gets a shadow; pure red adds up to 1 and gets none.
                if (light) {
                    SDL_FRect under{dst.x + shadowOffset, dst.y + shadowOffset, dst.w, dst.h};
                    SDL_SetTextureColorMod(t.texture, 0, 0, 0);
                    SDL_SetTextureAlphaMod(t.texture, static_cast<Uint8>(c.a * 0.6f));
                    SDL_RenderCopyF(sdl_, t.texture, nullptr, &under);
                    ++stats_.drawCalls;
                }
                // Colour and alpha stay set on a texture until changed, so they are set again here
                // after the shadow's black, and before every copy.
                SDL_SetTextureColorMod(t.texture, c.r, c.g, c.b);
                SDL_SetTextureAlphaMod(t.texture, c.a);
                SDL_RenderCopyF(sdl_, t.texture, nullptr, &dst);
                ++stats_.drawCalls;
            }
            // The pen moves on even if the piece had no texture, so the pieces after it keep their
            // places.
            x += piece.width;
        }
        y += layout.lineHeight;
    }
}

// Draws a red band with centred text over the finished picture. It has to come after draw, which
// clears the output and resets the counts this adds to. box_ is worked out again, so it also fits
// when no scene was drawn before. If the text gives no texture, the band is shown without it.
void Renderer::drawWarning(const std::string& text) {
    box_ = letterbox();
    Rect band = box_.toOutput(Rect{16, 114, screen::kCanvasWidth - 32, 52});
    roundRect(band, 12 * box_.scale, glm::vec4(0.72f, 0.10f, 0.08f, 0.94f));
    flush();
    TextCache::Rendered t = text_.render(text, 28 * box_.scale);
    if (!t.texture) return;
    SDL_FRect dst{std::round(band.x + (band.w - static_cast<float>(t.width)) * 0.5f),
                  std::round(band.y + (band.h - static_cast<float>(t.height)) * 0.5f),
                  static_cast<float>(t.width), static_cast<float>(t.height)};
    // The texture may still carry the tint of an earlier use, so full white and full alpha are set
    // first.
    SDL_SetTextureColorMod(t.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(t.texture, 255);
    SDL_RenderCopyF(sdl_, t.texture, nullptr, &dst);
    ++stats_.drawCalls;
}

}  // namespace qm
