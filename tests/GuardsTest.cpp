#include <gtest/gtest.h>

#include "platform/Engine.h"

using namespace qm;

namespace {

// Each broken promise stops the program at once with a message naming it, rather than
// carrying on into a crash somewhere later.
class GuardsDeathTest : public ::testing::Test {
  public:
    MemoryStore store;
    Random random{7};
    Log log;
    Engine engine{store, random, log};

    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        engine.registerScene("Empty", [](Scene&) {});
        engine.loadScene("Empty");
    }
    Scene& scene() { return *engine.scene(); }
};

TEST_F(GuardsDeathTest, ReachingAGoneObjectThroughItsRefStops) {
    GameObject* made = scene().createObject("cart");
    Ref<GameObject> cart = made;
    cart->setActive(false);  // alive: passes through
    scene().destroy(made);
    engine.frame(1.0 / 60.0);
    ASSERT_FALSE(cart);
    EXPECT_DEATH(cart->setActive(true), "object used after it is gone");
    EXPECT_DEATH((*cart).setActive(true), "object used after it is gone");
}

}  // namespace
