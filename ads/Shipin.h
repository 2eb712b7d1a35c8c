#pragma once

#include "ads/AdController.h"

namespace qm {

// The ad network's sample controller: the sample registration, and always double-gold time.
// It asks for a new rewarded video only when it holds none, or right after playing one.
class Shipin : public AdController<Shipin> {
  public:
    static constexpr int32_t PORTRAIT_BANNER_ID = 1001201;
    static constexpr int32_t LANDSCAPE_BANNER_ID = 1001559;
    static constexpr int32_t PORTRAIT_REWARD_ID = 1001253;
    static constexpr int32_t LANDSCAPE_REWARD_ID = 1001253;
    static constexpr int32_t PORTRAIT_SPLASH_ID = 1001560;
    static constexpr int32_t LANDSCAPE_SPLASH_ID = 1001561;
    static constexpr int32_t PORTRAIT_INTERSTITIAL_ID = 1000725;
    static constexpr int32_t LANDSCAPE_INTERSTITIAL_ID = 1001557;
    static constexpr bool kStatusToLog = true;

    float shipintime = 0.0f;  // refresh timer

    static AdRegistration defaultRegistration();
    static AdRegistration& registration();

    void Start() override;
    void Update() override;

    void PlayRewardVideoAd();
    void Shenqingshipin();

    template <class Bind>
    void bindOwnButtons(Bind&) {}
    void rewardLine(const std::string&) {}
    void grantReward();
};

}  // namespace qm
