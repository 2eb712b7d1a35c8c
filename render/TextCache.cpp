/*
 * Sets text with SDL_ttf and keeps the results, so a text that is drawn or measured again costs
 * one map lookup. A line height becomes a whole point size, which with the text and outline makes
 * the key for both the width and the texture maps. A new text is rasterised white, packed into a
 * 1024-pixel page with a clear frame around it, or given its own texture when no page takes it.
 * The frame counter ties this together: drawing stamps entries and pages with it, and those stamps
 * decide what may be emptied or dropped, so endFrame() has to run once per frame.
 */
#include "render/TextCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace qm {

namespace {

constexpr int kMinPoints = 4;
constexpr int kMaxPoints = 400;
// Compared with the frame counter, so it counts calls of endFrame(), not time.
constexpr long kKeepFrames = 180;
// A soft limit for pages of the cache's own: place() goes past it when each page has been drawn in
// the current frame. A page takes 1024 x 1024 x 4 bytes, so four come to 16 MB.
constexpr size_t kPages = 4;

// Written into a buffer kept for it: every text of every frame is looked up by its key.
const std::string& key(std::string& into, const std::string& text, int points, int outline = 0) {
    // The result is the caller's buffer itself, so it holds only until the next key is built
    // there. The \x1f ends the numbers: size 24 with outline 2 gives "24o2", the mark, then the
    // text, which keeps a text that starts with digits from matching another size.
    into.clear();
    char head[32];
    int n = outline ? std::snprintf(head, sizeof head, "%do%d\x1f", points, outline)
                    : std::snprintf(head, sizeof head, "%d\x1f", points);
    into.append(head, static_cast<size_t>(n));
    into += text;
    return into;
}

// The next character of UTF-8 text at `at` (moved past it); a stray byte reads as itself.
Uint32 nextCharacter(const std::string& text, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const size_t length = lead < 0x80         ? 1
                          : lead >> 5 == 0x6  ? 2
                          : lead >> 4 == 0xE  ? 3
                          : lead >> 3 == 0x1E ? 4
                                              : 1;
    // A sequence cut off by the end of the text gives its lead byte and moves on by one, so the
    // caller's loop always advances.
    if (at + length > text.size()) {
        ++at;
        return lead;
    }
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. E4 BD A0 gives 4, then 0x13D, then 0x4F60.
    Uint32 c = length == 1 ? lead : lead & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) c = (c << 6) | (byte(at + i) & 0x3Fu);
    at += length;
    return c;
}

}  // namespace

float TextCache::lineHeightPerEm(const std::vector<FontFace>& faces) {
    float perEm = 1.25f;
    if (faces.empty() || TTF_Init() != 0) return perEm;
    const int probe = 100;
    if (TTF_Font* f = TTF_OpenFontIndex(faces.front().path.c_str(), probe, faces.front().index)) {
        if (TTF_FontHeight(f) > 0) perEm = static_cast<float>(TTF_FontHeight(f)) / probe;
        TTF_CloseFont(f);
    }
    // SDL_ttf counts its starts, so this undoes only the TTF_Init above and leaves a living
    // cache's fonts usable.
    TTF_Quit();
    return perEm;
}

TextCache::TextCache(SDL_Renderer* renderer, const std::string& fontPath)
    : TextCache(renderer, std::vector<FontFace>{{fontPath, 0}}) {}

TextCache::TextCache(SDL_Renderer* renderer, std::vector<FontFace> faces)
    : renderer_(renderer), faces_(std::move(faces)) {
    // A failure is kept in error_ rather than thrown; measure() and render() then return empty
    // results without touching a font.
    if (faces_.empty()) {
        error_ = "no font was given";
        return;
    }
    if (TTF_Init() != 0) {
        error_ = std::string("cannot start the text renderer: ") + TTF_GetError();
        return;
    }
    // Set before the faces are tried, so the destructor still pairs TTF_Init with TTF_Quit when
    // one of them fails to open.
    ttfStarted_ = true;
    const int probe = 100;
    for (size_t i = 0; i < faces_.size(); ++i)
        if (!font(probe, 0, i)) {
            error_ = "cannot open the font " + faces_[i].path + ": " + TTF_GetError();
            return;
        }
    TTF_Font* f = font(probe);
    // The first face alone sets the ratio between line height and points, whichever faces a text
    // ends up using. A height of 120 at 100 points gives 1.2.
    heightPerPoint_ = static_cast<float>(TTF_FontHeight(f)) / static_cast<float>(probe);
    if (heightPerPoint_ <= 0) heightPerPoint_ = 1.0f;
}

