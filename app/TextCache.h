#pragma once

#include <map>
#include <string>
#include <unordered_map>

#include <SDL.h>
#include <SDL_ttf.h>

namespace qm {

// The game's font at every size the screen asks for, text widths, and rendered text as
// textures (white glyphs, coloured when drawn), kept while they are in use.
class TextCache {
  public:
    // Where WenQuanYi Micro Hei is installed, or "" (then why() says where it looked).
    static std::string findFont(std::string* why = nullptr);

    TextCache(SDL_Renderer* renderer, const std::string& fontPath);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // "" when the font opened, else what went wrong.
    const std::string& error() const { return error_; }

    // Width in pixels of the text set at the given line height.
    float measure(const std::string& text, float lineHeight);

    struct Rendered {
        SDL_Texture* texture = nullptr;  // owned by the cache; null for an empty text
        int width = 0, height = 0;
    };
    // With an outline of that many pixels, the text's outline alone (white, a little larger
    // than the text: drawn `outline` pixels up and left of it, it rings the text).
    Rendered render(const std::string& text, float lineHeight, int outline = 0);

    // Textures not drawn for a few seconds are let go (a timer label makes a new text
    // every frame).
    void endFrame();
    size_t textureCount() const { return textures_.size(); }

  private:
    int pointSize(float lineHeight) const;
    TTF_Font* font(int pointSize, int outline = 0);

    struct Entry {
        Rendered rendered;
        long lastUsed = 0;
    };

    SDL_Renderer* renderer_;
    std::string path_;
    std::string error_;
    float heightPerPoint_ = 1.0f;  // rendered line height per point of font size
    std::map<std::pair<int, int>, TTF_Font*> fonts_;
    std::unordered_map<std::string, Entry> textures_;
    std::unordered_map<std::string, float> widths_;
    long frame_ = 0;
    bool ttfStarted_ = false;
};

}  // namespace qm
