/*
 * Plays an ad network inside the game: it creates adverts that load after a wait, put a screen on
 * the scene and report to listeners. The network object holds the settings, the initialised flag
 * and the planned failures, and adverts read them through a reference, so it must outlive them.
 * The usual order is init, createAd, setting listeners, load, then show once the load is reported.
 * Waits run on the scheduler in game time, while countdowns on screen run in real time. Events
 * pass through a replaceable deliver function, so they may arrive at once or later.
 */
#include "platform/LocalAdNetwork.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Ui.h"

namespace qm::ads {

namespace {

// The canvas is 54 x 96 world units; 1280 pixels tall.
constexpr float kUnitsPerPixel = 96.0f / 1280.0f;

// Counts a showing down in real time, so an advert lasts as long at any game speed.
class AdCountdown : public Component {
  public:
    float remaining = 0.0f;
    std::function<void(float)> onTick;
    std::function<void()> onDone;

    void Update() override {
        if (done_) return;
        // A frame counts for at most 1/3 s, the clock's cap, so a long stall does not use up the
        // countdown at one go.
        remaining = std::max(0.0f, remaining - engine().clock().unscaledDeltaTime());
        // The last tick passes exactly 0 and comes before onDone, so the display reaches its end
        // state first.
        if (onTick) onTick(remaining);
        if (remaining > 0.0f) return;
        // Set before the call so that onDone runs once, even if the screen stays up and Update
        // goes on.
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

}  // namespace

// One advert and its screen. It hands out shared pointers to itself, so it has to be created under
// a shared_ptr, as createAd does.
class LocalAdNetwork::LocalAd : public Ad, public std::enable_shared_from_this<LocalAd> {
  public:
    LocalAd(LocalAdNetwork& network, AdKind kind, AdRequest request)
        : network_(network), kind_(kind), request_(std::move(request)) {}

    AdKind kind() const override { return kind_; }

    // The setters differ only by listener type. Events are sent to the slot that fits kind_, so a
    // listener meant for another kind is stored and stays silent.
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
    // Baseline and offset are read when the banner is shown; changing them later does not move a
    // strip already up.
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
        // The planned failure is taken when load is called, not when the wait ends, so it belongs
        // to this load even if another advert starts loading meanwhile.
        auto failure = network_.loadFailure_;
        network_.loadFailure_.reset();
        // The wait holds a shared pointer, so an advert the game lets go of still lives to report
        // its load.
        auto self = shared_from_this();
        network_.later(network_.timing.loadSeconds, [self, failure] {
            // Disposing during the wait ends here without a report. Of two overlapping loads, the
            // first to finish leaves Loading and the second finds nothing to do.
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
        // Showing does not change the state, so a loaded advert can be shown again after its
        // screen is closed.
        if (state_ != State::Loaded || showing()) {
            refuseShow();
            return;
        }
        Scene* scene = network_.engine_.scene();
        if (!scene) return;
        AdScreens* screens = network_.screens_.get();
        if (!screens) {
            network_.engine_.log().error("local ad network: there are no advert screens");
            return;
        }
        switch (kind_) {
            case AdKind::RewardVideo:
                showVideo(screens->video(*scene, "本地广告 · " + network_.config_.mediaName));
                break;
            case AdKind::Banner:
                showBanner(*screens, *scene);
                break;
            case AdKind::Splash:
                showSplash(screens->splash(*scene));
                break;
            case AdKind::Interstitial:
                showInterstitial(screens->interstitial(*scene));
                break;
            case AdKind::None:
                break;
        }
    }

    bool disposed() const { return state_ == State::Disposed; }

    void dispose() override {
        // The state changes first and no close event is sent. Disposed is final: load returns at
        // once, a running wait gives up and show is refused.
        state_ = State::Disposed;
        closeScreen();
    }

  private:
    enum class State { Fresh, Loading, Loaded, Failed, Disposed };

    bool showing() const { return static_cast<bool>(screen_); }

    template <class L, class Fn>
    void send(const std::shared_ptr<L>& listener, Fn fn) {
        if (!listener) return;
        // The listener and the advert are both held by the queued call, so they live until it is
        // delivered. The listener is the one set at the time of sending; replacing it later does
        // not redirect the event.
        auto self = shared_from_this();
        network_.deliver([listener, self, fn] { fn(*listener, AdPtr(self)); });
    }

    void reportError(int32_t code, std::optional<std::string> message) {
        // A generic lambda, so one body serves the four load listener types; the switch picks the
        // slot.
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
                // Loaded is sent before cached, and both come from the same finished wait.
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
            // Destruction waits for the end of the frame, so the screen is hidden now to vanish at
            // once and to stop its countdown.
            o->setActive(false);
            if (Scene* scene = network_.engine_.scene()) scene->destroy(o);
        }
        // Makes showing() false straight away, so a listener told of the closing can call show
        // again.
        screen_.reset();
    }

