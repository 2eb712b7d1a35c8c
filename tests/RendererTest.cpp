#include <gtest/gtest.h>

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

// Draws into a picture in memory, as screenshots do.
class PixelTest : public DrawTest {
  protected:
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface{nullptr, SDL_FreeSurface};

    // Draws the scene `times` frames running on one renderer; `between` runs before each
    // frame after the first, and every frame's stats are kept.
    void draw(int width, int height, int times = 1, std::function<void()> between = {}) {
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
