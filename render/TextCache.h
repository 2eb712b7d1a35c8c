#pragma once

#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "render/FontSearch.h"

namespace qm {

// The game's font at every size the screen asks for, text widths, and rendered text as
// textures (white glyphs, coloured when drawn), kept while they are in use. With more than
// one face, each character is set in the first face that has it.
class TextCache {
  public:
    TextCache(SDL_Renderer* renderer, const std::string& fontPath);
    TextCache(SDL_Renderer* renderer, std::vector<FontFace> faces);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // "" when the font opened, else what went wrong.
    const std::string& error() const { return error_; }

    // Width in pixels of the text set at the given line height.
    float measure(const std::string& text, float lineHeight);
    // The font size (em, in pixels, as CSS counts a font's size) a line height is set at.
    float emSize(float lineHeight) const { return static_cast<float>(pointSize(lineHeight)); }
    // The line height a font size (em, in pixels) makes.
    float lineHeightFor(float emPixels) const { return emPixels * heightPerPoint_; }
    float lineHeightPerEm() const { return heightPerPoint_; }
    // The same for the first of these faces, without a renderer (1.25 when it does not open).
    static float lineHeightPerEm(const std::vector<FontFace>& faces);

    // Texts share a few page textures, so a frame's texts go out in few draw calls.
    struct Rendered {
        SDL_Texture* texture = nullptr;  // owned by the cache; null for an empty text
        int width = 0, height = 0;
        SDL_FRect uv{0, 0, 1, 1};  // where on the texture, in texture coordinates
    };
    // With an outline of that many pixels, the text's outline alone (white, a little larger
    // than the text: drawn `outline` pixels up and left of it, it rings the text).
    Rendered render(const std::string& text, float lineHeight, int outline = 0);

    // Textures not drawn for a few seconds are let go (a timer label makes a new text
    // every frame).
    void endFrame();

    // The rows a texture of another's must spare for the pages, at the width of two pages.
    static constexpr int kSharedWidth = 2048, kSharedRows = 2048;
    // Puts the pages in `area` of another texture of `size` pixels (the renderer's picture
    // atlas), so texts and pictures go out in the same draw calls; null takes the cache back
    // to textures of its own. Texts set so far are set again when next asked for.
    void sharePages(SDL_Texture* texture, SDL_Point size, SDL_Rect area);
    size_t textureCount() const { return textures_.size(); }
    size_t pageCount() const { return pages_.size(); }

  private:
    int pointSize(float lineHeight) const;
    TTF_Font* font(int pointSize, int outline = 0, size_t face = 0);
    // The text in runs of characters that share a face: (face, UTF-8 run).
    std::vector<std::pair<size_t, std::string>> runs(const std::string& text, int points);
    // Several faces: each run drawn in its face, side by side on one baseline.
    SDL_Surface* renderRuns(const std::string& text, int points, int outline);

    struct Entry {
        Rendered rendered;
        long lastUsed = 0;
        int page = -1;  // -1: a texture of its own, too big for a page
    };
    struct Page {
        SDL_Texture* texture = nullptr;
        SDL_Point origin{0, 0};        // where the page lies on its texture
        SDL_Point size{kPage, kPage};  // the texture's own size
        int x = 0, y = 0, shelf = 0;
        long lastUsed = 0;
        bool used = false;
    };
    static constexpr int kPage = 1024;
    void dropPages();
    // A free place of that size on a page, emptying the page least used when all are full.
    bool place(int width, int height, int& page, SDL_Rect& at);
    void emptyPage(int page);

    SDL_Renderer* renderer_;
    std::vector<FontFace> faces_;
    std::string error_;
    float heightPerPoint_ = 1.0f;  // rendered line height per point of font size
    std::map<std::tuple<size_t, int, int>, TTF_Font*> fonts_;  // face, points, outline
    std::unordered_map<std::string, Entry> textures_;
    std::unordered_map<std::string, float> widths_;
    std::vector<Page> pages_;
    std::string key_;             // the key being looked up
    std::vector<Uint32> framed_;  // a text with its clear frame, on its way to a page
    int current_ = -1;
    bool shared_ = false;  // the pages lie on another's texture
    long frame_ = 0;
    bool ttfStarted_ = false;
};

}  // namespace qm
