/*
 * Tests the trees that Beijing plants around the battle: how many there are, where they stand, how
 * they are sized and turned, and how they draw. Each test loads the scene through the fixture and
 * runs one frame before it collects the trees. One test then calls ShumuShengcheng directly with
 * queued random values, which makes the placement predictable. That call leaves earlier trees
 * standing, so new ones are told apart by comparing the list from before with the list after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "Must.h"
#include "platform/Collider.h"
#include "platform/Math.h"
#include "scenery/Beijing.h"

using namespace qm;
using qm::testing::GameTest;
using qm::testing::must;

namespace {

class SceneryTest : public GameTest {
  protected:
    // Gathers the trees grouped by kind and keeps scene roots alone, so a part that shares a
    // tree's name but hangs under a parent is not counted as a tree.
    std::vector<GameObject*> trees() {
        std::vector<GameObject*> out;
        for (const char* kind : {"shumu01", "shumu02", "shumu03"})
            for (GameObject* o : scene().findAllIncludingHidden(kind))
                if (!o->transform().parent()) out.push_back(o);
        return out;
    }
};

TEST_F(SceneryTest, EighteenTreesStandOnWholeNumbersOverTheBattleWithUniformSizes) {
    load();
    frames(1);
    std::vector<GameObject*> all = trees();
    ASSERT_EQ(all.size(), 18u);
    // This count has no root filter. Six of each kind add up to the same 18, so no tree name is
    // used by a child object.
    for (const char* kind : {"shumu01", "shumu02", "shumu03"})
        EXPECT_EQ(scene().findAllIncludingHidden(kind).size(), 6u) << kind;
    EXPECT_EQ(Beijing::Beijing11()->shuliang, 6);
    for (GameObject* t : all) {
        glm::vec3 p = t->transform().position();
        EXPECT_EQ(p.x, std::round(p.x));
        EXPECT_EQ(p.y, std::round(p.y));
        EXPECT_GE(p.x, -25.0f);
        EXPECT_LE(p.x, 24.0f);
        EXPECT_GE(p.y, -16.0f);
        EXPECT_LE(p.y, 39.0f);
        EXPECT_EQ(p.z, 0.0f);
        glm::vec3 s = t->transform().localScale;
        EXPECT_EQ(s.x, s.y);
        EXPECT_EQ(s.y, s.z);
        EXPECT_GE(s.x, 1.0f);
        EXPECT_LE(s.x, 2.0f);
    }
}

TEST_F(SceneryTest, TheTurnIsAddedToTheQuaternionsZAndNormalised) {
    load();
    frames(1);
    Beijing& b = *Beijing::Beijing11();
    // The lowest draw of each range: turn -180, size 1, x -25, y -16; then a zero turn for
    // an origin marker that is itself turned.
    for (int i = 0; i < 18; ++i)
        for (double v : {-180.0, 1.0, -25.0, -16.0}) engine().random().queue(v);
    std::vector<GameObject*> before = trees();
    b.ShumuShengcheng();
    std::vector<GameObject*> placed;
    for (GameObject* t : trees())
        if (std::find(before.begin(), before.end(), t) == before.end()) placed.push_back(t);
    ASSERT_EQ(placed.size(), 18u);
    // The arguments run w, x, y, z, so -180 lands in z as a raw component, not as an angle.
    // Normalised, the turn is 2 * atan(-180 / 1), about -179.36 degrees rather than -180.
    glm::quat expected = glm::normalize(glm::quat(1, 0, 0, -180));
    for (GameObject* t : placed) {
        EXPECT_EQ(t->transform().position(), glm::vec3(-25, -16, 0));
        EXPECT_EQ(t->transform().localScale, glm::vec3(1));
        glm::quat q = t->transform().rotation();
        // q and -q are the same rotation, hence the absolute value of the dot product.
        EXPECT_NEAR(std::abs(glm::dot(q, expected)), 1.0f, 1e-6f);
        // About 179.4 degrees clockwise.
        glm::vec3 up = q * glm::vec3(0, 1, 0);
        EXPECT_NEAR(glm::degrees(std::atan2(-up.x, up.y)), -179.36f, 0.01f);
    }

    b.beijingyuandian->transform().setRotation(math::rotationZ(30.0f));
    b.shuliang = 1;
    // With shuliang at 1, one tree of each of the three kinds is planted, so three sets of turn,
    // size, x and y are queued. The zero turn leaves z unchanged, and each tree should carry
    // exactly the marker's 30 degrees.
    for (int i = 0; i < 3; ++i)
        for (double v : {0.0, 1.5, 3.0, 7.0}) engine().random().queue(v);
    before = trees();
    b.ShumuShengcheng();
    int turned = 0;
    for (GameObject* t : trees()) {
        if (std::find(before.begin(), before.end(), t) != before.end()) continue;
        ++turned;
        EXPECT_NEAR(std::abs(glm::dot(t->transform().rotation(), math::rotationZ(30.0f))), 1.0f,
                    1e-6f);
        EXPECT_EQ(t->transform().localScale, glm::vec3(1.5f));
    }
    EXPECT_EQ(turned, 3);

    b.shuliang = 0;
    size_t count = trees().size();
    b.ShumuShengcheng();
    EXPECT_EQ(trees().size(), count);
}

TEST_F(SceneryTest, TreesAreDrawnUnderTheUnitsAndTouchNothing) {
    confirmedRun();
    load();
    frames(1);
    int heroOrder =
        must(must(luoji().playchushengdi->transform().child(0)).getComponent<Sprite>()).order;
    for (GameObject* t : trees()) {
        // The tree and its direct children are examined. A part without a Sprite skips the order
        // checks but must still have no Collider.
        std::vector<GameObject*> parts{t};
        for (GameObject* c : t->transform().children()) parts.push_back(c);
        for (GameObject* p : parts) {
            if (Sprite* s = p->getComponent<Sprite>()) {
                EXPECT_LT(s->order, heroOrder);
                EXPECT_LT(s->order, 0);  // the enemies' bodies draw from 0 up
            }
            EXPECT_EQ(p->getComponent<Collider>(), nullptr);
        }
    }
}

TEST_F(SceneryTest, AReloadPlantsAFreshLayout) {
    load();
    frames(1);
    std::vector<glm::vec3> first;
    // Positions are copied as values, so the comparison does not depend on objects from before the
    // reload.
    for (GameObject* t : trees()) first.push_back(t->transform().position());
    load();
    frames(1);
    std::vector<glm::vec3> second;
    for (GameObject* t : trees()) second.push_back(t->transform().position());
    ASSERT_EQ(second.size(), 18u);
    // The vectors are compared in order, so one tree standing elsewhere is enough to pass.
    EXPECT_NE(first, second);
}

}  // namespace
