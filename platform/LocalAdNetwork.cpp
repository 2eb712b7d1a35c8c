#include "platform/LocalAdNetwork.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Sprite.h"
#include "platform/Ui.h"

namespace qm::ads {

namespace {

// The canvas is 54 x 96 world units; 1280 pixels tall.
constexpr float kUnitsPerPixel = 96.0f / 1280.0f;

glm::vec4 hex(int rgb, float alpha = 1.0f) {
    return glm::vec4(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(rgb & 0xFF) / 255.0f, alpha);
}

// Counts a showing down in real time, so an advert lasts as long at any game speed.
class AdCountdown : public Component {
  public:
    float remaining = 0.0f;
    std::function<void(float)> onTick;
    std::function<void()> onDone;

    void Update() override {
        if (done_) return;
        remaining = std::max(0.0f, remaining - engine().clock().unscaledDeltaTime());
        if (onTick) onTick(remaining);
        if (remaining > 0.0f) return;
        done_ = true;
        if (onDone) onDone();
    }

  private:
    bool done_ = false;
};

// An advert on screen stays alive until its screen is gone, whoever else lets go of it.
class AdKeeper : public Component {
  public:
    std::shared_ptr<Ad> ad;
};

// Small builders for the advert screens, all under the canvas so they draw with the UI.
struct ScreenKit {
    Scene& scene;

    GameObject* canvas() const {
        Canvas* c = scene.findComponent<Canvas>(true);
        return c ? &c->gameObject() : nullptr;
    }
    GameObject* object(GameObject* parent, const std::string& name, glm::vec2 at) const {
        GameObject* o = scene.createObject(name, parent);
        o->transform().setPosition(glm::vec3(at, 0.0f));
        return o;
    }
    Image* image(GameObject* parent, const std::string& name, glm::vec2 at, glm::vec2 size,
                 glm::vec4 color, bool takesClicks = false) const {
        auto* i = object(parent, name, at)->addComponent<Image>();
        i->size = size;
        i->color = color;
        i->raycastTarget = takesClicks;
        return i;
    }
    // One of the game's drawings (or a plain shape) on the screen; later ones over earlier.
    GameObject* picture(GameObject* parent, const std::string& name, glm::vec2 at, glm::vec2 size,
                        Art art, Sprite::Shape shape = Sprite::Shape::Rect,
                        glm::vec4 color = hex(0xFFFFFF), int order = 0) const {
        GameObject* o = object(parent, name, at);
        auto* sprite = o->addComponent<Sprite>();
        sprite->art = art;
        sprite->shape = shape;
        sprite->size = size;
        sprite->color = color;
        sprite->order = order;
        return o;
    }
    GameObject* picture(GameObject* parent, const std::string& name, glm::vec2 at, glm::vec2 size,
                        Art art, int order) const {
        return picture(parent, name, at, size, art, Sprite::Shape::Rect, hex(0xFFFFFF), order);
    }
    Label* label(GameObject* parent, const std::string& name, glm::vec2 at, glm::vec2 size,
                 float fontSize, const std::string& text, glm::vec4 color = hex(0xFFFFFF)) const {
        auto* l = object(parent, name, at)->addComponent<Label>();
        l->size = size;
        l->fontSize = fontSize;
        l->text = text;
        l->color = color;
        return l;
    }
    Button* button(GameObject* parent, const std::string& name, glm::vec2 at, glm::vec2 size,
                   const std::string& caption, glm::vec4 color,
                   std::function<void()> onClick) const {
        GameObject* o = object(parent, name, at);
        auto* b = o->addComponent<Button>();
        b->size = size;
        b->color = color;
        b->onClick.addListener(std::move(onClick));
        label(o, name + "txt", at, size, std::min(1.6f, size.y * 0.45f), caption);
        return b;
    }
};

}  // namespace

class LocalAdNetwork::LocalAd : public Ad, public std::enable_shared_from_this<LocalAd> {
  public:
    LocalAd(LocalAdNetwork& network, AdKind kind, AdRequest request)
        : network_(network), kind_(kind), request_(std::move(request)) {}

