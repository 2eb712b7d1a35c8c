/*
 * Builds the settings panel as a hidden layer over the menu and ties each button to an edit of the
 * shared Settings. An edit runs through change, which alters the settings, rewrites the captions
 * through refresh and then tells the owner. The captions are derived from the settings each time,
 * so the page holds no second copy of a value. attach has to come before open for the panel to
 * show.
 */
#include "front/SettingsPage.h"

#include <fmt/format.h>

#include "front/Menu.h"
#include "game/SceneKit.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Ui.h"
#include "render/Texts.h"

namespace qm {

namespace {

const glm::vec4 kBox = kit::rgb(0x1B2333, 0.98f);
const glm::vec4 kTitle = kit::rgb(0xFFE599);

// Gives back the caption label and not the button, because the page later rewrites only the text.
// The label is null when the button has no caption.
Label* pageButton(Scene& scene, GameObject* parent, const std::string& name, glm::vec2 at,
                  glm::vec2 size, const std::string& caption, std::function<void()> onClick) {
    Button* b = kit::button(scene, parent, name, at, size, caption, "");
    b->onClick.addListener(std::move(onClick));
    Label* text = kit::caption(*b);
    // 45% of the button's height, at most 2: a button 5.4 high would get 2.43 and so gets 2.
    if (text) text->fontSize = std::min(2.0f, size.y * 0.45f);
    return text;
}

// Full leaves the switch for the last return, so a value outside the enum also reads as the full
// notation.
const char* notationText(Notation n) {
    switch (n) {
        case Notation::Short:
            return "数字：万、亿";
        case Notation::Scientific:
            return "数字：科学计数";
        case Notation::Full:
            break;
    }
    return "数字：完整";
}

const char* textSizeText(TextSize s) {
    switch (s) {
        case TextSize::Large:
            return "文字：大";
        case TextSize::Larger:
            return "文字：更大";
        case TextSize::Normal:
            break;
    }
    return "文字：标准";
}

}  // namespace

// Menu and settings are held by reference, and the button callbacks capture this, so all three
// must outlive the buttons.
SettingsPage::SettingsPage(Menu& menu, Settings& settings, std::function<void()> changed)
    : menu_(menu), settings_(settings), changed_(std::move(changed)) {}

void SettingsPage::attach(Scene& scene) {
    if (panel_) return;
    // The menu's own panel: a scene that outlived an earlier window still holds that one's.
    GameObject* menu = menu_.panel();
    // Without a menu panel nothing is built and panel_ stays empty, so a later call can still
    // build the page.
    if (!menu) return;
    // Over the whole menu, so the menu's buttons under it take no click while it is up.
    GameObject* panel = kit::panel(scene, menu, kPanel, {0, 0}, {54, 96}, glm::vec4(0), false);
    kit::panel(scene, panel, "settingsBox", {0, -1}, {40, 66}, kBox, true);
    kit::label(scene, panel, "settingsTitle", {0, 27.5f}, {30, 4}, 2.6f, "设置")->color = kTitle;
    const glm::vec2 wide{30, 5.4f}, small{6, 5.4f};
    language_ = pageButton(scene, panel, "settingsLanguage", {0, 21}, wide, "", [this] {
        change([this] {
            const std::vector<std::string>& codes = Texts::game().codes();
            // The step wraps from the last code to the first. An index of -1 would also lead to
            // the first code, since -1 + 1 is 0. The list must hold at least one code for the
            // remainder to work.
            int at = Texts::game().languageOf(settings_.language());
            settings_.setLanguage(codes[static_cast<size_t>(at + 1) % codes.size()]);
        });
    });
    notation_ = pageButton(scene, panel, "settingsNotation", {0, 14.5f}, wide, "", [this] {
        change([this] {
            // The 3 is the number of choices in the cycle and must grow with the enum, or a new
            // choice is never reached.
            settings_.setNotation(
                static_cast<Notation>((static_cast<int>(settings_.notation()) + 1) % 3));
        });
    });
    textSize_ = pageButton(scene, panel, "settingsTextSize", {0, 8}, wide, "", [this] {
        change([this] {
            settings_.setTextSize(
                static_cast<TextSize>((static_cast<int>(settings_.textSize()) + 1) % 3));
        });
    });
    // One row of volume controls: member pointers name the getter and setter, and label points at
    // the Ref to fill, so one loop builds both rows.
    struct Volume {
        const char* name;
        float y;
        Ref<Label>* label;
        int (Settings::*get)() const;
        void (Settings::*set)(int);
    };
    for (const Volume& v :
         {Volume{"settingsMusic", 1.5f, &music_, &Settings::musicVolume, &Settings::setMusicVolume},
          Volume{"settingsEffects", -5, &effects_, &Settings::effectsVolume,
                 &Settings::setEffectsVolume}}) {
        // Copied out of v because the callbacks outlive the loop, and with it the temporary list
        // that v refers to.
        const std::string name = v.name;
        auto get = v.get;
        auto set = v.set;
        pageButton(scene, panel, name + "Down", {-12, v.y}, small, "-", [this, get, set] {
            // Nothing is clamped here: a press at 0 passes -10 to the setter, and one on the other
            // button at 100 passes 110.
            change([this, get, set] { (settings_.*set)((settings_.*get)() - kVolumeStep); });
        });
        *v.label = kit::label(scene, panel, name, {0, v.y}, {16, 5}, 2.0f, "");
        pageButton(scene, panel, name + "Up", {12, v.y}, small, "+", [this, get, set] {
            change([this, get, set] { (settings_.*set)((settings_.*get)() + kVolumeStep); });
        });
    }
    colourSafe_ = pageButton(scene, panel, "settingsColourSafe", {0, -11.5f}, wide, "", [this] {
        change([this] { settings_.setColourSafe(!settings_.colourSafe()); });
    });
    pageButton(scene, panel, "settingsBack", {0, -19}, {20, 5.4f}, "返回",
               [this] { menu_.toggle(); });
    // The labels were made with empty or fixed text, so the refresh at the end is what fills them
    // in.
    panel_ = panel;
    panel->setActive(false);
    menu_.addLayer(*panel);
    refresh();
}

// The captions are refreshed while opening, since the settings may have changed elsewhere. Moving
// the panel to the last sibling puts it over the menu's other children.
void SettingsPage::open() {
    menu_.open();
    refresh();
    if (GameObject* p = panel_.get()) {
        p->transform().setAsLastSibling();
        p->setActive(true);
    }
}

// The order matters: refresh reads what edit wrote, and the owner's callback, which may be empty,
// runs last and sees the new values. With music at 40, a press on "+" stores 50 and the caption
// shows 50%.
void SettingsPage::change(const std::function<void()>& edit) {
    edit();
    refresh();
    if (changed_) changed_();
}

// Each label is tested first, so a call before attach does nothing. A negative language index
// falls back to the first name.
void SettingsPage::refresh() {
    const Texts& texts = Texts::game();
    if (Label* l = language_.get())
        l->text =
            "语言 Language：" + texts.name(std::max(0, texts.languageOf(settings_.language())));
    if (Label* l = notation_.get()) l->text = notationText(settings_.notation());
    if (Label* l = textSize_.get()) l->text = textSizeText(settings_.textSize());
    if (Label* l = music_.get()) l->text = fmt::format("音乐：{}%", settings_.musicVolume());
    if (Label* l = effects_.get()) l->text = fmt::format("音效：{}%", settings_.effectsVolume());
    if (Label* l = colourSafe_.get())
        l->text = settings_.colourSafe() ? "色弱友好：开" : "色弱友好：关";
}

}  // namespace qm
