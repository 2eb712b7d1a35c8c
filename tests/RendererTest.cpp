#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <glm/gtc/quaternion.hpp>

#include "EngineFixture.h"
#include "Must.h"
#include "game/Art.h"
#include "game/SceneKit.h"
#include "platform/Engine.h"
#include "platform/Screen.h"
#include "render/DrawList.h"
#include "render/FontSearch.h"
#include "render/Renderer.h"
#include "render/TextCache.h"

using namespace qm;

namespace {

// A scene built by the test on its own engine.
class DrawTest : public EngineFixture {
  protected:
    void SetUp() override {}
    Scene& build(std::function<void(Scene&)> builder) { return load("Draw", std::move(builder)); }
};

std::vector<std::string> names(const std::vector<const Sprite*>& sprites) {
    std::vector<std::string> out;
    for (const Sprite* s : sprites) out.push_back(s->gameObject().name());
    return out;
}

TEST_F(DrawTest, TheWorldDrawsByOrderThenSceneOrderAndTheCanvasAboveIt) {
    Scene& scene = build([](Scene& s) {
        kit::sprite(*kit::object(s, nullptr, "a", {0, 0}), Sprite::Shape::Rect, {1, 1},
                    glm::vec4(1), 5);
        kit::sprite(*kit::object(s, nullptr, "b", {0, 0}), Sprite::Shape::Rect, {1, 1},
                    glm::vec4(1), 0);
        GameObject* hidden = kit::object(s, nullptr, "hidden", {0, 0});
        kit::sprite(*hidden, Sprite::Shape::Rect, {1, 1}, glm::vec4(1), 0);
        hidden->setActive(false);
        GameObject* canvas = kit::object(s, nullptr, "Canvas", {0, 0});
        canvas->addComponent<Canvas>();
        GameObject* panel = kit::panel(s, canvas, "panel", {0, 0}, {20, 20}, glm::vec4(1), true);
        // A marker inside a panel must stay above the panel, whatever its order says.
        kit::sprite(*kit::object(s, panel, "marker", {0, 0}), Sprite::Shape::Diamond, {2, 2},
                    glm::vec4(1), -500);
        kit::label(s, panel, "text", {0, 0}, {10, 2}, 1.6f, "x");
        GameObject* boss = kit::object(s, nullptr, "boss", {0, 28});
        kit::sprite(*boss, Sprite::Shape::Circle, {6, 6}, glm::vec4(1), 1);
        kit::image(s, boss, "bar", {0, 32}, {6, 1}, glm::vec4(1), true);
        kit::sprite(*kit::object(s, nullptr, "d", {0, 0}), Sprite::Shape::Rect, {1, 1},
                    glm::vec4(1), 0);
    });
    EXPECT_EQ(names(DrawList::world(scene)), (std::vector<std::string>{"b", "d", "boss", "a"}));
    std::vector<std::string> overlay;
    for (const DrawList::Item& item : DrawList::overlay(scene))
        overlay.push_back(
            (item.sprite ? "sprite " : "widget ") +
            (item.sprite ? item.sprite->gameObject() : item.widget->gameObject()).name());
    // A bar on a world object is UI too, drawn under the canvas so panels cover it; the
    // boss's own sprite is not UI.
    EXPECT_EQ(overlay, (std::vector<std::string>{"widget bar", "widget panel", "sprite marker",
                                                 "widget text"}));
}

// The walk works out where each object stands on its way down the tree; the drawing places
// every sprite there, so it must be exactly where the object's own world views put it, through
// turned, scaled and mirrored parents alike. Each widget comes with the kind it is drawn as.
TEST_F(DrawTest, TheGatheredListsPlaceEverySpriteWhereItsTransformSaysAndKnowEachWidget) {
    Scene& scene = build([](Scene& s) {
        GameObject* base = kit::object(s, nullptr, "base", {3.5f, -2.25f});
        base->transform().localRotation = glm::angleAxis(0.7f, glm::vec3(0, 0, 1));
        base->transform().localScale = glm::vec3(1.5f, -0.75f, 1.0f);
        GameObject* arm = kit::object(s, base, "arm", {1.25f, 4.0f});
        arm->transform().localPosition = glm::vec3(1.25f, 4.0f, 0.5f);
        arm->transform().localRotation = glm::angleAxis(-2.1f, glm::vec3(0, 0, 1));
        arm->transform().localScale = glm::vec3(0.3f, 2.0f, 1.0f);
        GameObject* tip = kit::object(s, arm, "tip", {0, 0});
        tip->transform().localPosition = glm::vec3(-0.4f, 0.9f, 0.0f);
        for (GameObject* o : {base, arm, tip})
            kit::sprite(*o, Sprite::Shape::Rect, {1, 1}, glm::vec4(1), 0);
        kit::label(s, arm, "number", {0, 0}, {4, 2}, 1.6f, "-10");
        GameObject* canvas = kit::object(s, nullptr, "Canvas", {0, 0});
        canvas->addComponent<Canvas>();
        kit::image(s, canvas, "bar", {0, 10}, {6, 1}, glm::vec4(1), true);
        kit::object(s, canvas, "go", {0, -10})->addComponent<Button>();
    });
    DrawList list;
    list.gather(scene);
    ASSERT_EQ(list.worldSprites().size(), 3u);
    for (const DrawList::Placed& p : list.worldSprites()) {
        const Transform& t = p.sprite->gameObject().transform();
        SCOPED_TRACE(p.sprite->gameObject().name());
        EXPECT_EQ(p.pose.position, t.position());
        EXPECT_EQ(p.pose.rotation, t.rotation());
        EXPECT_EQ(p.pose.scale, t.lossyScale());
    }
    std::vector<std::string> kinds;
    for (const DrawList::Item& item : list.overlayItems()) {
        ASSERT_NE(item.widget, nullptr);
        const Widget& w = *item.widget;
        const char* kind = dynamic_cast<const Label*>(&w)    ? "label"
                           : dynamic_cast<const Image*>(&w)  ? "image"
                           : dynamic_cast<const Button*>(&w) ? "button"
                                                             : "other";
        const char* told = item.kind == DrawList::WidgetKind::Label    ? "label"
                           : item.kind == DrawList::WidgetKind::Image  ? "image"
                           : item.kind == DrawList::WidgetKind::Button ? "button"
                                                                       : "other";
        EXPECT_STREQ(told, kind) << w.gameObject().name();
        EXPECT_EQ(item.pose.position, w.gameObject().transform().position());
        kinds.push_back(std::string(kind) + " " + w.gameObject().name());
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"label number", "image bar", "button go"}));
    // Gathered again after a change, the lists follow it and keep nothing from before.
    qm::testing::must(scene.find("arm")).transform().localPosition.x += 2.0f;
    list.gather(scene);
    ASSERT_EQ(list.worldSprites().size(), 3u);
    for (const DrawList::Placed& p : list.worldSprites())
        EXPECT_EQ(p.pose.position, p.sprite->gameObject().transform().position());
}

