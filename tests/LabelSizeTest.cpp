#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "EconomyFixture.h"
#include "platform/Ui.h"
#include "render/TextCache.h"
#include "render/TextLayout.h"

using namespace qm;
using qm::testing::EconomyTest;

namespace {

constexpr float kSmallest = 22.0f;  // canvas pixels of line height at 720 wide

// Texts set with the game's own font, measured as the window measures them.
class LabelSizeTest : public EconomyTest {
  protected:
    void SetUp() override {
        fonts = findFonts().faces;
        if (fonts.empty()) GTEST_SKIP() << "the game's font is not installed";
        surface.reset(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGB888));
        sdl.reset(SDL_CreateSoftwareRenderer(surface.get()));
        ASSERT_TRUE(sdl);
        text = std::make_unique<TextCache>(sdl.get(), fonts);
        ASSERT_EQ(text->error(), "");
    }
    void TearDown() override { text.reset(); }

    // The line height a label is set at in its box, in canvas pixels at 720 wide.
    float setAt(const Label& l, float lineHeight) {
        Rect r = l.screenRect();
        TextLayout t =
            TextLayout::fit(l.runs(), {r.w, r.h}, lineHeight,
                            [this](const std::string& s, float h) { return text->measure(s, h); });
        return t.lineHeight;
    }

    // Every label of the scene, shown or not, whose text is set at less than the smallest
    // size although its box would hold the text at that size.
    std::vector<std::string> tooSmall() {
        std::vector<std::string> out;
        for (Label* l : scene().findComponents<Label>(true)) {
            if (l->plainText().empty()) continue;
            float own =
                l->fontSize * std::abs(l->transform().lossyScale().y) * screen::kPixelsPerUnit;
            float size = setAt(*l, own);
            if (size >= kSmallest - 0.01f) continue;
            if (setAt(*l, std::max(own, kSmallest)) >= kSmallest - 0.01f)
                out.push_back(l->gameObject().name() + " (" + std::to_string(size) + " px)");
        }
        return out;
    }

    std::vector<FontFace> fonts;
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface{nullptr, SDL_FreeSurface};
    std::unique_ptr<SDL_Renderer, decltype(&SDL_DestroyRenderer)> sdl{nullptr, SDL_DestroyRenderer};
    std::unique_ptr<TextCache> text;
};

struct Moment {
    const char* name;
    int school;
    std::function<void(Store&)> prepare;
};
class LabelSizeMomentTest : public LabelSizeTest, public ::testing::WithParamInterface<Moment> {};

// On every screen and panel, with the texts the game writes there, no text is set smaller
// than 22 pixels where its box has room for it at that size.
TEST_P(LabelSizeMomentTest, NoTextIsSmallerThanItsBoxAllows) {
    const Moment& m = GetParam();
    if (m.school) confirmedRun(m.school);
    m.prepare(store);
    load();
    seconds(2);
    std::vector<std::string> small = tooSmall();
    EXPECT_TRUE(small.empty()) << m.name << ": " << ::testing::PrintToString(small);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, LabelSizeMomentTest,
    ::testing::Values(Moment{"setup", 0, [](Store&) {}},
                      Moment{"physical", 1, [](Store& s) { s.setInt("jinbi", 123456); }},
                      Moment{"magic", 2,
                             [](Store& s) {
                                 s.setInt("huoyantandengji", 40);
                                 s.setInt("youxibi", 98765);
                             }},
                      Moment{"late", 1,
                             [](Store& s) {
                                 s.setInt("guanka", 95);
                                 s.setInt("zhuizongdengji", 40);
                                 s.setInt("jinkuangCDHuafei", 21041);
                                 s.setInt("chengbaoronglianghuafei", 1000000);
                                 s.setFloat("zonggongtime", 98765.4f);
                             }}),
    [](const ::testing::TestParamInfo<Moment>& p) { return std::string(p.param.name); });

}  // namespace
