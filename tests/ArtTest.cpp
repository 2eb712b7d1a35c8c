#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EnemyFixture.h"
#include "GameFixture.h"
#include "game/Art.h"
#include "hero/PlayFashe.h"
#include "hero/PlayZidan.h"
#include "platform/Collider.h"
#include "platform/Color.h"
#include "platform/Sprite.h"
#include "render/ArtBook.h"
#include "render/ArtCanvas.h"

using namespace qm;

namespace {

// Every picture draws something (the faintest glow included), and pictures given room past their
// sprite keep inside their cell: an edge that is cut off shows as a hard line on screen.
TEST(ArtBookTest, EveryPictureDrawsInsideItsCell) {
    for (int a = static_cast<int>(Art::Road); a < static_cast<int>(Art::Count); ++a) {
        Art art = static_cast<Art>(a);
        const ArtBook::Look& look = ArtBook::look(art);
        for (int frame = 0; frame < look.frames; ++frame) {
            ArtCanvas c = ArtBook::paint(art, frame);
            int covered = 0, rim = 0;
            for (int y = 0; y < c.height(); ++y)
                for (int x = 0; x < c.width(); ++x) {
                    float alpha = c.at(x, y).a;
                    covered += alpha > 0.15f;
                    bool edge = x == 0 || y == 0 || x == c.width() - 1 || y == c.height() - 1;
                    rim += edge && alpha > 0.5f;
                }
            EXPECT_GT(covered, c.width() * c.height() / 50) << "art " << a << " frame " << frame;
            if (look.pad.x > 1.02f && look.pad.y > 1.02f) {
                EXPECT_EQ(rim, 0) << "art " << a << " frame " << frame;
            }
        }
    }
}

TEST(ArtCanvasTest, AShapeFillsInsideItsOutlineAndNothingBeyond) {
    ArtCanvas c(40, 40, glm::vec2(1.0f));
    ArtCanvas::Paint p;
    p.fill = glm::vec4(1, 0, 0, 1);
    p.line = glm::vec4(0, 0, 1, 1);
    p.width = 0.05f;
    c.circle(glm::vec2(0), 0.4f, p);
    glm::vec4 centre = c.at(20, 20), edge = c.at(20 + 16, 20), corner = c.at(1, 1);
    EXPECT_GT(centre.r, 0.99f);
    EXPECT_LT(centre.b, 0.01f);
    EXPECT_GT(edge.b, 0.6f);  // the outline sits on the edge
    EXPECT_EQ(corner.a, 0.0f);
}

// What the difficulty does to the drawn ground: each tint is plain to see, yet the enemy's
// red and the hero's blue stand out on every one.
TEST(ArtBookTest, TheDifficultyTintShowsWithoutSwallowingTheUnits) {
    auto grass = [](glm::vec4 tint) {
        std::vector<Uint32> argb;
        ArtBook::paintGround(argb, 54, 96, 54.0f / 720.0f, tint);  // one pixel a unit
        Uint32 p = argb[static_cast<size_t>(48 * 54 + 27)];        // the middle of the battle
        return glm::vec3(static_cast<float>((p >> 16) & 0xFF), static_cast<float>((p >> 8) & 0xFF),
                         static_cast<float>(p & 0xFF)) /
               255.0f;
    };
    glm::vec3 plain = grass(glm::vec4(1));
    const glm::vec4 tints[3] = {{0, 1, 0, 1}, {0, 0, 1, 1}, {1, 0, 0, 1}};
    const glm::vec3 enemy(0xb8 / 255.0f, 0x42 / 255.0f, 0x3c / 255.0f);
    const glm::vec3 hero(0x3c / 255.0f, 0x78 / 255.0f, 0xd8 / 255.0f);
    glm::vec3 seen[3];
    for (int i = 0; i < 3; ++i) {
        seen[i] = grass(tints[i]);
        glm::vec3 shift = seen[i] - plain;
        int strongest = static_cast<int>(std::max_element(&shift.x, &shift.x + 3) - &shift.x);
        EXPECT_EQ(strongest, i == 0 ? 1 : (i == 1 ? 2 : 0)) << "difficulty " << i + 1;
        EXPECT_GT(glm::length(seen[i] - enemy), 0.25f) << "difficulty " << i + 1;
        EXPECT_GT(glm::length(seen[i] - hero), 0.25f) << "difficulty " << i + 1;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) EXPECT_GT(glm::length(seen[i] - seen[j]), 0.1f);
}

// The average colour of a picture where it is drawn solid.
glm::vec3 meanColour(Art art) {
    ArtCanvas c = ArtBook::paint(art, 0);
    glm::vec3 sum(0.0f);
    float n = 0;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            glm::vec4 p = c.at(x, y);
            if (p.a > 0.5f) {
                sum += glm::vec3(p) / p.a;
                n += 1;
            }
        }
    return n > 0 ? sum / n : glm::vec3(0.0f);
}

