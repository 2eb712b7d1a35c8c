/*
 * Publishes the methods of the two ad controllers as named actions, for example
 * "Guanggao.LoadBannerAd". registerAdActions fills the registry: addShared enters what both
 * classes offer, and the methods that only one class has follow by hand. Each entry gets a class
 * name, a getter and a method pointer instead of a controller object. Nothing here calls the
 * getter, so this code needs no scene while registering.
 */
#include "ads/AdActions.h"

#include "ads/Guanggao.h"
#include "ads/Shipin.h"
#include "core/Actions.h"
#include "platform/Engine.h"

namespace qm {

namespace {

// Gives null when there is no engine, no scene or no such component.
template <class T>
T* inScene() {
    // The order matters: current() is reached only after hasCurrent() has confirmed an engine.
    if (!Engine::hasCurrent() || !Engine::current().scene()) return nullptr;
    return Engine::current().scene()->findComponent<T>(true);
}

// The operations both controllers share, under "Class.Method".
template <class T>
void addShared(ActionRegistry& r, const char* cls) {
    using namespace actions;
    Getter<T> get = &inScene<T>;
    // The result must equal the documented "Class.Method" key, so cls has to match the class T.
    auto name = [cls](const char* method) { return std::string(cls) + "." + method; };
    r.add(name("Init"), none<T>(cls, get, &T::Init));
    r.add(name("RequestPermission"), none<T>(cls, get, &T::RequestPermission));
    // flag suits methods that take a bool, text those that take a string and none those without
    // arguments.
    r.add(name("LoadRewardVideoAd"), flag<T>(cls, get, &T::LoadRewardVideoAd));
    r.add(name("LoadBannerAd"), flag<T>(cls, get, &T::LoadBannerAd));
    r.add(name("LoadSplashAd"), flag<T>(cls, get, &T::LoadSplashAd));
    r.add(name("LoadInterstitialAd"), flag<T>(cls, get, &T::LoadInterstitialAd));
    r.add(name("PlayRewardVideoAd"), none<T>(cls, get, &T::PlayRewardVideoAd));
    r.add(name("PlayBannerAd"), none<T>(cls, get, &T::PlayBannerAd));
    r.add(name("PlaySplashAd"), none<T>(cls, get, &T::PlaySplashAd));
    r.add(name("PlayInterstitialAd"), none<T>(cls, get, &T::PlayInterstitialAd));
    r.add(name("OnClickUserActionButton"), none<T>(cls, get, &T::OnClickUserActionButton));
    r.add(name("ShowText"), text<T>(cls, get, &T::ShowText));
}

}  // namespace

void registerAdActions(ActionRegistry& r) {
    using namespace actions;
    addShared<Guanggao>(r, "Guanggao");
    addShared<Shipin>(r, "Shipin");
    r.add("Guanggao.Jiangli", none<Guanggao>("Guanggao", &inScene<Guanggao>, &Guanggao::Jiangli));
    r.add("Guanggao.Quanxuanjineng",
          none<Guanggao>("Guanggao", &inScene<Guanggao>, &Guanggao::Quanxuanjineng));
    r.add("Shipin.Shenqingshipin",
          none<Shipin>("Shipin", &inScene<Shipin>, &Shipin::Shenqingshipin));
}

}  // namespace qm
