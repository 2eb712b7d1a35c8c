#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Ref.h"

namespace qm {

class GameObject;
class Image;
class Label;
class Scene;

// A boss's presence on screen: a bar over the top of the battle with its name and the health
// it has left, emptying as it is hurt and gone when it dies, and a banner with its name and
// the stage when it comes. The window's front end shows them, watching the enemies between
// frames; no rule knows of them. With several bosses on the field the bar follows the
// latest of them (the highest number), then the next when it falls.
class BossBar {
  public:
    static constexpr const char* kBar = "bossBar";
    static constexpr const char* kFill = "bossBarFill";
    static constexpr const char* kText = "bossBarText";
    static constexpr const char* kBanner = "bossBanner";
    static constexpr const char* kBannerText = "bossBannerText";
    static constexpr float kBannerSeconds = 3.0f;

    // The bosses' names, by their number 1 to 9 ("" for any other).
    static const char* name(int kind);
    // Which boss an object is, by the template it was copied from (0 for none).
    static int kindOf(const GameObject& object);
    static std::string barText(int kind, int64_t hp, int64_t maxHp);
    static std::string bannerText(int kind, int stage);

    // Puts the (hidden) bar and banner on the scene's canvas when they are not there yet.
    void attach(Scene& scene);
    // After a frame of that many real seconds.
    void update(Scene& scene, float seconds);

  private:
    Ref<GameObject> bar_, banner_;
    Ref<Image> fill_, bannerBack_;
    Ref<Label> text_, bannerText_;
    std::vector<uint64_t> seen_;  // the bosses already announced
    float bannerAge_ = -1;        // < 0 when no banner shows
    uint64_t run_ = 0;
};

}  // namespace qm
