/*
 * Builds the records page as a hidden child of the menu's panel and fills in its words when it is
 * opened. The menu's panel must be on the scene before attach(), which also registers the page as
 * a layer, so Esc and closing the menu hide it. open() copies the values it is given, so the words
 * stay as they were at that moment.
 */
#include "front/RecordsPage.h"

#include "front/Menu.h"
#include "game/SceneKit.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Ui.h"

namespace qm {

namespace {

const glm::vec4 kShade = kit::rgb(0x000000, 0.7f);
const glm::vec4 kBox = kit::rgb(0x1B2333, 0.98f);
const glm::vec4 kTitleColour = kit::rgb(0xFFE599);

}  // namespace

const std::vector<const char*>& RecordsPage::lineNames() {
    static const std::vector<const char*> names = {"jiluguankatxt", "jilutongguantxt",
                                                   "jilujishatxt", "jilujinbitxt", "jilujushutxt"};
    return names;
}

void RecordsPage::attach(Scene& scene, Menu& menu) {
    if (page_) return;
    // The search includes hidden objects because the menu's panel is inactive while the menu is
    // closed.
    GameObject* panel = scene.findIncludingHidden(Menu::kPanel);
    if (!panel) return;
    // Over the whole menu, so its controls take no click while the page is up.
    GameObject* page = kit::panel(scene, panel, kPage, {0, 0}, {54, 96}, kShade, false);
    kit::panel(scene, page, kCard, {0, 0}, {38, 46}, kBox, true);
    kit::label(scene, page, kTitle, {0, 19}, {30, 4}, 2.6f, "纪录")->color = kTitleColour;
    lines_.clear();
    // Five lines, 5 apart, at 12, 7, 2, -3 and -8.
    float y = 12;
    for (const char* name : lineNames()) {
        lines_.push_back(kit::label(scene, page, name, {0, y}, {34, 4}, 2.0f, ""));
        y -= 5;
    }
    Button* back = kit::button(scene, page, kBack, {0, -16}, {20, 5.5f}, "返回", "");
    back->onClick.addListener([this] { close(); });
    if (Label* text = kit::caption(*back)) text->fontSize = 2.0f;
    page_ = page;
    menu.addLayer(*page);
}

void RecordsPage::open(const Records::Values& values) {
    GameObject* page = page_.get();
    if (!page) return;
    std::vector<std::string> words = Records::lines(values);
    // Stops at the shorter of the two lists.
    for (size_t i = 0; i < lines_.size() && i < words.size(); ++i)
        if (Label* l = lines_[i].get()) l->text = words[i];
    page->transform().setAsLastSibling();
    page->setActive(true);
}

void RecordsPage::close() {
    if (GameObject* page = page_.get()) page->setActive(false);
}

bool RecordsPage::isOpen() const {
    const GameObject* page = page_.get();
    // Asks for the whole chain of parents: a page under a hidden menu is not open.
    return page && page->activeInHierarchy();
}

}  // namespace qm