// Draws into a picture in memory, as screenshots do.
class PixelTest : public DrawTest {
  protected:
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface{nullptr, SDL_FreeSurface};

    // Draws the scene `times` frames running on one renderer; `between` runs before each
    // frame after the first, and every frame's stats are kept.
    void draw(int width, int height, int times = 1, std::function<void()> between = {},
              const char* warning = nullptr) {
        std::vector<FontFace> font = findFonts().faces;
        ASSERT_FALSE(font.empty()) << "the game's font is not installed";
        surface.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888));
        ASSERT_TRUE(surface);
        SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface.get());
        ASSERT_TRUE(sdl);
        stats.clear();
        {
            TextCache text(sdl, font);
            ASSERT_EQ(text.error(), "");
            Renderer renderer(sdl, text);
            for (int i = 0; i < times; ++i) {
                if (i > 0 && between) between();
                renderer.draw(engine.scene(), Renderer::Pointer{});
                if (warning) renderer.drawWarning(warning);
                SDL_RenderPresent(sdl);
                stats.push_back(renderer.stats());
            }
        }
        SDL_DestroyRenderer(sdl);
    }
    std::vector<Renderer::Stats> stats;
    glm::ivec3 pixel(int x, int y) const {
        auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
        Uint8 r, g, b;
        SDL_GetRGB(value, surface->format, &r, &g, &b);
        return glm::ivec3(r, g, b);
    }
    // The pixel at a world point of a 720 x 1280 picture.
    glm::ivec3 at(glm::vec2 world) const {
        glm::vec2 c = screen::toCanvas(glm::vec3(world, 0));
        return pixel(static_cast<int>(c.x), static_cast<int>(c.y));
    }
};

