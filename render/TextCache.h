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
        int x = 0, y = 0, shelf = 0;
        long lastUsed = 0;
    };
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
    int current_ = -1;
    long frame_ = 0;
    bool ttfStarted_ = false;
};

}  // namespace qm
