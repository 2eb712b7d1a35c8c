#include "ads/Guanggao.h"

#include "core/LuoJi.h"

namespace qm {

// The ids and names are the registration's defaults; the key and the client id come only
// from the settings, so the local network serves its house adverts without them.
AdRegistration Guanggao::defaultRegistration() {
    return {1007662, "Quellmark", "", "local", "", "Quellmark"};
}

AdRegistration& Guanggao::registration() {
    static AdRegistration r = defaultRegistration();
    return r;
}

void Guanggao::Start() {
    Init();
    LoadRewardVideoAd(false);
}

// Every 5 s of game time the held video is replaced by a fresh portrait one, used or not.
void Guanggao::Update() {
    jiazaitime += deltaTime();
    if (jiazaitime > 5.0f) {
        jiazaitime = 0.0f;
        LoadRewardVideoAd(false);
    }
}

void Guanggao::PlayRewardVideoAd() {
    play(ads::AdKind::RewardVideo);
}

void Guanggao::Jiangli() {
    if (LuoJi* l = LuoJi::Luoji11()) l->Shuangbeijinbi();
}

void Guanggao::Quanxuanjineng() {
    if (LuoJi* l = LuoJi::Luoji11()) l->Quanxuan();
}

// The mark stays as it is: it names the reward until a reward button sets it again.
void Guanggao::grantReward() {
    LuoJi* l = LuoJi::Luoji11();
    if (!l) return;
    if (l->shipinpanduan == 1)
        Jiangli();
    else if (l->shipinpanduan == 2)
        Quanxuanjineng();
}

}  // namespace qm
