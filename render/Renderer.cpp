#include "render/Renderer.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "game/Art.h"
#include "platform/Color.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "platform/Ui.h"
#include "render/DrawList.h"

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
constexpr float kMuzzleTime = 0.06f;
constexpr float kHitTime = 0.15f;

SDL_Color toSdl(glm::vec4 c) {
    return SDL_Color{colorByte(c.r), colorByte(c.g), colorByte(c.b), colorByte(c.a)};
}

glm::vec4 shade(glm::vec4 c, float factor) {
    return glm::vec4(glm::clamp(glm::vec3(c) * factor, 0.0f, 1.0f), c.a);
}

glm::vec4 towards(glm::vec4 c, glm::vec3 target, float amount) {
    return glm::vec4(glm::mix(glm::vec3(c), target, amount), c.a);
}

SDL_Rect outerPixels(const Rect& r) {
    int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
    int x1 = static_cast<int>(std::ceil(r.x + r.w)), y1 = static_cast<int>(std::ceil(r.y + r.h));
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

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

// Whether a picture changes with its age (so the window must draw it again).
bool ageing(const Sprite& s, double age) {
    if (ArtBook::look(s.art).frames > 1) return true;
    if (s.art == Art::HitFlash) return age < kHitTime;
    if (s.art == Art::Coin) return true;
    return fired(s.art) && age < kMuzzleTime;
}

struct Digest {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void add(const T& v) {
        bytes(&v, sizeof(v));
    }
    void add(const std::string& s) { bytes(s.data(), s.size()); }
};

}  // namespace

Renderer::Renderer(SDL_Renderer* sdl, TextCache& text)
    : sdl_(sdl), text_(text), art_(std::make_unique<ArtBook>(sdl)) {
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
}

Renderer::~Renderer() {
    if (ground_) SDL_DestroyTexture(ground_);
}

screen::Letterbox Renderer::letterbox() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    return screen::Letterbox::fit(static_cast<float>(w), static_cast<float>(h));
}

Rect Renderer::battlefield() {
    glm::vec2 top = screen::toCanvas(glm::vec3(-screen::kHalfWidth, kBattleTop, 0));
    glm::vec2 bottom = screen::toCanvas(glm::vec3(screen::kHalfWidth, kBattleBottom, 0));
    return Rect{top.x, top.y, bottom.x - top.x, bottom.y - top.y};
}

void Renderer::draw(const Scene* scene, const Pointer& pointer, const SDL_Rect* area) {
    ++frame_;
    stats_ = Stats{};
    box_ = letterbox();
    now_ = scene ? scene->engine().clock().time() : 0.0;
    limited_ = false;
    SDL_RenderSetClipRect(sdl_, nullptr);
    Rect view = box_.viewport();
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(sdl_, &ow, &oh);
    SDL_Rect viewClip = outerPixels(view);
    if (area) {
        limited_ = true;
        limit_ = *area;
    }
    // Only the bars beside a canvas that does not fill the output need clearing.
    if (!limited_ && (viewClip.x > 0 || viewClip.y > 0 || viewClip.w < ow || viewClip.h < oh)) {
        SDL_Color bars = toSdl(kBars);
        SDL_SetRenderDrawColor(sdl_, bars.r, bars.g, bars.b, 255);
        SDL_RenderClear(sdl_);
        ++stats_.drawCalls;
    }
    clip(&viewClip);
    if (scene) {
        bool fresh = listed_ == scene && listedFrame_ == scene->engine().clock().frameCount() &&
                     listedObjects_ == scene->objectCount();
        if (!fresh) list(*scene);
        listed_ = nullptr;
        drawWorld(worldList_);
        const std::vector<DrawList::Item>& items = overlayList_;
        std::vector<bool> covered = coveredTexts(items);
        Rect limit{static_cast<float>(limit_.x), static_cast<float>(limit_.y),
                   static_cast<float>(limit_.w), static_cast<float>(limit_.h)};
        for (size_t k = 0; k < items.size(); ++k) {
            const DrawList::Item& item = items[k];
            if (covered[k]) continue;
            // Drawing a part again, what lies wholly outside it can be left out.
            if (limited_ && item.widget) {
                Rect r = reach(*item.widget, box_);
                if (r.x > limit.x + limit.w || r.y > limit.y + limit.h || r.x + r.w < limit.x ||
                    r.y + r.h < limit.y)
                    continue;
            }
            if (item.sprite) {
                drawSprite(*item.sprite);
            } else if (auto* b = dynamic_cast<const Button*>(item.widget)) {
                drawButton(*b, pointer);
            } else if (auto* f = dynamic_cast<const InputField*>(item.widget)) {
                drawInputField(*f, pointer);
            } else if (auto* l = dynamic_cast<const Label*>(item.widget)) {
                drawLabel(*l, item.floating);
            } else if (auto* i = dynamic_cast<const Image*>(item.widget)) {
                drawImage(*i);
            }
        }
    } else {
        rect(view, kVoid);
    }
    flush();
    limited_ = false;
    SDL_RenderSetClipRect(sdl_, nullptr);
    text_.endFrame();
    if (frame_ % 60 == 0)
        for (auto it = layouts_.begin(); it != layouts_.end();)
            it = frame_ - it->second.lastUsed > 180 ? layouts_.erase(it) : std::next(it);
}

