/*
 * Measures UI elements, splits marked-up text into coloured runs and routes clicks. drawOrder() is
 * the one source of what lies on top: raycast() keeps the last match in that list, and clickAt()
 * and whyNotPressable() both rely on raycast(), so drawing and clicking agree. The list is rebuilt
 * from the scene at each call, so nothing has to be refreshed when objects move, hide or change
 * parent.
 */
#include "platform/Ui.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace qm {

Rect Widget::screenRect() const {
    const Transform& t = gameObject().transform();
    glm::vec2 c = screen::toCanvas(t.position());
    // A mirrored object has a negative scale, which would otherwise give a negative width.
    // Rotation is not considered: the rectangle stays aligned to the axes.
    glm::vec3 s = glm::abs(t.lossyScale());
    float w = size.x * s.x * screen::kPixelsPerUnit;
    float h = size.y * s.y * screen::kPixelsPerUnit;
    return Rect{c.x - w * 0.5f, c.y - h * 0.5f, w, h};
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads "#RRGGBB" or "#RRGGBBAA", optionally quoted, as the whole value of a colour tag.
bool parseColor(std::string value, glm::vec4& out) {
    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.empty() || value[0] != '#' || (value.size() != 7 && value.size() != 9)) return false;
    float ch[4] = {0, 0, 0, 1};
    // Each pass reads the two digits after i, so "#FF8000" is read at i = 0, 2 and 4 and gives 1,
    // about 0.502 and 0. Alpha stays 1 unless a fourth pair follows.
    for (size_t i = 0; i + 1 < value.size(); i += 2) {
        int hi = hexDigit(value[i + 1]), lo = i + 2 < value.size() ? hexDigit(value[i + 2]) : -1;
        if (hi < 0 || lo < 0) return false;
        ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = glm::vec4(ch[0], ch[1], ch[2], ch[3]);
    return true;
}

}  // namespace

std::vector<TextRun> Label::parseMarkup(const std::string& text, glm::vec4 base) {
    std::vector<TextRun> runs;
    std::vector<glm::vec4> stack{base};
    std::string current;
    // Emits the pending text in the colour on top of the stack, so it has to run before a push or
    // pop. Text that continues in the same colour joins the previous run.
    auto flush = [&] {
        if (current.empty()) return;
        if (!runs.empty() && runs.back().color == stack.back())
            runs.back().text += current;
        else
            runs.push_back(TextRun{current, stack.back()});
        current.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            size_t close = text.find('>', i);
            if (close != std::string::npos) {
                std::string tag = text.substr(i + 1, close - i - 1);
                glm::vec4 color;
                // A tag whose colour does not parse falls through to the plain-text step, which
                // copies its '<' and then the rest character by character.
                if (tag.rfind("color=", 0) == 0 && parseColor(tag.substr(6), color)) {
                    flush();
                    stack.push_back(color);
                    i = close + 1;
                    continue;
                }
                // The size check keeps the base colour at the bottom of the stack; a closing tag
                // with nothing to close is shown as text.
                if (tag == "/color" && stack.size() > 1) {
                    flush();
                    stack.pop_back();
                    i = close + 1;
                    continue;
                }
            }
        }
        current += text[i++];
    }
    flush();
    return runs;
}

std::string Label::plainText() const {
    std::string out;
    for (const TextRun& r : runs()) out += r.text;
    return out;
}

void Image::setFillAmount(float amount) {
    // NaN is tested first because std::clamp would pass it through: its comparisons with NaN are
    // all false.
    fill_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

void InputField::erase() {
    if (text.empty()) return;
    // For "a" followed by a two-byte character, end moves from 2 to 1 and the cut leaves "a". The
    // stop at 0 keeps malformed text from running past the start.
    size_t end = text.size() - 1;
    // Continuation bytes of UTF-8 are 10xxxxxx; step back to the lead byte.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.erase(end);
}

int ClickEvent::addListener(Handler handler) {
    // Ids keep counting up, even after removeAllListeners(), so an old id does not remove a
    // handler added later.
    int id = nextId_++;
    handlers_.emplace_back(id, std::move(handler));
    return id;
}

void ClickEvent::removeListener(int id) {
    handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(),
                                   [id](const auto& h) { return h.first == id; }),
                    handlers_.end());
}

void ClickEvent::invoke() const {
    // A handler may rebind the button; the click runs the handlers it started with.
    auto handlers = handlers_;
    for (auto& h : handlers) h.second();
}

namespace ui {

namespace {
// An inactive object hides its whole subtree. An object's own widgets come before its children's,
// so children cover their parent.
void visit(GameObject* o, std::vector<Widget*>& out) {
    if (!o->activeSelf()) return;
    for (auto& c : o->components())
        if (auto* w = dynamic_cast<Widget*>(c.get())) out.push_back(w);
    for (GameObject* child : o->transform().children()) visit(child, out);
}
}  // namespace

std::vector<Widget*> drawOrder(const Scene& scene) {
    // Texts that float in the world (damage numbers, announcements) go under the screen's
    // own UI, so a panel is never scribbled over by the battle behind it.
    std::vector<Widget*> out;
    std::vector<GameObject*> canvases;
    for (GameObject* root : scene.roots()) {
        // Canvas is looked for on root objects only; one deeper down does not move its tree into
        // the later group.
        if (root->getComponent<Canvas>())
            canvases.push_back(root);
        else
            visit(root, out);
    }
    for (GameObject* root : canvases) visit(root, out);
    return out;
}

Widget* raycast(const Scene& scene, glm::vec2 canvasPoint) {
    Widget* hit = nullptr;
    // There is no early exit, because a later element covers an earlier one and the last match is
    // the topmost.
    for (Widget* w : drawOrder(scene))
        if (w->raycastTarget && w->screenRect().contains(canvasPoint)) hit = w;
    return hit;
}

bool clickAt(const Scene& scene, glm::vec2 canvasPoint) {
    Widget* hit = raycast(scene, canvasPoint);
    auto* button = dynamic_cast<Button*>(hit);
    if (!button) return false;
    // A button that is not interactable still takes the click and gives true, but runs no
    // handlers.
    button->click();
    return true;
}

std::string whyNotPressable(const Scene& scene, const Button& button) {
    if (!button.gameObject().activeInHierarchy()) return "it is hidden";
    if (!button.interactable) return "it is not interactable";
    // Only the centre is probed, so a button covered just at its edges still counts as pressable.
    Widget* hit = raycast(scene, button.screenRect().center());
    if (hit != &button)
        return "it is covered by \"" + (hit ? hit->gameObject().name() : std::string("?")) + "\"";
    return "";
}

}  // namespace ui
}  // namespace qm