bool near(glm::ivec3 a, glm::ivec3 b) {
    return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::ivec3(2)));
}

TEST_F(PixelTest, ShapesTurnWithTheirObjectAndTheMaterialTintsTheirOwnColour) {
    build([](Scene& s) {
        Sprite* ground = kit::sprite(*kit::object(s, nullptr, "ground", {0, 0}),
                                     Sprite::Shape::Rect, {54, 96}, glm::vec4(0, 1, 0, 1), -100);
        ground->baseColor = glm::vec4(0.5f, 0.5f, 0.5f, 1.0f);
        GameObject* bar = kit::object(s, nullptr, "bar", {0, 0});
        kit::sprite(*bar, Sprite::Shape::Rect, {20, 2}, glm::vec4(1, 0, 0, 1), 0);
        bar->transform().setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    });
    draw(720, 1280);
    EXPECT_TRUE(near(at({20, 30}), {0, 128, 0})) << at({20, 30}).g;
    EXPECT_TRUE(near(at({0, 8}), {255, 0, 0}));  // turned upright
    EXPECT_TRUE(near(at({8, 0}), {0, 128, 0}));  // no longer lying across
}

struct ShapeCase {
    const char* name;
    Sprite::Shape shape;
    glm::vec2 inside, outside;  // on a 10 x 10 sprite at the origin
};
class ShapeTest : public PixelTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeTest, EachShapeCoversItsOwnOutline) {
    const ShapeCase& c = GetParam();
    build([&c](Scene& s) {
        kit::sprite(*kit::object(s, nullptr, "ground", {0, 0}), Sprite::Shape::Rect, {54, 96},
                    glm::vec4(0, 0, 0, 1), -100);
        kit::sprite(*kit::object(s, nullptr, "shape", {0, 0}), c.shape, {10, 10}, glm::vec4(1));
    });
    draw(720, 1280);
    EXPECT_TRUE(near(at(c.inside), {255, 255, 255})) << c.name;
    EXPECT_TRUE(near(at(c.outside), {0, 0, 0})) << c.name;
}

// The outside points lie within the bounding square: a shape drawn as its box fails.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeTest,
    ::testing::Values(ShapeCase{"Rect", Sprite::Shape::Rect, {4, 4}, {6, 0}},
                      ShapeCase{"Circle", Sprite::Shape::Circle, {0, 4.5f}, {4, 4}},
                      ShapeCase{"Triangle", Sprite::Shape::Triangle, {0, 4}, {3.5f, 4}},
                      ShapeCase{"Diamond", Sprite::Shape::Diamond, {0, 4}, {3, 3}},
                      ShapeCase{"Star", Sprite::Shape::Star, {0, 4}, {0, -4}},
                      ShapeCase{"Ring", Sprite::Shape::Ring, {0, 4.3f}, {0, 0}},
                      ShapeCase{"RoundRect", Sprite::Shape::RoundRect, {0, 4.5f}, {4.8f, 4.8f}}),
    [](const ::testing::TestParamInfo<ShapeCase>& tp) { return std::string(tp.param.name); });

TEST_F(PixelTest, ANegativeScaleMirrorsAlongItsOwnAxis) {
    build([](Scene& s) {
        kit::sprite(*kit::object(s, nullptr, "ground", {0, 0}), Sprite::Shape::Rect, {54, 96},
                    glm::vec4(0, 0, 0, 1), -100);
        GameObject* down = kit::object(s, nullptr, "down", {0, 10});
        kit::sprite(*down, Sprite::Shape::Triangle, {10, 10}, glm::vec4(1));
        down->transform().localScale = glm::vec3(1, -1, 1);
        GameObject* across = kit::object(s, nullptr, "across", {0, -10});
        kit::sprite(*across, Sprite::Shape::Triangle, {10, 10}, glm::vec4(1))->flipX = true;
        across->transform().localScale = glm::vec3(-1, 1, 1);  // mirrored twice: as drawn
    });
    draw(720, 1280);
    EXPECT_TRUE(near(at({0, 6}), {255, 255, 255}));  // the point now at the bottom
    EXPECT_TRUE(near(at({3.5f, 14}), {255, 255, 255}));
    EXPECT_TRUE(near(at({3.5f, 6}), {0, 0, 0}));
    EXPECT_TRUE(near(at({0, -6}), {255, 255, 255}));
    EXPECT_TRUE(near(at({3.5f, -6}), {0, 0, 0}));
}

