/*
 * Draws the adverts for the local ad network: a video screen, a banner strip, a splash and an
 * interstitial. Each call builds a new tree of objects under the scene's canvas and returns a
 * struct of the parts the network works with, such as countdown, progress bar and buttons. No
 * click handler is attached and no countdown runs here, so the parts come back idle. Positions are
 * canvas positions for children too, not offsets from the parent; only the tank's barrel is then
 * moved by a local offset.
 */
#include "game/AdScreens.h"

#include <algorithm>
#include <string>

#include "game/Art.h"
#include "game/SceneKit.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Ui.h"

namespace qm {

namespace {

using kit::rgb;

const glm::vec4 kWhite = rgb(0xFFFFFF);

// Returns null when the scene has no Canvas, so the canvas has to exist before an advert is built;
// buildSampleScene makes it ahead of its builders.
GameObject* canvasOf(Scene& scene) {
    Canvas* c = scene.findComponent<Canvas>(true);
    return c ? &c->gameObject() : nullptr;
}

Label* text(Scene& scene, GameObject* parent, const std::string& name, glm::vec2 at, glm::vec2 size,
            float fontSize, const std::string& words, glm::vec4 color = kWhite) {
    Label* l = kit::label(scene, parent, name, at, size, fontSize, words);
    l->color = color;
    return l;
}

// A control with its caption; the network adds what a click does.
Button* control(Scene& scene, GameObject* parent, const std::string& name, glm::vec2 at,
                glm::vec2 size, const std::string& caption, glm::vec4 color) {
    GameObject* o = kit::object(scene, parent, name, at);
    auto* b = o->addComponent<Button>();
    b->size = size;
    b->color = color;
    // The caption gets the same position as its button, which centres it. Low controls get smaller
    // words: height 3 gives 1.35, while height 4 would give 1.8 and is held at 1.6.
    text(scene, o, name + "txt", at, size, std::min(1.6f, size.y * 0.45f), caption);
    return b;
}

// One of the game's drawings (or a plain shape) on the advert; later ones over earlier.
GameObject* picture(Scene& scene, GameObject* parent, const std::string& name, glm::vec2 at,
                    glm::vec2 size, Art art, Sprite::Shape shape = Sprite::Shape::Rect,
                    glm::vec4 color = kWhite, int order = 0) {
    GameObject* o = kit::object(scene, parent, name, at);
    kit::sprite(*o, shape, size, color, order)->art = art;
    return o;
}

// Shorthand for a plain white rectangle at a given order. The order has no default here, so a call
// that leaves it out can only mean the overload above.
GameObject* picture(Scene& scene, GameObject* parent, const std::string& name, glm::vec2 at,
                    glm::vec2 size, Art art, int order) {
    return picture(scene, parent, name, at, size, art, Sprite::Shape::Rect, kWhite, order);
}

// A backdrop over the whole canvas that takes every click.
GameObject* fullScreen(Scene& scene, const std::string& name, glm::vec4 color) {
    // 54 by 96 is also the size of the field's ground. The rest of a screen is parented to this
    // object, so showing or hiding it acts on the whole advert.
    Image* backdrop = kit::image(scene, canvasOf(scene), name, {0, 0}, {54, 96}, color);
    backdrop->raycastTarget = true;
    return &backdrop->gameObject();
}

// Keeps no state between calls. The root names adScreen, adBanner, adSplash and adInterstitial
// also stand in sampleScenePanels(), so a rename has to be made in both places.
class GameAdScreens : public ads::AdScreens {
  public:
    Video video(Scene& scene, const std::string& sponsor) override {
        Video v;
        GameObject* s = v.screen = fullScreen(scene, "adScreen", rgb(0x10141C, 0.97f));
        text(scene, s, "adTitle", {0, 30}, {48, 5}, 3.2f, "坚守阵地 · 金币翻倍", rgb(0xFFE066));
        text(scene, s, "adSponsor", {0, 25}, {48, 3}, 1.5f, sponsor, rgb(0xB0BEC5));
        // The game in one picture, from its own drawings: the hero tank holding the road
        // between castle and mine, a full cart and gold coins under a gold sun.
        constexpr auto kDisc = Sprite::Shape::Circle;
        // Two discs on one centre: 17 across under 12 leaves a darker rim 2.5 wide. The core must
        // be made second or the larger disc would hide it.
        picture(scene, s, "adSun", {0, 9}, {17, 17}, Art::None, kDisc, rgb(0xF2B134));
        picture(scene, s, "adSunCore", {0, 9}, {12, 12}, Art::None, kDisc, rgb(0xFFE066));
        picture(scene, s, "adRoad", {0, -5}, {40, 1.2f}, Art::Road);
        picture(scene, s, "adCastle", {-15, -2}, {10.5f, 7.5f}, Art::Castle);
        picture(scene, s, "adMine", {15, -2}, {10.5f, 7.5f}, Art::Mine);
        picture(scene, s, "adCart", {6, -4.6f}, {3.6f, 2.4f}, Art::CartFull);
        GameObject* hero = picture(scene, s, "adHull", {-2, 2}, {8.8f, 6}, Art::HeroHull);
        // The turret hangs on the hull and the barrel on the turret, so moving one carries the
        // next along. Orders 0, 1 and 2 put the barrel over the hull but under the turret.
        GameObject* turret =
            picture(scene, hero, "adTurret", {-2, 2}, {4.4f, 4.4f}, Art::HeroTurret, 2);
        // A turn of -90 degrees about z takes local up to the right, towards the mine.
        turret->transform().setEulerAngles({0, 0, -90});  // aims along the road
        GameObject* barrel =
            picture(scene, turret, "adBarrel", {0, 0}, {1.2f, 4.4f}, Art::HeroBarrel, 1);
        // Replaces the {0, 0} given above. It is an offset in the turned turret's own frame, so
        // local +y 2.6 puts the barrel's centre to the right of the turret's, not above it.
        barrel->transform().localPosition = {0, 2.6f, 0};
        // Coins that stay (the game's own coin picture fades as it is picked up).
        for (int i = 0; i < 5; ++i) {
            // Five coins at x -11, -5.5, 0, 5.5 and 11; the odd ones hang 1.5 lower, at 18 instead
            // of 19.5.
            glm::vec2 at{-11.0f + 5.5f * static_cast<float>(i), 19.5f - (i % 2 ? 1.5f : 0.0f)};
            std::string name = "adCoin" + std::to_string(i);
            picture(scene, s, name, at, {3, 3}, Art::None, kDisc, rgb(0xB8860B));
            picture(scene, s, name + "Face", at, {2.3f, 2.3f}, Art::None, kDisc, rgb(0xFFD54F));
        }
        v.countdown = text(scene, s, "adCountdown", {0, -16}, {48, 3}, 2.0f, "");
        kit::image(scene, s, "adProgressTrack", {0, -20}, {40, 1.2f}, rgb(0xFFFFFF, 0.15f));
        // Same place and size as the faint track, and made after it so that the fill covers the
        // track as it grows from zero.
        v.progress = kit::image(scene, s, "adProgress", {0, -20}, {40, 1.2f}, rgb(0xFFE066), true);
        v.progress->setFillAmount(0.0f);
        v.link = control(scene, s, "adLink", {0, -28}, {22, 5}, "了解更多", rgb(0x2E7D32));
        v.close = control(scene, s, "adClose", {20, 42}, {11, 4}, "跳过", rgb(0x455A64));
        // Handed back beside the button so that its holder can change the words without looking
        // the label up.
        v.closeCaption = kit::caption(*v.close);
        return v;
    }

