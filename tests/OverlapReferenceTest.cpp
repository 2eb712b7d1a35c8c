/*
 * Checks the engine's overlap step against a plain reference that tests every pair of colliders.
 * Both work on the same crowded battlefield for four rounds, with units and shots shaken between
 * rounds so that contacts begin and end. The reference remembers the pairs of its previous step,
 * as it needs them to tell a new contact from a lasting one, so it has to be stepped once for
 * every engine step. The comparison covers which contacts are delivered, their kinds and their
 * order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "GameFixture.h"
#include "platform/Collider.h"

using namespace qm;

namespace {

using Delivered = std::tuple<uint32_t, uint32_t, Physics::Kind>;

// Every pair of colliders tested against every other, the way the overlap step worked before
// it learned to skip: which pairs touch now, kept only where a rule on either side listens.
class AllPairs {
  public:
    // Call this before the engine's own step, while the colliders still stand where that step will
    // find them.
    std::vector<Delivered> step(const std::vector<Collider*>& colliders) {
        std::vector<Physics::Box> boxes;
        for (Collider* c : colliders) boxes.push_back(Physics::boxNow(*c));
        std::set<std::pair<uint32_t, uint32_t>> now;
        std::vector<Delivered> enters, stays;
        for (size_t i = 0; i < colliders.size(); ++i)
            for (size_t j = i + 1; j < colliders.size(); ++j) {
                Collider* a = colliders[i];
                Collider* b = colliders[j];
                if (&a->gameObject() == &b->gameObject()) continue;
                const Physics::Box &p = boxes[i], &q = boxes[j];
                // The comparisons are strict, so boxes that merely share an edge, one ending at 2
                // and the other starting at 2, still go on to the exact test.
                if (p.x1 < q.x0 || q.x1 < p.x0 || p.y1 < q.y0 || q.y1 < p.y0) continue;
                if (!Physics::overlapNow(*a, *b)) continue;
                // With the lower serial first, a pair has the same key whatever order the
                // colliders are listed in; otherwise a lasting contact could look new.
                if (a->serial > b->serial) std::swap(a, b);
                bool trigger = a->isTrigger || b->isTrigger;
                Physics::Kind enter =
                    trigger ? Physics::Kind::TriggerEnter : Physics::Kind::CollisionEnter;
                // A trigger pair is remembered even if only its stay is listened to; a solid pair
                // counts only for its enter. Pairs nobody listens to are left out, which matters
                // for the final count.
                bool kept = trigger ? (listens(*a, *b, &ContactMask::triggerEnter) ||
                                       listens(*a, *b, &ContactMask::triggerStay))
                                    : listens(*a, *b, &ContactMask::collisionEnter);
                if (!kept) continue;
                now.insert({a->serial, b->serial});
                bool entered = !previous_.count({a->serial, b->serial});
                if (entered &&
                    listens(*a, *b,
                            trigger ? &ContactMask::triggerEnter : &ContactMask::collisionEnter))
                    enters.emplace_back(a->serial, b->serial, enter);
                // This does not depend on whether the pair is new: a trigger pair in its first
                // step can deliver both an enter and a stay.
                if (trigger && listens(*a, *b, &ContactMask::triggerStay))
                    stays.emplace_back(a->serial, b->serial, Physics::Kind::TriggerStay);
            }
        // Replaced whole, not added to, so a pair that parts for one step enters again when it
        // next touches.
        previous_ = now;
        std::sort(enters.begin(), enters.end());
        std::sort(stays.begin(), stays.end());
        enters.insert(enters.end(), stays.begin(), stays.end());
        return enters;
    }

    size_t kept() const { return previous_.size(); }

  private:
    // It is enough that one side's mask, for the given kind of contact, holds the tag bit of the
    // other.
    static bool listens(const Collider& a, const Collider& b, uint64_t ContactMask::*kind) {
        return (a.gameObject().contactMask().*kind & b.gameObject().tagBit()) ||
               (b.gameObject().contactMask().*kind & a.gameObject().tagBit());
    }
    std::set<std::pair<uint32_t, uint32_t>> previous_;
};

class OverlapReferenceTest : public qm::testing::GameTest {
  protected:
    std::vector<Collider*> liveColliders() {
        std::vector<Collider*> out;
        for (Collider* c : scene().findComponents<Collider>()) out.push_back(c);
        return out;
    }
    // Left in the engine's order, without sorting, so that a wrong order fails the comparison too.
    std::vector<Delivered> delivered() {
        std::vector<Delivered> out;
        for (const Physics::Contact& c : engine().physics().lastContacts())
            out.emplace_back(c.a->serial, c.b->serial, c.kind);
        return out;
    }
};

TEST_F(OverlapReferenceTest, AHeavyStepDeliversWhatAllPairsWould) {
    // The crowded late stage of the recorded heavy scenario.
    confirmedRun(1, 3);
    for (auto [key, value] : {std::pair<const char*, int>{"fujixuanze", 3},
                              {"guanka", 45},
                              {"guaiwushuliang", 2},
                              {"isbossShengcheng", 5},
                              {"zhuizongdengji", 20},
                              {"jiqiangdengji", 10},
                              {"hujiadengji", 60},
                              {"xueliangdengji", 400},
                              {"huifudengji", 200},
                              {"liliangdengji", 10},
                              {"fanshangdengji", 8},
                              {"zhujidengji", 30}})
        store.setInt(key, value);
    load();
    seconds(30);
    // Guards the scenario itself: with a thin field the comparison would prove little.
    ASSERT_GE(enemies(), 60);

    Physics& physics = engine().physics();
    AllPairs reference;
    // The fixed seed makes the same moves on every run, so a mismatch can be reproduced.
    Random jitter(11);
    // The first step only brings the reference in line with what the engine kept; every
    // later one is compared whole: enters, then stays, in pair order.
    for (int round = 0; round < 4; ++round) {
        std::vector<Delivered> expected = reference.step(liveColliders());
        physics.step();
        if (round > 0) {
            EXPECT_EQ(delivered(), expected) << "step " << round;
            EXPECT_GT(expected.size(), 5u);
        }
        // Shake the field so pairs begin and end: every enemy and shot moves a little, a few
        // of them drop out of sight.
        for (GameObject* e : luoji().tankejidi->transform().children()) {
            e->transform().translate({jitter.range(-1.5f, 1.5f), jitter.range(-1.5f, 1.5f), 0});
            // The flip works both ways, so contacts can also end and begin without any movement.
            if (jitter.range(0, 20) == 0) e->setActive(!e->activeSelf());
        }
        for (const char* tag : {"jiqiang", "xiaodao", "zidan", "fanshang"})
            for (GameObject* o : scene().findAllWithTag(tag))
                o->transform().translate({jitter.range(-1.0f, 1.0f), jitter.range(-1.0f, 1.0f), 0});
    }
    // The last shake comes after the last step, so the reference's count still describes that
    // step.
    EXPECT_EQ(physics.touchingPairs(), reference.kept());
}

}  // namespace
