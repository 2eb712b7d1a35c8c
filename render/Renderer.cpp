/*
 * Draws a scene's sprites and widgets through SDL, batching quads by texture, and works out
 * digests that tell whether a picture has changed and where. gather fills the draw list that
 * drawGathered, digestGathered and changedArea read, so it has to run before them. A draw goes
 * from the backdrops through the views, each with its cached ground under its moving sprites, to
 * the overlay with its scroll clips. The layout, pixel ratio, clip limit and pending batch are
 * members shared by the drawing helpers, so a direct SDL call or a change of clip or target needs
 * a flush first.
 */
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>

#include "core/WorldBar.h"
#include "game/Art.h"
#include "platform/Color.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "platform/Ui.h"
#include "render/DrawList.h"
#include "render/Palette.h"

namespace qm {

namespace {

const glm::vec4 kBars{0.04f, 0.05f, 0.07f, 1.0f};
const glm::vec4 kVoid{0.06f, 0.08f, 0.11f, 1.0f};
// Bigger flat areas go straight to the renderer's fill: much cheaper than a stretched patch
// of the atlas on a software renderer.
constexpr float kFillArea = 4096.0f;
// The field between the heads-up band and the economy, in world units.
constexpr float kBattleTop = 40.0f;
constexpr float kBattleBottom = -20.0f;
// These two are ages on the scene's clock. ageing keeps the digest moving for exactly as long as
// drawSprite shows the flash, so both have to go by the same constants.
constexpr float kMuzzleTime = 0.06f;
constexpr float kHitTime = 0.15f;

// A failed query counts as not software, so the constructor then takes the renderer for an
// accelerated one and rect keeps its big fills in the batch.
bool software(SDL_Renderer* sdl) {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(sdl, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SDL_Color toSdl(glm::vec4 c) {
    return SDL_Color{colorByte(c.r), colorByte(c.g), colorByte(c.b), colorByte(c.a)};
}

glm::vec4 shade(glm::vec4 c, float factor) {
    return glm::vec4(glm::clamp(glm::vec3(c) * factor, 0.0f, 1.0f), c.a);
}

glm::vec4 towards(glm::vec4 c, glm::vec3 target, float amount) {
    return glm::vec4(glm::mix(glm::vec3(c), target, amount), c.a);
}

// Rounds outwards, so a pixel that is partly covered is included: x 10.4 with width 5.2 ends at
// 15.6 and becomes 10 to 16, a width of 6.
SDL_Rect outerPixels(const Rect& r) {
    int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
    int x1 = static_cast<int>(std::ceil(r.x + r.w)), y1 = static_cast<int>(std::ceil(r.y + r.h));
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

Rect scaled(const Rect& r, float k) {
    return Rect{r.x * k, r.y * k, r.w * k, r.h * k};
}

// A unit quaternion with x, y and z near zero has w near 1 or -1, and both mean no turn, so w
// needs no test.
bool unturned(const glm::quat& q) {
    return std::abs(q.x) < 1e-6f && std::abs(q.y) < 1e-6f && std::abs(q.z) < 1e-6f;
}

// A shot that leaves a gun shows a flash where it left.
bool fired(Art art) {
    switch (art) {
        case Art::Bullet:
        case Art::Knife:
        case Art::Fireball:
        case Art::IceSpike:
        case Art::TankShell:
            return true;
        default:
            return false;
    }
}

// Compares enum values as a range, so the bosses' pictures have to stay consecutive from Boss1 to
// Boss9, with nothing else placed between them.
bool isBoss(Art art) {
    return static_cast<int>(art) >= static_cast<int>(Art::Boss1) &&
           static_cast<int>(art) <= static_cast<int>(Art::Boss9);
}

// Whether a picture changes with its age (so the window must draw it again).
bool ageing(const Sprite& s, double age) {
    if (ArtBook::look(s.art).frames > 1 || isBoss(s.art)) return true;
    if (s.art == Art::HitFlash) return age < kHitTime;
    if (s.art == Art::Coin) return true;
    return fired(s.art) && age < kMuzzleTime;
}

// A running hash in which the order of what is added counts. Two digests can be compared only if
// their fields were added in the same order, and an equal value is taken to mean an equal picture.
struct Digest {
    std::uint64_t h = 1469598103934665603ull;
    // Four bytes a step: the digest of a crowded frame reads tens of thousands of them.
    void bytes(const void* p, size_t n) {
        // Whole words are read through memcpy because the source may not be aligned for a 32-bit
        // read. The one to three bytes left over go in singly: 10 bytes make two words and two
        // single steps.
        auto* b = static_cast<const unsigned char*>(p);
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            std::uint32_t word;
            std::memcpy(&word, b + i, 4);
            h = (h ^ word) * 1099511628211ull;
        }
        for (; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    // Hashes the raw bytes of the value, so it suits plain types without padding; a pointer counts
    // by its address. A string takes the overload below instead, since its own bytes would be its
    // bookkeeping and not its characters.
    template <class T>
    void add(const T& v) {
        bytes(&v, sizeof(v));
    }
    void add(const std::string& s) { bytes(s.data(), s.size()); }
};

}  // namespace

// The text cache is held by reference and used again in the destructor, so it has to outlive the
// renderer. measure_ captures this, so the renderer must also stay at one address.
Renderer::Renderer(SDL_Renderer* sdl, TextCache& text)
    : sdl_(sdl),
      text_(text),
      measure_([this](const std::string& t, float h) { return text_.measure(t, h); }),
      art_(std::make_unique<ArtBook>(sdl, TextCache::kSharedRows)),
      accelerated_(!software(sdl)) {
    // The texts' pages lie in the atlas: a label over a button is the same draw call.
    if (art_->texture() && art_->size().x >= TextCache::kSharedWidth)
        text_.sharePages(art_->texture(), art_->size(), art_->spare());
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
}

// The text cache gives up the atlas pages here, while art_ still exists, since members are
// destroyed after this body. The ground textures are owned through raw pointers, and have to be
// destroyed while the SDL renderer is still alive.
Renderer::~Renderer() {
    text_.sharePages(nullptr, SDL_Point{0, 0}, SDL_Rect{});
    for (Ground& g : grounds_)
        if (g.texture) SDL_DestroyTexture(g.texture);
}

screen::Letterbox Renderer::letterbox() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    return screen::Letterbox::fit(static_cast<float>(w), static_cast<float>(h));
}

// An empty clip stands for no scroll view, so the whole box counts as shown. Otherwise the box is
// cut to the clip: y 90 with height 30 in a clip ending at 100 leaves height 10, and a box wholly
// outside ends up with no width or no height, not a negative one.
Rect Renderer::Drawn::shown() const {
    if (clip.w <= 0 || clip.h <= 0) return rect;
    float x0 = std::max(rect.x, clip.x), y0 = std::max(rect.y, clip.y);
    float x1 = std::min(rect.x + rect.w, clip.x + clip.w),
          y1 = std::min(rect.y + rect.h, clip.y + clip.h);
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The result is in canvas units, whose y runs down while the world's runs up. The world's higher
// edge is therefore the smaller canvas y, and the height comes out positive.
Rect Renderer::battlefield() {
    glm::vec2 top = screen::toCanvas(glm::vec3(-screen::kHalfWidth, kBattleTop, 0));
    glm::vec2 bottom = screen::toCanvas(glm::vec3(screen::kHalfWidth, kBattleBottom, 0));
    return Rect{top.x, top.y, bottom.x - top.x, bottom.y - top.y};
}

void Renderer::draw(const Scene* scene, const Pointer& pointer) {
    gather(scene);
    drawGathered(pointer);
}

void Renderer::draw(const Scene* scene, const Pointer& pointer, const ScreenLayout& layout) {
    gather(scene);
    drawGathered(pointer, layout);
}

// Keeps a bare pointer to the scene and a list that points into it, so the scene has to stay alive
// and unchanged until the draws and digests made from it are done. With no scene the old list
// stays as it was, which is why its readers test scene_ first.
void Renderer::gather(const Scene* scene) {
    scene_ = scene;
    if (scene) list_.gather(*scene);
}

// The layout goes into letterbox_ and not into a local, because layout_ goes on pointing at it
// after the call and the digest without a layout reads it too.
void Renderer::drawGathered(const Pointer& pointer) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    letterbox_ = ScreenLayout::letterbox(static_cast<float>(w), static_cast<float>(h));
    drawGathered(pointer, letterbox_);
}

// With area, in output pixels, drawing is confined to that rectangle and the rest of the output is
// left as it stands. The list is walked in full either way, so drawn_ holds the same records for a
// partial draw as for a whole one. The layout is kept by pointer, so it must outlive whatever uses
// layout_ afterwards.
void Renderer::drawGathered(const Pointer& pointer, const ScreenLayout& layout,
                            const SDL_Rect* area) {
    limited_ = area != nullptr;
    if (area) limit_ = *area;
    const Scene* scene = scene_;
    ++frame_;
    stats_ = Stats{};
    drawn_.clear();
    layout_ = &layout;
    ratio_ = layout.viewport.pixelRatio > 0 ? layout.viewport.pixelRatio : 1.0f;
    warning_ = scaled(layout.warning, ratio_);
    // Kept for drawWarning, which runs after the draw. A band 52 pixels high gives a unit of 1 and
    // one of 104 gives 2, so radius, padding and text grow with the band; a layout without a band
    // falls back to the pixel ratio.
    warningUnit_ = layout.warning.h > 0 ? warning_.h / 52.0f : ratio_;
    now_ = scene ? scene->engine().clock().time() : 0.0;
    setClip(nullptr);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(sdl_, &ow, &oh);
    Rect first = layout.views.empty() ? Rect{} : scaled(layout.views.front().screenRect(), ratio_);
    // Serves twice: below it tells whether one view already covers the output, and further down it
    // is the clip of the overlay in a letterboxed layout.
    SDL_Rect firstClip = outerPixels(first);
    // Only what no view covers needs clearing.
    if (layout.views.size() != 1 || firstClip.x > 0 || firstClip.y > 0 || firstClip.w < ow ||
        firstClip.h < oh) {
        SDL_Color bars = toSdl(kBars);
        SDL_SetRenderDrawColor(sdl_, bars.r, bars.g, bars.b, 255);
        if (limited_) {
            // A clear ignores the clip.
            SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
            SDL_RenderFillRect(sdl_, &limit_);
        } else {
            SDL_RenderClear(sdl_);
        }
        ++stats_.drawCalls;
    }
    drawBackdrops(false);
    if (scene) {
        for (size_t i = 0; i < layout.views.size(); ++i) drawWorld(layout.views[i], i);
    } else {
        for (const WorldView& v : layout.views) rect(scaled(v.screenRect(), ratio_), kVoid);
    }
    drawBackdrops(true);
    // Today's picture keeps its UI to the canvas, as the world is.
    const SDL_Rect* base = layout.letterboxed ? &firstClip : nullptr;
    clip(base);
    // What a scroll holds is seen only inside its view; a thumb at the view's right edge,
    // drawn with what it holds (so a panel over it covers it too), tells how far it is scrolled.
    int clipped = -1;
    std::vector<bool> thumbed(layout.scrolls.size(), false);
    // Draws the thumb of a scroll at most once a draw, the first time the overlay moves on from
    // that scroll. An index below zero means no scroll, and content that fits its view has no
    // thumb, which also keeps most() from being a zero divisor.
    auto thumb = [&](int index) {
        if (index < 0 || thumbed[static_cast<size_t>(index)]) return;
        thumbed[static_cast<size_t>(index)] = true;
        const ScreenLayout::Scroll& s = layout.scrolls[static_cast<size_t>(index)];
        if (s.most() <= 0) return;
        // The thumb has the same share of the view as the view has of the content: a view of 200
        // over content of 800 gives 50, and never less than 24. What is left of the view is its
        // travel, so at an offset of most() the thumb ends flush with the view's bottom.
        float h = std::max(24.0f, s.view.h * s.view.h / s.content);
        float y = s.view.y + (s.view.h - h) * s.offset / s.most();
        roundRect(scaled(Rect{s.view.x + s.view.w - 5, y, 4, h}, ratio_), 2 * ratio_,
                  glm::vec4(0.85f, 0.9f, 1.0f, 0.55f));
    };
    // Switches the clip only when the scroll changes, since a switch flushes the batch; neighbours
    // in the same scroll stay in one draw call. Floating texts belong to the world and count as
    // outside any scroll.
    auto clipTo = [&](const GameObject& o, bool floating) {
        int scroll = floating ? -1 : layout.placementOf(o).scroll;
        if (scroll == clipped) return;
        // Comes before the clip changes, so the thumb lies over the items just drawn and is still
        // clipped to their view.
        thumb(clipped);
        clipped = scroll;
        if (scroll < 0) {
            clip(base);
            return;
        }
        SDL_Rect view =
            outerPixels(scaled(layout.scrolls[static_cast<size_t>(scroll)].view, ratio_));
        if (base && !SDL_IntersectRect(&view, base, &view)) view = SDL_Rect{0, 0, 0, 0};
        clip(&view);
    };
    if (scene) {
        const std::vector<DrawList::Item>& items = list_.overlayItems();
        // Has to come before the loop: it fills covered_ and floatingTexts_, which the loop reads
        // by the same index as the items.
        coverTexts(items);
        for (size_t k = 0; k < items.size(); ++k) {
            const DrawList::Item& item = items[k];
            if (covered_[k]) continue;
            if (item.sprite) {
                if (layout.isHidden(item.sprite->gameObject())) continue;
                const Placement& p = layout.placementOf(item.sprite->gameObject());
                clipTo(item.sprite->gameObject(), false);
                drawSprite(*item.sprite, Map{p.scale * ratio_, p.offset * ratio_}, item.pose);
                continue;
            }
            if (layout.isHidden(item.widget->gameObject())) continue;
            clipTo(item.widget->gameObject(), item.floating);
            switch (item.kind) {
                case DrawList::WidgetKind::Button:
                    drawButton(static_cast<const Button&>(*item.widget), pointer);
                    break;
                case DrawList::WidgetKind::InputField:
                    drawInputField(static_cast<const InputField&>(*item.widget), pointer);
                    break;
                case DrawList::WidgetKind::Label:
                    drawLabel(static_cast<const Label&>(*item.widget), item.floating,
                              item.floating ? &floatingTexts_[k] : nullptr);
                    break;
                case DrawList::WidgetKind::Image:
                    drawImage(static_cast<const Image&>(*item.widget));
                    break;
                case DrawList::WidgetKind::Other:
                    break;
            }
        }
    }
    // The loop draws a thumb on leaving a scroll, so the scroll that held the last item is still
    // waiting for its own.
    thumb(clipped);
    // A batch is clipped by whatever is set when it is flushed, so the last one goes out before
    // the limit and the clip are lifted.
    flush();
    limited_ = false;
    SDL_RenderSetClipRect(sdl_, nullptr);
    text_.endFrame();
    // Every 60th frame drops the text layouts unused for more than 180 frames, so one that is no
    // longer shown goes 181 to 240 frames after its last use. It comes after the drawing because
    // floatingTexts_ points into this cache until then.
    if (frame_ % 60 == 0)
        for (auto it = layouts_.begin(); it != layouts_.end();)
            it = frame_ - it->second.lastUsed > 180 ? layouts_.erase(it) : std::next(it);
}

// Called twice a draw: once for the backdrops beneath the world, and again for those between the
// world and the overlay.
void Renderer::drawBackdrops(bool overWorld) {
    for (const ScreenLayout::Backdrop& b : layout_->backdrops) {
        if (b.overWorld != overWorld) continue;
        Rect r = scaled(b.rect, ratio_);
        if (b.radius > 0)
            roundRect(r, b.radius * ratio_, b.color);
        else
            rect(r, b.color);
    }
    flush();
}

Renderer::Map Renderer::viewMap(const WorldView& v) const {
    // The view's own origin against the canvas's, so a view of the whole world is the canvas.
    glm::vec2 shift((v.min.x + screen::kHalfWidth) * screen::kPixelsPerUnit,
                    (screen::kHalfHeight - v.max.y) * screen::kPixelsPerUnit);
    // shift is the view's top left corner in canvas units. Taking shift times the scale off the
    // offset makes that corner land on v.offset, and the pixel ratio then turns layout units into
    // output pixels.
    return Map{glm::vec2(v.scale * ratio_), (v.offset - shift * v.scale) * ratio_};
}

// A floating widget stands in the world, so the view that holds its position decides its map, and
// without such a view it gets a default one. Other widgets follow the placement the layout gave
// them.
Renderer::Map Renderer::mapOf(const Widget& widget, bool floating) const {
    if (floating) {
        const WorldView* v = layout_->viewOf(widget.gameObject().transform().position());
        return v ? viewMap(*v) : Map{};
    }
    const Placement& p = layout_->placementOf(widget.gameObject());
    return Map{p.scale * ratio_, p.offset * ratio_};
}

// The size in output pixels of one unit of text, borders and corners. For a placed widget it comes
// from textScale and not from the map's scale, so its text can be sized apart from its box.
float Renderer::unitOf(const Widget& widget, bool floating) const {
    if (floating) {
        const WorldView* v = layout_->viewOf(widget.gameObject().transform().position());
        return (v ? v->scale : 1.0f) * ratio_;
    }
    return layout_->placementOf(widget.gameObject()).textScale * ratio_;
}

std::uint64_t Renderer::digest(const Scene* scene, const Pointer& pointer) {
    gather(scene);
    return digestGathered(pointer);
}

// Both caches depend on the look: the translated texts on language and notation, the set texts on
// the colour-safe recolouring as well. An unchanged look returns early, so setting it again costs
// no cached work.
void Renderer::setLook(const Look& look) {
    if (look == look_) return;
    look_ = look;
    translated_.clear();
    layouts_.clear();
}

// In the default look the caller's own string comes back, and layout recognises that case by its
// address. Otherwise the reference points into translated_, which a later call may empty once it
// holds more than 4096 texts, so it should be used at once and not stored.
const std::string& Renderer::shown(const std::string& text) {
    if (look_.language == 0 && look_.notation == Notation::Full) return text;
    // A timer makes a new text every frame: what is not asked for again goes in time.
    if (translated_.size() > 4096) translated_.clear();
    auto it = translated_.find(text);
    if (it == translated_.end())
        it = translated_.emplace(text, Texts::game().show(text, look_.language, look_.notation))
                 .first;
    return it->second;
}

std::uint64_t Renderer::digest(const Scene* scene, const Pointer& pointer,
                               const ScreenLayout& layout) {
    gather(scene);
    return digestGathered(pointer, layout);
}

// Relies on the letterbox worked out by the last draw that had no layout of its own. The output
// size is hashed separately, so a resize shows in the digest even before that letterbox is
// renewed.
std::uint64_t Renderer::digestGathered(const Pointer& pointer) const {
    return digestGathered(pointer, letterbox_);
}

// Hashes what the picture is made from, without drawing anything. A property that is drawn but not
// added here can change on screen without a new digest, so a new one has to be added in both
// places. world receives the hash as it stands before the pointer and the overlay, which tells a
// change in the world from one in the widgets alone.
std::uint64_t Renderer::digestGathered(const Pointer& pointer, const ScreenLayout& layout,
                                       std::uint64_t* world) const {
    const Scene* scene = scene_;
    Digest d;
    d.add(look_.language);
    d.add(look_.notation);
    d.add(look_.colourSafe);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(sdl_, &ow, &oh);
    d.add(ow);
    d.add(oh);
    d.add(layout.key);
    d.add(layout.viewport.pixelRatio);
    double now = scene ? scene->engine().clock().time() : 0.0;
    auto sprite = [&](const Sprite& s, const DrawList::Pose& pose) {
        d.add(pose.position);
        d.add(pose.rotation);
        d.add(pose.scale);
        d.add(s.drawnColor());
        d.add(s.size);
        d.add(s.art);
        d.add(s.shape);
        d.add(s.flipX);
        d.add(s.shift);
        // Age enters in sixtieths, so an age of 0.1 counts as 6 and an animation changes the
        // digest at most 60 times per unit of the clock. Sprites that look the same at any age add
        // nothing, which lets a quiet scene keep its digest.
        double age = now - s.born;
        if (ageing(s, age)) d.add(static_cast<long>(std::floor(age * 60.0)));
    };
    if (scene)
        for (const DrawList::Placed& p : list_.worldSprites()) sprite(*p.sprite, p.pose);
    if (world) *world = d.h;
    d.add(pointer.hovered);
    d.add(pointer.pressed);
    d.add(pointer.focused);
    // The caret is drawn only in a focused field: its blink elsewhere shows nothing.
    d.add(pointer.focused != nullptr && pointer.caretOn);
    d.add(pointer.keyFocus);
    if (!scene) return d.h;
    for (const DrawList::Item& item : list_.overlayItems()) {
        if (item.sprite) {
            sprite(*item.sprite, item.pose);
            continue;
        }
        const Widget& w = *item.widget;
        Rect r = w.screenRect();
        d.add(r.x);
        d.add(r.y);
        d.add(r.w);
        d.add(r.h);
        d.add(item.pose.scale);
        switch (item.kind) {
            case DrawList::WidgetKind::Label: {
                auto& l = static_cast<const Label&>(w);
                d.add(l.text);
                d.add(l.color);
                d.add(l.fontSize);
                break;
            }
            case DrawList::WidgetKind::InputField: {
                auto& f = static_cast<const InputField&>(w);
                d.add(f.text);
                d.add(f.color);
                break;
            }
            case DrawList::WidgetKind::Button: {
                auto& b = static_cast<const Button&>(w);
                d.add(b.color);
                d.add(b.interactable);
                break;
            }
            case DrawList::WidgetKind::Image: {
                auto& i = static_cast<const Image&>(w);
                d.add(i.color);
                d.add(i.fillAmount());
                break;
            }
            case DrawList::WidgetKind::Other:
                break;
        }
    }
    return d.h;
}

// ---- Batching ----

void Renderer::quad(const glm::vec2 c[4], const SDL_FRect& uv, SDL_Color color,
                    SDL_Texture* texture) {
    // A quad that names no texture comes from the atlas. A change of texture sends off what is
    // waiting, so quads reach the screen in the order they were asked for.
    if (!texture) texture = art_->texture();
    if (texture != batch_) {
        flush();
        batch_ = texture;
    }
    // Corners top left, top right, bottom right, bottom left, as two triangles that share a
    // diagonal: a software renderer copies such an upright pair as one rectangle.
    int base = static_cast<int>(vertices_.size());
    const SDL_FPoint tex[4] = {
        {uv.x, uv.y}, {uv.x + uv.w, uv.y}, {uv.x + uv.w, uv.y + uv.h}, {uv.x, uv.y + uv.h}};
    for (int i = 0; i < 4; ++i)
        vertices_.push_back(SDL_Vertex{SDL_FPoint{c[i].x, c[i].y}, color, tex[i]});
    // The indices count from this quad's first corner: the second quad of a batch has base 4 and
    // adds 4, 5, 6 and 4, 6, 7.
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Sends the waiting quads in one call. It has to come before anything that bypasses the batch,
// such as a direct fill or copy, and before a new clip or render target, or the older quads would
// land on top of the newer picture or under the wrong settings. batch_ keeps its texture, so quads
// of the same one simply go on.
void Renderer::flush() {
    if (indices_.empty()) return;
    ++stats_.drawCalls;
    stats_.triangles += static_cast<long>(indices_.size() / 3);
    SDL_RenderGeometry(sdl_, batch_, vertices_.data(), static_cast<int>(vertices_.size()),
                       indices_.data(), static_cast<int>(indices_.size()));
    vertices_.clear();
    indices_.clear();
}

// The form to use while quads may be waiting: they go out under the old clip first. setClip alone
// does not touch the batch, so its callers have to flush it themselves.
void Renderer::clip(const SDL_Rect* r) {
    flush();
    setClip(r);
}

void Renderer::setClip(const SDL_Rect* r) {
    if (!limited_) {
        SDL_RenderSetClipRect(sdl_, r);
        return;
    }
    // In a limited draw each clip is crossed with the limit: a limit from x 100 to 200 and a clip
    // from 150 to 300 leave 150 to 200. No clip at all becomes the limit itself.
    SDL_Rect within = limit_;
    if (r && !SDL_IntersectRect(r, &limit_, &within)) within = SDL_Rect{limit_.x, limit_.y, 0, 0};
    // An empty clip would mean none to SDL: a rectangle off the output clips everything.
    if (within.w <= 0 || within.h <= 0) within = SDL_Rect{-2, -2, 1, 1};
    SDL_RenderSetClipRect(sdl_, &within);
}

// Sums up one widget for changedArea: a digest of what it shows, and the pixels it may touch. What
// the matching draw method reads of the widget or pointer has to be added here too, or a change
// would not be drawn again. A hidden widget still gets a look, so hiding or showing it counts as a
// change.
Renderer::WidgetLook Renderer::lookOf(const DrawList::Item& item, const Pointer& pointer) {
    WidgetLook look;
    Digest d;
    const Widget& w = *item.widget;
    look.what = &w;
    bool hidden = layout_->isHidden(w.gameObject());
    d.add(hidden);
    Rect r = mapOf(w, false).apply(w.screenRect());
    float unit = unitOf(w, false);
    d.add(r);
    // What it may leave beyond its box: shadows and lifts, a focus ring, a text wider
    // than its box.
    float margin = 8.0f * unit + 2.0f;
    switch (item.kind) {
        case DrawList::WidgetKind::Label: {
            auto& l = static_cast<const Label&>(w);
            d.add(l.text);
            d.add(l.color);
            d.add(l.fontSize);
            Rect box;
            // The least line height can make a text larger than its box, so the reach is the
            // smallest rectangle around both. A hidden label is not laid out, as it draws nothing.
            if (const TextLayout* set = hidden ? nullptr : labelLayout(l, false, box)) {
                Rect t = textRect(l, set, box);
                float x0 = std::min(r.x, t.x), y0 = std::min(r.y, t.y);
                float x1 = std::max(r.x + r.w, t.x + t.w), y1 = std::max(r.y + r.h, t.y + t.h);
                r = Rect{x0, y0, x1 - x0, y1 - y0};
            }
            break;
        }
        case DrawList::WidgetKind::InputField: {
            auto& f = static_cast<const InputField&>(w);
            d.add(f.text);
            d.add(f.color);
            // Focus changes the frame of the field and the caret blinks inside it, so both are
            // added, but just for this field: a blink elsewhere leaves its digest alone.
            d.add(pointer.focused == &f);
            d.add(pointer.focused == &f && pointer.caretOn);
            break;
        }
        case DrawList::WidgetKind::Button: {
            auto& b = static_cast<const Button&>(w);
            d.add(b.color);
            d.add(b.interactable);
            d.add(pointer.hovered == &b);
            d.add(pointer.pressed == &b);
            d.add(pointer.keyFocus == &b);
            break;
        }
        case DrawList::WidgetKind::Image: {
            auto& i = static_cast<const Image&>(w);
            d.add(i.color);
            d.add(i.fillAmount());
            break;
        }
        case DrawList::WidgetKind::Other:
            break;
    }
    look.digest = d.h;
    // At a unit of 1 the margin is 10 pixels a side. The lift of a button (3 units) and its key
    // ring (2.5 units) have to stay inside it, or a partial draw would leave their edges behind.
    look.reach = outerPixels(Rect{r.x - margin, r.y - margin, r.w + 2 * margin, r.h + 2 * margin});
    return look;
}

// True means that drawing area again is enough, and an empty area then means nothing changed.
// False asks for the whole picture: the world moved, the overlay holds sprites or floating texts,
// the widgets are not the ones of the last call, or the area is half the output or more. Each call
// stores its looks as the base for the next, so the picture has to be brought up to date after
// each one.
bool Renderer::changedArea(const Pointer& pointer, const ScreenLayout& layout, bool worldChanged,
                           SDL_Rect& area) {
    area = SDL_Rect{0, 0, 0, 0};
    const Scene* scene = scene_;
    if (worldChanged || !scene) {
        looked_ = false;
        return false;
    }
    // lookOf finds its places through mapOf and unitOf, which read these two members, so they have
    // to be set before the loop.
    layout_ = &layout;
    ratio_ = layout.viewport.pixelRatio > 0 ? layout.viewport.pixelRatio : 1.0f;
    looking_.clear();
    for (const DrawList::Item& item : list_.overlayItems()) {
        // Floating texts and canvas pictures move with the world and its clock.
        if (item.sprite || item.floating) {
            looked_ = false;
            return false;
        }
        looking_.push_back(lookOf(item, pointer));
    }
    // Looks are compared by position in the list, which makes sense only if the same widgets, by
    // address, stand in the same order as last time.
    bool known = looked_ && looking_.size() == looks_.size();
    for (size_t i = 0; known && i < looking_.size(); ++i)
        known = looking_[i].what == looks_[i].what;
    // From here looks_ holds the new state and looking_ the old one. The swap comes before the
    // early return, so a call that could not compare still leaves a base for the next one.
    std::swap(looks_, looking_);
    looked_ = true;
    if (!known) return false;
    bool any = false;
    auto join = [&](const SDL_Rect& r) {
        if (!any) {
            area = r;
            any = true;
        } else {
            SDL_UnionRect(&area, &r, &area);
        }
    };
    for (size_t i = 0; i < looks_.size(); ++i)
        if (looks_[i].digest != looking_[i].digest) {
            // Both the old and the new reach are joined, so a widget that moved or shrank is also
            // wiped from where it was.
            join(looking_[i].reach);
            join(looks_[i].reach);
        }
    if (!any) return true;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(sdl_, &ow, &oh);
    SDL_Rect output{0, 0, ow, oh};
    // The changed widgets lie wholly off the output, so there is nothing to draw, which the empty
    // area says.
    if (!SDL_IntersectRect(&area, &output, &area)) {
        area = SDL_Rect{0, 0, 0, 0};
        return true;
    }
    // Most of the output: drawing it all costs the same.
    return static_cast<long>(area.w) * area.h * 2 < static_cast<long>(ow) * oh;
}

void Renderer::rect(const Rect& r, glm::vec4 color) {
    if (color.a <= 0.0f || r.w <= 0.0f || r.h <= 0.0f) return;
    // A GPU fills a quad of the atlas as fast, and it stays in the batch.
    if (!accelerated_ && r.w * r.h >= kFillArea) {
        // The fill goes straight to SDL, so the waiting quads have to be sent first or they would
        // end up over it. An opaque colour turns blending off, since there is nothing to mix with.
        flush();
        SDL_Color c = toSdl(color);
        SDL_SetRenderDrawBlendMode(sdl_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl_, c.r, c.g, c.b, c.a);
        SDL_FRect f{r.x, r.y, r.w, r.h};
        SDL_RenderFillRectF(sdl_, &f);
        ++stats_.drawCalls;
        return;
    }
    const glm::vec2 corners[4] = {
        {r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
    quad(corners, art_->white(), toSdl(color));
}

void Renderer::roundRect(const Rect& r, float radius, glm::vec4 color) {
    // Whole pixels, so the pieces meet without seams or overlaps.
    float x0 = std::round(r.x), y0 = std::round(r.y);
    float x1 = std::round(r.x + r.w), y1 = std::round(r.y + r.h);
    // The radius is at most half the shorter side: a box of 100 by 20 asked for 14 gets 10. The
    // middle bar then has no height, and rect drops it.
    float rad = std::round(std::clamp(radius, 0.0f, std::min(x1 - x0, y1 - y0) * 0.5f));
    if (rad < 1.0f) {
        rect(Rect{x0, y0, x1 - x0, y1 - y0}, color);
        return;
    }
    rect(Rect{x0, y0 + rad, x1 - x0, y1 - y0 - 2 * rad}, color);
    rect(Rect{x0 + rad, y0, x1 - x0 - 2 * rad, rad}, color);
    rect(Rect{x0 + rad, y1 - rad, x1 - x0 - 2 * rad, rad}, color);
    SDL_Color c = toSdl(color);
    // The corners go round from top left clockwise, in the order art_->corner counts them. Each
    // fills a square the side bars leave free, so a translucent colour is not laid twice.
    const glm::vec2 at[4] = {{x0, y0}, {x1 - rad, y0}, {x1 - rad, y1 - rad}, {x0, y1 - rad}};
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 q[4] = {at[i], at[i] + glm::vec2(rad, 0), at[i] + glm::vec2(rad),
                                at[i] + glm::vec2(0, rad)};
        quad(q, art_->corner(i), c);
    }
}

// ---- World ----

void Renderer::drawWorld(const WorldView& view, size_t index) {
    // drawGround reads world_ for its cache key and its painting, so it has to be set before that
    // call. The layers then go from still ground through the economy and plain shapes to the
    // battle, each in the list's order.
    world_ = viewMap(view);
    SDL_Rect viewPixels = outerPixels(scaled(view.screenRect(), ratio_));
    clip(&viewPixels);
    const std::vector<DrawList::Placed>& sprites = list_.worldSprites();
    still_.clear();
    for (const DrawList::Placed& p : sprites)
        if (p.sprite->still) still_.push_back(p);
    drawGround(still_, view, index);
    auto battle = [](const Sprite& s) {
        return s.art != Art::None && !ArtBook::look(s.art).economy;
    };
    // What lies wholly outside the view is not sent at all (the clip would hide it anyway).
    auto seen = [&view](const Sprite& s, const DrawList::Pose& pose) {
        // The reach is the longer side of the padded picture plus one world unit, measured from
        // the centre. Half a side would do for an upright picture, but a turned square's corner
        // lies about 0.71 of a side away, so the full side covers any turn.
        glm::vec3 p = pose.position + glm::vec3(s.shift, 0.0f);
        glm::vec2 size = ArtBook::drawnSize(s) * ArtBook::look(s.art).pad;
        float reach = std::max(size.x, size.y) + 1.0f;
        return p.x + reach >= view.min.x && p.x - reach <= view.max.x &&
               p.y + reach >= view.min.y && p.y - reach <= view.max.y;
    };
    for (const DrawList::Placed& p : sprites)
        if (!p.sprite->still && !battle(*p.sprite) && seen(*p.sprite, p.pose))
            drawSprite(*p.sprite, world_, p.pose);
    // Shots and units stay on the battlefield: the heads-up band and the economy's
    // controls never have a shot across them.
    SDL_Rect field = outerPixels(world_.apply(battlefield()));
    SDL_Rect inside;
    if (!SDL_IntersectRect(&viewPixels, &field, &inside)) inside = SDL_Rect{0, 0, 0, 0};
    clip(&inside);
    for (const DrawList::Placed& p : sprites)
        if (!p.sprite->still && battle(*p.sprite) && seen(*p.sprite, p.pose))
            drawSprite(*p.sprite, world_, p.pose);
    // Sends the battle's sprites off under their narrower clip before the whole view is opened
    // again.
    clip(&viewPixels);
}

void Renderer::drawGround(const std::vector<DrawList::Placed>& still, const WorldView& view,
                          size_t index) {
    Rect area = scaled(view.screenRect(), ratio_);
    SDL_Rect viewPixels = outerPixels(area);
    // The key stands for the view and the still sprites painted into the cached texture; while it
    // stays equal the texture is just copied. Age is not part of it, so an animated picture marked
    // still keeps the frame it had when painted.
    Digest key;
    key.add(viewPixels);
    key.add(world_.scale.x);
    key.add(view.min);
    key.add(view.max);
    for (const DrawList::Placed& p : still) {
        const Sprite* s = p.sprite;
        key.add(p.pose.position);
        key.add(p.pose.rotation);
        key.add(p.pose.scale);
        key.add(s->drawnColor());
        key.add(s->size);
        key.add(s->art);
        key.add(s->shape);
        key.add(s->flipX);
        key.add(s->order);
    }
    // Paints the still sprites either straight to the output or into the cached texture. It ends
    // with a flush, so its quads land in the target that is set while it runs.
    auto paint = [&] {
        rect(area, kVoid);
        for (const DrawList::Placed& p : still) {
            const Sprite* s = p.sprite;
            if (s->art != Art::Field) {
                drawSprite(*s, world_, p.pose);
                continue;
            }
            // The ground is painted a pixel at a time, for the output's own size.
            glm::vec2 size = s->size * glm::abs(glm::vec2(p.pose.scale));
            glm::vec2 center = world_.apply(screen::toCanvas(p.pose.position));
            glm::vec2 half = size * 0.5f * screen::kPixelsPerUnit * world_.scale.x;
            Rect field{center.x - half.x, center.y - half.y, half.x * 2, half.y * 2};
            SDL_Rect px = outerPixels(field);
            if (px.w <= 0 || px.h <= 0) continue;
            std::vector<Uint32> argb;
            ArtBook::paintGround(argb, px.w, px.h, world_.scale.x, s->drawnColor());
            // This texture lives for one paint. The ground is painted at exactly the size it
            // covers in pixels, so the copy is not stretched, and the pitch is four bytes a pixel.
            SDL_Texture* tex = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888,
                                                 SDL_TEXTUREACCESS_STATIC, px.w, px.h);
            if (!tex) continue;
            SDL_UpdateTexture(tex, nullptr, argb.data(), px.w * 4);
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
            // The copy bypasses the batch, so still sprites listed earlier have to be drawn before
            // it to lie beneath the ground.
            flush();
            SDL_RenderCopy(sdl_, tex, nullptr, &px);
            ++stats_.drawCalls;
            SDL_DestroyTexture(tex);
        }
        flush();
    };
    // Without render targets there is nowhere to cache the picture, so it is painted anew in each
    // draw.
    if (!SDL_RenderTargetSupported(sdl_)) {
        paint();
        return;
    }
    if (grounds_.size() <= index) grounds_.resize(index + 1);
    Ground& ground = grounds_[index];
    glm::ivec2 size(viewPixels.w, viewPixels.h);
    // A new size needs a new texture. A size of zero is raised to 1 for SDL, and the key of 0
    // marks the texture as unpainted. If it cannot be made, the ground is painted directly this
    // time and the pointer stays null, so the next draw tries again.
    if (!ground.texture || size != ground.size) {
        if (ground.texture) SDL_DestroyTexture(ground.texture);
        ground.texture = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                           std::max(1, size.x), std::max(1, size.y));
        ground.size = size;
        ground.key = 0;
        if (!ground.texture) {
            paint();
            return;
        }
        SDL_SetTextureBlendMode(ground.texture, SDL_BLENDMODE_NONE);
    }
    if (key.h != ground.key) {
        // Quads still waiting belong to the output and have to go out before the target changes,
        // or they would be painted into the cached ground.
        flush();
        Map shown = world_;
        // Drawn as if the view began at the texture's corner.
        world_.offset -=
            glm::vec2(static_cast<float>(viewPixels.x), static_cast<float>(viewPixels.y));
        SDL_SetRenderTarget(sdl_, ground.texture);
        // Goes straight to SDL because setClip would cross the clip with limit_, which is in
        // output pixels. The texture has to be painted whole even in a limited draw, as later
        // draws copy it from elsewhere.
        SDL_RenderSetClipRect(sdl_, nullptr);
        paint();
        ++stats_.groundPaints;
        SDL_SetRenderTarget(sdl_, nullptr);
        // The output's own map and clip come back before the copy, and the sprites drawn after the
        // ground rely on both.
        world_ = shown;
        setClip(&viewPixels);
        ground.key = key.h;
    }
    SDL_RenderCopy(sdl_, ground.texture, nullptr, &viewPixels);
    ++stats_.drawCalls;
}

void Renderer::picture(const Map& m, Art art, int frame, glm::vec2 center, glm::vec2 size,
                       glm::quat turn, glm::vec2 mirror, glm::vec4 color) {
    // center is a world point; size in world units, before the picture's reach.
    const ArtBook::Look& look = ArtBook::look(art);
    // pad widens the drawn quad beyond the nominal size: a size of 2 with a pad of 1.5 reaches 1.5
    // world units each way from the centre.
    glm::vec2 half = size * look.pad * 0.5f;
    SDL_FRect uv = art_->region(art, frame);
    // A round picture gives up its turn, and so takes the upright path below even when its sprite
    // rotates.
    if (look.round) turn = glm::quat(1, 0, 0, 0);
    glm::vec2 corners[4];
    const glm::vec2 local[4] = {
        {-half.x, half.y}, {half.x, half.y}, {half.x, -half.y}, {-half.x, -half.y}};
    if (unturned(turn)) {
        // Upright: the corners come out exactly square, which the software path copies fast.
        glm::vec2 c = m.apply(screen::toCanvas(glm::vec3(center, 0)));
        glm::vec2 k = screen::kPixelsPerUnit * m.scale;
        // Mirroring moves the corners across the centre while the texture coordinates keep their
        // order, which flips the picture. The y is negated because the world's y runs up and the
        // canvas's down.
        for (int i = 0; i < 4; ++i)
            corners[i] = c + glm::vec2(local[i].x * mirror.x, -local[i].y * mirror.y) * k;
    } else {
        for (int i = 0; i < 4; ++i) {
            // The mirror comes before the turn, so a flipped sprite is flipped along its own axes
            // and not along the screen's.
            glm::vec3 w = glm::vec3(center, 0) + turn * glm::vec3(local[i] * mirror, 0.0f);
            corners[i] = m.apply(screen::toCanvas(w));
        }
    }
    quad(corners, uv, toSdl(color));
}

// Draws one sprite through the given map: a flat shape if it has no art, otherwise its picture
// with whatever effects go with that art. It serves both the world and the pictures on the canvas,
// so the map alone decides where it lands.
void Renderer::drawSprite(const Sprite& s, const Map& m, const DrawList::Pose& pose) {
    glm::vec4 color = s.drawnColor();
    if (color.a <= 0.0f) return;
    // The HP bars' fills take the colour-safe colours; only a bar's own fill is recoloured.
    if (look_.colourSafe)
        if (const GameObject* holder = s.gameObject().transform().parent())
            if (auto* bar = holder->getComponent<WorldBar>(); bar && bar->fill.get() == &s)
                color = palette::safeBar(color);
    glm::vec2 position = glm::vec2(pose.position) + s.shift;
    glm::quat rotation = pose.rotation;
    glm::vec3 scale = pose.scale;
    glm::vec2 size = ArtBook::drawnSize(s);
    glm::vec2 pixels = screen::kPixelsPerUnit * m.scale;
    // Skips a sprite whose longer side is under half a pixel; a thin but long one is still drawn.
    if (std::max(size.x * pixels.x, size.y * pixels.y) < 0.5f) return;
    // Mirrored by flipX or a negative scale on that axis, then turned by the world rotation.
    glm::vec2 mirror((s.flipX ? -1.0f : 1.0f) * (scale.x < 0 ? -1.0f : 1.0f),
                     scale.y < 0 ? -1.0f : 1.0f);
    double age = now_ - s.born;

    if (s.art == Art::None) {
        // A big, upright and opaque rectangle goes to rect, which may use the cheaper direct fill;
        // 64 by 64 pixels is just enough. Anything turned, translucent or smaller becomes a quad
        // in the batch.
        if (s.shape == Sprite::Shape::Rect && unturned(rotation) && color.a >= 1.0f &&
            size.x * size.y * pixels.x * pixels.y >= kFillArea) {
            glm::vec2 c = m.apply(screen::toCanvas(glm::vec3(position, 0)));
            glm::vec2 h = size * 0.5f * pixels;
            rect(Rect{c.x - h.x, c.y - h.y, h.x * 2, h.y * 2}, color);
            return;
        }
        glm::vec2 half = size * 0.5f;
        SDL_FRect uv = s.shape == Sprite::Shape::Rect ? art_->white() : art_->shape(s.shape);
        glm::vec2 corners[4];
        const glm::vec2 local[4] = {
            {-half.x, half.y}, {half.x, half.y}, {half.x, -half.y}, {-half.x, -half.y}};
        for (int i = 0; i < 4; ++i) {
            glm::vec3 w = glm::vec3(position, 0) + rotation * glm::vec3(local[i] * mirror, 0.0f);
            corners[i] = m.apply(screen::toCanvas(w));
        }
        quad(corners, uv, toSdl(color));
        return;
    }

    switch (s.art) {
        case Art::HitFlash: {
            if (age >= kHitTime) return;
            // k runs from 0 to 1 over the flash's life. The picture grows from 0.7 to 1.5 times
            // its size while it fades slowly at first: halfway it is 1.1 times as big and still at
            // 0.75 of its alpha.
            float k = static_cast<float>(age / kHitTime);
            picture(m, s.art, 0, position, size * (0.7f + 0.8f * k), rotation, mirror,
                    color * glm::vec4(1, 1, 1, 1.0f - k * k));
            return;
        }
        case Art::Coin: {
            // It spins as it lies there, and fades before it goes.
            float turn = std::abs(std::cos(static_cast<float>(age) * 5.0f));
            // Fading starts at an age of 1.6 and ends at 2.0, so at 1.8 half the alpha is left.
            // The coin also rises by 0.8 world units in its first 0.4, and its width swings
            // between a quarter and the whole to look like spinning.
            float fade = std::clamp(static_cast<float>(2.0 - age) / 0.4f, 0.0f, 1.0f);
            picture(m, s.art, 0,
                    position + glm::vec2(0, static_cast<float>(std::min(age, 0.4)) * 2.0f),
                    size * glm::vec2(0.25f + 0.75f * turn, 1.0f), glm::quat(1, 0, 0, 0), mirror,
                    color * glm::vec4(1, 1, 1, fade));
            return;
        }
        case Art::Explosion: {
            int frame = ArtBook::frameAt(s.art, age);
            picture(m, s.art, frame, position, size, rotation, mirror, color);
            // A few sparks fly out and die with it.
            float k = std::clamp(static_cast<float>(age / 0.5), 0.0f, 1.0f);
            if (k >= 1.0f) return;
            // The sparks keep no state: their seed comes from the object's id, so each draw of the
            // same explosion works out the same six directions and lengths, and only k moves them
            // along.
            std::uint32_t seed = s.gameObject().id().generation * 2654435761u;
            for (int i = 0; i < 6; ++i) {
                seed = seed * 1664525u + 1013904223u;
                // The upper 24 bits divided by 2 to the 24th give a fraction from 0 up to but not
                // including 1, here of a full circle. The length uses four other bits for 0.6 to
                // 1.1 times the size.
                float a = static_cast<float>(seed >> 8) / 16777216.0f * 6.2831853f;
                float reach = (0.6f + 0.5f * static_cast<float>((seed >> 4) & 15) / 15.0f) * size.x;
                // The square root makes a spark start fast and slow down: a quarter of the way
                // through its time it has already gone half its distance.
                glm::vec2 p = position + glm::vec2(std::cos(a), std::sin(a)) * reach * std::sqrt(k);
                picture(m, Art::Spark, 0, p, glm::vec2(size.x * 0.16f * (1.0f - k)),
                        glm::quat(1, 0, 0, 0), glm::vec2(1), glm::vec4(1, 1, 1, 1.0f - k));
            }
            return;
        }
        default:
            if (isBoss(s.art)) {
                // A boss stands in a ring of warning light that breathes.
                float beat = 0.5f + 0.5f * std::sin(static_cast<float>(age) * 4.0f);
                float reach = std::max(size.x, size.y) * (1.5f + 0.08f * beat);
                picture(m, Art::BossAura, 0, position, glm::vec2(reach), glm::quat(1, 0, 0, 0),
                        glm::vec2(1), glm::vec4(1, 1, 1, (0.75f + 0.25f * beat) * color.a));
            }
            break;
    }
    // The flash uses the place and turn the shot was born with, not its present ones, so it stays
    // at the gun while the shot flies on. Drawn first, it lies under the shot.
    if (fired(s.art) && age < kMuzzleTime) {
        float flash = s.art == Art::TankShell ? 1.4f : 2.0f;
        picture(m, Art::MuzzleFlash, 0, glm::vec2(s.bornAt), glm::vec2(flash), s.bornTurn,
                glm::vec2(1), glm::vec4(1, 1, 1, 1.0f - static_cast<float>(age / kMuzzleTime)));
    }
    picture(m, s.art, ArtBook::frameAt(s.art, age), position, size, rotation, mirror, color);
}

// ---- UI ----

void Renderer::drawImage(const Image& image) {
    Rect r = mapOf(image, false).apply(image.screenRect());
    float unit = unitOf(image, false);
    // Recorded before the fill narrows the box, so the record has the bar's full extent, even for
    // an empty bar that draws nothing.
    record(image, r, false);
    // The bar is filled from its left edge: an amount of 0.25 leaves 50 of a width of 200.
    if (image.filled) r.w *= image.fillAmount();
    if (r.w <= 0 || r.h <= 0) return;
    rect(r, image.color);
    // A panel's opaque backdrop gets a light frame to set it off from the battle behind.
    if (image.raycastTarget && !image.filled && image.color.a >= 0.9f && r.w > 120 * unit) {
        float f = std::max(1.0f, 2.0f * unit);
        glm::vec4 edge = towards(image.color, glm::vec3(0.75f, 0.8f, 0.9f), 0.35f);
        rect(Rect{r.x, r.y, r.w, f}, edge);
        rect(Rect{r.x, r.y + r.h - f, r.w, f}, edge);
        rect(Rect{r.x, r.y, f, r.h}, edge);
        rect(Rect{r.x + r.w - f, r.y, f, r.h}, edge);
    }
}

void Renderer::drawButton(const Button& button, const Pointer& pointer) {
    Rect r = mapOf(button, false).apply(button.screenRect());
    float unit = unitOf(button, false);
    if (r.w <= 0 || r.h <= 0) return;
    record(button, r, false);
    glm::vec4 face = button.color;
    // A button looks pressed only while the pointer is still over it, so sliding off shows it
    // released although the press goes on.
    bool pressed = pointer.pressed == &button && pointer.hovered == &button;
    if (!button.interactable)
        face = towards(face, glm::vec3(0.45f), 0.6f);
    else if (pressed)
        face = shade(face, 0.75f);
    else if (pointer.hovered == &button)
        face = towards(face, glm::vec3(1.0f), 0.18f);
    // The corner takes 28 percent of the height up to 14 units: at a unit of 1 a button 40 high
    // gets 11.2, and one 60 high is held at 14.
    float radius = std::min(r.h * 0.28f, 14.0f * unit);
    float lift = std::max(1.0f, 3.0f * unit);
    Rect top = r;
    if (pressed)
        top.y += lift * 0.5f;  // pushed down onto its shadow
    else
        roundRect(Rect{r.x, r.y + lift, r.w, r.h}, radius, shade(face, 0.45f));
    if (pointer.keyFocus == &button) {
        // The ring is a larger rounded box laid down before the face, which then covers its middle
        // and leaves just the rim.
        float ring = std::max(2.0f, 2.5f * unit);
        roundRect(Rect{top.x - ring, top.y - ring, top.w + 2 * ring, top.h + 2 * ring},
                  radius + ring, glm::vec4(1.0f, 0.85f, 0.35f, 1.0f));
    }
    roundRect(top, radius, face);
    // A lighter top edge gives the face some body.
    roundRect(Rect{top.x + radius * 0.5f, top.y + 1, top.w - radius, std::max(1.0f, r.h * 0.08f)},
              radius * 0.3f, towards(face, glm::vec3(1.0f), 0.22f));
}

void Renderer::drawInputField(const InputField& field, const Pointer& pointer) {
    Rect r = mapOf(field, false).apply(field.screenRect());
    float unit = unitOf(field, false);
    if (r.w <= 0 || r.h <= 0) return;
    record(field, r, false);
    bool focused = pointer.focused == &field;
    // The border is a filled box with a smaller one over it, inset by f; the focused field gets a
    // border twice as thick and a bright colour.
    float f = std::max(1.0f, (focused ? 3.0f : 1.5f) * unit);
    rect(r, focused ? glm::vec4(0.98f, 0.80f, 0.30f, 1.0f) : shade(field.color, 0.55f));
    rect(Rect{r.x + f, r.y + f, r.w - 2 * f, r.h - 2 * f}, field.color);
    float lineHeight = std::min(r.h * 0.6f, 1.6f * screen::kPixelsPerUnit * unit);
    float pad = r.h * 0.25f;
    Rect inner{r.x + pad, r.y, std::max(1.0f, r.w - 2 * pad), r.h};
    std::vector<TextRun> runs{TextRun{field.text, field.textColor}};
    TextLayout single = TextLayout::wrap(runs, 0, lineHeight, measure_);
    // Long text keeps its end in view, as typing needs.
    float overflow = std::max(0.0f, single.width() - inner.w);
    // The line starts further left by the overflow and is set from the left, so its end meets the
    // right edge of inner: a text 260 wide in a space of 200 starts 60 to the left. A shorter text
    // has no overflow and stays put.
    Rect shifted{inner.x - overflow, inner.y, inner.w + overflow, inner.h};
    SDL_Rect clip{static_cast<int>(r.x + f), static_cast<int>(r.y), static_cast<int>(r.w - 2 * f),
                  static_cast<int>(r.h)};
    // setClip leaves the batch alone, so the field's box has to go out before the clip changes.
    // SDL reports an empty rectangle when no clip was set, which the last line turns back into
    // none.
    flush();
    SDL_Rect old;
    SDL_RenderGetClipRect(sdl_, &old);
    setClip(&clip);
    drawText(single, shifted, static_cast<int>(Label::Align::Left), field.textColor.a, unit);
    if (focused && pointer.caretOn) {
        float x = shifted.x + single.width() + 1;
        rect(Rect{x, r.y + (r.h - lineHeight) * 0.5f, std::max(1.0f, 2.0f * unit), lineHeight},
             field.textColor);
        flush();
    }
    // The clip as it was (already within the area drawn again).
    SDL_RenderSetClipRect(sdl_, SDL_RectEmpty(&old) ? nullptr : &old);
}

const TextLayout& Renderer::layout(const Label& label, const std::string& text, bool floating,
                                   glm::vec2 box, float lineHeight, float minLineHeight) {
    LayoutKey k;
    // The measures are rounded to form the key: boxes to a tenth of a pixel, line heights to a
    // hundredth, colours to a thousandth. Differences smaller than that share one layout. floating
    // is part of the key because floating texts may be recoloured.
    const float parts[9] = {box.x * 10,           box.y * 10,           lineHeight * 100,
                            minLineHeight * 100,  label.color.r * 1000, label.color.g * 1000,
                            label.color.b * 1000, label.color.a * 1000, floating ? 1.0f : 0.0f};
    std::uint64_t hash = std::hash<std::string_view>()(text);
    for (int i = 0; i < 9; ++i) {
        k.values[i] = std::lround(parts[i]);
        hash = (hash ^ static_cast<std::uint64_t>(k.values[i])) * 1099511628211ull;
    }
    // The map is keyed by the hash alone, so entries that share it are compared by their full key
    // and text. A clash of hashes costs a comparison and does not bring back another text's
    // layout.
    auto [from, to] = layouts_.equal_range(hash);
    auto it = std::find_if(from, to, [&](const auto& entry) {
        return entry.second.key == k && entry.second.text == text;
    });
    if (it == to) {
        // Marked-up runs are read only for a text not set before; a text shown as the game
        // has it keeps the label's own reading.
        std::vector<TextRun> runs =
            &text == &label.text ? label.runs() : Label::parseMarkup(text, label.color);
        // The numbers over the battle carry their meaning in their colour.
        if (floating && look_.colourSafe)
            for (TextRun& r : runs) r.color = palette::safeText(r.color);
        // Never smaller than the screen's least size: wrapped at it instead.
        TextLayout made = TextLayout::fit(runs, box, lineHeight, measure_, minLineHeight);
        // The 0 is overwritten just below with the current frame, as it is on a later hit too,
        // which keeps a layout in use out of the regular sweep.
        it = layouts_.emplace(hash, CachedLayout{k, text, std::move(made), 0});
    }
    it->second.lastUsed = frame_;
    return it->second.layout;
}

// Gives null for a label with nothing to draw: an empty text, which leaves box untouched, or lines
// under 2 pixels. Otherwise box is the label's box in output pixels, and the layout belongs to the
// cache, so it must not be kept past the sweep at the end of a draw.
const TextLayout* Renderer::labelLayout(const Label& label, bool floating, Rect& box) {
    if (label.text.empty()) return nullptr;
    box = mapOf(label, floating).apply(label.screenRect());
    float lineHeight = label.fontSize * std::abs(label.gameObject().transform().lossyScale().y) *
                       screen::kPixelsPerUnit * unitOf(label, floating);
    if (lineHeight < 2.0f) return nullptr;
    // The least height is in layout units until the pixel ratio is applied. A placed label takes
    // the larger of the layout's least and its own placement's; a floating one has no placement.
    float least = layout_->minLineHeight;
    if (!floating) least = std::max(least, layout_->placementOf(label.gameObject()).minLineHeight);
    least *= ratio_;
    if (floating && lineHeight < least) {
        // A number over the battle grows about its middle to the least size.
        float grow = least / lineHeight;
        // With lines of 10 pixels and a least of 15, grow is 1.5: a box 40 wide at x 100 becomes
        // 60 wide at x 90, and its middle stays at 120.
        box = Rect{box.x - box.w * (grow - 1) * 0.5f, box.y - box.h * (grow - 1) * 0.5f,
                   box.w * grow, box.h * grow};
        lineHeight = least;
    }
    return &layout(label, shown(label.text), floating, glm::vec2(box.w, box.h), lineHeight, least);
}

// Places the text as drawText does, by its alignment across and centred in height, so the two have
// to be changed together. The text may be larger than the box and then sticks out of it. No layout
// gives an empty rectangle.
Rect Renderer::textRect(const Label& label, const TextLayout* l, const Rect& r) {
    if (!l) return Rect{};
    float w = l->width(), h = l->height();
    float x = r.x;
    if (label.align == Label::Align::Center) x = r.x + (r.w - w) * 0.5f;
    if (label.align == Label::Align::Right) x = r.x + r.w - w;
    return Rect{x, r.y + (r.h - h) * 0.5f, w, h};
}

void Renderer::coverTexts(const std::vector<DrawList::Item>& items) {
    // In a crowd of tanks the damage numbers pile into one unreadable column: a floating
    // text mostly under a newer one (later in the scene) is left out, so the newest read.
    std::vector<bool>& covered = covered_;
    std::vector<Rect>& shown = shownTexts_;
    covered.assign(items.size(), false);
    shown.clear();
    floatingTexts_.assign(items.size(), SetText{});
    // Goes from the last item to the first, so shown holds the newer texts by the time an older
    // one is tested. A text that is left out is not added, and so hides no other.
    for (size_t i = items.size(); i-- > 0;) {
        const DrawList::Item& item = items[i];
        if (!item.floating || item.kind != DrawList::WidgetKind::Label) continue;
        auto* label = static_cast<const Label*>(item.widget);
        // Set once here, drawn from the same below.
        SetText& set = floatingTexts_[i];
        set.layout = labelLayout(*label, true, set.box);
        Rect r = textRect(*label, set.layout, set.box);
        float area = r.w * r.h;
        if (area <= 0) continue;
        for (const Rect& s : shown) {
            float w = std::min(r.x + r.w, s.x + s.w) - std::max(r.x, s.x);
            float h = std::min(r.y + r.h, s.y + s.h) - std::max(r.y, s.y);
            // Covered means that the overlap exceeds 15 percent of the smaller text: for 100 by 20
            // over 50 by 20 the smaller area is 1000, so an overlap of more than 150 is enough.
            // Measuring by the smaller one lets a long text hide a short one and the other way
            // round.
            if (w > 0 && h > 0 && w * h > 0.15f * std::min(area, s.w * s.h)) {
                covered[i] = true;
                break;
            }
        }
        if (!covered[i]) shown.push_back(r);
    }
}

// For a floating text, set is the layout and box coverTexts already worked out, so the text is
// drawn exactly where its overlap was tested. Without it the label is laid out here.
void Renderer::drawLabel(const Label& label, bool floating, const SetText* set) {
    Rect r;
    const TextLayout* l = set ? set->layout : labelLayout(label, floating, r);
    if (set) r = set->box;
    if (!l) return;
    record(label, r, floating, l);
    // Texts that float over the battle get a dark outline, so they read over bars, units
    // and each other.
    drawText(*l, r, static_cast<int>(label.align), 1.0f, unitOf(label, floating), floating);
}

// Notes where a widget went, in layout units: 300 output pixels at a ratio of 2 become 150. The
// box is not cut to a scroll's view; the view goes into clip, and Drawn::shown does the cutting.
// The widget is a bare pointer, good only while the scene keeps it.
void Renderer::record(const Widget& widget, const Rect& output, bool floating,
                      const TextLayout* text) {
    Drawn d;
    d.widget = &widget;
    d.rect = scaled(output, 1.0f / ratio_);
    d.floating = floating;
    if (const ScreenLayout::Scroll* s = floating ? nullptr : layout_->scrollOf(widget.gameObject()))
        d.clip = s->view;
    if (text) {
        for (size_t i = 0; i < text->lines.size(); ++i)
            d.text += (i ? "\n" : "") + text->lineText(i);
        d.lineHeight = text->lineHeight / ratio_;
        d.lines = static_cast<int>(text->lines.size());
        d.fontSize = text_.emSize(text->lineHeight) / ratio_;
    }
    drawn_.push_back(std::move(d));
}

// Box, alignment and line height are in output pixels. The block is centred in height, so a text
// taller than its box sticks out equally above and below.
void Renderer::drawText(const TextLayout& layout, const Rect& box, int align, float alpha,
                        float unit, bool outlined) {
    if (layout.lines.empty()) return;
    float y = box.y + (box.h - layout.height()) * 0.5f;
    float shadowOffset = std::max(1.0f, 1.5f * unit);
    // The outline grows with the text, a twelfth of the line height but at least one pixel: lines
    // of 24 get 2.
    int outline =
        outlined ? std::max(1, static_cast<int>(std::lround(layout.lineHeight / 12.0f))) : 0;
    // Draws a rendered piece at its own size in pixels, so it is not stretched, and tints it by
    // the vertex colour.
    auto copy = [this](const TextCache::Rendered& t, float x0, float y0, SDL_Color c) {
        float x1 = x0 + static_cast<float>(t.width), y1 = y0 + static_cast<float>(t.height);
        const glm::vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        quad(corners, t.uv, c, t.texture);
    };
    for (const TextLayout::Line& line : layout.lines) {
        float x = box.x;
        if (align == static_cast<int>(Label::Align::Center))
            x = box.x + (box.w - line.width) * 0.5f;
        if (align == static_cast<int>(Label::Align::Right)) x = box.x + box.w - line.width;
        for (const TextLayout::Piece& piece : line.pieces) {
            TextCache::Rendered t = text_.render(piece.text, layout.lineHeight);
            if (t.texture) {
                // Glyphs go on whole pixels to stay sharp. Only the copy's place is rounded; x
                // keeps its fraction, so the rounding does not add up along the line.
                float tx = std::round(x);
                float ty =
                    std::round(y + (layout.lineHeight - static_cast<float>(t.height)) * 0.5f);
                SDL_Color c = toSdl(glm::vec4(glm::vec3(piece.color), piece.color.a * alpha));
                // The outlined form reaches further out by its thickness on each side, so it
                // starts that much up and to the left to line up with the text drawn over it. Text
                // without an outline gets a shadow only if it is light: white sums to 3, well over
                // 1.2, while a dark red of 0.5 gets none.
                if (outline > 0) {
                    TextCache::Rendered o = text_.render(piece.text, layout.lineHeight, outline);
                    if (o.texture)
                        copy(o, tx - static_cast<float>(outline), ty - static_cast<float>(outline),
                             SDL_Color{16, 12, 10, static_cast<Uint8>(c.a * 0.9f)});
                } else if (piece.color.r + piece.color.g + piece.color.b > 1.2f) {
                    // A soft dark shadow keeps light text readable over any colour.
                    copy(t, tx + shadowOffset, ty + shadowOffset,
                         SDL_Color{0, 0, 0, static_cast<Uint8>(c.a * 0.6f)});
                }
                copy(t, tx, ty, c);
            }
            x += piece.width;
        }
        y += layout.lineHeight;
    }
}

// Uses the band and unit stored by the last drawGathered, so it has to follow one, and it lies
// over that picture. The digests do not take in this text, so a change of warning does not show in
// them.
void Renderer::drawWarning(const std::string& text) {
    Rect band = warning_;
    roundRect(band, 12 * warningUnit_, glm::vec4(0.72f, 0.10f, 0.08f, 0.94f));
    // Set and drawn as every other text: its own glyphs from the shared text pages.
    const float pad = 12 * warningUnit_;
    Rect inner{band.x + pad, band.y, band.w - 2 * pad, band.h};
    std::vector<TextRun> runs{TextRun{shown(text), glm::vec4(1.0f)}};
    TextLayout set =
        TextLayout::fit(runs, glm::vec2(inner.w, inner.h), 28 * warningUnit_, measure_);
    drawText(set, inner, static_cast<int>(Label::Align::Center), 1.0f, warningUnit_);
    // drawGathered has already sent its own batch by now, so the band and its text need a flush of
    // their own.
    flush();
}

}  // namespace qm
