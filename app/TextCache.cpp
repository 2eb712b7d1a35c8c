/*
 * Opens fonts, measures text and renders it to textures, keeping the results in maps so that a
 * repeated request costs a lookup. A line height in pixels becomes a whole point size through a
 * ratio the constructor measures, and the maps are keyed by that size. Once error_ is set,
 * measuring gives 0 and rendering gives no texture. Textures carry the frame they were last asked
 * for, which endFrame uses to drop stale ones; fonts stay open until destruction.
 */
#include "app/TextCache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace qm {

namespace {

constexpr int kMinPoints = 4;
constexpr int kMaxPoints = 400;
constexpr long kKeepFrames = 180;

// The separator keeps the size from running into the text: size 12 with "34" and size 123 with "4"
// would otherwise share a key. An outline of 2 at size 12 starts the key with "12o2".
std::string key(const std::string& text, int points, int outline = 0) {
    return std::to_string(points) + (outline ? "o" + std::to_string(outline) : "") + '\x1f' + text;
}

}  // namespace

std::string TextCache::findFont(std::string* why) {
    std::vector<std::string> places;
    if (const char* own = std::getenv("QUELLMARK_FONT"); own && *own) places.push_back(own);
    const char* file = "wqy-microhei.ttc";
    std::vector<std::string> dirs;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        dirs.push_back(std::string(data) + "/fonts");
    if (const char* home = std::getenv("HOME"); home && *home) {
        dirs.push_back(std::string(home) + "/.local/share/fonts");
        dirs.push_back(std::string(home) + "/.fonts");
    }
    for (const char* d : {"/usr/share/fonts/truetype/wqy", "/usr/share/fonts/wqy-microhei",
                          "/usr/share/fonts/wenquanyi/wqy-microhei", "/usr/local/share/fonts"})
        dirs.push_back(d);
    for (const std::string& d : dirs) places.push_back(d + "/" + file);
    std::error_code ec;
    // The first regular file wins, so QUELLMARK_FONT comes before the installed places, and the
    // search goes on if it names no file. The error_code form makes a failed lookup count as not
    // found instead of throwing.
    for (const std::string& p : places)
        if (std::filesystem::is_regular_file(p, ec)) return p;
    if (why) {
        *why =
            "the font WenQuanYi Micro Hei (wqy-microhei.ttc) was not found; install the "
            "package fonts-wqy-microhei or set QUELLMARK_FONT to the file. Looked in:";
        for (const std::string& p : places) *why += " " + p;
    }
    return "";
}

TextCache::TextCache(SDL_Renderer* renderer, const std::string& fontPath)
    : renderer_(renderer), path_(fontPath) {
    if (TTF_Init() != 0) {
        error_ = std::string("cannot start the text renderer: ") + TTF_GetError();
        return;
    }
    ttfStarted_ = true;
    // Font heights are whole pixels, so a large probe size keeps the rounding small. A height of
    // 117 at 100 points gives 1.17, and a line height of 35 then becomes 30 points.
    const int probe = 100;
    TTF_Font* f = font(probe);
    if (!f) {
        error_ = "cannot open the font " + path_ + ": " + TTF_GetError();
        return;
    }
    heightPerPoint_ = static_cast<float>(TTF_FontHeight(f)) / static_cast<float>(probe);
    if (heightPerPoint_ <= 0) heightPerPoint_ = 1.0f;
}

TextCache::~TextCache() {
    // Textures and fonts go before TTF_Quit, which must come last. The renderer has to be alive
    // still, since destroying it frees its textures too.
    for (auto& [k, e] : textures_)
        if (e.rendered.texture) SDL_DestroyTexture(e.rendered.texture);
    for (auto& [size, f] : fonts_) TTF_CloseFont(f);
    if (ttfStarted_) TTF_Quit();
}

int TextCache::pointSize(float lineHeight) const {
    int points = static_cast<int>(std::lround(lineHeight / heightPerPoint_));
    return std::clamp(points, kMinPoints, kMaxPoints);
}

TTF_Font* TextCache::font(int points, int outline) {
    auto it = fonts_.find({points, outline});
    if (it != fonts_.end()) return it->second;
    // Face 0 of the collection is the proportional face.
    TTF_Font* f = TTF_OpenFontIndex(path_.c_str(), points, 0);
    if (f) {
        TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        if (outline > 0) TTF_SetFontOutline(f, outline);
    }
    // A failed open is stored as null, so it is not tried again. The outline is a setting of the
    // font object itself, hence a separate object for each pair of size and outline.
    fonts_[{points, outline}] = f;
    return f;
}

float TextCache::measure(const std::string& text, float lineHeight) {
    if (text.empty() || !error_.empty()) return 0.0f;
    int points = pointSize(lineHeight);
    std::string k = key(text, points);
    auto it = widths_.find(k);
    if (it != widths_.end()) return it->second;
    int w = 0, h = 0;
    TTF_Font* f = font(points);
    if (!f || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) w = 0;
    // Widths carry no last use, so the map is emptied whole when it grows past 50000 entries; they
    // are simply measured again.
    if (widths_.size() > 50000) widths_.clear();
    widths_[k] = static_cast<float>(w);
    return static_cast<float>(w);
}

TextCache::Rendered TextCache::render(const std::string& text, float lineHeight, int outline) {
    if (text.empty() || !error_.empty()) return {};
    int points = pointSize(lineHeight);
    std::string k = key(text, points, outline);
    auto it = textures_.find(k);
    if (it != textures_.end()) {
        it->second.lastUsed = frame_;
        return it->second.rendered;
    }
    Entry entry;
    entry.lastUsed = frame_;
    if (TTF_Font* f = font(points, outline)) {
        SDL_Surface* surface =
            TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
        if (surface) {
            entry.rendered.texture = SDL_CreateTextureFromSurface(renderer_, surface);
            entry.rendered.width = surface->w;
            entry.rendered.height = surface->h;
            SDL_FreeSurface(surface);
            if (entry.rendered.texture)
                SDL_SetTextureBlendMode(entry.rendered.texture, SDL_BLENDMODE_BLEND);
        }
    }
    // Stored even when rendering failed, so a text that cannot be drawn is not rendered anew on
    // each call.
    textures_[k] = entry;
    return entry.rendered;
}

void TextCache::endFrame() {
    ++frame_;
    if (frame_ % 60 != 0) return;
    for (auto it = textures_.begin(); it != textures_.end();) {
        // The sweep runs every 60th frame. A texture last used at frame 0 survives the one at 180,
        // as its age is not above 180, and goes at 240. Callers should therefore ask render()
        // again rather than hold a texture across frames.
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            if (it->second.rendered.texture) SDL_DestroyTexture(it->second.rendered.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace qm
