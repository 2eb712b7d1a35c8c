/*
 * Pins down the widget layer apart from the game rules: how markup turns into coloured runs, how
 * single widgets bound or edit their state, and which element takes a click. The first tests use a
 * widget or event on its own, with no scene. The hit and draw order tests load a small scene
 * through the engine fixture or rig, then ask `ui` what lies on top at a canvas point. Clicks and
 * raycasts take canvas pixels while the scenes are laid out in world units, and the last test
 * fixes the mapping between the two.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "game/SceneKit.h"
#include "platform/Engine.h"
#include "platform/Ui.h"

using namespace qm;

namespace {

const glm::vec4 kWhite{1, 1, 1, 1};
// Runs are compared with ==, so a colour must be worked out as hex byte over 255: 0x55 is 85 /
// 255, and a rounded 0.333 would fail.
const glm::vec4 kGreen{0x55 / 255.0f, 1, 0, 1};
const glm::vec4 kRed{1, 0x16 / 255.0f, 0, 1};

struct MarkupCase {
    std::string text;
    std::vector<std::pair<std::string, glm::vec4>> runs;
};

class MarkupTest : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupTest, SplitsTextIntoColouredRuns) {
    const MarkupCase& c = GetParam();
    std::vector<TextRun> runs = Label::parseMarkup(c.text, kWhite);
    // An assert, not an expect: the loop indexes c.runs by the size of runs, so one run too many
    // would read past its end.
    ASSERT_EQ(runs.size(), c.runs.size()) << c.text;
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].text, c.runs[i].first) << c.text;
        EXPECT_EQ(runs[i].color, c.runs[i].second) << c.text;
    }
}

// A closing tag goes back to the colour around it, so the nested case gives x red, y green, z red.
// Eight hex digits carry alpha last, 80 being 128 / 255, and a tag left open colours the rest of
// the text.
INSTANTIATE_TEST_SUITE_P(
    Texts, MarkupTest,
    ::testing::Values(
        MarkupCase{"金币:100", {{"金币:100", kWhite}}},
        MarkupCase{"<color='#55FF00'>难度1</color>", {{"难度1", kGreen}}},
        MarkupCase{"<color='#FF1600'>-25</color>", {{"-25", kRed}}},
        MarkupCase{"a<color=#55FF00>b</color>c", {{"a", kWhite}, {"b", kGreen}, {"c", kWhite}}},
        MarkupCase{"<color=\"#FF1600\">x<color='#55FF00'>y</color>z</color>",
                   {{"x", kRed}, {"y", kGreen}, {"z", kRed}}},
        MarkupCase{"<color='#55FF0080'>half</color>",
                   {{"half", glm::vec4(kGreen.r, 1, 0, 128 / 255.0f)}}},
        MarkupCase{"1.选择物理系\n将不会", {{"1.选择物理系\n将不会", kWhite}}},
        // Broken or unknown tags are shown as written.
        MarkupCase{"<color='#GG0000'>x</color>", {{"<color='#GG0000'>x</color>", kWhite}}},
        MarkupCase{"<b>bold</b> a < b", {{"<b>bold</b> a < b", kWhite}}},
        MarkupCase{"</color>stray", {{"</color>stray", kWhite}}},
        MarkupCase{"<color='#55FF00'>open", {{"open", kGreen}}}, MarkupCase{"", {}}));

// NaN needs its own handling in the setter: comparisons with it are false, so a plain clamp could
// let it through.
TEST(ImageTest, FillIsHeldToZeroOne) {
    Image image;
    for (auto [in, out] :
         std::vector<std::pair<float, float>>{{0.5f, 0.5f},
                                              {-3.0f, 0.0f},
                                              {7.0f, 1.0f},
                                              {std::numeric_limits<float>::infinity(), 1.0f},
                                              {std::nanf(""), 0.0f}}) {
        image.setFillAmount(in);
        EXPECT_EQ(image.fillAmount(), out) << in;
    }
}

TEST(ClickEventTest, HandlersCanBeRemovedAndAddedAgain) {
    ClickEvent click;
    std::vector<int> calls;
    int a = click.addListener([&] { calls.push_back(1); });
    click.addListener([&] { calls.push_back(2); });
    click.invoke();
    click.removeListener(a);
    click.invoke();
    click.removeAllListeners();
    click.addListener([&] { calls.push_back(3); });
    click.invoke();
    // The first invoke gives 1, 2; with handler `a` gone the second gives 2; after the full clear
    // just the new handler answers, with 3.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 2, 3}));
}

TEST(InputFieldTest, TypingAddsTextAndEraseTakesOffWholeCharacters) {
    InputField field;
    field.type("ab");
    // These characters take three bytes each in UTF-8, so an erase that dropped one byte would
    // leave a broken character behind.
    field.type("金币");
    field.erase();
    EXPECT_EQ(field.text, "ab金");
    field.erase();
    field.erase();
    EXPECT_EQ(field.text, "a");
    field.erase();
    field.erase();  // nothing left to take
    EXPECT_EQ(field.text, "");
}

class HitTest : public EngineFixture {
  protected:
    int clicks = 0;
    Button* button = nullptr;
    GameObject* cover = nullptr;

    void SetUp() override {
        load("Ui", [this](Scene& s) {
            GameObject* canvas = s.createObject("Canvas");
            GameObject* panel = kit::panel(s, canvas, "panel", {0, 0}, {30, 30}, kWhite, true);
            button = kit::button(s, panel, "ok", {0, 0}, {10, 4}, "OK", "");
            button->onClick.addListener([this] { ++clicks; });
            // Made after the button and larger than it, so it lies on top once shown. It starts
            // hidden, which lets the first test click straight through its place.
            cover = kit::panel(s, panel, "lock", {0, 0}, {12, 6}, kWhite, false);
        });
    }
};

TEST_F(HitTest, TheTopmostShownElementTakesTheClick) {
    glm::vec2 center = button->screenRect().center();
    EXPECT_EQ(ui::raycast(scene(), center), button);
    EXPECT_TRUE(ui::clickAt(scene(), center));
    EXPECT_EQ(clicks, 1);
    // The caption label does not take clicks; off the button the panel backdrop does.
    glm::vec2 offButton = center + glm::vec2(0, 10 * screen::kPixelsPerUnit);
    // Ten units from the centre is beyond the button's half height of 2 but within the panel's 15.
    // The panel takes the hit, yet has no click to run, so the result is false.
    EXPECT_FALSE(ui::clickAt(scene(), offButton));
    EXPECT_EQ(ui::raycast(scene(), offButton)->gameObject().name(), "panel");
    EXPECT_EQ(clicks, 1);
}

TEST_F(HitTest, AShownLockBlocksTheButtonUnderIt) {
    glm::vec2 center = button->screenRect().center();
    cover->setActive(true);
    EXPECT_FALSE(ui::clickAt(scene(), center));
    EXPECT_EQ(clicks, 0);
    // The reason names the covering object; an empty string means the button can be pressed.
    EXPECT_EQ(ui::whyNotPressable(scene(), *button), "it is covered by \"lock\"");
    cover->setActive(false);
    EXPECT_EQ(ui::whyNotPressable(scene(), *button), "");
    // Hides the parent, not the button: a button counts as hidden when anything above it is
    // switched off.
    button->gameObject().transform().parent()->setActive(false);
    EXPECT_EQ(ui::whyNotPressable(scene(), *button), "it is hidden");
}

TEST(DrawOrderTest, TextsFloatingInTheWorldLieUnderTheCanvas) {
    EngineRig rig;
    Scene& scene = rig.load("Mixed", [](Scene& s) {
        GameObject* canvas = s.createObject("Canvas");
        canvas->addComponent<Canvas>();
        kit::panel(s, canvas, "panel", {0, 0}, {30, 30}, kWhite, true);
        // Made later, as a damage number is, but outside the canvas.
        kit::label(s, nullptr, "number", {0, 0}, {4, 2}, 1.6f, "-25")->raycastTarget = true;
    });
    std::vector<std::string> names;
    for (Widget* w : ui::drawOrder(scene)) names.push_back(w->gameObject().name());
    EXPECT_EQ(names, (std::vector<std::string>{"number", "panel"}));
    // Both widgets are centred here and both accept raycasts, so draw order alone decides the hit.
    EXPECT_EQ(ui::raycast(scene, screen::toCanvas({0, 0, 0}))->gameObject().name(), "panel");
}

TEST(ScreenTest, CanvasAndWorldShareOneScreen) {
    // World y points up and canvas y down, so the top left corner is (-27, 48). 54 units across
    // 720 pixels and 96 down 1280 both give 13.33 pixels per unit.
    EXPECT_EQ(screen::toCanvas({-27, 48, 0}), glm::vec2(0, 0));
    EXPECT_EQ(screen::toCanvas({27, -48, 0}), glm::vec2(720, 1280));
    glm::vec3 w = screen::toWorld({360, 640});
    EXPECT_NEAR(w.x, 0.0f, 1e-4);
    EXPECT_NEAR(w.y, 0.0f, 1e-4);
}

}  // namespace
