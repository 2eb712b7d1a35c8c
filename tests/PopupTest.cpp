/*
 * Loads the game, asks the pop-up object for messages and follows the copies it makes. Each
 * message becomes a child object of the pop-up, so the tests reach it through the child list and
 * read its text from its Xinxi component. They check where copies appear, how they rise and expire
 * in game time, and what happens without a holder.
 */
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "Must.h"
#include "core/TanchuXinXi.h"
#include "core/Xinxi.h"

using namespace qm;
using qm::testing::GameTest;
using qm::testing::must;

namespace {

class PopupTest : public GameTest {
  protected:
    void SetUp() override {
        load();
        frames(1);  // the pop-up finds its holder before its first frame
    }
    TanchuXinXi& popup() { return *TanchuXinXi::_tanchuangxinxi; }
    // Returns the children in order, which lets a test match made[i] to the i-th call.
    std::vector<GameObject*> copies() {
        std::vector<GameObject*> out;
        for (GameObject* c : popup().gameObject().transform().children()) out.push_back(c);
        return out;
    }
    static std::string text(GameObject* copy) {
        return must(copy->getComponent<Xinxi>()).tex->text;
    }
};

TEST_F(PopupTest, TheHolderIsFoundByNameAndLogged) {
    EXPECT_TRUE(log().contains("找到xi了"));
    ASSERT_TRUE(popup().xi);
    EXPECT_EQ(popup().xi->gameObject().name(), "Xinxi");
    EXPECT_FALSE(popup().xi->gameObject().activeSelf());
}

// An empty message still makes a copy. Only x varies, by up to 0.3 either way, and the 1e-5 allows
// for float rounding.
TEST_F(PopupTest, EachCallMakesItsOwnCopyThatKeepsItsText) {
    popup().Tanchuang("金币不够了！");
    popup().Tanchuang("过关奖励\n200金币！");
    popup().Tanchuang("");
    auto made = copies();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(text(made[0]), "金币不够了！");
    EXPECT_EQ(text(made[1]), "过关奖励\n200金币！");
    EXPECT_EQ(text(made[2]), "");
    EXPECT_EQ(popup().shuaxin.get(), made[2]);
    glm::vec3 origin = popup().transform().position();
    for (GameObject* c : made) {
        glm::vec3 p = c->transform().position();
        EXPECT_LE(std::abs(p.x - origin.x), 0.3f + 1e-5f);
        EXPECT_EQ(p.y, origin.y);
        EXPECT_EQ(p.z, 0.0f);
    }
    EXPECT_EQ(log().messages().size(), 3u);
}

// The Ref turns false once the copy is destroyed. At 60 frames a second 1.5 s is 90 frames, so the
// copy is there after 89 and gone after 91.
TEST_F(PopupTest, AMessageRisesAndGoesOneAndAHalfSecondsAfterItsFirstFrame) {
    popup().Tanchuang("满级了！");
    Ref<GameObject> copy = copies().at(0);
    float y0 = copy->transform().position().y;
    frames(60);
    EXPECT_NEAR(copy->transform().position().y - y0, 5.0f, 0.01f);
    frames(29);  // 89 frames: the first frame started its 1.5 s
    EXPECT_TRUE(copy);
    frames(2);
    EXPECT_FALSE(copy);
}

// 30 frames are half a real second and one game second, hence the same 5 units. 1.5 game seconds
// end at frame 45, and the check comes at 46.
TEST_F(PopupTest, AtDoubleSpeedAMessageRisesTwiceAsFastAndGoesInThreeQuartersOfASecond) {
    engine().clock().setTimeScale(2.0f);
    popup().Tanchuang("x");
    Ref<GameObject> copy = copies().at(0);
    float y0 = copy->transform().position().y;
    frames(30);
    EXPECT_NEAR(copy->transform().position().y - y0, 5.0f, 0.05f);  // one second of game time
    EXPECT_TRUE(copy);
    frames(16);
    EXPECT_FALSE(copy);
}

// No frame runs in between, so the whole shift comes from the parent's move.
TEST_F(PopupTest, MessagesMoveWithThePopupObject) {
    popup().Tanchuang("x");
    GameObject* copy = copies().at(0);
    float x0 = copy->transform().position().x;
    popup().transform().translate({4, 0, 0});
    EXPECT_NEAR(copy->transform().position().x, x0 + 4.0f, 1e-5);
}

TEST_F(PopupTest, WithoutAHolderTheMessageStillShowsItsText) {
    popup().xi.reset();
    popup().Tanchuang("游戏币不够！");
    EXPECT_EQ(text(copies().at(0)), "游戏币不够！");
}

}  // namespace
