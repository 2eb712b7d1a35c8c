/*
 * Draws the boss health bar and the arrival banner from what it reads on the field. attach builds
 * both, hidden, under the canvas and keeps references to them; update scans the children of the
 * controller's tankejidi, picks the boss for the bar, announces new ones and ages the banner.
 * Until attach has found a canvas, update does nothing.
 */
#include "front/BossBar.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/LuoJi.h"
#include "enemies/Boss.h"
#include "game/SceneKit.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Ui.h"

namespace qm {

namespace {

// Slot in the high half, generation in the low half: a slot used again under a new generation
// gives a new key, so its object counts as new.
uint64_t keyOf(const GameObject& o) {
    return (static_cast<uint64_t>(o.id().slot) << 32) | o.id().generation;
}

const glm::vec4 kTrack = kit::rgb(0x1A1010, 0.9f);
const glm::vec4 kFillColour = kit::rgb(0xE53935);
const glm::vec4 kBannerEdge = kit::rgb(0xFFB300);
const glm::vec4 kBannerBack = kit::rgb(0x4A0E0E);
const glm::vec4 kBannerWords = kit::rgb(0xFFE082);
constexpr float kFade = 0.6f;  // the banner's last seconds, in which it fades

}  // namespace

const char* BossBar::name(int kind) {
    static const char* const names[9] = {"铁壁", "旋风", "堡垒", "尖锋", "双子",
                                         "蜘蛛", "穹顶", "雷霆", "霸王"};
    return kind >= 1 && kind <= 9 ? names[kind - 1] : "";
}

int BossBar::kindOf(const GameObject& object) {
    // Copies keep their template's name: "boss01wuti" to "boss09wuti".
    const std::string& n = object.name();
    // The digit at index 5 sits between "boss0" and "wuti": "boss03wuti" gives 3, while
    // "boss00wuti" gives 0.
    if (n.size() != 10 || n.compare(0, 5, "boss0") != 0 || n.compare(6, 4, "wuti") != 0) return 0;
    return n[5] >= '1' && n[5] <= '9' ? n[5] - '0' : 0;
}

std::string BossBar::barText(int kind, int64_t hp, int64_t maxHp) {
    // Overkill reads as 0: -40 of 500 is shown as 0/500.
    return fmt::format("boss {}  {}/{}", name(kind), std::max<int64_t>(hp, 0), maxHp);
}

std::string BossBar::bannerText(int kind, int stage) {
    return fmt::format("第{}关 boss来袭\n{}", stage, name(kind));
}

void BossBar::attach(Scene& scene) {
    // If either root is missing, both are built again.
    if (bar_ && banner_) return;
    GameObject* canvas = scene.findIncludingHidden("Canvas");
    if (!canvas) return;
    // Across the top of the battle, over the tanks' entry, in the design; the screen's layout
    // puts it at the top of the battle's view.
    Image* track = kit::image(scene, canvas, kBar, {0, 38}, {46, 2.8f}, kTrack);
    fill_ =
        kit::image(scene, &track->gameObject(), kFill, {0, 38}, {45.2f, 2.0f}, kFillColour, true);
    text_ = kit::label(scene, &track->gameObject(), kText, {0, 38}, {46, 2.8f}, 1.6f, "");
    bar_ = &track->gameObject();
    bar_->setActive(false);

    Image* edge = kit::image(scene, canvas, kBanner, {0, 20}, {44.6f, 9.1f}, kBannerEdge);
    bannerBack_ =
        kit::image(scene, &edge->gameObject(), "bossBannerBack", {0, 20}, {44, 8.5f}, kBannerBack);
    bannerText_ = kit::label(scene, &edge->gameObject(), kBannerText, {0, 20}, {42, 8}, 2.6f, "");
    bannerText_->color = kBannerWords;
    banner_ = &edge->gameObject();
    banner_->setActive(false);
}

void BossBar::update(Scene&, float seconds) {
    GameObject* bar = bar_.get();
    GameObject* banner = banner_.get();
    const LuoJi* l = LuoJi::_luoji.get();
    if (!bar || !banner) return;
    if (!l) {
        bar->setActive(false);
        banner->setActive(false);
        return;
    }
    // Another controller object means a new run: its bosses are announced afresh and a banner
    // still showing ends.
    if (keyOf(l->gameObject()) != run_) {
        run_ = keyOf(l->gameObject());
        seen_.clear();
        bannerAge_ = -1;
    }
    const Boss* current = nullptr;
    int currentKind = 0, arrived = 0;
    if (GameObject* base = l->tankejidi.get())
        for (GameObject* e : base->transform().children()) {
            const Boss* b = e->getComponent<Boss>();
            int kind = kindOf(*e);
            // A boss with no hit points left is passed over even if its object still stands, so
            // the bar moves on at once.
            if (!b || kind == 0 || b->bossxianyouxueliang <= 0) continue;
            // The comparison is strict, so of two bosses with the same number the earlier child
            // keeps the bar.
            if (kind > currentKind) {
                current = b;
                currentKind = kind;
            }
            if (std::find(seen_.begin(), seen_.end(), keyOf(*e)) == seen_.end()) {
                seen_.push_back(keyOf(*e));
                // Bosses first seen in the same frame share one banner, which names the highest
                // number; the others are still recorded and get none later.
                arrived = std::max(arrived, kind);
            }
        }
    if (arrived > 0) {
        bannerText_->text = bannerText(arrived, l->guanka);
        // A new arrival also restarts a banner that is already running.
        bannerAge_ = 0;
    } else if (bannerAge_ >= 0) {
        bannerAge_ += seconds;
    }

    bar->setActive(current != nullptr);
    if (current) {
        float left = current->bosszongxueliang > 0
                         ? static_cast<float>(current->bossxianyouxueliang) /
                               static_cast<float>(current->bosszongxueliang)
                         : 0.0f;
        fill_->setFillAmount(left);
        std::string words =
            barText(currentKind, current->bossxianyouxueliang, current->bosszongxueliang);
        if (text_->text != words) text_->text = words;
    }

    if (bannerAge_ >= kBannerSeconds) bannerAge_ = -1;
    banner->setActive(bannerAge_ >= 0);
    if (bannerAge_ >= 0) {
        // Full strength until 2.4 s, then a straight fade: at 2.7 s it is 0.3 / 0.6 = 0.5.
        float alpha = std::clamp((kBannerSeconds - bannerAge_) / kFade, 0.0f, 1.0f);
        if (Image* edge = banner->getComponent<Image>()) edge->color.a = alpha;
        // The back is slightly see-through even at full strength, so its own 0.92 is scaled by the
        // fade.
        bannerBack_->color.a = 0.92f * alpha;
        bannerText_->color.a = alpha;
    }
}

}  // namespace qm