// A glance tells one band of stages from another: every band's tank differs plainly from
// every other band's over a quarter of its picture at least (colour and build together), and
// every boss is drawn in a colour far from the crowd it comes with (boss k with the band of
// stage 10k) and from the heroes' blue.
TEST(ArtBookTest, EveryBandOfTanksAndEveryBossReadsApart) {
    for (int i = 0; i < kTankTiers; ++i) {
        ArtCanvas a = ArtBook::paint(tankHullOf(i), 0);
        for (int j = i + 1; j < kTankTiers; ++j) {
            ArtCanvas b = ArtBook::paint(tankHullOf(j), 0);
            ASSERT_EQ(a.width(), b.width());
            ASSERT_EQ(a.height(), b.height());
            int differ = 0, drawn = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    glm::vec4 p = a.at(x, y), q = b.at(x, y);
                    if (p.a < 0.5f && q.a < 0.5f) continue;
                    ++drawn;
                    differ += glm::length(p - q) > 0.3f;
                }
            EXPECT_GT(static_cast<float>(differ), 0.25f * static_cast<float>(drawn))
                << "bands " << i << " and " << j;
        }
    }
    const glm::vec3 hero = meanColour(Art::HeroHull);
    for (int k = 1; k <= 9; ++k) {
        glm::vec3 boss = meanColour(static_cast<Art>(static_cast<int>(Art::Boss1) + k - 1));
        EXPECT_GT(glm::length(boss - meanColour(tankHullOf(tankTierOf(10 * k)))), 0.15f)
            << "boss " << k;
        EXPECT_GT(glm::length(boss - hero), 0.15f) << "boss " << k;
    }
}

// Enemy shots are bright with a dark rim, so they read on the grass, the earth and every
// difficulty's tint: each has near-white light in it and an opaque dark edge round it.
TEST(ArtBookTest, EnemyShotsAreBrightWithADarkRim) {
    for (Art art : {Art::TankShell, Art::BossShell}) {
        ArtCanvas c = ArtBook::paint(art, 0);
        float brightest = 0, darkest = 1;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                glm::vec4 p = c.at(x, y);
                if (p.a < 0.85f) continue;
                glm::vec3 q = glm::vec3(p) / p.a;
                float light = 0.3f * q.r + 0.59f * q.g + 0.11f * q.b;
                brightest = std::max(brightest, light);
                darkest = std::min(darkest, light);
            }
        EXPECT_GT(brightest, 0.9f) << static_cast<int>(art);
        EXPECT_LT(darkest, 0.2f) << static_cast<int>(art);
    }
}

// The knife's level scales every physical shot: at every scale its rules give, each shot
// is drawn smaller than a wall across the field and hits no wider than it is drawn.
class ShotSizeTest : public qm::testing::GameTest {};

TEST_F(ShotSizeTest, PhysicalShotsStayShotsAtEveryScale) {
    confirmedRun(1);
    load();
    auto* gun = luoji().playchushengdi->transform().child(0)->getComponentInChildren<PlayFashe>();
    ASSERT_NE(gun, nullptr);
    struct Scale {
        int level;
        float own, trail;
    };
    std::vector<Scale> scales{{0, 1, 1}};
    for (int level = 1; level <= 45; ++level) {
        float lv = static_cast<float>(level);
        if (level <= 9)
            scales.push_back({level, lv + 6.0f, lv + 1.0f});
        else if (level <= 19)
            scales.push_back({level, 16, 11});
        else if (level <= 39)
            scales.push_back({level, lv - 4.0f, lv - 9.0f});
        else
            scales.push_back({level, 36, 31});
    }
    const float kLongest = 54.0f / 4.0f;  // a quarter of the field's width
    for (const Prefab* shot : {&gun->zhujizidanwuti, &gun->jiqangZidan}) {
        for (const Scale& s : scales) {
            GameObject* o = scene().instantiate(*shot, glm::vec3(0), glm::quat(1, 0, 0, 0));
            ASSERT_NE(o, nullptr);
            o->transform().localScale = glm::vec3(s.own);
            if (auto* rule = o->getComponent<PlayZidan>())
                if (GameObject* trail = rule->zhuizongwuqilizi.get())
                    trail->transform().localScale = glm::vec3(s.trail);
            float reach = 0.0f;
            std::vector<GameObject*> parts{o};
            for (size_t i = 0; i < parts.size(); ++i)
                for (GameObject* c : parts[i]->transform().children()) parts.push_back(c);
            for (GameObject* p : parts)
                if (const Sprite* sprite = p->getComponent<Sprite>()) {
                    glm::vec2 drawn = ArtBook::drawnSize(*sprite) * ArtBook::look(sprite->art).pad;
                    EXPECT_LE(std::max(drawn.x, drawn.y), kLongest)
                        << o->name() << "/" << p->name() << " at knife level " << s.level;
                    EXPECT_LE(drawn.x * drawn.y, 40.0f)
                        << o->name() << "/" << p->name() << " at knife level " << s.level;
                    reach = std::max(reach, 0.5f * std::max(drawn.x, drawn.y));
                }
            for (auto& c : o->components())
                if (auto* body = dynamic_cast<Collider*>(c.get()); body && body->isTrigger) {
                    EXPECT_LE(body->radius * s.own, reach * 1.25f)
                        << o->name() << " at knife level " << s.level;
                }
            scene().destroy(o);
            frames(1);
        }
    }
}

}  // namespace
