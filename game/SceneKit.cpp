/*
 * Builds scene objects and their components. object() makes and places an empty object, and the
 * other makers add a component and return a pointer the caller can go on setting. button() also
 * ties the click to a named operation in gameActions() through bind(), and adds a caption child
 * that caption() later finds by its place. bind() also adds an entry to one shared list, which
 * bindings() returns.
 */
#include "game/SceneKit.h"

#include <algorithm>

#include "game/GameActions.h"
#include "platform/Assert.h"
#include "platform/Engine.h"

namespace qm::kit {

namespace {

// Bindings of controls already gone drop out whenever the list is touched.
std::vector<Binding>& liveBindings() {
    static std::vector<Binding> all;
    // Entries can shift here, so a reference to one must not be kept across another bind() or
    // bindings() call.
    all.erase(std::remove_if(all.begin(), all.end(), [](const Binding& b) { return !b.button; }),
              all.end());
    return all;
}

}  // namespace

const std::vector<Binding>& bindings() {
    return liveBindings();
}

GameObject* object(Scene& scene, GameObject* parent, std::string_view name, glm::vec2 position) {
    GameObject* o = scene.createObject(name, parent);
    // Set in world space after parenting, so the parent's offset is not added: a child given its
    // parent's position lands on the parent.
    o->transform().setPosition(glm::vec3(position, 0.0f));
    return o;
}

Sprite* sprite(GameObject& object, Sprite::Shape shape, glm::vec2 size, glm::vec4 color,
               int order) {
    auto* s = object.addComponent<Sprite>();
    s->shape = shape;
    s->size = size;
    s->color = color;
    s->order = order;
    return s;
}

Sprite* picture(GameObject& object, Art art, glm::vec2 size, int order, float alpha) {
    Sprite* s = sprite(object, Sprite::Shape::Rect, size, glm::vec4(1, 1, 1, alpha), order);
    s->art = art;
    return s;
}

Label* label(Scene& scene, GameObject* parent, const std::string& name, glm::vec2 position,
             glm::vec2 size, float fontSize, const std::string& text) {
    GameObject* o = object(scene, parent, name, position);
    auto* l = o->addComponent<Label>();
    l->size = size;
    l->fontSize = fontSize;
    l->text = text;
    return l;
}

Image* image(Scene& scene, GameObject* parent, const std::string& name, glm::vec2 position,
             glm::vec2 size, glm::vec4 color, bool filled) {
    GameObject* o = object(scene, parent, name, position);
    auto* i = o->addComponent<Image>();
    i->size = size;
    i->color = color;
    i->filled = filled;
    return i;
}

GameObject* panel(Scene& scene, GameObject* parent, const std::string& name, glm::vec2 center,
                  glm::vec2 size, glm::vec4 color, bool shown) {
    Image* backdrop = image(scene, parent, name, center, size, color);
    backdrop->raycastTarget = true;
    backdrop->gameObject().setActive(shown);
    return &backdrop->gameObject();
}

void bind(Button& button, const std::string& action, const std::string& argument) {
    // An unknown name is logged before the assert, so the log names both button and operation.
    // Where the assert lets the code run on, the entry and the listener are still added.
    bool known = gameActions().has(action);
    if (!known)
        button.engine().log().error("\"" + button.gameObject().name() +
                                    "\" is bound to unknown operation \"" + action + "\"");
    QM_ASSERT(known, "a control is bound to an operation nobody added");
    liveBindings().push_back({&button, action});
    // The listener lives inside the button, so the button is there whenever it runs.
    Button* self = &button;
    button.onClick.addListener([self, action, argument] {
        // An empty argument reaches the operation as no value, not as an empty string.
        std::optional<std::string> arg;
        if (!argument.empty()) arg = argument;
        std::string error = gameActions().call(action, arg);
        if (!error.empty()) self->engine().log().error(action + ": " + error);
    });
}

Button* button(Scene& scene, GameObject* parent, const std::string& name, glm::vec2 position,
               glm::vec2 size, const std::string& caption, const std::string& action,
               const std::string& captionName) {
    GameObject* o = object(scene, parent, name, position);
    auto* b = o->addComponent<Button>();
    b->size = size;
    if (!action.empty()) bind(*b, action);
    // This must stay the button's first child, because caption() looks only there. Without a
    // captionName, "FanhuiBT" gets a label named "FanhuiBTtxt".
    label(scene, o, captionName.empty() ? name + "txt" : captionName, position, size, 1.7f,
          caption);
    return b;
}

}  // namespace qm::kit

namespace qm::kit {
Label* caption(Button& button) {
    // Null when the first child has no Label, so callers need to check.
    GameObject* first = button.gameObject().transform().child(0);
    return first ? first->getComponent<Label>() : nullptr;
}
}  // namespace qm::kit