TEST_F(PixelTest, ABarShowsItsFillFromTheLeftAndTextStaysInItsBox) {
    build([](Scene& s) {
        kit::sprite(*kit::object(s, nullptr, "ground", {0, 0}), Sprite::Shape::Rect, {54, 96},
                    glm::vec4(0, 0, 0, 1), -100);
        GameObject* canvas = kit::object(s, nullptr, "Canvas", {0, 0});
        canvas->addComponent<Canvas>();
        kit::image(s, canvas, "bar", {0, -20}, {20, 2}, glm::vec4(0, 0, 1, 1), true)
            ->setFillAmount(0.5f);
        kit::label(s, canvas, "text", {0, 20}, {20, 4}, 3.0f, "金币");
    });
    draw(720, 1280);
    EXPECT_TRUE(near(at({-9, -20}), {0, 0, 255}));
    EXPECT_TRUE(near(at({-1, -20}), {0, 0, 255}));
    EXPECT_TRUE(near(at({1, -20}), {0, 0, 0}));
    EXPECT_TRUE(near(at({9, -20}), {0, 0, 0}));
    int inside = 0, outside = 0;
    for (float x = -14; x <= 14; x += 0.1f)
        for (float y = 16; y <= 24; y += 0.1f) {
            bool lit = at({x, y}) != glm::ivec3(0);
            bool inBox = std::abs(x) < 10 && std::abs(y - 20) < 2;
            (inBox ? inside : outside) += lit;
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

// The red band while saving fails: its words are their own glyphs, set like every text, so
// the same white pixels come out whatever else the text pages hold, centred in the band and
// as large as the words.
TEST_F(PixelTest, TheSaveWarningShowsItsOwnWordsOverAnyScene) {
    // The band as the canvas has it, at 720 x 1280.
    const int x0 = 16, y0 = 114, w = 720 - 32, h = 52;
    auto words = [&] {
        std::vector<bool> white;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                white.push_back(glm::all(glm::greaterThan(pixel(x, y), glm::ivec3(200))));
        return white;
    };
    // First over a scene whose labels fill the text pages with other words.
    build([](Scene& s) {
        GameObject* canvas = kit::object(s, nullptr, "Canvas", {0, 0});
        canvas->addComponent<Canvas>();
        for (int i = 0; i < 24; ++i)
            kit::label(
                s, canvas, "text" + std::to_string(i), {0, -40.0f + 3.0f * static_cast<float>(i)},
                {40, 3}, 2.0f,
                "第" + std::to_string(i) + "行：金币不够了！游戏币 " + std::to_string(i * 37));
    });
    draw(720, 1280, 1, {}, kSaveFailedWarning);
    const std::vector<bool> overLabels = words();
    build([](Scene&) {});
    draw(720, 1280, 1, {}, kSaveFailedWarning);
    const std::vector<bool> alone = words();
    EXPECT_TRUE(overLabels == alone) << "the band's words change with what else was drawn";
    int left = w, right = -1, top = h, bottom = -1, lit = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (alone[static_cast<size_t>(y * w + x)]) {
                ++lit;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GT(lit, 500) << "the band shows no words";
    // Sixteen characters at a 28-pixel line: most of the band's width, in its middle.
    EXPECT_GT(right - left, 300);
    EXPECT_LT(std::abs((left + right) / 2 - w / 2), 6);
    EXPECT_GT(bottom - top, 16);
    EXPECT_LT(std::abs((top + bottom) / 2 - h / 2), 6);
    // The band itself is red around the words.
    EXPECT_TRUE(near(pixel(x0 + 6, y0 + h / 2), pixel(x0 + w - 6, y0 + h / 2)));
    EXPECT_GT(pixel(x0 + 6, y0 + h / 2).r, 150);
    EXPECT_LT(pixel(x0 + 6, y0 + h / 2).g, 60);
}

// Damage numbers over a crowd: a floating text mostly under a newer one is left out, one
// that only touches it or stands apart is drawn.
TEST_F(PixelTest, AFloatingTextUnderANewerOneIsLeftOut) {
    build([](Scene& s) {
        kit::sprite(*kit::object(s, nullptr, "ground", {0, 0}), Sprite::Shape::Rect, {54, 96},
                    glm::vec4(0, 0, 0, 1), -100);
        const glm::vec4 red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
        kit::label(s, nullptr, "older", {0, 0}, {12, 3}, 2.0f, "-8888")->color = red;
        kit::label(s, nullptr, "apart", {0, 20}, {12, 3}, 2.0f, "-8888")->color = red;
        kit::label(s, nullptr, "touching", {0, -21.8f}, {12, 3}, 2.0f, "-8888")->color = blue;
        kit::label(s, nullptr, "newer", {0.4f, 0.5f}, {12, 3}, 2.0f, "-7777")->color = green;
        kit::label(s, nullptr, "newest", {0, -20}, {12, 3}, 2.0f, "-7777")->color = green;
        GameObject* canvas = kit::object(s, nullptr, "Canvas", {0, 0});
        canvas->addComponent<Canvas>();
    });
    draw(720, 1280);
    auto count = [&](float y, glm::ivec3 colour) {
        int n = 0;
        for (float x = -7; x <= 7; x += 0.1f)
            for (float dy = -2.5f; dy <= 2.5f; dy += 0.1f) {
                glm::ivec3 p = at({x, y + dy});
                int own = p.x * colour.x + p.y * colour.y + p.z * colour.z;
                n += own > 150 && p.x + p.y + p.z - own < 100;
            }
        return n;
    };
    EXPECT_EQ(count(0, {1, 0, 0}), 0) << "the older number shows under the newer one";
    EXPECT_GT(count(0, {0, 1, 0}), 50);
    EXPECT_GT(count(20, {1, 0, 0}), 50);
    EXPECT_GT(count(-22, {0, 0, 1}), 20) << "a number that only touches another was left out";
    EXPECT_GT(count(-20, {0, 1, 0}), 50);
}

TEST_F(PixelTest, AWideOutputShowsTheCanvasCentredBetweenBars) {
    build([](Scene& s) {
        kit::sprite(*kit::object(s, nullptr, "ground", {0, 0}), Sprite::Shape::Rect, {54, 96},
                    glm::vec4(1, 1, 1, 1), -100);
        // Past the camera's edge: it must not spill into the bars.
        kit::sprite(*kit::object(s, nullptr, "wide", {0, 0}), Sprite::Shape::Rect, {200, 2},
                    glm::vec4(1, 0, 0, 1));
    });
    draw(1440, 1280);
    glm::ivec3 bar = pixel(100, 640);
    EXPECT_LT(bar.r + bar.g + bar.b, 60);
    EXPECT_EQ(pixel(1340, 640), bar);
    EXPECT_TRUE(near(pixel(362, 200), {255, 255, 255}));
    EXPECT_TRUE(near(pixel(1077, 200), {255, 255, 255}));
    EXPECT_TRUE(near(pixel(720, 640), {255, 0, 0}));
}

GameObject* pictured(Scene& s, const char* name, Art art, glm::vec2 at, glm::vec2 size,
                     glm::vec4 colour = glm::vec4(1)) {
    GameObject* o = kit::object(s, nullptr, name, at);
    kit::picture(*o, art, size)->color = colour;
    return o;
}

TEST_F(PixelTest, ShotsStayOnTheBattlefieldWhileTheEconomyDrawsBelowIt) {
    build([](Scene& s) {
        kit::sprite(*kit::object(s, nullptr, "ground", {0, 0}), Sprite::Shape::Rect, {54, 96},
                    glm::vec4(0, 0, 0, 1), -100);
        // One wide flat shot across each band, and a cart in the economy.
        for (float y : {44.0f, 10.0f, -30.0f})
            pictured(s, "shot", Art::Bar, {0, y}, {40, 2}, glm::vec4(1, 0, 0, 1));
        pictured(s, "cart", Art::CartFull, {20, -34}, {4, 3});
    });
    draw(720, 1280);
    EXPECT_TRUE(near(at({0, 10}), {255, 0, 0}));
    EXPECT_TRUE(near(at({0, 44}), {0, 0, 0}));   // the heads-up band stays clear
    EXPECT_TRUE(near(at({0, -30}), {0, 0, 0}));  // so do the economy's controls
    EXPECT_FALSE(near(at({20, -34}), {0, 0, 0}));
}

TEST_F(PixelTest, UprightPicturesGoOutTogetherAndTheStillGroundIsDrawnOnce) {
    GameObject* tree = nullptr;
    build([&tree](Scene& s) {
        Sprite* ground =
            kit::picture(*kit::object(s, nullptr, "ground", {0, 0}), Art::Field, {54, 96}, -100);
        ground->still = true;
        tree = pictured(s, "tree", Art::TreePine, {-10, 20}, {3, 3});
        qm::testing::must(tree->getComponent<Sprite>()).still = true;
        for (int i = 0; i < 40; ++i)
            pictured(s, "coin", Art::Bar, {-20.0f + static_cast<float>(i), 0}, {0.5f, 0.5f});
    });
    draw(720, 1280, 3, [&] {
        if (stats.size() == 2) tree->transform().setPosition(glm::vec3(5, 20, 0));
    });
    ASSERT_EQ(stats.size(), 3u);
    EXPECT_EQ(stats[0].groundPaints, 1);
    EXPECT_EQ(stats[1].groundPaints, 0);  // nothing on it moved
    EXPECT_EQ(stats[2].groundPaints, 1);  // the tree did
    // In a steady frame: the forty pictures, two triangles each, in one batch after the
    // ground's copy.
    EXPECT_EQ(stats[1].triangles, 80);
    EXPECT_LE(stats[1].drawCalls, 2);
    EXPECT_FALSE(near(at({5, 20}), at({-10, 20})));  // the tree shows where it went
}

TEST_F(DrawTest, TheDigestChangesWithWhatAFrameShowsAndOnlyThen) {
    GameObject* unit = nullptr;
    Label* text = nullptr;
    Scene& scene = build([&](Scene& s) {
        unit = pictured(s, "unit", Art::TankHull, {0, 0}, {2, 2});
        GameObject* canvas = kit::object(s, nullptr, "Canvas", {0, 0});
        canvas->addComponent<Canvas>();
        text = kit::label(s, canvas, "text", {0, 20}, {10, 2}, 1.6f, "1");
    });
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 72, 128, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_TRUE(sdl);
    {
        std::vector<FontFace> font = findFonts().faces;
        ASSERT_FALSE(font.empty());
        TextCache cache(sdl, font);
        Renderer renderer(sdl, cache);
        auto digest = [&] { return renderer.digest(&scene, Renderer::Pointer{}); };
        std::uint64_t first = digest();
        EXPECT_EQ(digest(), first);
        unit->transform().setPosition(glm::vec3(1, 0, 0));
        std::uint64_t moved = digest();
        EXPECT_NE(moved, first);
        text->text = "2";
        EXPECT_NE(digest(), moved);
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}

// The band that says saving fails shows its own text, set across the band, and nothing else
// of the page the text lies on (other texts share it).
TEST_F(PixelTest, TheSaveWarningShowsItsTextAcrossTheBand) {
    build([](Scene& s) {
        GameObject* canvas = kit::object(s, nullptr, "Canvas", {0, 0});
        canvas->addComponent<Canvas>();
        for (int i = 0; i < 6; ++i)
            kit::label(s, canvas, "text" + std::to_string(i),
                       {0, -30.0f + 4.0f * static_cast<float>(i)}, {40, 3}, 2.5f,
                       "金币:" + std::to_string(1000 * i));
    });
    std::vector<FontFace> font = findFonts().faces;
    ASSERT_FALSE(font.empty());
    surface.reset(SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGB888));
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface.get());
    ASSERT_TRUE(sdl);
    float textWidth = 0;
    {
        TextCache text(sdl, font);
        Renderer renderer(sdl, text);
        renderer.draw(engine.scene(), Renderer::Pointer{});
        renderer.drawWarning(kSaveFailedWarning);
        SDL_RenderPresent(sdl);
        textWidth = text.measure(kSaveFailedWarning, 28.0f);
    }
    SDL_DestroyRenderer(sdl);
    // The band: 16..704 wide, 114..166 high on the 720 x 1280 canvas. Its text is white.
    int left = 720, right = -1;
    for (int y = 116; y < 164; ++y)
        for (int x = 20; x < 700; ++x)
            if (glm::all(glm::greaterThan(pixel(x, y), glm::ivec3(200)))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, left) << "no text in the band";
    EXPECT_GT(static_cast<float>(right - left), 0.8f * textWidth);
    EXPECT_LT(static_cast<float>(right - left), 1.05f * textWidth);
    // Centred in the band.
    EXPECT_NEAR(static_cast<float>(left + right) * 0.5f, 360.0f, 8.0f);
}

// Texts share pages; once every page is full the one drawn least lately is taken over, with
// its old texts still on it (clearing a page would send a whole page to the screen mid-game).
// A text set there must not show any of them at its edges: it brings its own clear frame.
TEST(TextCacheTest, ATextOnAPageTakenOverShowsNothingOfTheTextsBefore) {
    std::vector<FontFace> font = findFonts().faces;
    ASSERT_FALSE(font.empty()) << "the game's font is not installed";
    const int page = 1024;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, page, page, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_TRUE(sdl);
    {
        TextCache cache(sdl, font);
        ASSERT_EQ(cache.error(), "");
        // Solid blobs (a thick outline alone) fill page after page until one is taken over:
        // its first cell is filled again.
        std::vector<SDL_Texture*> pages;
        TextCache::Rendered big;
        for (int i = 10;; ++i) {
            ASSERT_LT(i, 400) << "no page was taken over";
            big = cache.render(std::to_string(i), 200.0f, 30);
            cache.endFrame();
            ASSERT_TRUE(big.texture);
            bool first = big.uv.x * page < 2 && big.uv.y * page < 2;
            if (first && std::count(pages.begin(), pages.end(), big.texture)) break;
            if (first) pages.push_back(big.texture);
        }
        // The page as it shows now, and again with a text set right beside the first blob,
        // where the blobs of the page's old life still lie.
        auto shot = [&](SDL_Texture* texture) {
            SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
            SDL_RenderClear(sdl);
            SDL_Rect all{0, 0, page, page};
            SDL_RenderCopy(sdl, texture, nullptr, &all);
            SDL_RenderPresent(sdl);
            std::vector<bool> lit(static_cast<size_t>(page) * page);
            for (int y = 0; y < page; ++y)
                for (int x = 0; x < page; ++x) {
                    Uint32 v =
                        static_cast<const Uint32*>(surface->pixels)[y * surface->pitch / 4 + x];
                    Uint8 r, g, b;
                    SDL_GetRGB(v, surface->format, &r, &g, &b);
                    lit[static_cast<size_t>(y) * page + static_cast<size_t>(x)] = r + g + b > 0;
                }
            return lit;
        };
        std::vector<bool> before = shot(big.texture);
        TextCache::Rendered next = cache.render("1", 200.0f);
        ASSERT_EQ(next.texture, big.texture);
        std::vector<bool> after = shot(next.texture);
        SDL_Rect at{static_cast<int>(std::lround(next.uv.x * page)),
                    static_cast<int>(std::lround(next.uv.y * page)), next.width, next.height};
        int oldInk = 0, ring = 0, ink = 0;
        auto look = [&](int x, int y) {
            size_t i = static_cast<size_t>(y) * page + static_cast<size_t>(x);
            oldInk += before[i];
            ring += after[i];
        };
        for (int x = at.x - 1; x <= at.x + at.w; ++x) {
            look(x, at.y - 1);
            look(x, at.y + at.h);
        }
        for (int y = at.y; y < at.y + at.h; ++y) {
            look(at.x - 1, y);
            look(at.x + at.w, y);
            for (int x = at.x; x < at.x + at.w; ++x)
                ink += after[static_cast<size_t>(y) * page + static_cast<size_t>(x)];
        }
        // The test looked where old texts lay, and found none of them there now.
        ASSERT_GT(oldInk, 0);
        EXPECT_EQ(ring, 0) << "pixels of old texts around the new one";
        EXPECT_GT(ink, 0) << "the new text is not on the page";
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}

TEST(LetterboxTest, MapsTheCanvasIntoAnyOutputAndBack) {
    struct Case {
        float w, h, scale;
        glm::vec2 offset;
    };
    for (Case c : {Case{720, 1280, 1, {0, 0}}, Case{1440, 1280, 1, {360, 0}},
                   Case{360, 1280, 0.5f, {0, 320}}, Case{1080, 1920, 1.5f, {0, 0}},
                   Case{1920, 1080, 0.84375f, {656.25f, 0}}}) {
        screen::Letterbox l = screen::Letterbox::fit(c.w, c.h);
        EXPECT_FLOAT_EQ(l.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(l.offset.x, c.offset.x) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(l.offset.y, c.offset.y) << c.w << "x" << c.h;
        glm::vec2 p = l.toCanvas(l.toOutput(glm::vec2(123, 987)));
        EXPECT_NEAR(p.x, 123, 1e-3);
        EXPECT_NEAR(p.y, 987, 1e-3);
    }
}

}  // namespace
