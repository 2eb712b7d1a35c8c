#include "ads/Shipin.h"

#include "core/LuoJi.h"

namespace qm {

// The ids and names are the registration's defaults; the key and the client id come only
// from the settings, so the local network serves its house adverts without them.
AdRegistration Shipin::defaultRegistration() {
    return {1000007, "QuellmarkSample", "", "local", "", "coin"};
}

AdRegistration& Shipin::registration() {
    static AdRegistration r = defaultRegistration();
    return r;
}

void Shipin::Start() {
    Shenqingshipin();
}

// Initialises again every 5 s of game time; asks for a video only while none is held.
void Shipin::Update() {
    shipintime += deltaTime();
    if (shipintime > 5.0f) {
        shipintime = 0.0f;
        Shenqingshipin();
    }
}

// The held video goes to the screen and a new one is asked for at once; the one on screen
// is kept until it closes.
void Shipin::PlayRewardVideoAd() {
    if (play(ads::AdKind::RewardVideo)) LoadRewardVideoAd(false);
}

void Shipin::Shenqingshipin() {
    Init();
    if (!_rewardAd) {
        LoadRewardVideoAd(false);
        engine().log().debug("申请视频");
    }
}

void Shipin::grantReward() {
    if (LuoJi* l = LuoJi::Luoji11()) l->Shuangbeijinbi();
    Shenqingshipin();
}

}  // namespace qm