TextCache::~TextCache() {
    // Entries on a page only borrow its texture, so just those with page -1 are destroyed here;
    // shared pages belong to whoever lent the texture. The renderer must outlive the cache,
    // because destroying it frees its textures too.
    for (auto& [k, e] : textures_)
        if (e.rendered.texture && e.page < 0) SDL_DestroyTexture(e.rendered.texture);
    if (!shared_)
        for (Page& p : pages_)
            if (p.texture) SDL_DestroyTexture(p.texture);
    for (auto& [size, f] : fonts_) TTF_CloseFont(f);
    if (ttfStarted_) TTF_Quit();
}

int TextCache::pointSize(float lineHeight) const {
    // With 1.25 of height per point, a line height of 30 gives 24 points; a line height of 3
    // rounds to 2 and is raised to 4.
    int points = static_cast<int>(std::lround(lineHeight / heightPerPoint_));
    return std::clamp(points, kMinPoints, kMaxPoints);
}

TTF_Font* TextCache::font(int points, int outline, size_t face) {
    auto it = fonts_.find({face, points, outline});
    if (it != fonts_.end()) return it->second;
    // (Face 0 of WenQuanYi's collection is its proportional face.)
    TTF_Font* f = TTF_OpenFontIndex(faces_[face].path.c_str(), points, faces_[face].index);
    if (f) {
        TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        if (outline > 0) TTF_SetFontOutline(f, outline);
    }
    // A font that failed to open is stored as null too, so the file is not tried again for each
    // text; callers have to check for null.
    fonts_[{face, points, outline}] = f;
    return f;
}

std::vector<std::pair<size_t, std::string>> TextCache::runs(const std::string& text, int points) {
    std::vector<std::pair<size_t, std::string>> out;
    for (size_t at = 0; at < text.size();) {
        const size_t from = at;
        const Uint32 c = nextCharacter(text, at);
        // A character that no face provides stays with face 0, which draws its own missing-glyph
        // mark.
        size_t face = 0;
        for (size_t i = 0; i < faces_.size(); ++i)
            if (TTF_Font* f = font(points, 0, i); f && TTF_GlyphIsProvided32(f, c)) {
                face = i;
                break;
            }
        if (out.empty() || out.back().first != face) out.push_back({face, ""});
        // The original bytes are copied, not the decoded character, so the runs joined together
        // give back the text exactly.
        out.back().second.append(text, from, at - from);
    }
    return out;
}

SDL_Surface* TextCache::renderRuns(const std::string& text, int points, int outline) {
    struct Piece {
        SDL_Surface* surface;
        int x, top;
    };
    const auto parts = runs(text, points);
    int ascent = 0;
    // The tallest ascent among the faces in use becomes the common baseline; each piece is then
    // lowered by the difference. With ascents of 20 and 17, the second piece starts 3 pixels down.
    for (const auto& [face, run] : parts)
        if (TTF_Font* plain = font(points, 0, face))
            ascent = std::max(ascent, TTF_FontAscent(plain));
    std::vector<Piece> pieces;
    int x = 0, width = 0, height = 0;
    for (const auto& [face, run] : parts) {
        TTF_Font* plain = font(points, 0, face);
        TTF_Font* f = font(points, outline, face);
        SDL_Surface* s =
            f ? TTF_RenderUTF8_Blended(f, run.c_str(), SDL_Color{255, 255, 255, 255}) : nullptr;
        // The merge below reads pixels as 32-bit values with alpha in the top byte, so each piece
        // must be ARGB8888.
        if (s && s->format->format != SDL_PIXELFORMAT_ARGB8888) {
            SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(s);
            s = argb;
        }
        if (!s) continue;
        const int top = ascent - TTF_FontAscent(plain);
        pieces.push_back({s, x, top});
        width = std::max(width, x + s->w);
        height = std::max(height, top + s->h);
        int w = 0, h = 0;
        // The pen moves by the plain font's advance even for an outline, whose surface is larger.
        // That keeps the outline's runs in step with those of the text it rings.
        if (TTF_SizeUTF8(plain, run.c_str(), &w, &h) == 0) x += w;
    }
    SDL_Surface* out = width > 0 && height > 0 ? SDL_CreateRGBSurfaceWithFormat(
                                                     0, width, height, 32, SDL_PIXELFORMAT_ARGB8888)
                                               : nullptr;
    if (out) {
        // White glyphs everywhere: where pieces meet, the stronger coverage wins.
        for (int y = 0; y < height; ++y) {
            auto* row =
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
            for (int i = 0; i < width; ++i) row[i] = 0x00FFFFFFu;
        }
        for (const Piece& p : pieces)
            for (int y = 0; y < p.surface->h; ++y) {
                const auto* from = reinterpret_cast<const Uint32*>(
                    static_cast<const Uint8*>(p.surface->pixels) + y * p.surface->pitch);
                auto* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) +
                                                     (p.top + y) * out->pitch) +
                           p.x;
                // Pieces may overlap, and taking the larger alpha keeps a later piece's empty
                // margin from erasing an earlier glyph: 0x90 under 0x00 stays 0x90.
                for (int i = 0; i < p.surface->w; ++i)
                    to[i] = 0x00FFFFFFu | std::max(to[i] & 0xFF000000u, from[i] & 0xFF000000u);
            }
    }
    for (const Piece& p : pieces) SDL_FreeSurface(p.surface);
    return out;
}