    AdKind kind() const override { return kind_; }

    void setLoadListener(std::shared_ptr<RewardVideoAdLoadListener> l) override {
        rewardLoad_ = std::move(l);
    }
    void setLoadListener(std::shared_ptr<BannerAdLoadListener> l) override {
        bannerLoad_ = std::move(l);
    }
    void setLoadListener(std::shared_ptr<SplashAdLoadListener> l) override {
        splashLoad_ = std::move(l);
    }
    void setLoadListener(std::shared_ptr<InterstitialAdLoadListener> l) override {
        interstitialLoad_ = std::move(l);
    }
    void setInteractionListener(std::shared_ptr<RewardVideoInteractionListener> l) override {
        rewardShow_ = std::move(l);
    }
    void setInteractionListener(std::shared_ptr<BannerInteractionListener> l) override {
        bannerShow_ = std::move(l);
    }
    void setInteractionListener(std::shared_ptr<SplashInteractionListener> l) override {
        splashShow_ = std::move(l);
    }
    void setInteractionListener(std::shared_ptr<InterstitialAdInteractionListener> l) override {
        interstitialShow_ = std::move(l);
    }
    void setBaseline(int32_t baseline) override { baseline_ = baseline; }
    void setOffset(int32_t offset) override { offset_ = offset; }

    void load() override {
        if (state_ == State::Disposed) return;
        if (!network_.initialised_) {
            state_ = State::Failed;
            reportError(kNotInitialised, std::string("the ad network is not initialised"));
            return;
        }
        state_ = State::Loading;
        auto failure = network_.loadFailure_;
        network_.loadFailure_.reset();
        auto self = shared_from_this();
        network_.later(network_.timing.loadSeconds, [self, failure] {
            if (self->state_ != State::Loading) return;
            if (failure) {
                self->state_ = State::Failed;
                self->reportError(failure->first, failure->second);
            } else if (self->request_.spaceId <= 0) {
                self->state_ = State::Failed;
                self->reportError(kUnknownSpace,
                                  "there is no ad space " + std::to_string(self->request_.spaceId));
            } else {
                self->state_ = State::Loaded;
                self->reportLoaded();
            }
        });
    }

    void show() override {
        if (state_ != State::Loaded || showing()) {
            refuseShow();
            return;
        }
        Scene* scene = network_.engine_.scene();
        if (!scene) return;
        ScreenKit kit{*scene};
        switch (kind_) {
            case AdKind::RewardVideo:
                showVideo(kit);
                break;
            case AdKind::Banner:
                showBanner(kit);
                break;
            case AdKind::Splash:
                showSplash(kit);
                break;
            case AdKind::Interstitial:
                showInterstitial(kit);
                break;
            case AdKind::None:
                break;
        }
    }

    bool disposed() const { return state_ == State::Disposed; }

    void dispose() override {
        state_ = State::Disposed;
        closeScreen();
    }

  private:
    enum class State { Fresh, Loading, Loaded, Failed, Disposed };

    bool showing() const { return static_cast<bool>(screen_); }

    template <class L, class Fn>
    void send(const std::shared_ptr<L>& listener, Fn fn) {
        if (!listener) return;
        auto self = shared_from_this();
        network_.deliver([listener, self, fn] { fn(*listener, AdPtr(self)); });
    }

    void reportError(int32_t code, std::optional<std::string> message) {
        auto error = [code, message](auto& l, AdPtr) { l.OnError(code, message); };
        switch (kind_) {
            case AdKind::RewardVideo:
                send(rewardLoad_, error);
                break;
            case AdKind::Banner:
                send(bannerLoad_, error);
                break;
            case AdKind::Splash:
                send(splashLoad_, error);
                break;
            case AdKind::Interstitial:
                send(interstitialLoad_, error);
                break;
            case AdKind::None:
                break;
        }
    }