    void keep(GameObject& screen) {
        screen_ = &screen;
        // The callbacks set on the screen capture a bare this and rely on this keeper to hold the
        // advert. As the keeper goes only with the screen at the end of the frame, a callback can
        // close the screen and still send events.
        screen.addComponent<AdKeeper>()->ad = shared_from_this();
    }

    template <class Fn>
    static void onClick(Button* button, Fn fn) {
        // A screen may lack a button; its event then just never comes.
        if (button) button->onClick.addListener(std::move(fn));
    }

    void showVideo(const AdScreens::Video& v) {
        if (!v.screen) return;
        keep(*v.screen);
        onClick(v.link, [this] { send(rewardShow_, [](auto& l, AdPtr ad) { l.OnAdClick(ad); }); });
        onClick(v.close, [this] {
            // Closing before the countdown ends sends skipped and then closed; closing after it
            // sends closed alone.
            bool early = !completed_;
            closeScreen();
            if (early) send(rewardShow_, [](auto& l, AdPtr ad) { l.OnSkippedVideo(ad); });
            send(rewardShow_, [](auto& l, AdPtr ad) { l.OnAdClose(ad); });
        });
        // Refs rather than bare pointers, since the timer may tick when a label or bar is gone. A
        // null pointer gives an empty Ref, which the checks below pass over.
        Ref<Label> countdownRef(v.countdown);
        Ref<Image> barRef(v.progress);
        Ref<Label> closeCaption(v.closeCaption);
        // Reset for each showing, so a video watched to the end once does not count as watched the
        // next time.
        completed_ = false;
        float length = std::max(0.0f, network_.timing.videoSeconds);
        auto* timer = v.screen->addComponent<AdCountdown>();
        timer->remaining = length;
        // With a length of 15 and 4.2 s left, the label says 5 and the bar stands at 1 - 4.2 / 15
        // = 0.72. A length of 0 gives a full bar without dividing.
        timer->onTick = [countdownRef, barRef, length](float left) {
            if (Label* l = countdownRef.get())
                l->text = left > 0.0f ? fmt::format("广告剩余 {} 秒", std::ceil(left))
                                      : "奖励已发放，可以关闭广告";
            if (Image* b = barRef.get()) b->setFillAmount(length > 0 ? 1.0f - left / length : 1.0f);
        };
        // Called once by hand so the screen opens with the right number instead of waiting for the
        // first Update.
        timer->onTick(length);
        timer->onDone = [this, closeCaption] {
            // Set before any event goes out, so a close from inside a listener is not taken for a
            // skip.
            completed_ = true;
            if (Label* l = closeCaption.get()) l->text = "关闭";
            send(rewardShow_, [](auto& l, AdPtr ad) { l.OnVideoComplete(ad); });
            // The reward's values are copied here because delivery may come later. A request
            // without a count rewards 1, and one without a name gives an empty name.
            bool verify = network_.rewardVerify_;
            int32_t amount = request_.rewardCount.value_or(1);
            std::string name = request_.rewardName.value_or("");
            // The repeat count sets how often the same reward is reported: 0 reports none, 2
            // reports it twice.
            for (int i = 0; i < network_.rewardRepeats_; ++i)
                send(rewardShow_, [verify, amount, name](auto& l, AdPtr ad) {
                    l.OnRewardVerify(ad, verify, amount, name, 0, "");
                });
        };
        send(rewardShow_, [](auto& l, AdPtr ad) { l.OnAdShow(ad); });
    }

    void showBanner(AdScreens& screens, Scene& scene) {
        // Baseline 1 hangs the strip from the top, anything else stands it on the bottom;
        // the offset (pixels) moves it inwards, never off the screen.
        constexpr float kHeight = 7.0f;
        // An offset of 100 pixels is 7.5 units, so a top strip has its centre at 48 - 3.5 - 7.5 =
        // 37 and a bottom one at -37.
        float inward = static_cast<float>(offset_) * kUnitsPerPixel;
        float y = baseline_ == 1 ? 48.0f - kHeight / 2 - inward : -48.0f + kHeight / 2 + inward;
        // The centre stays within -44.5 and 44.5. A negative offset therefore stops at the near
        // edge and a huge one at the far edge.
        y = std::clamp(y, -48.0f + kHeight / 2, 48.0f - kHeight / 2);
        AdScreens::Banner b = screens.banner(scene, y, kHeight);
        if (!b.screen) return;
        keep(*b.screen);
        onClick(b.body, [this] { send(bannerShow_, [](auto& l, AdPtr ad) { l.OnAdClick(ad); }); });
        onClick(b.download,
                [this] { send(bannerShow_, [](auto& l, AdPtr ad) { l.OnDownloadClick(ad); }); });
        onClick(b.close, [this] {
            closeScreen();
            send(bannerShow_, [](auto& l, AdPtr ad) { l.OnAdClose(ad); });
        });
        send(bannerShow_, [](auto& l, AdPtr ad) { l.OnAdShow(ad); });
    }