float TextCache::measure(const std::string& text, float lineHeight) {
    if (text.empty() || !error_.empty()) return 0.0f;
    int points = pointSize(lineHeight);
    const std::string& k = key(key_, text, points);
    auto it = widths_.find(k);
    if (it != widths_.end()) return it->second;
    int w = 0, h = 0;
    if (faces_.size() == 1) {
        TTF_Font* f = font(points);
        if (!f || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) w = 0;
    } else {
        // Adds up the plain advance of each run, the same steps renderRuns() places its pieces by.
        for (const auto& [face, run] : runs(text, points)) {
            int rw = 0;
            if (TTF_Font* f = font(points, 0, face);
                f && TTF_SizeUTF8(f, run.c_str(), &rw, &h) == 0)
                w += rw;
        }
    }
    // Bounds the memory used by changing texts. Clearing is harmless to k, which refers to key_
    // and not to a key inside the map.
    if (widths_.size() > 50000) widths_.clear();
    widths_[k] = static_cast<float>(w);
    return static_cast<float>(w);
}

// The result borrows its texture: emptying a page, sharing pages or endFrame() may end it, so ask
// again each frame rather than keep it.
TextCache::Rendered TextCache::render(const std::string& text, float lineHeight, int outline) {
    if (text.empty() || !error_.empty()) return {};
    int points = pointSize(lineHeight);
    const std::string& k = key(key_, text, points, outline);
    auto it = textures_.find(k);
    if (it != textures_.end()) {
        it->second.lastUsed = frame_;
        // Stamping the page as well keeps place() from emptying it while this frame's draws still
        // refer to it.
        if (it->second.page >= 0) pages_[static_cast<size_t>(it->second.page)].lastUsed = frame_;
        return it->second.rendered;
    }
    Entry entry;
    entry.lastUsed = frame_;
    SDL_Surface* surface = nullptr;
    if (faces_.size() > 1) {
        surface = renderRuns(text, points, outline);
    } else if (TTF_Font* f = font(points, outline)) {
        surface = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
    }
    if (surface) {
        entry.rendered.width = surface->w;
        entry.rendered.height = surface->h;
        int page = -1;
        SDL_Rect at{0, 0, surface->w, surface->h};
        SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                                ? surface
                                : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        if (argb && place(surface->w, surface->h, page, at)) {
            Page& p = pages_[static_cast<size_t>(page)];
            // The text goes up with a clear frame of one pixel: a page taken over from texts
            // gone by is never cleared, and the frame keeps them out of this one's edges.
            const int w = surface->w, h = surface->h;
            framed_.assign(static_cast<size_t>(w + 2) * static_cast<size_t>(h + 2), 0u);
            // Copied row by row because a surface's pitch can be wider than its pixels. In a
            // 10-pixel-wide text the buffer rows are 12 wide, so the first pixel lands at index
            // 13.
            for (int y = 0; y < h; ++y)
                std::memcpy(&framed_[static_cast<size_t>(y + 1) * static_cast<size_t>(w + 2) + 1],
                            static_cast<const Uint8*>(argb->pixels) + y * argb->pitch,
                            static_cast<size_t>(w) * 4);
            // `at` is where the glyphs go; the uploaded cell starts one pixel up and left to take
            // in the frame. place() starts at 1, so the cell never leaves the page.
            SDL_Rect cell{p.origin.x + at.x - 1, p.origin.y + at.y - 1, w + 2, h + 2};
            SDL_UpdateTexture(p.texture, &cell, framed_.data(), (w + 2) * 4);
            entry.page = page;
            entry.rendered.texture = p.texture;
            const float tw = static_cast<float>(p.size.x), th = static_cast<float>(p.size.y);
            // Relative to the whole texture, not the page: a page at x 1024 of a 2048-wide texture
            // puts a text at 1 from 1025 / 2048.
            entry.rendered.uv =
                SDL_FRect{static_cast<float>(p.origin.x + at.x) / tw,
                          static_cast<float>(p.origin.y + at.y) / th, static_cast<float>(at.w) / tw,
                          static_cast<float>(at.h) / th};
        } else {
            entry.rendered.texture = SDL_CreateTextureFromSurface(renderer_, surface);
            if (entry.rendered.texture)
                SDL_SetTextureBlendMode(entry.rendered.texture, SDL_BLENDMODE_BLEND);
        }
        if (argb && argb != surface) SDL_FreeSurface(argb);
        SDL_FreeSurface(surface);
    }
    // Stored only after place(), which may erase entries while emptying a page. A text that could
    // not be rendered is stored as well, so it is not attempted on each draw.
    textures_[k] = entry;
    return entry.rendered;
}