    void reportLoaded() {
        switch (kind_) {
            case AdKind::RewardVideo:
                send(rewardLoad_, [](auto& l, AdPtr ad) { l.OnRewardVideoAdLoad(ad); });
                send(rewardLoad_, [](auto& l, AdPtr ad) { l.OnRewardVideoAdCached(ad); });
                break;
            case AdKind::Banner:
                send(bannerLoad_, [](auto& l, AdPtr ad) { l.OnBannerAdLoad(ad); });
                break;
            case AdKind::Splash:
                send(splashLoad_, [](auto& l, AdPtr ad) { l.OnSplashAdLoad(ad); });
                break;
            case AdKind::Interstitial:
                send(interstitialLoad_, [](auto& l, AdPtr ad) { l.OnInterstitialAdLoad(ad); });
                break;
            case AdKind::None:
                break;
        }
    }

    // An advert that is not ready, already up or gone says so through its own channel.
    void refuseShow() {
        if (kind_ == AdKind::RewardVideo)
            send(rewardShow_, [](auto& l, AdPtr ad) { l.OnVideoError(ad); });
        else if (kind_ == AdKind::Interstitial)
            send(interstitialShow_, [](auto& l, AdPtr ad) { l.OnAdError(ad); });
        else
            network_.engine_.log().error(std::string("local ad network: the ") + kindName(kind_) +
                                         " advert cannot be shown now");
    }

    void closeScreen() {
        if (GameObject* o = screen_.get()) {
            o->setActive(false);
            if (Scene* scene = network_.engine_.scene()) scene->destroy(o);
        }
        screen_.reset();
    }

    GameObject* fullScreen(ScreenKit& kit, const std::string& name, glm::vec4 color) {
        Image* backdrop = kit.image(kit.canvas(), name, {0, 0}, {54, 96}, color, true);
        keep(backdrop->gameObject());
        return screen_.get();
    }

    void keep(GameObject& screen) {
        screen_ = &screen;
        screen.addComponent<AdKeeper>()->ad = shared_from_this();
    }

