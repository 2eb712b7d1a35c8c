#pragma once

#include "ads/AdController.h"

namespace qm {

// The game's own ad controller: its registration, its portrait reward space, and either
// reward, as the mark LuoJi.shipinpanduan set by the reward button asks.
class Guanggao : public AdController<Guanggao> {
  public:
    static constexpr int32_t PORTRAIT_BANNER_ID = 1001201;
    static constexpr int32_t LANDSCAPE_BANNER_ID = 1001559;
    static constexpr int32_t PORTRAIT_REWARD_ID = 1006108;
    static constexpr int32_t LANDSCAPE_REWARD_ID = 1001253;
    static constexpr int32_t PORTRAIT_SPLASH_ID = 1001560;
    static constexpr int32_t LANDSCAPE_SPLASH_ID = 1001561;
    static constexpr int32_t PORTRAIT_INTERSTITIAL_ID = 1000725;
    static constexpr int32_t LANDSCAPE_INTERSTITIAL_ID = 1001557;
    static constexpr bool kStatusToLog = false;

    Ref<Button> quanxuancishuBT;  // the free select-all video button
    float jiazaitime = 0.0f;      // refresh timer

    // Set at start from the settings; the defaults are the game's own ids and name.
    static AdRegistration defaultRegistration();
    static AdRegistration& registration();

    void Start() override;
    void Update() override;

    void PlayRewardVideoAd();
    void Jiangli();
    void Quanxuanjineng();

    // Hooks of the shared controller.
    template <class Bind>
    void bindOwnButtons(Bind& bind) {
        bind(quanxuancishuBT, &Guanggao::PlayRewardVideoAd);
    }
    void rewardLine(const std::string& line) { ShowText(line); }
    void grantReward();
};

}  // namespace qm