namespace {

void addSprite(Digest& d, const Sprite& s, double now) {
    const Transform& t = s.gameObject().transform();
    d.add(t.position());
    d.add(t.rotation());
    d.add(t.lossyScale());
    d.add(s.drawnColor());
    d.add(s.size);
    d.add(s.art);
    d.add(s.shape);
    d.add(s.flipX);
    double age = now - s.born;
    if (ageing(s, age)) d.add(static_cast<long>(std::floor(age * 60.0)));
}

// The smallest rectangle holding both; an empty one adds nothing.
Rect unite(const Rect& a, const Rect& b) {
    if (a.w <= 0 || a.h <= 0) return b;
    if (b.w <= 0 || b.h <= 0) return a;
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

Rect Renderer::reach(const Widget& w, const screen::Letterbox& box) const {
    Rect r = box.toOutput(w.screenRect());
    // Shadows, a button's lift and a focused field's frame stay within a few pixels; a
    // label's text is centred on its box and may pass it by up to a line.
    float m = 4.0f * box.scale + 2.0f;
    if (auto* l = dynamic_cast<const Label*>(&w))
        m += l->fontSize * std::abs(w.gameObject().transform().lossyScale().y) *
             screen::kPixelsPerUnit * box.scale;
    return Rect{r.x - m, r.y - m, r.w + 2 * m, r.h + 2 * m};
}

Rect Renderer::drawnReach(const Widget& w, const Rect& reach) {
    auto* label = dynamic_cast<const Label*>(&w);
    if (!label) return reach;
    // A text's own extent, with its shadow and whole-pixel rounding.
    Rect t = textRect(*label);
    if (t.w <= 0 || t.h <= 0) return Rect{};
    float m = std::ceil(1.5f * box_.scale) + 3.0f;
    return Rect{t.x - m, t.y - m, t.w + 2 * m, t.h + 2 * m};
}

Renderer::Changes Renderer::changes(const Scene* scene, const Pointer& pointer) {
    Digest world;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(sdl_, &ow, &oh);
    world.add(ow);
    world.add(oh);
    screen::Letterbox box = letterbox();
    box_ = box;  // for the texts' extents
    looking_.clear();
    listed_ = nullptr;
    if (scene) {
        list(*scene);
        double now = scene->engine().clock().time();
        for (const Sprite* s : worldList_) addSprite(world, *s, now);
        for (const DrawList::Item& item : overlayList_) {
            Digest d;
            Seen seen;
            if (item.sprite) {
                addSprite(d, *item.sprite, now);
                looking_.push_back(seen);
                looking_.back().digest = d.h;
                continue;
            }
            const Widget& w = *item.widget;
            Rect r = w.screenRect();
            d.add(r.x);
            d.add(r.y);
            d.add(r.w);
            d.add(r.h);
            d.add(w.gameObject().transform().lossyScale());
            if (auto* l = dynamic_cast<const Label*>(&w)) {
                d.add(l->text);
                d.add(l->color);
                d.add(l->fontSize);
            } else if (auto* f = dynamic_cast<const InputField*>(&w)) {
                d.add(f->text);
                d.add(f->color);
                // Only a focused field shows its caret, so only it blinks.
                bool focused = pointer.focused == f;
                d.add(focused);
                d.add(focused && pointer.caretOn);
            } else if (auto* b = dynamic_cast<const Button*>(&w)) {
                d.add(b->color);
                d.add(b->interactable);
                d.add(pointer.hovered == b);
                d.add(pointer.pressed == b);
            } else if (auto* i = dynamic_cast<const Image*>(&w)) {
                d.add(i->color);
                d.add(i->fillAmount());
            }
            seen.digest = d.h;
            // Texts floating over the battle hide one another: they go with the world.
            seen.placed = !item.floating;
            if (seen.placed) seen.reach = reach(w, box);
            size_t at = looking_.size();
            if (at < seen_.size() && seen_[at].digest == seen.digest && seen_[at].drawnKnown) {
                seen.drawn = seen_[at].drawn;
                seen.drawnKnown = true;
            } else if (seen.placed && looked_) {
                // Changed: where it is drawn now is worth the look.
                seen.drawn = drawnReach(w, seen.reach);
                seen.drawnKnown = true;
            }
            looking_.push_back(seen);
        }
    } else {
        world.add(-1);
    }
    Changes c;
    if (!looked_ || world.h != worldSeen_ || looking_.size() != seen_.size()) {
        c.any = c.whole = true;
    } else {
        Rect area;
        bool found = false;
        for (size_t i = 0; i < looking_.size() && !c.whole; ++i) {
            if (looking_[i].digest == seen_[i].digest) continue;
            c.any = true;
            if (!looking_[i].placed || !seen_[i].placed) {
                c.whole = true;
                break;
            }
            const Seen& now = looking_[i];
            const Seen& was = seen_[i];
            Rect both = unite(now.drawnKnown ? now.drawn : now.reach,
                              was.drawnKnown ? was.drawn : was.reach);
            area = found ? unite(area, both) : both;
            found = true;
        }
        if (c.any && !c.whole) {
            SDL_Rect view = outerPixels(box.viewport());
            SDL_Rect px = outerPixels(area);
            // A change over much of the screen is drawn whole, more simply.
            if (!SDL_IntersectRect(&px, &view, &c.area) ||
                c.area.w * c.area.h * 4 > view.w * view.h)
                c.whole = true;
        }
    }
    if (c.whole) c.area = SDL_Rect{0, 0, ow, oh};
    seen_.swap(looking_);
    worldSeen_ = world.h;
    looked_ = true;
    return c;
}

// ---- Batching ----

void Renderer::quad(const glm::vec2 c[4], const SDL_FRect& uv, SDL_Color color,
                    SDL_Texture* texture) {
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
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void Renderer::flush() {
    if (indices_.empty()) return;
    ++stats_.drawCalls;
    stats_.triangles += static_cast<long>(indices_.size() / 3);
    SDL_RenderGeometry(sdl_, batch_, vertices_.data(), static_cast<int>(vertices_.size()),
                       indices_.data(), static_cast<int>(indices_.size()));
    vertices_.clear();
    indices_.clear();
}

void Renderer::clip(const SDL_Rect* r) {
    flush();
    if (!limited_) {
        SDL_RenderSetClipRect(sdl_, r);
        return;
    }
    SDL_Rect within = limit_;
    // SDL reads an empty rectangle as no clip at all: nothing to draw is a pixel off screen.
    if (r && !SDL_IntersectRect(r, &limit_, &within)) within = SDL_Rect{-2, -2, 1, 1};
    SDL_RenderSetClipRect(sdl_, &within);
}

void Renderer::rect(const Rect& r, glm::vec4 color) {
    if (color.a <= 0.0f || r.w <= 0.0f || r.h <= 0.0f) return;
    if (r.w * r.h >= kFillArea) {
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
    float rad = std::round(std::clamp(radius, 0.0f, std::min(x1 - x0, y1 - y0) * 0.5f));
    if (rad < 1.0f) {
        rect(Rect{x0, y0, x1 - x0, y1 - y0}, color);
        return;
    }
    rect(Rect{x0, y0 + rad, x1 - x0, y1 - y0 - 2 * rad}, color);
    rect(Rect{x0 + rad, y0, x1 - x0 - 2 * rad, rad}, color);
    rect(Rect{x0 + rad, y1 - rad, x1 - x0 - 2 * rad, rad}, color);
    SDL_Color c = toSdl(color);
    const glm::vec2 at[4] = {{x0, y0}, {x1 - rad, y0}, {x1 - rad, y1 - rad}, {x0, y1 - rad}};
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 q[4] = {at[i], at[i] + glm::vec2(rad, 0), at[i] + glm::vec2(rad),
                                at[i] + glm::vec2(0, rad)};
        quad(q, art_->corner(i), c);
    }
}

// ---- World ----

void Renderer::list(const Scene& scene) {
    DrawList::world(scene, worldList_);
    DrawList::overlay(scene, overlayList_, overlayScratch_);
    listed_ = &scene;
    listedFrame_ = scene.engine().clock().frameCount();
    listedObjects_ = scene.objectCount();
}

void Renderer::drawWorld(const std::vector<const Sprite*>& sprites) {
    std::vector<const Sprite*>& still = stillList_;
    still.clear();
    for (const Sprite* s : sprites)
        if (s->still) still.push_back(s);
    drawGround(still);
    auto battle = [](const Sprite& s) {
        return s.art != Art::None && !ArtBook::look(s.art).economy;
    };
    for (const Sprite* s : sprites)
        if (!s->still && !battle(*s)) drawSprite(*s);
    // Shots and units stay on the battlefield: the heads-up band and the economy's
    // controls never have a shot across them.
    SDL_Rect view = outerPixels(box_.viewport());
    SDL_Rect field = outerPixels(box_.toOutput(battlefield()));
    SDL_Rect inside;
    if (!SDL_IntersectRect(&view, &field, &inside)) inside = SDL_Rect{0, 0, 0, 0};
    clip(&inside);
    for (const Sprite* s : sprites)
        if (!s->still && battle(*s)) drawSprite(*s);
    clip(&view);
}

void Renderer::drawGround(const std::vector<const Sprite*>& still) {
    Rect view = box_.viewport();
    SDL_Rect viewPixels = outerPixels(view);
    Digest key;
    key.add(viewPixels);
    key.add(box_.scale);
    for (const Sprite* s : still) {
        const Transform& t = s->gameObject().transform();
        key.add(t.position());
        key.add(t.rotation());
        key.add(t.lossyScale());
        key.add(s->drawnColor());
        key.add(s->size);
        key.add(s->art);
        key.add(s->shape);
        key.add(s->flipX);
        key.add(s->order);
    }
    auto paint = [&] {
        rect(view, kVoid);
        for (const Sprite* s : still) {
            if (s->art != Art::Field) {
                drawSprite(*s);
                continue;
            }
            // The ground is painted a pixel at a time, for the output's own size.
            const Transform& t = s->gameObject().transform();
            glm::vec2 size = s->size * glm::abs(glm::vec2(t.lossyScale()));
            glm::vec2 center = box_.toOutput(screen::toCanvas(t.position()));
            glm::vec2 half = size * 0.5f * screen::kPixelsPerUnit * box_.scale;
            Rect area{center.x - half.x, center.y - half.y, half.x * 2, half.y * 2};
            SDL_Rect px = outerPixels(area);
            if (px.w <= 0 || px.h <= 0) continue;
            std::vector<Uint32> argb;
            ArtBook::paintGround(argb, px.w, px.h, box_.scale, s->drawnColor());
            SDL_Texture* tex = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888,
                                                 SDL_TEXTUREACCESS_STATIC, px.w, px.h);
            if (!tex) continue;
            SDL_UpdateTexture(tex, nullptr, argb.data(), px.w * 4);
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
            flush();
            SDL_RenderCopy(sdl_, tex, nullptr, &px);
            ++stats_.drawCalls;
            SDL_DestroyTexture(tex);
        }
        flush();
    };
    if (!SDL_RenderTargetSupported(sdl_)) {
        paint();
        return;
    }
    glm::ivec2 size(viewPixels.w, viewPixels.h);
    if (!ground_ || size != groundSize_) {
        if (ground_) SDL_DestroyTexture(ground_);
        ground_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    std::max(1, size.x), std::max(1, size.y));
        groundSize_ = size;
        groundKey_ = 0;
        if (!ground_) {
            paint();
            return;
        }
        SDL_SetTextureBlendMode(ground_, SDL_BLENDMODE_NONE);
    }
    if (key.h != groundKey_) {
        flush();
        screen::Letterbox shown = box_;
        // Drawn as if the canvas began at the texture's corner.
        box_.offset -=
            glm::vec2(static_cast<float>(viewPixels.x), static_cast<float>(viewPixels.y));
        SDL_SetRenderTarget(sdl_, ground_);
        SDL_RenderSetClipRect(sdl_, nullptr);
        paint();
        ++stats_.groundPaints;
        SDL_SetRenderTarget(sdl_, nullptr);
        box_ = shown;
        clip(&viewPixels);
        groundKey_ = key.h;
    }
    SDL_RenderCopy(sdl_, ground_, nullptr, &viewPixels);
    ++stats_.drawCalls;
}

void Renderer::picture(Art art, int frame, glm::vec2 center, glm::vec2 size, glm::quat turn,
                       glm::vec2 mirror, glm::vec4 color) {
    // center is a world point; size in world units, before the picture's reach.
    const ArtBook::Look& look = ArtBook::look(art);
    glm::vec2 half = size * look.pad * 0.5f;
    SDL_FRect uv = art_->region(art, frame);
    if (look.round) turn = glm::quat(1, 0, 0, 0);
    glm::vec2 corners[4];
    const glm::vec2 local[4] = {
        {-half.x, half.y}, {half.x, half.y}, {half.x, -half.y}, {-half.x, -half.y}};
    if (unturned(turn)) {
        // Upright: the corners come out exactly square, which the software path copies fast.
        glm::vec2 c = box_.toOutput(screen::toCanvas(glm::vec3(center, 0)));
        float k = screen::kPixelsPerUnit * box_.scale;
        for (int i = 0; i < 4; ++i)
            corners[i] = c + glm::vec2(local[i].x * mirror.x, -local[i].y * mirror.y) * k;
    } else {
        for (int i = 0; i < 4; ++i) {
            glm::vec3 w = glm::vec3(center, 0) + turn * glm::vec3(local[i] * mirror, 0.0f);
            corners[i] = box_.toOutput(screen::toCanvas(w));
        }
    }
    quad(corners, uv, toSdl(color));
}

void Renderer::drawSprite(const Sprite& s) {
    glm::vec4 color = s.drawnColor();
    if (color.a <= 0.0f) return;
    const Transform& t = s.gameObject().transform();
    glm::vec2 position = glm::vec2(t.position());
    glm::quat rotation = t.rotation();
    glm::vec3 scale = t.lossyScale();
    glm::vec2 size = ArtBook::drawnSize(s);
    float pixels = screen::kPixelsPerUnit * box_.scale;
    if (std::max(size.x, size.y) * pixels < 0.5f) return;
    double age = now_ - s.born;
    if (limited_ && !(fired(s.art) && age < kMuzzleTime)) {
        // Drawing a part again, a sprite wholly outside it is left out. Its reach is taken
        // generously: the picture's pad, a flash growing, sparks, a coin rising.
        const glm::vec2 pad = ArtBook::look(s.art).pad;
        float reach = (std::max(size.x, size.y) * std::max({pad.x, pad.y, 1.6f}) + 1.0f) * pixels;
        glm::vec2 c = box_.toOutput(screen::toCanvas(glm::vec3(position, 0)));
        if (c.x + reach < static_cast<float>(limit_.x) ||
            c.x - reach > static_cast<float>(limit_.x + limit_.w) ||
            c.y + reach < static_cast<float>(limit_.y) ||
            c.y - reach > static_cast<float>(limit_.y + limit_.h))
            return;
    }
    // Mirrored by flipX or a negative scale on that axis, then turned by the world rotation.
    glm::vec2 mirror((s.flipX ? -1.0f : 1.0f) * (scale.x < 0 ? -1.0f : 1.0f),
                     scale.y < 0 ? -1.0f : 1.0f);

    if (s.art == Art::None) {
        if (s.shape == Sprite::Shape::Rect && unturned(rotation) && color.a >= 1.0f &&
            size.x * size.y * pixels * pixels >= kFillArea) {
            glm::vec2 c = box_.toOutput(screen::toCanvas(glm::vec3(position, 0)));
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
            corners[i] = box_.toOutput(screen::toCanvas(w));
        }
        quad(corners, uv, toSdl(color));
        return;
    }

    switch (s.art) {
        case Art::HitFlash: {
            if (age >= kHitTime) return;
            float k = static_cast<float>(age / kHitTime);
            picture(s.art, 0, position, size * (0.7f + 0.8f * k), rotation, mirror,
                    color * glm::vec4(1, 1, 1, 1.0f - k * k));
            return;
        }
        case Art::Coin: {
            // It spins as it lies there, and fades before it goes.
            float turn = std::abs(std::cos(static_cast<float>(age) * 5.0f));
            float fade = std::clamp(static_cast<float>(2.0 - age) / 0.4f, 0.0f, 1.0f);
            picture(s.art, 0,
                    position + glm::vec2(0, static_cast<float>(std::min(age, 0.4)) * 2.0f),
                    size * glm::vec2(0.25f + 0.75f * turn, 1.0f), glm::quat(1, 0, 0, 0), mirror,
                    color * glm::vec4(1, 1, 1, fade));
            return;
        }
        case Art::Explosion: {
            int frame = ArtBook::frameAt(s.art, age);
            picture(s.art, frame, position, size, rotation, mirror, color);
            // A few sparks fly out and die with it.
            float k = std::clamp(static_cast<float>(age / 0.5), 0.0f, 1.0f);
            if (k >= 1.0f) return;
            std::uint32_t seed = s.gameObject().id().generation * 2654435761u;
            for (int i = 0; i < 6; ++i) {
                seed = seed * 1664525u + 1013904223u;
                float a = static_cast<float>(seed >> 8) / 16777216.0f * 6.2831853f;
                float reach = (0.6f + 0.5f * static_cast<float>((seed >> 4) & 15) / 15.0f) * size.x;
                glm::vec2 p = position + glm::vec2(std::cos(a), std::sin(a)) * reach * std::sqrt(k);
                picture(Art::Spark, 0, p, glm::vec2(size.x * 0.16f * (1.0f - k)),
                        glm::quat(1, 0, 0, 0), glm::vec2(1), glm::vec4(1, 1, 1, 1.0f - k));
            }
            return;
        }
        default:
            break;
    }
    if (fired(s.art) && age < kMuzzleTime) {
        float flash = s.art == Art::TankShell ? 1.4f : 2.0f;
        picture(Art::MuzzleFlash, 0, glm::vec2(s.bornAt), glm::vec2(flash), s.bornTurn,
                glm::vec2(1), glm::vec4(1, 1, 1, 1.0f - static_cast<float>(age / kMuzzleTime)));
    }
    picture(s.art, ArtBook::frameAt(s.art, age), position, size, rotation, mirror, color);
}

// ---- UI ----

void Renderer::drawImage(const Image& image) {
    Rect r = box_.toOutput(image.screenRect());
    if (image.filled) r.w *= image.fillAmount();
    if (r.w <= 0 || r.h <= 0) return;
    rect(r, image.color);
    // A panel's opaque backdrop gets a light frame to set it off from the battle behind.
    if (image.raycastTarget && !image.filled && image.color.a >= 0.9f && r.w > 120 * box_.scale) {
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
    bool pressed = pointer.pressed == &button && pointer.hovered == &button;
    if (!button.interactable)
        face = towards(face, glm::vec3(0.45f), 0.6f);
    else if (pressed)
        face = shade(face, 0.75f);
    else if (pointer.hovered == &button)
        face = towards(face, glm::vec3(1.0f), 0.18f);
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
    Rect shifted{inner.x - overflow, inner.y, inner.w + overflow, inner.h};
    SDL_Rect clip{static_cast<int>(r.x + f), static_cast<int>(r.y), static_cast<int>(r.w - 2 * f),
                  static_cast<int>(r.h)};
    flush();
    SDL_Rect old;
    SDL_RenderGetClipRect(sdl_, &old);
    // Within the clip already set (the canvas, or the part being drawn again).
    SDL_Rect inside = clip;
    if (!SDL_RectEmpty(&old) && !SDL_IntersectRect(&clip, &old, &inside))
        inside = SDL_Rect{-2, -2, 1, 1};
    SDL_RenderSetClipRect(sdl_, &inside);
    drawText(single, shifted, static_cast<int>(Label::Align::Left), field.textColor.a);
    if (focused && pointer.caretOn) {
        float x = shifted.x + single.width() + 1;
        rect(
            Rect{x, r.y + (r.h - lineHeight) * 0.5f, std::max(1.0f, 2.0f * box_.scale), lineHeight},
            field.textColor);
        flush();
    }
    SDL_RenderSetClipRect(sdl_, SDL_RectEmpty(&old) ? nullptr : &old);
}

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
    it->second.lastUsed = frame_;
    return it->second.layout;
}

const TextLayout* Renderer::labelLayout(const Label& label, Rect& box) {
    if (label.text.empty()) return nullptr;
    box = box_.toOutput(label.screenRect());
    float lineHeight = label.fontSize * std::abs(label.gameObject().transform().lossyScale().y) *
                       screen::kPixelsPerUnit * box_.scale;
    if (lineHeight < 2.0f) return nullptr;
    return &layout(label, label.runs(), glm::vec2(box.w, box.h), lineHeight);
}

Rect Renderer::textRect(const Label& label) {
    Rect r;
    const TextLayout* l = labelLayout(label, r);
    if (!l) return Rect{};
    float w = l->width(), h = l->height();
    float x = r.x;
    if (label.align == Label::Align::Center) x = r.x + (r.w - w) * 0.5f;
    if (label.align == Label::Align::Right) x = r.x + r.w - w;
    return Rect{x, r.y + (r.h - h) * 0.5f, w, h};
}

std::vector<bool> Renderer::coveredTexts(const std::vector<DrawList::Item>& items) {
    // In a crowd of tanks the damage numbers pile into one unreadable column: a floating
    // text mostly under a newer one (later in the scene) is left out, so the newest read.
    std::vector<bool> covered(items.size(), false);
    std::vector<Rect> shown;
    for (size_t i = items.size(); i-- > 0;) {
        const DrawList::Item& item = items[i];
        if (!item.floating) continue;
        auto* label = dynamic_cast<const Label*>(item.widget);
        if (!label) continue;
        Rect r = textRect(*label);
        float area = r.w * r.h;
        if (area <= 0) continue;
        for (const Rect& s : shown) {
            float w = std::min(r.x + r.w, s.x + s.w) - std::max(r.x, s.x);
            float h = std::min(r.y + r.h, s.y + s.h) - std::max(r.y, s.y);
            if (w > 0 && h > 0 && w * h > 0.15f * std::min(area, s.w * s.h)) {
                covered[i] = true;
                break;
            }
        }
        if (!covered[i]) shown.push_back(r);
    }
    return covered;
}

void Renderer::drawLabel(const Label& label, bool floating) {
    Rect r;
    const TextLayout* l = labelLayout(label, r);
    if (!l) return;
    // Texts that float over the battle get a dark outline, so they read over bars, units
    // and each other.
    drawText(*l, r, static_cast<int>(label.align), 1.0f, floating);
}

void Renderer::drawText(const TextLayout& layout, const Rect& box, int align, float alpha,
                        bool outlined) {
    if (layout.lines.empty()) return;
    float y = box.y + (box.h - layout.height()) * 0.5f;
    float shadowOffset = std::max(1.0f, 1.5f * box_.scale);
    int outline =
        outlined ? std::max(1, static_cast<int>(std::lround(layout.lineHeight / 12.0f))) : 0;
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
                float tx = std::round(x);
                float ty =
                    std::round(y + (layout.lineHeight - static_cast<float>(t.height)) * 0.5f);
                SDL_Color c = toSdl(glm::vec4(glm::vec3(piece.color), piece.color.a * alpha));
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
    SDL_SetTextureColorMod(t.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(t.texture, 255);
    SDL_RenderCopyF(sdl_, t.texture, nullptr, &dst);
    ++stats_.drawCalls;
}

}  // namespace qm