    void showVideo(ScreenKit& kit) {
        GameObject* s = fullScreen(kit, "adScreen", hex(0x10141C, 0.97f));
        kit.label(s, "adTitle", {0, 30}, {48, 5}, 3.2f, "坚守阵地 · 金币翻倍", hex(0xFFE066));
        kit.label(s, "adSponsor", {0, 25}, {48, 3}, 1.5f,
                  "本地广告 · " + network_.config_.mediaName, hex(0xB0BEC5));
        // The game in one picture, from its own drawings: the hero tank holding the road
        // between castle and mine, a full cart and gold coins under a gold sun.
        constexpr auto kDisc = Sprite::Shape::Circle;
        kit.picture(s, "adSun", {0, 9}, {17, 17}, Art::None, kDisc, hex(0xF2B134));
        kit.picture(s, "adSunCore", {0, 9}, {12, 12}, Art::None, kDisc, hex(0xFFE066));
        kit.picture(s, "adRoad", {0, -5}, {40, 1.2f}, Art::Road);
        kit.picture(s, "adCastle", {-15, -2}, {10.5f, 7.5f}, Art::Castle);
        kit.picture(s, "adMine", {15, -2}, {10.5f, 7.5f}, Art::Mine);
        kit.picture(s, "adCart", {6, -4.6f}, {3.6f, 2.4f}, Art::CartFull);
        GameObject* hero = kit.picture(s, "adHull", {-2, 2}, {8.8f, 6}, Art::HeroHull);
        GameObject* turret =
            kit.picture(hero, "adTurret", {-2, 2}, {4.4f, 4.4f}, Art::HeroTurret, 2);
        turret->transform().setEulerAngles({0, 0, -90});  // aims along the road
        GameObject* barrel =
            kit.picture(turret, "adBarrel", {0, 0}, {1.2f, 4.4f}, Art::HeroBarrel, 1);
        barrel->transform().localPosition = {0, 2.6f, 0};
        // Coins that stay (the game's own coin picture fades as it is picked up).
        for (int i = 0; i < 5; ++i) {
            glm::vec2 at{-11.0f + 5.5f * static_cast<float>(i), 19.5f - (i % 2 ? 1.5f : 0.0f)};
            std::string name = "adCoin" + std::to_string(i);
            kit.picture(s, name, at, {3, 3}, Art::None, kDisc, hex(0xB8860B));
            kit.picture(s, name + "Face", at, {2.3f, 2.3f}, Art::None, kDisc, hex(0xFFD54F));
        }
        Label* countdown = kit.label(s, "adCountdown", {0, -16}, {48, 3}, 2.0f, "");
        kit.image(s, "adProgressTrack", {0, -20}, {40, 1.2f}, hex(0xFFFFFF, 0.15f));
        Image* bar = kit.image(s, "adProgress", {0, -20}, {40, 1.2f}, hex(0xFFE066));
        bar->filled = true;
        bar->setFillAmount(0.0f);
        kit.button(s, "adLink", {0, -28}, {22, 5}, "了解更多", hex(0x2E7D32),
                   [this] { send(rewardShow_, [](auto& l, AdPtr ad) { l.OnAdClick(ad); }); });
        Button* close = kit.button(s, "adClose", {20, 42}, {11, 4}, "跳过", hex(0x455A64), [this] {
            bool early = !completed_;
            closeScreen();
            if (early) send(rewardShow_, [](auto& l, AdPtr ad) { l.OnSkippedVideo(ad); });
            send(rewardShow_, [](auto& l, AdPtr ad) { l.OnAdClose(ad); });
        });
        Ref<Label> countdownRef(countdown);
        Ref<Image> barRef(bar);
        Ref<Button> closeRef(close);
        completed_ = false;
        float length = std::max(0.0f, network_.timing.videoSeconds);
        auto* timer = s->addComponent<AdCountdown>();
        timer->remaining = length;
        timer->onTick = [countdownRef, barRef, length](float left) {
            if (Label* l = countdownRef.get())
                l->text = left > 0.0f ? fmt::format("广告剩余 {} 秒", std::ceil(left))
                                      : "奖励已发放，可以关闭广告";
            if (Image* b = barRef.get()) b->setFillAmount(length > 0 ? 1.0f - left / length : 1.0f);
        };
        timer->onTick(length);
        timer->onDone = [this, closeRef] {
            completed_ = true;
            if (Button* c = closeRef.get())
                if (GameObject* t = c->gameObject().transform().child(0))
                    if (Label* l = t->getComponent<Label>()) l->text = "关闭";
            send(rewardShow_, [](auto& l, AdPtr ad) { l.OnVideoComplete(ad); });
            bool verify = network_.rewardVerify_;
            int32_t amount = request_.rewardCount.value_or(1);
            std::string name = request_.rewardName.value_or("");
            for (int i = 0; i < network_.rewardRepeats_; ++i)
                send(rewardShow_, [verify, amount, name](auto& l, AdPtr ad) {
                    l.OnRewardVerify(ad, verify, amount, name, 0, "");
                });
        };
        send(rewardShow_, [](auto& l, AdPtr ad) { l.OnAdShow(ad); });
    }

