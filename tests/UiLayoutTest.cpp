#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "EconomyFixture.h"
#include "Must.h"
#include "core/TanchuXinXi.h"
#include "hero/PlayZhuandong.h"
#include "platform/Sprite.h"

using namespace qm;
using qm::testing::EconomyTest;

namespace {

class UiLayoutTest : public EconomyTest {
  protected:
    // The lowest world y any part of a hero can reach: its turret turns, so what rides on
    // the turret may swing below the pivot; the rest stays where it is drawn now.
    float heroLowestPoint(GameObject& hero) {
        float lowest = hero.transform().position().y;
        std::function<void(GameObject&, const GameObject*)> visit = [&](GameObject& o,
                                                                        const GameObject* pivot) {
            if (o.getComponent<PlayZhuandong>()) pivot = &o;
            for (const auto& c : o.components()) {
                auto* s = dynamic_cast<const Sprite*>(c.get());
                if (!s) continue;
                glm::vec3 at = o.transform().position();
                glm::vec2 size = s->size * glm::abs(glm::vec2(o.transform().lossyScale()));
                float bottom = at.y - 0.5f * size.y;
                if (pivot) {
                    // Swung round the pivot: a round shape reaches its radius, any other its
                    // corner.
                    bool round =
                        s->shape == Sprite::Shape::Circle || s->shape == Sprite::Shape::Ring;
                    float half = 0.5f * (round ? std::max(size.x, size.y) : glm::length(size));
                    glm::vec3 p = pivot->transform().position();
                    bottom = p.y - (glm::length(glm::vec2(at - p)) + half);
                }
                lowest = std::min(lowest, bottom);
            }
            for (GameObject* child : o.transform().children()) visit(*child, pivot);
        };
        visit(hero, nullptr);
        return lowest;
    }

    // Canvas y of the top edge of everything shown under a panel, the panel included.
    float panelTop(GameObject& panel) {
        float top = 1e9f;
        std::function<void(GameObject&)> visit = [&](GameObject& o) {
            if (!o.activeSelf()) return;
            for (const auto& c : o.components())
                if (auto* w = dynamic_cast<const Widget*>(c.get()))
                    top = std::min(top, w->screenRect().y);
            for (GameObject* child : o.transform().children()) visit(*child);
        };
        visit(panel);
        return top;
    }
};

struct PanelCase {
    const char* opener;
    const char* panel;
};

// A panel that leaves the battle running must leave the field in view: it may stand only
// below the lowest reach of every hero, so neither the patrol line nor the tanks above it
// are hidden. Which panels pause is observed, not assumed.
TEST_F(UiLayoutTest, NoPanelThatLeavesTheBattleRunningCoversTheField) {
    const PanelCase cases[] = {{"JinkuangShengjibt", "jinkuangshengjimianban"},
                               {"ChengbaoShengjibt", "chengbaoshengjimianban"},
                               {"KejiYemian", "kejiyemianwuti"},
                               {"JingYan", "guaiwushengjimianban"}};
    int running = 0;
    for (const PanelCase& c : cases) {
        store.setFloat("xianyoujingyanzhi", 1.5f);
        runningGame();
        seconds(3);  // the hero walks and aims, the first tanks roll in
        ASSERT_EQ(press(c.opener), "") << c.opener;
        ASSERT_TRUE(shown(c.panel)) << c.panel;
        float timer = luoji().tongjitime;
        seconds(1);
        if (luoji().tongjitime == timer) continue;  // it pauses: it may cover the field
        ++running;
        float top = panelTop(*scene().findIncludingHidden(c.panel));
        ASSERT_GT(heroes(), 0);
        for (GameObject* hero : luoji().playchushengdi->transform().children()) {
            float heroBottom = screen::toCanvas({0, heroLowestPoint(*hero), 0}).y;
            EXPECT_GT(top, heroBottom) << c.panel << " reaches up over the heroes";
        }
        for (GameObject* enemy : luoji().tankejidi->transform().children())
            EXPECT_GT(top, screen::toCanvas(enemy->transform().position()).y) << c.panel;
    }
    // The mine and castle sheets are the ones that leave it running.
    EXPECT_EQ(running, 2);
}

// The canvas rectangle a sprite covers (unturned).
Rect spriteRect(const Sprite& s) {
    glm::vec2 size = s.size * glm::abs(glm::vec2(s.gameObject().transform().lossyScale())) *
                     screen::kPixelsPerUnit;
    glm::vec2 c = screen::toCanvas(s.gameObject().transform().position());
    return Rect{c.x - size.x * 0.5f, c.y - size.y * 0.5f, size.x, size.y};
}

bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// A message is set on a plate, and over the whole of its rise the plate never crosses the
// heading of any screen or panel, whichever of them is up.
TEST_F(UiLayoutTest, APopupMessageRisesOnItsPlateClearOfEveryHeading) {
    runningGame();
    TanchuXinXi& popup = *TanchuXinXi::_tanchuangxinxi;
    popup.Tanchuang("过关奖励\n200金币！");
    GameObject* copy = popup.shuaxin.get();
    ASSERT_TRUE(copy);
    Label* text = qm::testing::must(copy->getComponent<Xinxi>()).tex.get();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "过关奖励\n200金币！");
    // The plate lies under the text and is wider and taller than it.
    const Sprite* plate = copy->getComponentInChildren<Sprite>();
    ASSERT_TRUE(plate);
    Rect r = spriteRect(*plate);
    Rect t = text->screenRect();
    EXPECT_LE(r.x, t.x);
    EXPECT_GE(r.x + r.w, t.x + t.w);
    EXPECT_GE(r.h, 2 * text->fontSize * screen::kPixelsPerUnit);
    // Drawn in scene order, so the plate comes first.
    auto& parts = copy->transform().children();
    auto index = [&](const Component* c) {
        return std::find(parts.begin(), parts.end(), &c->gameObject()) - parts.begin();
    };
    EXPECT_LT(index(plate), index(text));

    // Where the plate goes while the message lives.
    Rect path = r;
    Ref<GameObject> alive = copy;
    while (alive) {
        Rect now = spriteRect(*plate);
        float top = std::min(path.y, now.y), bottom = std::max(path.y + path.h, now.y + now.h);
        path = Rect{std::min(path.x, now.x), top, std::max(path.w, now.w), bottom - top};
        frames(1);
    }
    EXPECT_GT(path.h, r.h + 5.0f * screen::kPixelsPerUnit);  // it did rise

    const char* headings[] = {"paixibiaoti",  "nandubiaoti",    "fujixuanzebiaoti",
                              "jinengbiaoti", "jinkuangbiaoti", "chengbaobiaoti",
                              "zongkejitxt"};
    for (const char* name : headings) {
        GameObject* o = scene().findIncludingHidden(name);
        ASSERT_TRUE(o) << name;
        EXPECT_FALSE(overlap(path, qm::testing::must(o->getComponent<Label>()).screenRect()))
            << name;
    }
}

}  // namespace
