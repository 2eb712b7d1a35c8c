#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "EconomyFixture.h"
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

}  // namespace
