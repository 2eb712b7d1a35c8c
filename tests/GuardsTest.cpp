/*
 * Checks that misuse of the engine and the game is caught where it happens: a reference to a
 * destroyed object, an operation name added twice, a control bound to an unknown operation, a save
 * under an unknown key. Where the check depends on QM_ASSERTS_ON, the test covers both builds,
 * expecting a death with the named message in one and a harmless result in the other. The last
 * test builds the real scene and looks up every recorded binding in the action registry.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "EngineFixture.h"
#include "GameFixture.h"
#include "game/GameActions.h"
#include "game/SceneKit.h"
#include "platform/ActionRegistry.h"
#include "platform/Assert.h"
#include "platform/Engine.h"

using namespace qm;

namespace {

// Each error ends in a newline, so an empty result means no error was logged and an exact
// comparison also catches extra ones.
std::string errorLines(const Log& log) {
    std::string out;
    for (const Log::Line& l : log.lines())
        if (l.level == Log::Level::Error) out += l.text + "\n";
    return out;
}

// Each broken promise stops the program at once with a message naming it, rather than
// carrying on into a crash or a silent fault somewhere later.
class GuardsDeathTest : public EngineFixture {
  public:
    GuardsDeathTest() : EngineFixture(7) {}
    void SetUp() override {
        // In this style the death test's child process runs the test again from its beginning
        // instead of continuing from a fork, so everything before the fatal statement must be
        // repeatable.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EngineFixture::SetUp();
    }
};

TEST_F(GuardsDeathTest, ReachingAGoneObjectThroughItsRefStops) {
    GameObject* made = scene().createObject("cart");
    Ref<GameObject> cart = made;
    cart->setActive(false);  // alive: passes through
    scene().destroy(made);
    // The frame lets the destruction finish; the reference tests false only once the object is
    // really gone.
    engine.frame(1.0 / 60.0);
    ASSERT_FALSE(cart);
    // The fatal statement runs in a child process, so the test survives it and can try the other
    // way of reaching the object.
    EXPECT_DEATH(cart->setActive(true), "object used after it is gone");
    EXPECT_DEATH((*cart).setActive(true), "object used after it is gone");
}

TEST_F(GuardsDeathTest, AnOperationNameIsAddedOnceAndTheFirstHandlerStays) {
    ActionRegistry r;
    r.add("Cart.Go", [](const std::optional<std::string>&) { return std::string("first"); });
    auto second = [&r] {
        r.add("Cart.Go", [](const std::optional<std::string>&) { return std::string("second"); });
    };
    if (QM_ASSERTS_ON) {
        EXPECT_DEATH(second(), "an operation name is added twice");
    } else {
        second();
    }
    // With asserts on, the second add happened only in the child process; with them off it ran
    // here and must have left the first handler in place.
    EXPECT_EQ(r.call("Cart.Go"), "first");
    EXPECT_EQ(r.names(), std::vector<std::string>{"Cart.Go"});
}

TEST_F(GuardsDeathTest, AControlBoundToAnUnknownOperationIsCaughtWhenBuilt) {
    auto* b = scene().createObject("Qidong")->addComponent<Button>();
    ASSERT_TRUE(gameActions().has("LuoJi.QuedingKaishi"));
    kit::bind(*b, "LuoJi.QuedingKaishi");  // a real one: no word
    EXPECT_EQ(errorLines(log), "");

    if (QM_ASSERTS_ON) {
        EXPECT_DEATH(kit::bind(*b, "LuoJi.Nobody"),
                     "a control is bound to an operation nobody added");
    } else {
        kit::bind(*b, "LuoJi.Nobody");
        EXPECT_EQ(errorLines(log), "\"Qidong\" is bound to unknown operation \"LuoJi.Nobody\"\n");
    }
}

class GuardsGameDeathTest : public qm::testing::GameTest {
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(GuardsGameDeathTest, SavingANameThatIsNoStoredKeyStops) {
    load();
    frames(1);
    luoji().jinbi = 4321;
    luoji().saveKey("jinbi");
    EXPECT_EQ(store.getInt("jinbi", 0), 4321);
    if (QM_ASSERTS_ON) {
        EXPECT_DEATH(luoji().saveKey("jinbii"), "saveKey of a name that is not a stored key");
    } else {
        // Comparing all entries shows that the unknown name neither changed a stored value nor
        // added a key.
        auto before = store.entries();
        luoji().saveKey("jinbii");
        EXPECT_EQ(store.entries(), before);
    }
}

// The whole scene as built: every control runs an operation that exists, and building it
// logs no error.
TEST(SceneBindingsTest, EveryControlOfTheBuiltSceneRunsARegisteredOperation) {
    MemoryStore store;
    Session session{store, 1};
    session.load();
    session.frames(1);
    // Without this an empty list would let the loop below pass with nothing checked.
    ASSERT_FALSE(kit::bindings().empty());
    std::set<std::string> buttons;
    for (const kit::Binding& b : kit::bindings()) {
        ASSERT_TRUE(b.button);
        EXPECT_TRUE(gameActions().has(b.action))
            << b.button->gameObject().name() << " -> " << b.action;
        buttons.insert(b.button->gameObject().name());
    }
    // The setup screen's confirm button is among them, as a player first meets it.
    EXPECT_TRUE(buttons.count("QuedingKaishi"));
    EXPECT_EQ(errorLines(session.log()), "");
}

}  // namespace
