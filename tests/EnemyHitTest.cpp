#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "EnemyFixture.h"

using namespace qm;
using qm::testing::EnemyTest;
using qm::testing::must;

namespace {

// What a shot or a staying area does to a tank and to a boss: one table per kind of contact,
// with the enemy as a column, so the two enemies' rules are read side by side.
enum class Enemy { Tank, Boss };

const char* name(Enemy e) {
    return e == Enemy::Tank ? "tank" : "boss";
}

class EnemyContactTest : public EnemyTest {
  protected:
    Ref<Tangke> tank_;
    Ref<Boss> boss_;

    // The enemy on the field at that stage, holding still, with no real hero to fire at it.
    glm::vec3 place(Enemy e, int stage, int school) {
        start(stage, school);
        if (e == Enemy::Tank) {
            tank_ = tank();
            luoji().isgongji = false;  // the tank holds still; contacts go on
            return tank_->transform().position();
        }
        hero({0, -14});  // an unarmed stand-in: the real hero would fire at the boss
        luoji().Updateboss(luoji().boss01wuti);
        play(1.0 / 60.0);
        boss_ = &must(Boss::_boss.get());
        return boss_->transform().position();
    }
    // Frames of 1/60 s; a tank's regeneration is held back to see damage alone (a boss never
    // heals).
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            if (tank_) tank_->huixuetime = 0;
            play(1.0 / 60.0);
        }
    }
    int64_t lost() const {
        if (tank_) return tank_->tankexueliang - tank_->tankexianyouxueliang;
        return boss_->bosszongxueliang - boss_->bossxianyouxueliang;
    }
};

struct HitCase {
    Enemy enemy;
    std::string tag;
    int school;
    int64_t loss;
};
void PrintTo(const HitCase& c, std::ostream* os) {
    *os << c.tag << " on a " << name(c.enemy) << " in school " << c.school;
}
class EnemyHitTest : public EnemyContactTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(EnemyHitTest, AHitCostsTheDamageOfItsTagInItsSchool) {
    const HitCase& c = GetParam();
    store.setInt("fanshangdengji", 1);     // 30
    store.setInt("zhuizongdengji", 2);     // 140
    store.setInt("huoyantandengji", 3);    // 54
    store.setInt("jiqiangdengji", 4);      // 28
    store.setInt("bingzhuitandengji", 6);  // 130
    GameObject* shot = touching(c.tag, place(c.enemy, c.enemy == Enemy::Tank ? 1 : 10, c.school));
    steps(3);
    scene().destroy(shot);
    steps(30);
    EXPECT_EQ(lost(), c.loss);
    // Only the turning zone turns a tank; it means nothing to a boss.
    if (c.enemy == Enemy::Tank) {
        EXPECT_EQ(tank_->cufa, c.tag == "tankecufaqi" ? 1 : 0);
    }
}

constexpr Enemy T = Enemy::Tank;
constexpr Enemy B = Enemy::Boss;

INSTANTIATE_TEST_SUITE_P(
    Tags, EnemyHitTest,
    ::testing::Values(
        HitCase{T, "xiaodao", 1, 140}, HitCase{B, "xiaodao", 1, 140}, HitCase{T, "xiaodao", 2, 0},
        HitCase{B, "xiaodao", 2, 0}, HitCase{T, "Huoyantan", 2, 54}, HitCase{B, "Huoyantan", 2, 54},
        HitCase{T, "Huoyantan", 1, 0}, HitCase{B, "Huoyantan", 1, 0}, HitCase{T, "jiqiang", 1, 28},
        HitCase{B, "jiqiang", 1, 28}, HitCase{T, "jiqiang", 2, 28}, HitCase{B, "jiqiang", 2, 28},
        HitCase{T, "Bingzhui", 1, 130}, HitCase{B, "Bingzhui", 1, 130},
        HitCase{T, "Bingzhui", 2, 130}, HitCase{B, "Bingzhui", 2, 130},
        // The reflect pulse hurts tanks in both schools and does nothing to a boss.
        HitCase{T, "fanshang", 1, 30}, HitCase{T, "fanshang", 2, 30}, HitCase{B, "fanshang", 1, 0},
        HitCase{T, "tankecufaqi", 1, 0}, HitCase{B, "tankecufaqi", 1, 0},
        // A staying area does nothing on entry; enemy shots and heroes do not hurt a tank.
        HitCase{T, "ChixuKouxue", 1, 0}, HitCase{T, "zidan", 1, 0}, HitCase{T, "Player", 1, 0}));

struct StayCase {
    Enemy enemy;
    std::string tag;
    int school, level, sources;
    int64_t loss;
};
void PrintTo(const StayCase& c, std::ostream* os) {
    *os << c.sources << " x " << c.tag << " on a " << name(c.enemy) << " in school " << c.school
        << " at level " << c.level;
}
class EnemyStayTest : public EnemyContactTest, public ::testing::WithParamInterface<StayCase> {};

TEST_P(EnemyStayTest, StayingSourcesTickOnTheEnemysOwnTimers) {
    const StayCase& c = GetParam();
    store.setInt(c.tag == "xiaodao" ? "zhuizongdengji" : "huoyantandengji", c.level);
    // Stage 40 gives a tank 4300 hit points, enough for every case.
    glm::vec3 at = place(c.enemy, c.enemy == Enemy::Tank ? 40 : 10, c.school);
    for (int i = 0; i < c.sources; ++i) touching(c.tag, at);
    // 70 frames are 57 to 59 fixed steps: two half-second ticks, three 0.32 s ticks.
    steps(70);
    EXPECT_EQ(lost(), c.loss);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, EnemyStayTest,
    ::testing::Values(
        // A burning area takes an eighth of the fireball from a tank, a sixth from a boss.
        StayCase{T, "ChixuKouxue", 2, 10, 1, 2 * (180 / 8)},
        StayCase{B, "ChixuKouxue", 2, 10, 1, 2 * (180 / 6)},
        // Two areas push the same timer twice a step.
        StayCase{T, "ChixuKouxue", 2, 10, 2, 4 * (180 / 8)},
        StayCase{T, "ChixuKouxue", 1, 10, 1, 0}, StayCase{B, "ChixuKouxue", 1, 10, 1, 0},
        // From knife level 40 a staying knife adds a quarter every 0.3 s.
        StayCase{T, "xiaodao", 1, 40, 1, 900 + 3 * (900 / 4)},
        StayCase{B, "xiaodao", 1, 40, 1, 900 + 3 * (900 / 4)},
        StayCase{T, "xiaodao", 1, 39, 1, 880}, StayCase{B, "xiaodao", 1, 39, 1, 880},
        StayCase{T, "xiaodao", 2, 40, 1, 0}, StayCase{B, "xiaodao", 2, 40, 1, 0}));

}  // namespace