    void showSplash(const AdScreens::Splash& sp) {
        if (!sp.screen) return;
        keep(*sp.screen);
        // Skipping hides the screen, and hidden objects get no Update, so the time-over event does
        // not follow a skip.
        onClick(sp.skip, [this] {
            closeScreen();
            send(splashShow_, [](auto& l, AdPtr ad) { l.OnAdSkip(ad); });
        });
        Ref<Label> countdownRef(sp.countdown);
        auto* timer = sp.screen->addComponent<AdCountdown>();
        timer->remaining = std::max(0.0f, network_.timing.splashSeconds);
        timer->onTick = [countdownRef](float left) {
            // Rounded up, so 2.1 s left reads as 3 and 0 appears only at the very end.
            if (Label* l = countdownRef.get()) l->text = fmt::format("{} 秒", std::ceil(left));
        };
        timer->onTick(timer->remaining);
        timer->onDone = [this] {
            // The timer closes the screen it sits on. That works because the object is removed at
            // the end of the frame, after this call has returned.
            closeScreen();
            send(splashShow_, [](auto& l, AdPtr ad) { l.OnAdTimeOver(ad); });
        };
    }

    void showInterstitial(const AdScreens::Interstitial& in) {
        if (!in.screen) return;
        keep(*in.screen);
        onClick(in.close, [this] {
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
    : engine_(engine), deliver_([](Callback callback) { callback(); }) {
    // createAd drops the oldest entry before adding at the limit, so the list stays within this
    // reserve.
    created_.reserve(kCreatedKept);
}

LocalAdNetwork::~LocalAdNetwork() {
    // Withdraws only itself; another network installed since then stays in place.
    if (AdNetwork::current() == this) AdNetwork::install(nullptr);
}

void LocalAdNetwork::later(float seconds, Callable<void()> work) {
    // The empty id ties the work to no object, so hiding or destroying a screen does not cancel
    // it. The delay is in game seconds: at time scale 0.5, a wait of 1 s takes 2 real seconds.
    engine_.scheduler().invoke(ObjectId{}, std::move(work), engine_.clock().time(), seconds);
}

void LocalAdNetwork::init(const AdConfig& config, std::shared_ptr<CustomController> privacy) {
    ++initCalls_;
    // The settings and the privacy answerer are replaced on each call, even when the network is
    // already up or the config is refused below.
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
        // Several init calls may be waiting together; the first to come due does the work and the
        // rest stop here.
        if (initialised_) return;
        initialised_ = true;
        askPrivacy();
    });
}

void LocalAdNetwork::askPrivacy() {
    // Uses the answerer held when the wait ends. Without one, privacy_ keeps its earlier contents.
    CustomController* c = privacyAnswerer_.get();
    if (!c) return;
    privacy_.asked = true;
    privacy_.canUseLocation = c->CanUseLocation();
    // For location, OAID and customer just the presence of an answer is kept, not the value.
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
    // In recycled storage: the game asks for a new video every few seconds.
    auto ad = std::allocate_shared<LocalAd>(PoolAllocator<LocalAd>(), *this, kind, request);
    // Only the recent requests are kept: the game asks for a video every few seconds.
    if (created_.size() >= kCreatedKept) created_.erase(created_.begin());
    created_.push_back({kind, request, ad});
    return ad;
}

bool LocalAdNetwork::isDisposed(const Ad& ad) {
    // An advert of another class fails the cast and counts as not disposed.
    auto* local = dynamic_cast<const LocalAd*>(&ad);
    return local && local->disposed();
}

void LocalAdNetwork::uploadUserActions(const std::vector<UserAction>& actions,
                                       std::shared_ptr<UserActionListener> listener) {
    auto failure = uploadFailure_;
    // The planned failure is used up by this upload, even when the missing initialisation replaces
    // it just below.
    uploadFailure_.reset();
    if (!initialised_)
        failure = std::make_pair(kNotInitialised, "the ad network is not initialised");
    later(timing.uploadSeconds, [this, actions, listener, failure] {
        if (!listener) return;
        // Actions are recorded before the listener hears of success, so it can already find them
        // there.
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
    // Good for one load; a second call before that load replaces the first.
    loadFailure_ = std::make_pair(code, std::move(message));
}

void LocalAdNetwork::failNextUpload(int32_t code, std::string message) {
    uploadFailure_ = std::make_pair(code, std::move(message));
}

void LocalAdNetwork::setDeliver(Deliver deliver) {
    // An empty function brings back immediate delivery, so deliver_ always holds something to
    // call.
    deliver_ = deliver ? std::move(deliver) : [](Callback callback) { callback(); };
}

}  // namespace qm::ads
