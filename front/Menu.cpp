/*
 * Builds the pause menu from objects on the scene's canvas and switches it by showing or hiding
 * one panel. open_ holds the state apart from the scene, so attach() gives a newly built panel the
 * state the menu already had. The corner and resume buttons call the menu itself; the others call
 * their function in actions_ if it is set. Panels given to addLayer() lie over the menu, and
 * toggle() peels them off before it closes the menu.
 */
#include "front/Menu.h"

#include "game/SceneKit.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Ui.h"

namespace qm {

namespace {

const glm::vec4 kDim = kit::rgb(0x000000, 0.6f);
const glm::vec4 kBox = kit::rgb(0x1B2333, 0.98f);
const glm::vec4 kTitle = kit::rgb(0xFFE599);

Button* menuButton(Scene& scene, GameObject* parent, const std::string& name, glm::vec2 at,
                   glm::vec2 size, const std::string& caption, std::function<void()> onClick) {
    Button* b = kit::button(scene, parent, name, at, size, caption, "");
    b->onClick.addListener(std::move(onClick));
    // The text takes 45% of the button's height, at most 2: a height of 6 would give 2.7 and gets
    // 2, a height of 2.6 gets 1.17.
    if (Label* text = kit::caption(*b)) text->fontSize = std::min(2.0f, size.y * 0.45f);
    return b;
}

}  // namespace

void Menu::attach(Scene& scene) {
    if (corner_ && panel_) return;
    // The old layers were children of the former panel, so their owners have to add theirs again
    // after this.
    layers_.clear();
    GameObject* canvas = scene.findIncludingHidden("Canvas");
    if (!canvas) return;
    // The bottom-left corner is free of the game's controls.
    Button* corner =
        menuButton(scene, canvas, kCorner, {-23.8f, -46.4f}, {6, 2.6f}, "菜单", [this] { open(); });
    corner->color = kit::rgb(0x37474F);
    if (Label* text = kit::caption(*corner)) text->fontSize = 1.7f;
    corner_ = &corner->gameObject();

    // Over the whole screen, so nothing of the game under it takes a click.
    GameObject* panel = kit::panel(scene, canvas, kPanel, {0, 0}, {54, 96}, kDim, false);
    kit::panel(scene, panel, "menuBox", {0, -9}, {36, 78}, kBox, true);
    kit::label(scene, panel, "menuTitle", {0, 25.5f}, {30, 4}, 2.6f, "暂停")->color = kTitle;
    menuButton(scene, panel, "menuResume", {0, 17}, {26, 6}, "继续游戏", [this] { close(); });
    soundText_ = kit::caption(*menuButton(scene, panel, "menuSound", {0, 9}, {26, 6}, "", [this] {
        if (actions_.toggleSound) actions_.toggleSound();
        refresh();
    }));
    screenText_ =
        kit::caption(*menuButton(scene, panel, "menuFullscreen", {0, 1}, {26, 6}, "", [this] {
            if (actions_.toggleFullscreen) actions_.toggleFullscreen();
            refresh();
        }));
    menuButton(scene, panel, "exportSave", {0, -7}, {26, 6}, "导出存档", [this] {
        if (actions_.exportSave) actions_.exportSave();
    });
    menuButton(scene, panel, "importSave", {0, -15}, {26, 6}, "导入存档", [this] {
        if (actions_.importSave) actions_.importSave();
    });
    menuButton(scene, panel, kRecords, {0, -23}, {26, 6}, "纪录", [this] {
        if (actions_.records) actions_.records();
    });
    // Bilingual, so a player who reads no Chinese finds the language here.
    menuButton(scene, panel, "menuSettings", {0, -31}, {26, 6}, "设置 Settings", [this] {
        if (actions_.openSettings) actions_.openSettings();
    });
    Button* quit = menuButton(scene, panel, "menuQuit", {0, -39}, {26, 6}, "保存并退出", [this] {
        if (actions_.quit) actions_.quit();
    });
    quit->color = kit::rgb(0x8E3B2F);
    panel_ = panel;
    panel->setActive(open_);
    // The two switch captions were made empty; this gives them their first words.
    refresh();
}

void Menu::open() {
    // Set even when no panel exists yet: attach() then shows the panel it builds.
    open_ = true;
    refresh();
    if (GameObject* p = panel_.get()) {
        p->transform().setAsLastSibling();
        p->setActive(true);
    }
}

void Menu::close() {
    open_ = false;
    // Hiding the parent would leave a layer's own active flag set, and the layer would be back at
    // the next open().
    for (Ref<GameObject>& layer : layers_)
        if (GameObject* l = layer.get()) l->setActive(false);
    if (GameObject* p = panel_.get()) p->setActive(false);
}

void Menu::toggle() {
    if (!open_) {
        open();
        return;
    }
    // Newest added first: with layers A and B both showing, the first call hides B, the second A
    // and the third closes the menu.
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
        GameObject* l = it->get();
        if (l && l->activeSelf()) {
            l->setActive(false);
            return;
        }
    }
    close();
}

void Menu::addLayer(GameObject& panel) {
    layers_.push_back(&panel);
}

void Menu::refresh() {
    // A state function that is not set reads as off, or as not full screen.
    if (Label* t = soundText_.get())
        t->text = actions_.soundOn && actions_.soundOn() ? "声音：开" : "声音：关";
    if (Label* t = screenText_.get())
        t->text = actions_.fullscreen && actions_.fullscreen() ? "退出全屏" : "全屏";
}

}  // namespace qm
