#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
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
#include "render/Look.h"
#include "render/ScreenLayout.h"
#include "render/TextCache.h"
#include "render/TextLayout.h"
#include "render/Texts.h"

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

// Draws a scene onto an SDL renderer of any output size, as a screen layout places it: the
// world through each of its views (the ground with everything that lies still on it drawn
// once, then copied; the sprites from one picture atlas in as few calls as the order allows,
// kept to the battlefield where they fly), the screen's own backdrops, then the UI.
class Renderer {
  public:
    // What the pointer is doing, for the hover, press and focus looks.
    struct Pointer {
        const Widget* hovered = nullptr;
        const Widget* pressed = nullptr;
        const InputField* focused = nullptr;
        bool caretOn = false;
        const Widget* keyFocus = nullptr;  // ringed: where Enter would press
    };

    Renderer(SDL_Renderer* sdl, TextCache& text);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears the output and draws one frame as the layout places it (the layout's units
    // times its pixel ratio are output pixels); the caller presents it.
    void draw(const Scene* scene, const Pointer& pointer, const ScreenLayout& layout);
    // The same with the whole canvas fitted into the output, bars beside it.
    void draw(const Scene* scene, const Pointer& pointer);

    // Gathers what the scene shows now, once for the frame: the digest and the drawing that
    // follow (before the scene changes) work from it.
    void gather(const Scene* scene);
    std::uint64_t digestGathered(const Pointer& pointer) const;
    // world, when given, gets a digest of the output and the world's sprites alone: what
    // changes only when more than the canvas does.
    std::uint64_t digestGathered(const Pointer& pointer, const ScreenLayout& layout,
                                 std::uint64_t* world = nullptr) const;
    void drawGathered(const Pointer& pointer);
    // With an area (output pixels), only that part is drawn again, over what the last frame
    // left there: for an output that keeps its picture, as the software renderer's window does.
    void drawGathered(const Pointer& pointer, const ScreenLayout& layout,
                      const SDL_Rect* area = nullptr);
    // Where the frame gathered now differs from the one gathered at the last call: false when
    // it must be drawn whole (the world changed, as the caller says, the controls shown are
    // not the same ones, a floating text or a canvas picture changed, or most of the output
    // did); else true with `area` the output pixels to draw again (empty when none).
    bool changedArea(const Pointer& pointer, const ScreenLayout& layout, bool worldChanged,
                     SDL_Rect& area);
    // The letterbox of the current output size.
    screen::Letterbox letterbox() const;
    // A band over the top of the field for what the player must know at once (saving fails);
    // drawn after draw(), before presenting, where the last layout puts the field.
    void drawWarning(const std::string& text);

    // What the last frame showed of the UI, in the layout's units: every control and every
    // text with the size it was set at.
    struct Drawn {
        const Widget* widget = nullptr;
        Rect rect;
        std::string text;    // a label's text as shown
        float fontSize = 0;  // a label's font size (em), in the layout's units
        float lineHeight = 0;
        int lines = 0;
        bool floating = false;
        Rect clip;  // the view of the scroll it is seen through (empty when none)
        // What of it shows.
        Rect shown() const;
    };
    const std::vector<Drawn>& drawn() const { return drawn_; }

    // What the last frame sent to the SDL renderer, for the benchmark.
    struct Stats {
        long drawCalls = 0;
        long triangles = 0;
        long groundPaints = 0;  // times the ground was drawn afresh
    };
    const Stats& stats() const { return stats_; }

    // A digest of everything a frame would show: the same digest twice means the same
    // picture, so a window can skip drawing it again.
    std::uint64_t digest(const Scene* scene, const Pointer& pointer);
    std::uint64_t digest(const Scene* scene, const Pointer& pointer, const ScreenLayout& layout);

    // Where the battle is drawn, in canvas pixels: shots and units stay inside it, clear
    // of the heads-up band and the economy.
    static Rect battlefield();

    void setLook(const Look& look);
    const Look& look() const { return look_; }
    // A text of the game as this look shows it (the reference holds until the next call).
    const std::string& shown(const std::string& text);

    // Design canvas pixels to output pixels: out = canvas * scale + offset.
    struct Map {
        glm::vec2 scale{1.0f};
        glm::vec2 offset{0.0f};
        glm::vec2 apply(glm::vec2 canvas) const { return canvas * scale + offset; }
        Rect apply(const Rect& r) const {
            return Rect{r.x * scale.x + offset.x, r.y * scale.y + offset.y, r.w * scale.x,
                        r.h * scale.y};
        }
    };

  private:
    void drawWorld(const WorldView& view, size_t index);
    void drawGround(const std::vector<DrawList::Placed>& still, const WorldView& view,
                    size_t index);
    void drawSprite(const Sprite& sprite, const Map& map, const DrawList::Pose& pose);
    void drawBackdrops(bool overWorld);
    // Output pixels per design pixel of what the widget's placement holds (for edges, radii,
    // shadows), and the map of its rect.
    Map mapOf(const Widget& widget, bool floating) const;
    Map viewMap(const WorldView& view) const;
    float unitOf(const Widget& widget, bool floating) const;
    void drawImage(const Image& image);
    void drawButton(const Button& button, const Pointer& pointer);
    void drawInputField(const InputField& field, const Pointer& pointer);
    // A label's text as set for this frame: its layout (null when it draws nothing) and box.
    struct SetText {
        const TextLayout* layout = nullptr;
        Rect box;
    };
    // set: the floating text as coverTexts set it, else it is set here.
    void drawLabel(const Label& label, bool floating, const SetText* set = nullptr);
    // A label's box in output pixels and its text set into it; null when it draws nothing.
    const TextLayout* labelLayout(const Label& label, bool floating, Rect& box);
    // Where a label's text lands in output pixels (empty when it draws nothing).
    Rect textRect(const Label& label, const TextLayout* layout, const Rect& box);
    void record(const Widget& widget, const Rect& output, bool floating,
                const TextLayout* text = nullptr);
    // Which floating texts of the overlay are mostly under a newer one, and left out.
    void coverTexts(const std::vector<DrawList::Item>& items);
    void drawText(const TextLayout& layout, const Rect& box, int align, float alpha, float unit,
                  bool outlined = false);

    // Pictures and flat colour go into one batch over the atlas; anything else flushes it
    // first so the order holds.
    // A quad of the atlas, or of another texture (a page of texts).
    void quad(const glm::vec2 corners[4], const SDL_FRect& uv, SDL_Color color,
              SDL_Texture* texture = nullptr);
    void picture(const Map& map, Art art, int frame, glm::vec2 center, glm::vec2 size,
                 glm::quat turn, glm::vec2 mirror, glm::vec4 color);
    void rect(const Rect& outputRect, glm::vec4 color);
    void roundRect(const Rect& outputRect, float radius, glm::vec4 color);
    void flush();
    void clip(const SDL_Rect* rect);
    // Sets the SDL clip within the area being drawn again (none: all of that area).
    void setClip(const SDL_Rect* rect);
    // A canvas widget's look as last checked: what it shows and where it can leave pixels.
    struct WidgetLook {
        const void* what = nullptr;
        std::uint64_t digest = 0;
        SDL_Rect reach{0, 0, 0, 0};
    };
    WidgetLook lookOf(const DrawList::Item& item, const Pointer& pointer);

    const TextLayout& layout(const Label& label, const std::string& text, bool floating,
                             glm::vec2 box, float lineHeight, float minLineHeight);

    SDL_Renderer* sdl_;
    TextCache& text_;
    // Text widths for the layouts: one function for every text the renderer sets.
    TextLayout::Measure measure_;
    // What the scene shows this frame, and the scene it was gathered from.
    DrawList list_;
    const Scene* scene_ = nullptr;
    // Kept from frame to frame for their storage: the still sprites of the world, which
    // floating texts are covered, and the places of those shown.
    std::vector<DrawList::Placed> still_;
    std::vector<bool> covered_;
    std::vector<SetText> floatingTexts_;  // by overlay item
    std::vector<Rect> shownTexts_;
    std::unique_ptr<ArtBook> art_;
    // Not a software renderer: flat areas go into the batch as quads.
    bool accelerated_ = false;
    // The layout of the frame being drawn (the last one after it), and its output pixels per
    // unit.
    ScreenLayout letterbox_;
    const ScreenLayout* layout_ = &letterbox_;
    float ratio_ = 1.0f;
    // The world view being drawn, in output pixels.
    Map world_;
    std::vector<Drawn> drawn_;
    Rect warning_;
    float warningUnit_ = 1.0f;
    double now_ = 0.0;
    SDL_Texture* batch_ = nullptr;  // the texture of the quads gathered so far
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<glm::vec2> scratch_;
    // The ground with the still sprites on it, and what it was drawn from, for each view.
    struct Ground {
        SDL_Texture* texture = nullptr;
        std::uint64_t key = 0;
        glm::ivec2 size{0};
    };
    std::vector<Ground> grounds_;
    // Set texts by what sets them: the box (to a tenth of a pixel), the line heights (to a
    // hundredth), the colour and the text. Found by a hash of those, so a frame's look-ups
    // build no key; the entry holds them to compare.
    struct LayoutKey {
        long values[9] = {};
        bool operator==(const LayoutKey& o) const {
            return std::equal(std::begin(values), std::end(values), std::begin(o.values));
        }
    };
    struct CachedLayout {
        LayoutKey key;
        std::string text;
        TextLayout layout;
        long lastUsed = 0;
    };
    std::unordered_multimap<std::uint64_t, CachedLayout> layouts_;
    Look look_;
    std::unordered_map<std::string, std::string> translated_;
    long frame_ = 0;
    Stats stats_;
    // Drawing only this part of the output again.
    bool limited_ = false;
    SDL_Rect limit_{0, 0, 0, 0};
    // The canvas as changedArea last saw it, item by item; unknown after a whole change.
    std::vector<WidgetLook> looks_, looking_;
    bool looked_ = false;
};

}  // namespace qm