bool TextCache::place(int w, int h, int& page, SDL_Rect& at) {
    if (w + 2 > kPage || h + 2 > kPage) return false;
    // Packs in shelves, left to right. At x 950 a text 100 wide needs 102 and would pass 1024, so
    // a new shelf opens below the tallest text of the last one plus its 2 frame pixels. This moves
    // the page's pen even when the height then turns out not to fit.
    auto fits = [&](Page& p) {
        if (p.x + w + 2 > kPage) {
            p.x = 0;
            p.y += p.shelf + 2;
            p.shelf = 0;
        }
        return p.y + h + 2 <= kPage;
    };
    // Only the current page is tried; space left on earlier pages stays unused until they are
    // emptied.
    if (current_ < 0 || !fits(pages_[static_cast<size_t>(current_)])) {
        // A fresh page while there is room for one, else the page drawn least lately;
        // never one drawn this frame, whose texts may still be waiting to go out.
        int reuse = -1;
        for (size_t i = 0; i < pages_.size() && reuse < 0; ++i)
            if (!pages_[i].used) reuse = static_cast<int>(i);
        if (reuse < 0 && (shared_ || pages_.size() >= kPages))
            for (size_t i = 0; i < pages_.size(); ++i)
                if (pages_[i].lastUsed < frame_ &&
                    (reuse < 0 || pages_[i].lastUsed < pages_[static_cast<size_t>(reuse)].lastUsed))
                    reuse = static_cast<int>(i);
        if (reuse >= 0) {
            // No second fit test is needed: the size check at the top ensures the text fits an
            // empty page.
            emptyPage(reuse);
            current_ = reuse;
        } else if (shared_) {
            return false;  // every page holds texts of this frame
        } else {
            Page p;
            p.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STATIC, kPage, kPage);
            if (!p.texture) return false;
            SDL_SetTextureBlendMode(p.texture, SDL_BLENDMODE_BLEND);
            pages_.push_back(p);
            current_ = static_cast<int>(pages_.size()) - 1;
            emptyPage(current_);
        }
    }
    // Looked up only now, since push_back may have moved the pages in memory.
    Page& p = pages_[static_cast<size_t>(current_)];
    at = SDL_Rect{p.x + 1, p.y + 1, w, h};
    p.x += w + 2;
    p.shelf = std::max(p.shelf, h);
    p.lastUsed = frame_;
    p.used = true;
    page = current_;
    return true;
}

// Forgets the texts on the page without destroying a texture, as they only borrow the page's. They
// are rendered again when next asked for.
void TextCache::emptyPage(int page) {
    for (auto it = textures_.begin(); it != textures_.end();)
        it = it->second.page == page ? textures_.erase(it) : std::next(it);
    // Nothing is cleared: each text brings its own clear frame.
    Page& p = pages_[static_cast<size_t>(page)];
    p.x = p.y = p.shelf = 0;
}

void TextCache::dropPages() {
    for (auto it = textures_.begin(); it != textures_.end();)
        it = it->second.page >= 0 ? textures_.erase(it) : std::next(it);
    if (!shared_)
        for (Page& p : pages_)
            if (p.texture) SDL_DestroyTexture(p.texture);
    pages_.clear();
    current_ = -1;
}

void TextCache::sharePages(SDL_Texture* texture, SDL_Point size, SDL_Rect area) {
    dropPages();
    shared_ = texture != nullptr;
    if (!shared_) return;
    // Only whole 1024-pixel squares become pages: an area of 2048 x 2048 gives four, and one
    // narrower or lower than 1024 gives none, so texts then get textures of their own. Uploads are
    // ARGB8888, which the lent texture must match.
    for (int y = area.y; y + kPage <= area.y + area.h; y += kPage)
        for (int x = area.x; x + kPage <= area.x + area.w; x += kPage) {
            Page p;
            p.texture = texture;
            p.origin = SDL_Point{x, y};
            p.size = size;
            pages_.push_back(p);
        }
}

void TextCache::endFrame() {
    ++frame_;
    // The sweep runs every 60th frame, so an unused text goes 181 to 240 frames after its last
    // use.
    if (frame_ % 60 != 0) return;
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            // Dropping a text on a page frees only its entry; its pixels stay taken until the page
            // is emptied.
            if (it->second.rendered.texture && it->second.page < 0)
                SDL_DestroyTexture(it->second.rendered.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace qm