    void showBanner(ScreenKit& kit) {
        // Baseline 1 hangs the strip from the top, anything else stands it on the bottom;
        // the offset (pixels) moves it inwards, never off the screen.
        constexpr float kHeight = 7.0f;
        float inward = static_cast<float>(offset_) * kUnitsPerPixel;
        float y = baseline_ == 1 ? 48.0f - kHeight / 2 - inward : -48.0f + kHeight / 2 + inward;
        y = std::clamp(y, -48.0f + kHeight / 2, 48.0f - kHeight / 2);
        GameObject* s = kit.object(kit.canvas(), "adBanner", {0, y});
        auto* body = s->addComponent<Button>();
        body->size = {54, kHeight};
        body->color = hex(0x263238, 0.95f);
        body->onClick.addListener(
            [this] { send(bannerShow_, [](auto& l, AdPtr ad) { l.OnAdClick(ad); }); });
        keep(*s);
        kit.label(s, "adBannerTitle", {-6, y}, {34, 4}, 1.6f, "坚守阵地 · 本地横幅广告",
                  hex(0xFFE066));
        kit.button(s, "adBannerDownload", {17, y}, {9, 4}, "下载", hex(0x2E7D32),
                   [this] { send(bannerShow_, [](auto& l, AdPtr ad) { l.OnDownloadClick(ad); }); });
        kit.button(s, "adBannerClose", {24.5f, y + 2.0f}, {3.5f, 3}, "×", hex(0x455A64), [this] {
            closeScreen();
            send(bannerShow_, [](auto& l, AdPtr ad) { l.OnAdClose(ad); });
        });
        send(bannerShow_, [](auto& l, AdPtr ad) { l.OnAdShow(ad); });
    }

    void showSplash(ScreenKit& kit) {
        GameObject* s = fullScreen(kit, "adSplash", hex(0x0D47A1));
        kit.label(s, "adSplashTitle", {0, 10}, {48, 6}, 3.6f, "坚守阵地", hex(0xFFFFFF));
        kit.label(s, "adSplashLine", {0, 3}, {48, 3}, 1.6f, "本地开屏广告", hex(0xBBDEFB));
        Label* countdown = kit.label(s, "adSplashCountdown", {-18, 42}, {14, 3}, 1.6f, "");
        kit.button(s, "adSplashSkip", {20, 42}, {10, 4}, "跳过", hex(0x1565C0), [this] {
            closeScreen();
            send(splashShow_, [](auto& l, AdPtr ad) { l.OnAdSkip(ad); });
        });
        Ref<Label> countdownRef(countdown);
        auto* timer = s->addComponent<AdCountdown>();
        timer->remaining = std::max(0.0f, network_.timing.splashSeconds);
        timer->onTick = [countdownRef](float left) {
            if (Label* l = countdownRef.get()) l->text = fmt::format("{} 秒", std::ceil(left));
        };
        timer->onTick(timer->remaining);
        timer->onDone = [this] {
            closeScreen();
            send(splashShow_, [](auto& l, AdPtr ad) { l.OnAdTimeOver(ad); });
        };
    }

    void showInterstitial(ScreenKit& kit) {
        GameObject* s = fullScreen(kit, "adInterstitial", hex(0x000000, 0.7f));
        kit.image(s, "adInterstitialCard", {0, 0}, {40, 40}, hex(0x37474F));
        kit.label(s, "adInterstitialTitle", {0, 8}, {36, 5}, 2.6f, "坚守阵地", hex(0xFFE066));
        kit.label(s, "adInterstitialLine", {0, 2}, {36, 3}, 1.5f, "本地插屏广告");
        kit.button(s, "adInterstitialClose", {0, -12}, {14, 5}, "关闭", hex(0x455A64), [this] {
            closeScreen();
            send(interstitialShow_, [](auto& l, AdPtr ad) { l.OnAdClose(ad); });
        });
        send(interstitialShow_, [](auto& l, AdPtr ad) { l.OnAdShow(ad); });
    }

