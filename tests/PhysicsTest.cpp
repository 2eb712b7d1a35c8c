/*
 * Places circle and box colliders in a scene, runs the engine in fixed steps and counts the
 * contact callbacks that reach each object. The counts are keyed by the other object's tag, so a
 * test reads one object's map to learn whom it touched and how often. The first group listens to
 * everything and checks enter, stay and collision timing. The second gives a listener one narrow
 * rule and checks both what is delivered and whether physics keeps the pair at all.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "EngineFixture.h"
#include "Must.h"
#include "platform/Collider.h"
#include "platform/Engine.h"

using namespace qm;
using qm::testing::must;

namespace {

// Indexing a map with a tag that was never met inserts a zero, so an empty() check has to come
// before any lookup in the same map.
struct Contacts : Component {
    std::map<std::string, int> enter, stay, collide;
    void OnTriggerEnter(GameObject& o) override { ++enter[o.tag()]; }
    void OnTriggerStay(GameObject& o) override { ++stay[o.tag()]; }
    void OnCollisionEnter(GameObject& o) override { ++collide[o.tag()]; }
    // Asks for every contact, so the counts show what physics found rather than what a rule
    // filtered out.
    void contactRules(ContactRules& rules) const override { rules.everything(); }
};

class PhysicsTest : public EngineFixture {
  protected:
    // Each 0.02 s frame runs exactly one fixed step.
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.frame(0.02);
    }
    // With the default radius of 1, two bodies overlap while their centres are less than 2 apart.
    // Contacts joins last, when tag, place and collider are already set.
    GameObject* body(const std::string& tag, glm::vec2 at, bool trigger, float radius = 1.0f) {
        GameObject* o = scene().createObject(tag);
        o->setTag(tag);
        o->transform().setPosition(glm::vec3(at, 0));
        Collider::circle(*o, radius, trigger);
        o->addComponent<Contacts>();
        return o;
    }
    static Contacts& of(GameObject* o) { return must(o->getComponent<Contacts>()); }
};

// The centres are 1.5 apart against a radius sum of 2. Ten steps give ten stays, so the step that
// enters also counts as a stay.
TEST_F(PhysicsTest, ATriggerPairEntersOnceAndStaysEveryStep) {
    GameObject* cart = body("cart", {0, 0}, false);
    GameObject* mine = body("jinkuang", {1.5f, 0}, true);
    steps(10);
    EXPECT_EQ(of(cart).enter["jinkuang"], 1);
    EXPECT_EQ(of(cart).stay["jinkuang"], 10);
    EXPECT_EQ(of(mine).enter["cart"], 1);
    EXPECT_EQ(of(mine).stay["cart"], 10);
    EXPECT_TRUE(of(cart).collide.empty());
}

// Both carts share one tag and add to the same entry: 2 pairs over 5 steps make 10 stays, and 2
// enters.
TEST_F(PhysicsTest, EachTouchingPairStaysSeparately) {
    GameObject* mine = body("jinkuang", {0, 0}, true, 3.0f);
    body("cart", {1, 0}, false);
    body("cart", {-1, 0}, false);
    steps(5);
    EXPECT_EQ(of(mine).stay["cart"], 10);
    EXPECT_EQ(of(mine).enter["cart"], 2);
}

TEST_F(PhysicsTest, TwoSolidsOnlyCollideOnEnter) {
    GameObject* hero = body("Player", {0, 0}, false);
    GameObject* marker = body("zhuanxiangdian", {1, 0}, false);
    steps(5);
    EXPECT_EQ(of(hero).collide["zhuanxiangdian"], 1);
    EXPECT_EQ(of(marker).collide["Player"], 1);
    EXPECT_TRUE(of(hero).enter.empty());
    EXPECT_TRUE(of(hero).stay.empty());
}

// Touching for 2 steps, apart for 2, then touching for 1 gives 2 enters and 2 + 1 = 3 stays.
TEST_F(PhysicsTest, SeparatingAndMeetingAgainEntersAgain) {
    GameObject* tank = body("tanke", {0, 0}, false);
    GameObject* zone = body("tankecufaqi", {1, 0}, true);
    steps(2);
    zone->transform().setPosition({10, 0, 0});
    steps(2);
    zone->transform().setPosition({0.5f, 0, 0});
    steps(1);
    EXPECT_EQ(of(tank).enter["tankecufaqi"], 2);
    EXPECT_EQ(of(tank).stay["tankecufaqi"], 3);
}

// An inactive collider makes no contact. After destroy() the object still takes part in one more
// step, so the stays are 1 + 1 = 2, and its pair is then dropped.
TEST_F(PhysicsTest, HiddenOrDestroyedCollidersTouchNothing) {
    GameObject* tank = body("tanke", {0, 0}, false);
    GameObject* pulse = body("fanshang", {0, 0}, true);
    pulse->setActive(false);
    steps(3);
    EXPECT_TRUE(of(tank).enter.empty());
    pulse->setActive(true);
    steps(1);
    EXPECT_EQ(of(tank).enter["fanshang"], 1);
    scene().destroy(pulse);  // asked between frames: it goes at the end of the next one
    steps(3);
    EXPECT_EQ(of(tank).stay["fanshang"], 2);
    EXPECT_EQ(engine.physics().touchingPairs(), 0u);
}

// The unturned box reaches y = 1 and the tank's lower edge is at 5.5, so they miss; turned by 90
// degrees it reaches 10. Scaled by 8 it reaches 8, past the second tank's lower edge at 6.9.
TEST_F(PhysicsTest, BoxesTurnAndScaleWithTheirObject) {
    GameObject* zone = scene().createObject("zone");
    zone->setTag("tankecufaqi");
    Collider::box(*zone, {20, 2}, true);
    GameObject* tank = body("tanke", {0, 6}, false, 0.5f);
    steps(1);
    EXPECT_TRUE(of(tank).enter.empty());
    zone->transform().setEulerAngles({0, 0, 90});  // now 2 wide, 20 tall
    steps(1);
    EXPECT_EQ(of(tank).enter["tankecufaqi"], 1);
    zone->transform().setEulerAngles({0, 0, 0});
    zone->transform().localScale = {1, 8, 1};  // 16 tall
    GameObject* far = body("tanke", {0, 7.4f}, false, 0.5f);
    steps(1);
    EXPECT_EQ(of(far).enter["tankecufaqi"], 1);
}

}  // namespace

namespace {

// One listener with a narrow rule, one partner: what reaches the listener over three steps.
struct Picky : Component {
    enum Rule { EnterZidan, StayChengbao, CollideTanke };
    Rule rule = EnterZidan;
    int enter = 0, stay = 0, collide = 0;
    void OnTriggerEnter(GameObject&) override { ++enter; }
    void OnTriggerStay(GameObject&) override { ++stay; }
    void OnCollisionEnter(GameObject&) override { ++collide; }
    // Just one kind of contact with one tag is requested, so the other two counters must stay at
    // zero.
    void contactRules(ContactRules& rules) const override {
        if (rule == EnterZidan) rules.triggerEnter({"zidan"});
        if (rule == StayChengbao) rules.triggerStay({"chengbao"});
        if (rule == CollideTanke) rules.collisionEnter({"tanke"});
    }
};

// The last three numbers are the callbacks expected over three steps.
struct RuleCase {
    Picky::Rule rule;
    const char* partnerTag;
    bool partnerTrigger;
    int enter, stay, collide;
};

class ContactRuleTest : public PhysicsTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(ContactRuleTest, OnlyTheContactsARuleNamesAreDelivered) {
    const RuleCase& c = GetParam();
    GameObject* listener = scene().createObject("listener");
    // The listener is solid, so the partner's trigger flag alone decides whether the pair is a
    // trigger contact or a collision.
    Collider::circle(*listener, 1.0f, false);
    // The rule is read when the component joins its object, so it is set by the constructor.
    struct Ruled : Picky {
        explicit Ruled(Rule r) { rule = r; }
    };
    auto* ruled = listener->addComponent<Ruled>(c.rule);
    EXPECT_EQ(engine.physics().touchingPairs(), 0u);
    GameObject* partner = scene().createObject("partner");
    partner->setTag(c.partnerTag);
    partner->transform().setPosition({1, 0, 0});
    Collider::circle(*partner, 1.0f, c.partnerTrigger);
    steps(3);
    // A pair no rule reaches is not even kept.
    EXPECT_EQ(engine.physics().touchingPairs(), c.enter + c.stay + c.collide > 0 ? 1u : 0u);
    EXPECT_EQ(ruled->enter, c.enter);
    EXPECT_EQ(ruled->stay, c.stay);
    EXPECT_EQ(ruled->collide, c.collide);
}

// "bosszidan" contains "zidan" and still gets nothing, so tags match whole. The stay rule gives 3,
// one for each step, and no enter, because it did not ask for one.
INSTANTIATE_TEST_SUITE_P(Rules, ContactRuleTest,
                         ::testing::Values(RuleCase{Picky::EnterZidan, "zidan", true, 1, 0, 0},
                                           RuleCase{Picky::EnterZidan, "bosszidan", true, 0, 0, 0},
                                           RuleCase{Picky::EnterZidan, "zidan", false, 0, 0,
                                                    0},  // two solids
                                           RuleCase{Picky::StayChengbao, "chengbao", true, 0, 3, 0},
                                           RuleCase{Picky::StayChengbao, "jinkuang", true, 0, 0, 0},
                                           RuleCase{Picky::CollideTanke, "tanke", false, 0, 0, 1},
                                           RuleCase{Picky::CollideTanke, "tanke", true, 0, 0, 0}));

}  // namespace