    // The caller picks the strip's centre and height. Unlike the other adverts it has no
    // full-screen backdrop, so the game outside the strip stays open to clicks; the strip itself
    // is a button.
    Banner banner(Scene& scene, float y, float height) override {
        Banner b;
        GameObject* s = b.screen = kit::object(scene, canvasOf(scene), "adBanner", {0, y});
        b.body = s->addComponent<Button>();
        b.body->size = {54, height};
        b.body->color = rgb(0x263238, 0.95f);
        text(scene, s, "adBannerTitle", {-6, y}, {34, 4}, 1.6f, "坚守阵地 · 本地横幅广告",
             rgb(0xFFE066));
        b.download = control(scene, s, "adBannerDownload", {17, y}, {9, 4}, "下载", rgb(0x2E7D32));
        // Raised 2 above the centre, it reaches from y + 0.5 to y + 3.5, so a strip at least 7
        // high holds it whole. Its left edge at 22.75 clears the download button, which ends at
        // 21.5.
        b.close =
            control(scene, s, "adBannerClose", {24.5f, y + 2.0f}, {3.5f, 3}, "×", rgb(0x455A64));
        return b;
    }

    Splash splash(Scene& scene) override {
        Splash sp;
        GameObject* s = sp.screen = fullScreen(scene, "adSplash", rgb(0x0D47A1));
        text(scene, s, "adSplashTitle", {0, 10}, {48, 6}, 3.6f, "坚守阵地");
        text(scene, s, "adSplashLine", {0, 3}, {48, 3}, 1.6f, "本地开屏广告", rgb(0xBBDEFB));
        // Countdown and skip control mirror each other: their outer edges lie at -25 and 25, 2
        // inside the canvas edges.
        sp.countdown = text(scene, s, "adSplashCountdown", {-18, 42}, {14, 3}, 1.6f, "");
        sp.skip = control(scene, s, "adSplashSkip", {20, 42}, {10, 4}, "跳过", rgb(0x1565C0));
        return sp;
    }

    Interstitial interstitial(Scene& scene) override {
        Interstitial in;
        // At 0.7 opacity the game still shows through, but the backdrop takes the clicks.
        GameObject* s = in.screen = fullScreen(scene, "adInterstitial", rgb(0x000000, 0.7f));
        // The card spans -20 to 20 both ways and is made before the words and the close control,
        // which lie on it.
        kit::image(scene, s, "adInterstitialCard", {0, 0}, {40, 40}, rgb(0x37474F));
        text(scene, s, "adInterstitialTitle", {0, 8}, {36, 5}, 2.6f, "坚守阵地", rgb(0xFFE066));
        text(scene, s, "adInterstitialLine", {0, 2}, {36, 3}, 1.5f, "本地插屏广告");
        in.close =
            control(scene, s, "adInterstitialClose", {0, -12}, {14, 5}, "关闭", rgb(0x455A64));
        return in;
    }
};

}  // namespace

// The caller owns the result. It holds no scene, so one object can serve scene after scene.
std::unique_ptr<ads::AdScreens> makeAdScreens() {
    return std::make_unique<GameAdScreens>();
}

}  // namespace qm
