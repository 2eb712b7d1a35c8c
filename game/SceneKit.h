#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "game/Art.h"
#include "platform/Color.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "platform/Ui.h"

namespace qm::kit {

// Small builders for the scene code. Positions are world positions (the canvas shares
// world units); every object is made under the given parent.

GameObject* object(Scene& scene, GameObject* parent, std::string_view name, glm::vec2 position);
Sprite* sprite(GameObject& object, Sprite::Shape shape, glm::vec2 size, glm::vec4 color,
               int order = 0);
// A sprite that shows one of the game's pictures over the given size, in its own colours.
Sprite* picture(GameObject& object, Art art, glm::vec2 size, int order = 0, float alpha = 1.0f);
// A panel or screen: a coloured backdrop that takes clicks, so what lies under it is covered.
GameObject* panel(Scene& scene, GameObject* parent, const std::string& name, glm::vec2 center,
                  glm::vec2 size, glm::vec4 color, bool shown);
Label* label(Scene& scene, GameObject* parent, const std::string& name, glm::vec2 position,
             glm::vec2 size, float fontSize, const std::string& text);
Image* image(Scene& scene, GameObject* parent, const std::string& name, glm::vec2 position,
             glm::vec2 size, glm::vec4 color, bool filled = false);
// A button that runs a registered operation ("Class.Method"), with a caption label child
// (named captionName when given, else "<name>txt").
Button* button(Scene& scene, GameObject* parent, const std::string& name, glm::vec2 position,
               glm::vec2 size, const std::string& caption, const std::string& action,
               const std::string& captionName = "");
// The caption label of a button made by button().
Label* caption(Button& button);
// Adds a click handler that runs the operation; a failure goes to the error log. The
// operation must be registered already: a name nobody added is an error line while the scene
// is built (and stops a debug build), not a surprise on the first click.
void bind(Button& button, const std::string& action, const std::string& argument = "");

// A control and the operation it runs, kept so a built scene can be checked as a whole.
struct Binding {
    Ref<Button> button;
    std::string action;
};
// The bindings whose controls are still in a scene, in the order they were bound.
const std::vector<Binding>& bindings();

using qm::rgb;

}  // namespace qm::kit
