#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>
#include <glm/glm.hpp>

#include "app/TextCache.h"
#include "app/TextLayout.h"
#include "platform/Screen.h"

namespace qm {

class Button;
class Image;
class InputField;
class Label;
class Scene;
class Sprite;
class Widget;

// Shown while the game cannot save: play goes on and saving is retried.
inline constexpr const char* kSaveFailedWarning = "无法存档：进度暂未保存，正在重试";

// Draws a scene onto an SDL renderer of any output size: the canvas letterboxed into the
// output, the world's sprites, then the UI. Everything is plain shapes and text.
class Renderer {
  public:
    // What the pointer is doing, for the hover, press and focus looks.
    struct Pointer {
        const Widget* hovered = nullptr;
        const Widget* pressed = nullptr;
        const InputField* focused = nullptr;
        bool caretOn = false;
    };

    Renderer(SDL_Renderer* sdl, TextCache& text);

    // Clears the output and draws one frame; the caller presents it.
    void draw(const Scene* scene, const Pointer& pointer);
    // The letterbox of the current output size.
    screen::Letterbox letterbox() const;
    // A band over the top of the field for what the player must know at once (saving fails);
    // drawn after draw(), before presenting.
    void drawWarning(const std::string& text);

    // What the last frame sent to the SDL renderer, for the benchmark.
    struct Stats {
        long drawCalls = 0;
        long triangles = 0;
    };
    const Stats& stats() const { return stats_; }

  private:
    void drawSprite(const Sprite& sprite);
    void drawImage(const Image& image);
    void drawButton(const Button& button, const Pointer& pointer);
    void drawInputField(const InputField& field, const Pointer& pointer);
    void drawLabel(const Label& label);
    void drawText(const TextLayout& layout, const Rect& box, int align, float alpha);

    // Untextured triangles are gathered and sent at once; text flushes them first.
    void triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, SDL_Color color);
    void fan(const std::vector<glm::vec2>& outputPoints, glm::vec2 center, glm::vec4 color);
    void ring(const std::vector<glm::vec2>& outer, const std::vector<glm::vec2>& inner,
              glm::vec4 color);
    void rect(const Rect& outputRect, glm::vec4 color);
    void roundRect(const Rect& outputRect, float radius, glm::vec4 color);
    void flush();

    const TextLayout& layout(const Label& label, const std::vector<TextRun>& runs, glm::vec2 box,
                             float lineHeight);

    SDL_Renderer* sdl_;
    TextCache& text_;
    screen::Letterbox box_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    struct CachedLayout {
        TextLayout layout;
        long lastUsed = 0;
    };
    std::unordered_map<std::string, CachedLayout> layouts_;
    long frame_ = 0;
    Stats stats_;
};

}  // namespace qm
