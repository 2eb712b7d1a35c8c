#include "render/TextCache.h"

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
// Pages of a megabyte: a crowded battle's numbers and the heads-up fit in a few, and the
// cache holds no more than it draws (more pages are made only for one frame's own texts).
constexpr int kPage = 512;
constexpr size_t kPages = 8;
// Widths measured and kept; damage numbers bring new texts all the time.
constexpr size_t kWidthsKept = 8192;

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
    for (auto& [k, e] : textures_)
        if (e.rendered.texture && e.page < 0) SDL_DestroyTexture(e.rendered.texture);
    for (Page& p : pages_)
        if (p.texture) SDL_DestroyTexture(p.texture);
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
    if (widths_.size() > kWidthsKept) widths_.clear();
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
        if (it->second.page >= 0) pages_[static_cast<size_t>(it->second.page)].lastUsed = frame_;
        return it->second.rendered;
    }
    Entry entry;
    entry.lastUsed = frame_;
    TTF_Font* f = font(points, outline);
    SDL_Surface* surface =
        f ? TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255}) : nullptr;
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
            SDL_UpdateTexture(p.texture, &at, argb->pixels, argb->pitch);
            entry.page = page;
            entry.rendered.texture = p.texture;
            entry.rendered.uv =
                SDL_FRect{static_cast<float>(at.x) / kPage, static_cast<float>(at.y) / kPage,
                          static_cast<float>(at.w) / kPage, static_cast<float>(at.h) / kPage};
        } else {
            entry.rendered.texture = SDL_CreateTextureFromSurface(renderer_, surface);
            if (entry.rendered.texture)
                SDL_SetTextureBlendMode(entry.rendered.texture, SDL_BLENDMODE_BLEND);
        }
        if (argb && argb != surface) SDL_FreeSurface(argb);
        SDL_FreeSurface(surface);
    }
    textures_[k] = entry;
    return entry.rendered;
}

bool TextCache::place(int w, int h, int& page, SDL_Rect& at) {
    if (w + 2 > kPage || h + 2 > kPage) return false;
    auto fits = [&](Page& p) {
        if (p.x + w + 2 > kPage) {
            p.x = 0;
            p.y += p.shelf + 2;
            p.shelf = 0;
        }
        return p.y + h + 2 <= kPage;
    };
    if (current_ < 0 || !fits(pages_[static_cast<size_t>(current_)])) {
        // A fresh page while there is room for one, else the page drawn least lately;
        // never one drawn this frame, whose texts may still be waiting to go out.
        int reuse = -1;
        if (pages_.size() >= kPages)
            for (size_t i = 0; i < pages_.size(); ++i)
                if (pages_[i].lastUsed < frame_ &&
                    (reuse < 0 || pages_[i].lastUsed < pages_[static_cast<size_t>(reuse)].lastUsed))
                    reuse = static_cast<int>(i);
        if (reuse >= 0) {
            emptyPage(reuse);
            current_ = reuse;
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
    Page& p = pages_[static_cast<size_t>(current_)];
    at = SDL_Rect{p.x + 1, p.y + 1, w, h};
    p.x += w + 2;
    p.shelf = std::max(p.shelf, h);
    p.lastUsed = frame_;
    page = current_;
    return true;
}

void TextCache::emptyPage(int page) {
    for (auto it = textures_.begin(); it != textures_.end();)
        it = it->second.page == page ? textures_.erase(it) : std::next(it);
    Page& p = pages_[static_cast<size_t>(page)];
    // Cleared a band at a time from one small row of zeros kept for it.
    constexpr int kBand = 32;
    static const std::vector<Uint32> zeros(static_cast<size_t>(kPage) * kBand, 0u);
    for (int y = 0; y < kPage; y += kBand) {
        SDL_Rect band{0, y, kPage, kBand};
        SDL_UpdateTexture(p.texture, &band, zeros.data(), kPage * 4);
    }
    p.x = p.y = p.shelf = 0;
}

void TextCache::endFrame() {
    ++frame_;
    if (frame_ % 60 != 0) return;
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            if (it->second.rendered.texture && it->second.page < 0)
                SDL_DestroyTexture(it->second.rendered.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace qm