    LocalAdNetwork& network_;
    AdKind kind_;
    AdRequest request_;
    State state_ = State::Fresh;
    Ref<GameObject> screen_;
    bool completed_ = false;
    int32_t baseline_ = 0;
    int32_t offset_ = 0;
    std::shared_ptr<RewardVideoAdLoadListener> rewardLoad_;
    std::shared_ptr<BannerAdLoadListener> bannerLoad_;
    std::shared_ptr<SplashAdLoadListener> splashLoad_;
    std::shared_ptr<InterstitialAdLoadListener> interstitialLoad_;
    std::shared_ptr<RewardVideoInteractionListener> rewardShow_;
    std::shared_ptr<BannerInteractionListener> bannerShow_;
    std::shared_ptr<SplashInteractionListener> splashShow_;
    std::shared_ptr<InterstitialAdInteractionListener> interstitialShow_;
};

LocalAdNetwork::LocalAdNetwork(Engine& engine)
    : engine_(engine), deliver_([](std::function<void()> callback) { callback(); }) {}

LocalAdNetwork::~LocalAdNetwork() {
    if (AdNetwork::current() == this) AdNetwork::install(nullptr);
}

void LocalAdNetwork::later(float seconds, std::function<void()> work) {
    engine_.scheduler().invoke(ObjectId{}, std::move(work), engine_.clock().time(), seconds);
}

void LocalAdNetwork::init(const AdConfig& config, std::shared_ptr<CustomController> privacy) {
    ++initCalls_;
    config_ = config;
    privacyAnswerer_ = std::move(privacy);
    if (initialised_) return;
    if (config.mediaId <= 0 || config.mediaName.empty()) {
        engine_.log().error(
            fmt::format("local ad network: code {}: a media id and a media name "
                        "are needed to initialise",
                        kBadConfig));
        return;
    }
    // A scene load clears the scheduler; the next init simply asks again.
    later(timing.initSeconds, [this] {
        if (initialised_) return;
        initialised_ = true;
        askPrivacy();
    });
}

void LocalAdNetwork::askPrivacy() {
    CustomController* c = privacyAnswerer_.get();
    if (!c) return;
    privacy_.asked = true;
    privacy_.canUseLocation = c->CanUseLocation();
    privacy_.hasLocation = c->GetLocation().has_value();
    privacy_.canUsePhoneState = c->CanUsePhoneState();
    privacy_.devImei = c->GetDevImei();
    privacy_.canUseWifiState = c->CanUseWifiState();
    privacy_.canUseWriteExternal = c->CanUseWriteExternal();
    privacy_.hasDevOaid = c->GetDevOaid().has_value();
    privacy_.alist = c->Alist();
    privacy_.canUseAndroidId = c->CanUseAndroidId();
    privacy_.hasCustomer = c->ProvideCustomer().has_value();
}

void LocalAdNetwork::requestPermission() {
    // Our own adverts need nothing of the device; the request is only counted.
    ++permissionRequests_;
}

AdPtr LocalAdNetwork::createAd(AdKind kind, const AdRequest& request) {
    auto ad = std::make_shared<LocalAd>(*this, kind, request);
    // Only the recent requests are kept: the game asks for a video every few seconds.
    if (created_.size() >= kCreatedKept) created_.erase(created_.begin());
    created_.push_back({kind, request, ad});
    return ad;
}

bool LocalAdNetwork::isDisposed(const Ad& ad) {
    auto* local = dynamic_cast<const LocalAd*>(&ad);
    return local && local->disposed();
}

void LocalAdNetwork::uploadUserActions(const std::vector<UserAction>& actions,
                                       std::shared_ptr<UserActionListener> listener) {
    auto failure = uploadFailure_;
    uploadFailure_.reset();
    if (!initialised_)
        failure = std::make_pair(kNotInitialised, "the ad network is not initialised");
    later(timing.uploadSeconds, [this, actions, listener, failure] {
        if (!listener) return;
        if (!failure) uploaded_.insert(uploaded_.end(), actions.begin(), actions.end());
        deliver([listener, failure] {
            if (failure)
                listener->OnError(failure->first, failure->second);
            else
                listener->OnSuccess();
        });
    });
}

void LocalAdNetwork::failNextLoad(int32_t code, std::optional<std::string> message) {
    loadFailure_ = std::make_pair(code, std::move(message));
}

void LocalAdNetwork::failNextUpload(int32_t code, std::string message) {
    uploadFailure_ = std::make_pair(code, std::move(message));
}

void LocalAdNetwork::setDeliver(Deliver deliver) {
    deliver_ = deliver ? std::move(deliver) : [](std::function<void()> callback) { callback(); };
}

}  // namespace qm::ads
