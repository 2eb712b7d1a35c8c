#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/Component.h"
#include "platform/Screen.h"

namespace qm {

class Scene;

// Base of the UI elements: a rectangle centred on the object, in world units. Elements are
// drawn above the world, in scene order; a later element covers an earlier one.
class Widget : public Component {
  public:
    glm::vec2 size{8.0f, 3.0f};
    bool raycastTarget = false;  // takes clicks (and so blocks what lies under it)
    Rect screenRect() const;
};

struct TextRun {
    std::string text;
    glm::vec4 color;
};

// Text with colour mark-up: <color='#RRGGBB'>...</color> (also "#RRGGBBAA", double quotes
// or none). Unknown or broken tags are shown as written.
class Label : public Widget {
  public:
    enum class Align { Left, Center, Right };
    std::string text;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    float fontSize = 1.6f;  // line height in world units
    Align align = Align::Center;

    std::vector<TextRun> runs() const { return parseMarkup(text, color); }
    std::string plainText() const;
    static std::vector<TextRun> parseMarkup(const std::string& text, glm::vec4 base);
};

// A coloured rectangle that can show part of itself, as a bar does.
class Image : public Widget {
  public:
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    bool filled = false;  // draws only the fill fraction, left to right
    float fillAmount() const { return fill_; }
    void setFillAmount(float amount);

  private:
    float fill_ = 1.0f;
};

// Click handlers can be removed and added, as the game rebinds some buttons at start.
class ClickEvent {
  public:
    using Handler = std::function<void()>;
    int addListener(Handler handler);
    void removeListener(int id);
    void removeAllListeners() { handlers_.clear(); }
    size_t listenerCount() const { return handlers_.size(); }
    void invoke() const;

  private:
    std::vector<std::pair<int, Handler>> handlers_;
    int nextId_ = 1;
};

class Button : public Widget {
  public:
    Button() { raycastTarget = true; }
    ClickEvent onClick;
    glm::vec4 color{0.25f, 0.35f, 0.55f, 1.0f};
    bool interactable = true;
    void click() const {
        if (interactable) onClick.invoke();
    }
};

class InputField : public Widget {
  public:
    InputField() { raycastTarget = true; }
    std::string text;
    glm::vec4 color{0.93f, 0.93f, 0.90f, 1.0f};
    glm::vec4 textColor{0.10f, 0.10f, 0.12f, 1.0f};
    // Typing: text arrives as UTF-8; erase takes off the last whole character.
    void type(const std::string& typed) { text += typed; }
    void erase();
};

// Marks the root of the screen's UI: sprites inside it draw with the UI, above the world,
// in scene order (markers and icons among the panels); sprites elsewhere are the world.
class Canvas : public Component {};

namespace ui {
// Every UI element in drawing order, hidden ones left out: scene order, depth first, with
// the texts floating in the world before the canvas, so panels cover them.
std::vector<Widget*> drawOrder(const Scene& scene);
// The topmost element that takes clicks at a canvas point, or null.
Widget* raycast(const Scene& scene, glm::vec2 canvasPoint);
// Clicks at a canvas point: the topmost element takes it; a button runs its handlers.
bool clickAt(const Scene& scene, glm::vec2 canvasPoint);
// Why a button cannot be pressed now ("" when it can): hidden, or covered by another element.
std::string whyNotPressable(const Scene& scene, const Button& button);
}  // namespace ui

}  // namespace qm
