#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/Screen.h"
#include "render/ArtBook.h"
#include "render/DrawList.h"
#include "render/TextCache.h"
#include "render/TextLayout.h"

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
// output, the ground with everything that lies still on it (drawn once, then copied), the
// world's sprites from one picture atlas in as few calls as the order allows, kept to the
// battlefield where they fly, then the UI.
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
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears the output and draws one frame; the caller presents it. With an area, only that
    // part of the output is drawn again, over what the last frame left there (for an output
    // that keeps its picture between frames, as the software renderer's window does).
    void draw(const Scene* scene, const Pointer& pointer, const SDL_Rect* area = nullptr);
    // The letterbox of the current output size.
    screen::Letterbox letterbox() const;
    // A band over the top of the field for what the player must know at once (saving fails);
    // drawn after draw(), before presenting.
    void drawWarning(const std::string& text);

    // What the last frame sent to the SDL renderer, for the benchmark.
    struct Stats {
        long drawCalls = 0;
        long triangles = 0;
        long groundPaints = 0;  // times the ground was drawn afresh
    };
    const Stats& stats() const { return stats_; }

    // What a frame would show now against what it showed when last asked: nothing (a still
    // screen is not drawn again), a few places of the canvas (a clock's text, a button under
    // the pointer), or the whole picture (anything in the world, a resize).
    struct Changes {
        bool any = false;
        bool whole = false;
        SDL_Rect area{0, 0, 0, 0};  // output pixels, when not whole
    };
    Changes changes(const Scene* scene, const Pointer& pointer);

    // Where the battle is drawn, in canvas pixels: shots and units stay inside it, clear
    // of the heads-up band and the economy.
    static Rect battlefield();

  private:
    void drawWorld(const std::vector<const Sprite*>& sprites);
    // The scene's draw lists, into the kept ones; those changes() just made serve the draw
    // that follows it.
    void list(const Scene& scene);
    void drawGround(const std::vector<const Sprite*>& still);
    void drawSprite(const Sprite& sprite);
    void drawImage(const Image& image);
    void drawButton(const Button& button, const Pointer& pointer);
    void drawInputField(const InputField& field, const Pointer& pointer);
    void drawLabel(const Label& label, bool floating);
    // A label's box in output pixels and its text set into it; null when it draws nothing.
    const TextLayout* labelLayout(const Label& label, Rect& box);
    // Where a label's text lands in output pixels (empty when it draws nothing).
    Rect textRect(const Label& label);
    // Which floating texts of the overlay are mostly under a newer one, and left out.
    std::vector<bool> coveredTexts(const std::vector<DrawList::Item>& items);
    void drawText(const TextLayout& layout, const Rect& box, int align, float alpha,
                  bool outlined = false);

    // Pictures and flat colour go into one batch over the atlas; anything else flushes it
    // first so the order holds.
    // A quad of the atlas, or of another texture (a page of texts).
    void quad(const glm::vec2 corners[4], const SDL_FRect& uv, SDL_Color color,
              SDL_Texture* texture = nullptr);
    void picture(Art art, int frame, glm::vec2 center, glm::vec2 size, glm::quat turn,
                 glm::vec2 mirror, glm::vec4 color);
    void rect(const Rect& outputRect, glm::vec4 color);
    void roundRect(const Rect& outputRect, float radius, glm::vec4 color);
    void flush();
    // Clips to the rectangle (none: the whole output), within the area being drawn again.
    void clip(const SDL_Rect* rect);
    // Where a widget can leave pixels, in output pixels: its box, what its text may pass it
    // by, shadows and lifts.
    Rect reach(const Widget& widget, const screen::Letterbox& box) const;

    const TextLayout& layout(const Label& label, const std::vector<TextRun>& runs, glm::vec2 box,
                             float lineHeight);

    SDL_Renderer* sdl_;
    TextCache& text_;
    std::unique_ptr<ArtBook> art_;
    screen::Letterbox box_;
    double now_ = 0.0;
    SDL_Texture* batch_ = nullptr;  // the texture of the quads gathered so far
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<glm::vec2> scratch_;
    // The ground with the still sprites on it, and what it was drawn from.
    SDL_Texture* ground_ = nullptr;
    std::uint64_t groundKey_ = 0;
    glm::ivec2 groundSize_{0};
    struct CachedLayout {
        TextLayout layout;
        long lastUsed = 0;
    };
    std::unordered_map<std::string, CachedLayout> layouts_;
    long frame_ = 0;
    Stats stats_;
    // Drawing only this part of the output again.
    bool limited_ = false;
    SDL_Rect limit_{0, 0, 0, 0};
    // What the last look saw: the world and the output as one digest, then each UI step.
    struct Seen {
        std::uint64_t digest = 0;
        Rect reach;           // where it can reach, from its box
        Rect drawn;           // where it was drawn, when known: a text's own extent
        bool placed = false;  // a canvas widget, whose reach is known
        bool drawnKnown = false;
    };
    // Where a canvas widget leaves pixels as it stands now, as tight as is known.
    Rect drawnReach(const Widget& widget, const Rect& reach);
    bool looked_ = false;
    std::uint64_t worldSeen_ = 0;
    std::vector<Seen> seen_, looking_;
    std::vector<const Sprite*> worldList_, stillList_;
    std::vector<DrawList::Item> overlayList_, overlayScratch_;
    // Whose lists changes() left for the draw that follows it in the same frame.
    const Scene* listed_ = nullptr;
    long listedFrame_ = -1;
    size_t listedObjects_ = 0;
};

}  // namespace qm
