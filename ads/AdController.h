/*
 * Loads, shows and disposes adverts of four kinds for a controller class C, and pays verified
 * rewards. A load operation starts a sequence that puts a fresh ad in the slot of its kind. A play
 * operation takes the ad from that slot, gives it a listener, lists it in onScreen_ and shows it;
 * the listener's reports come back through closed() and rewardArrived(). Awake has to run first,
 * since it binds the buttons and records the thread. RequestPermission and play refuse until the
 * network is initialised, while the loaders call Init themselves.
 */
#pragma once

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "ads/AdTexts.h"
#include "platform/AdNetwork.h"
#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Ui.h"

namespace qm {

// What both ad controllers share: the test controls, the held ads, the loaders, showing,
// the callbacks and the status line. C is the controller (Guanggao or Shipin); it supplies
// its ad spaces, its registration, its reward and its own play and refresh rules.
//
// The network may call back on any thread. Every listener only notes what it was told and
// hands it to the frame thread, where the controller acts on it.
template <class C>
class AdController : public Component {
  public:
    using AdKind = ads::AdKind;
    using AdPtr = ads::AdPtr;

    // These scene references may be empty: Awake skips an empty button, ShowText skips an empty
    // label, and play reads an empty input field as blank text, which parses to 0.
    Ref<Button> initButton;
    Ref<Button> requestPermissionButton;
    Ref<Button> uploadUserActionButton;
    Ref<Button> loadRewardVideoVerticalButton;
    Ref<Button> loadRewardVideoHorizontalButton;
    Ref<Button> playRewardVideoButton;
    Ref<Button> loadBannerVerticalButton;
    Ref<Button> loadBannerHorizontalButton;
    Ref<InputField> bannerBaselineInput;
    Ref<InputField> bannerOffsetInput;
    Ref<Button> playBannerButton;
    Ref<Button> loadSplashVerticalButton;
    Ref<Button> loadSplashHorizontalButton;
    Ref<Button> playSplashButton;
    Ref<Button> loadInterstitialVerticalButton;
    Ref<Button> loadInterstitialHorizontalButton;
    Ref<Button> playInterstitialButton;
    Ref<Label> infoText;
    // The ad that the next play of each kind will use, or null. startLoader fills a slot before
    // the load has finished, so a filled slot does not mean that the advert is ready.
    AdPtr _rewardAd;
    AdPtr _bannerAd;
    AdPtr _splashAd;
    AdPtr _interstitialAd;
    // Zero until Awake stores its own thread here. As a static of the template it exists once for
    // each controller class, so instances of one class share it.
    static inline int32_t mainThreadId = 0;

    // ---- listeners: each notes its callback and posts it to the frame thread ----

    class Listener {
      public:
        explicit Listener(C* controller) : example(controller) {}
        // A reference and not a bare pointer, because the posted work runs later and has to find
        // out then whether the controller can still be reached.
        Ref<C> example;

        template <class Fn>
        void post(Fn fn) const {
            // The copy lets the posted work run without this listener, which may be gone by then.
            // When get() gives null at that time, the callback is silently dropped.
            Ref<C> target = example;
            Engine::current().mainThread().post([target, fn] {
                if (C* c = target.get()) fn(*c);
            });
        }
        // Has to be asked inside the callback itself. Asked in posted work it would describe the
        // frame thread and not the thread the network called on.
        static bool onMainThread() { return ads::currentThreadId() == mainThreadId; }
        void say(std::string text) const {
            post([text](C& c) { c.ShowText(text); });
        }
        // Only the pattern's pointer is carried to the frame thread, so pass a string literal,
        // which lives as long as the program. The message is copied.
        void loadFailed(const char* pattern, int32_t code,
                        const std::optional<std::string>& message) const {
            post([pattern, code, message](C& c) { c.loadError(pattern, code, message); });
        }
    };

    class RewardVideoAdLoadListener : public Listener, public ads::RewardVideoAdLoadListener {
      public:
        using Listener::Listener;
        void OnError(int32_t code, const std::optional<std::string>& message) override {
            this->loadFailed("加载激励视频错误! 错误 code: {} message: {}", code, message);
        }
        void OnRewardVideoAdCached(AdPtr ad) override {
            loadLine("{}素材 Cached 完毕! ad != null: {} Thread On MainThread: {}", ad);
        }
        void OnRewardVideoAdLoad(AdPtr ad) override {
            loadLine("{}素材 Load 完毕! ad != null: {} Thread On MainThread: {}", ad);
        }

      private:
        // The line is finished before it is posted, so its last flag tells which thread the
        // network used. The pattern arrives as a parameter, which fmt cannot check while
        // compiling, hence fmt::runtime; it needs three placeholders, for the kind and the two
        // flags.
        void loadLine(const char* pattern, const AdPtr& ad) {
            std::string line =
                fmt::format(fmt::runtime(pattern), kindOf(ad), adtext::yesNo(ad != nullptr),
                            adtext::yesNo(this->onMainThread()));
            this->say(line);
        }
    };

    class RewardVideoInteractionListener : public Listener,
                                           public ads::RewardVideoInteractionListener {
      public:
        using Listener::Listener;
        void OnAdShow(AdPtr ad) override { line(ad, "OnAdShow"); }
        // The posted closure holds its own copy of the ad pointer, so the object lives until
        // closed() has run.
        void OnAdClose(AdPtr ad) override {
            line(ad, "OnAdClose");
            this->post([ad](C& c) { c.closed(ad); });
        }
        // Reaching the end of the video pays nothing; the payment waits for OnRewardVerify.
        void OnVideoComplete(AdPtr ad) override { line(ad, "OnVideoComplete"); }
        // An error ends the showing just as a close does, so the claim to a reward goes with it.
        void OnVideoError(AdPtr ad) override {
            line(ad, "OnVideoError");
            this->post([ad](C& c) { c.closed(ad); });
        }
        void OnRewardVerify(AdPtr ad, bool rewardVerify, int32_t rewardAmount,
                            const std::string& rewardName, int32_t code,
                            const std::string& msg) override {
            // Text and verdict travel in one post, so rewardArrived can show the line and decide
            // on the payment in the same step. The string arguments are used up here and need not
            // outlive the call.
            std::string text = fmt::format(
                "{}{} OnRewardVerify rewardVerify: {} rewardAmount: {} rewardName: {} code: {} "
                "msg: {}",
                adtext::kAdTag, kindOf(ad), adtext::yesNo(rewardVerify), rewardAmount, rewardName,
                code, msg);
            this->post([ad, rewardVerify, text](C& c) { c.rewardArrived(ad, rewardVerify, text); });
        }
        void OnSkippedVideo(AdPtr ad) override { line(ad, "OnSkippedVideo"); }
        void OnAdClick(AdPtr ad) override {
            line(ad, "OnAdClick");
            this->post([](C& c) { c.engine().log().error("激励视频 点击"); });
        }

      private:
        void line(const AdPtr& ad, const char* callback) {
            std::string text = std::string(adtext::kAdTag) + kindOf(ad) + " " + callback;
            this->say(text);
        }
    };

    class BannerAdLoadListener : public Listener, public ads::BannerAdLoadListener {
      public:
        using Listener::Listener;
        void OnError(int32_t code, const std::optional<std::string>& message) override {
            this->loadFailed("加载Banner错误! 错误 code: {} message: {}", code, message);
        }
        void OnBannerAdLoad(AdPtr ad) override {
            std::string text = fmt::format(
                "{}广告 Loaded 完毕! ad != null: {} Thread On MainThread: {}", kindOf(ad),
                adtext::yesNo(ad != nullptr), adtext::yesNo(this->onMainThread()));
            this->say(text);
        }
    };

    class BannerInteractionListener : public Listener, public ads::BannerInteractionListener {
      public:
        using Listener::Listener;
        void OnAdShow(AdPtr ad) override { showLine(*this, ad, "OnAdShow"); }
        void OnAdClose(AdPtr ad) override {
            showLine(*this, ad, "OnAdClose");
            this->post([ad](C& c) { c.closed(ad); });
        }
        void OnAdClick(AdPtr ad) override { showLine(*this, ad, "OnAdClick"); }
        void OnDownloadClick(AdPtr ad) override { showLine(*this, ad, "OnDownloadClick"); }
    };

    class SplashAdLoadListener : public Listener, public ads::SplashAdLoadListener {
      public:
        using Listener::Listener;
        void OnError(int32_t code, const std::optional<std::string>& message) override {
            this->loadFailed("加载Splash错误! 错误 code: {} message: {}", code, message);
        }
        void OnSplashAdLoad(AdPtr ad) override { loadedLine(*this, ad, "OnSplashAdLoad"); }
    };

    class SplashInteractionListener : public Listener, public ads::SplashInteractionListener {
      public:
        using Listener::Listener;
        // Skipping and running out both end a splash, so both take the same path.
        void OnAdSkip(AdPtr ad) override { ended(ad, "OnAdSkip"); }
        void OnAdTimeOver(AdPtr ad) override { ended(ad, "OnAdTimeOver"); }

      private:
        // A splash that is over is disposed; its slot keeps the disposed object.
        void ended(const AdPtr& ad, const char* callback) {
            showLine(*this, ad, callback);
            this->post([ad](C& c) {
                c.closed(ad);
                if (ad) ad->dispose();
            });
        }
    };

    class InterstitialAdLoadListener : public Listener, public ads::InterstitialAdLoadListener {
      public:
        using Listener::Listener;
        void OnError(int32_t code, const std::optional<std::string>& message) override {
            this->loadFailed("加载Interstitial错误! 错误 code: {} message: {}", code, message);
        }
        void OnInterstitialAdLoad(AdPtr ad) override {
            loadedLine(*this, ad, "OnInterstitialAdLoad");
        }
    };

    class InterstitialAdInteractionListener : public Listener,
                                              public ads::InterstitialAdInteractionListener {
      public:
        using Listener::Listener;
        void OnAdShow(AdPtr ad) override { showLine(*this, ad, "OnAdShow"); }
        void OnAdClose(AdPtr ad) override {
            showLine(*this, ad, "OnAdClose");
            this->post([ad](C& c) { c.closed(ad); });
        }
        // A failed showing has to leave onScreen_ too; otherwise play would take the ad for one
        // still showing and refuse it.
        void OnAdError(AdPtr ad) override {
            showLine(*this, ad, "OnAdError");
            this->post([ad](C& c) { c.closed(ad); });
        }
    };

    class CustomUserAction : public Listener, public ads::UserActionListener {
      public:
        using Listener::Listener;
        void OnSuccess() override {
            this->post([](C& c) { c.ShowText("上报成功"); });
        }
        void OnError(int32_t code, const std::string& message) override {
            std::string text = fmt::format("上报失败 code: {} message: {}", code, message);
            this->say(text);
        }
    };

    // The privacy answers the network reads.
    class FormalCustomControllerWrapper : public Listener, public ads::CustomController {
      public:
        using Listener::Listener;
        // These answers are constants and touch no controller state, so the thread that asks does
        // not matter. The refusal of location goes together with the empty GetLocation below;
        // change the two as a pair.
        bool CanUseLocation() override { return false; }
        std::optional<ads::Location> GetLocation() override { return std::nullopt; }
        bool CanUsePhoneState() override { return true; }
        std::string GetDevImei() override { return ""; }
        bool CanUseWifiState() override { return true; }
        bool CanUseWriteExternal() override { return true; }
        std::optional<std::string> GetDevOaid() override { return std::nullopt; }
        bool Alist() override { return true; }
        bool CanUseAndroidId() override { return true; }
        std::optional<ads::CustomerProfile> ProvideCustomer() override { return std::nullopt; }
    };

    // ---- operations ----

    void Awake() override {
        // Whichever thread runs Awake counts as the main one from here on.
        mainThreadId = ads::currentThreadId();
        Ref<C> self(&me());
        auto bindTo = [self](Ref<Button>& button, void (C::*op)()) {
            if (Button* b = button.get()) {
                // Clearing first keeps a second Awake from making one click run the operation
                // twice. It also removes handlers that others put on the button, so add those
                // afterwards.
                b->onClick.removeAllListeners();
                b->onClick.addListener([self, op] {
                    if (C* c = self.get()) (c->*op)();
                });
            }
        };
        // The value is fixed when the button is bound: false for a vertical button, true for a
        // horizontal one. request() later turns it into a portrait or landscape space.
        auto bindFlag = [self](Ref<Button>& button, void (C::*op)(bool), bool value) {
            if (Button* b = button.get()) {
                b->onClick.removeAllListeners();
                b->onClick.addListener([self, op, value] {
                    if (C* c = self.get()) (c->*op)(value);
                });
            }
        };
        bindTo(initButton, &C::Init);
        bindTo(uploadUserActionButton, &C::OnClickUserActionButton);
        bindTo(requestPermissionButton, &C::RequestPermission);
        bindFlag(loadRewardVideoVerticalButton, &C::LoadRewardVideoAd, false);
        bindFlag(loadRewardVideoHorizontalButton, &C::LoadRewardVideoAd, true);
        bindTo(playRewardVideoButton, &C::PlayRewardVideoAd);
        // The controller's hook gets the same binder, so its extra buttons follow the same rules.
        // Guanggao ties quanxuancishuBT to PlayRewardVideoAd this way.
        me().bindOwnButtons(bindTo);
        bindFlag(loadBannerVerticalButton, &C::LoadBannerAd, false);
        bindFlag(loadBannerHorizontalButton, &C::LoadBannerAd, true);
        bindTo(playBannerButton, &C::PlayBannerAd);
        bindFlag(loadSplashVerticalButton, &C::LoadSplashAd, false);
        bindFlag(loadSplashHorizontalButton, &C::LoadSplashAd, true);
        bindTo(playSplashButton, &C::PlaySplashAd);
        bindFlag(loadInterstitialVerticalButton, &C::LoadInterstitialAd, false);
        bindFlag(loadInterstitialHorizontalButton, &C::LoadInterstitialAd, true);
        bindTo(playInterstitialButton, &C::PlayInterstitialAd);
    }

    // The registration is read anew on each call, so values set later count from the next Init.
    // Shipin repeats the call while it runs, so whatever is added here must bear repetition.
    // Without a network it returns early and the status line stays as it was.
    void Init() {
        ads::AdNetwork* net = network();
        if (!net) return;
        const AdRegistration& r = C::registration();
        ads::AdConfig config;
        config.mediaId = r.mediaId;
        config.mediaName = r.mediaName;
        config.mediaKey = r.mediaKey;
        config.debug = true;
        config.mediaVersion = "1";
        config.channel = r.channel;
        config.clientId = r.clientId;
        net->init(config, std::make_shared<FormalCustomControllerWrapper>(&me()));
        ShowText(adtext::kInitDone);
    }

    void RequestPermission() {
        ads::AdNetwork* net = network();
        // A missing network and an uninitialised one give the same status text; network() also
        // logs the missing one.
        if (!net || !net->isInitialized()) {
            ShowText(adtext::kMustInit);
            return;
        }
        net->requestPermission();
        ShowText(adtext::kPermission);
    }

    void LoadRewardVideoAd(bool horizontal) { startLoader(AdKind::RewardVideo, horizontal); }
    void LoadBannerAd(bool isHorizontal) { startLoader(AdKind::Banner, isHorizontal); }
    void LoadSplashAd(bool isHorizontal) { startLoader(AdKind::Splash, isHorizontal); }
    void LoadInterstitialAd(bool isHorizontal) { startLoader(AdKind::Interstitial, isHorizontal); }

    // PlayRewardVideoAd is not among these because C has to supply it, and Awake binds it.
    // Shipin's version, for one, loads the next video right after playing.
    void PlayBannerAd() { play(AdKind::Banner); }
    void PlaySplashAd() { play(AdKind::Splash); }
    void PlayInterstitialAd() { play(AdKind::Interstitial); }

    void OnClickUserActionButton() {
        ads::AdNetwork* net = network();
        if (!net) return;
        std::vector<ads::UserAction> list;
        int64_t now = adtext::utcMillisNow();
        // Builds three entries that share one time stamp: {0, now, 0, 0}, {1, now, 1000, 1} and
        // {2, now, 2000, 0}. The last value is the lowest bit of i.
        for (int32_t i = 0; i < 3; ++i) list.push_back({i, now, i * 1000, i & 1});
        net->uploadUserActions(list, std::make_shared<CustomUserAction>(&me()));
    }

    // Writes to the label, so call it on the frame thread; the listeners go through say() for that
    // reason. The log gets the line only when C sets kStatusToLog, which is false in Guanggao.
    void ShowText(const std::string& content) {
        std::string line = statusLine(content, adtext::localNow());
        if (Label* l = infoText.get()) l->text = line;
        if (C::kStatusToLog) engine().log().debug(line);
    }

    // The time is an argument, so the same input gives the same line: "请求权限" at 20:45 on 23
    // December 2026 becomes "[Ads status] 请求权限 | Time: 12/23/2026 20:45".
    static std::string statusLine(const std::string& content, const std::tm& local) {
        return std::string(adtext::kStatusTag) + content +
               " | Time: " + adtext::shortDateTime(local);
    }

    // ---- what the posted callbacks run on the frame thread ----

    void loadError(const char* pattern, int32_t code, const std::optional<std::string>& message) {
        // The pattern takes the code and then the message. With code 5 and no message, the banner
        // pattern ends in "code: 5 message: NULL".
        engine().log().error(fmt::format(fmt::runtime(pattern), code, message.value_or("NULL")));
    }

    // A showing has ended (closed, failed or skipped to its end). An ad replaced while it
    // was on screen was kept for this moment; now it goes.
    void closed(const AdPtr& ad) {
        // The claim goes first, whether or not the ad is listed as on screen, so a reward for this
        // showing has to reach rewardArrived before closed() runs.
        awaitingReward_.erase(std::remove(awaitingReward_.begin(), awaitingReward_.end(), ad),
                              awaitingReward_.end());
        auto it = std::find(onScreen_.begin(), onScreen_.end(), ad);
        // A second end report for the same showing stops here, so this method does not dispose the
        // ad twice.
        if (it == onScreen_.end()) return;
        onScreen_.erase(it);
        // An ad still in its slot is kept and can be played again. Example: A is on screen and a
        // loader puts B in the slot; when A closes it is in no slot, so it is disposed.
        if (ad && !isHeld(ad)) ad->dispose();
    }

    // Pays only a verified reward, and only once for each showing.
    void rewardArrived(const AdPtr& ad, bool rewardVerify, const std::string& line) {
        // The line is shown whatever the verdict, so it comes before the early returns.
        me().rewardLine(line);
        if (!rewardVerify) {
            engine().log().debug(std::string(adtext::kAdTag) + adtext::kUnverified);
            return;
        }
        auto it = std::find(awaitingReward_.begin(), awaitingReward_.end(), ad);
        if (it == awaitingReward_.end()) {
            engine().log().error(std::string(adtext::kAdTag) + adtext::kAlreadyPaid);
            return;
        }
        // The claim is erased before the payment, so a second report for the same showing finds
        // none and pays nothing.
        awaitingReward_.erase(it);
        me().grantReward();
    }

    bool isOnScreen(const AdPtr& ad) const {
        return std::find(onScreen_.begin(), onScreen_.end(), ad) != onScreen_.end();
    }

  protected:
    static ads::AdNetwork* network() {
        ads::AdNetwork* net = ads::AdNetwork::current();
        // The error is logged only when an engine exists. Callers still have to test the result
        // for null.
        if (!net && Engine::hasCurrent()) Engine::current().log().error(adtext::kNoNetwork);
        return net;
    }

    // The showing steps; false when the network was not initialised (nothing was tried).
    bool play(AdKind kind) {
        ads::AdNetwork* net = network();
        if (!net || !net->isInitialized()) {
            ShowText(adtext::kMustInit);
            return false;
        }
        AdPtr ad = slot(kind);
        // An empty slot still returns true, because the network was ready. Shipin takes true as
        // its cue to ask for the next video, which then fills the slot.
        if (!ad) {
            engine().log().error(std::string(adtext::kAdTag) + adtext::kNothingToPlay);
            return true;
        }
        // The network refuses to show what it shows already, and its refusal reads like the
        // end of the showing: asked again, the advert on screen is left as it is, with its
        // listener and the reward it owes.
        if (isOnScreen(ad)) {
            engine().log().debug(std::string(adtext::kAdTag) + kindOf(ad) +
                                 " is on screen already");
            return true;
        }
        switch (kind) {
            case AdKind::RewardVideo:
                ad->setInteractionListener(std::make_shared<RewardVideoInteractionListener>(&me()));
                // Entered before show(), so that a verified reward finds its claim. An ad has at
                // most one.
                if (!isAwaitingReward(ad)) awaitingReward_.push_back(ad);
                break;
            case AdKind::Banner: {
                // Both fields are read at each play, so newly typed values count without loading
                // the banner again. Blank or unreadable text gives 0.
                int32_t baseline =
                    adtext::parseInt32(bannerBaselineInput ? bannerBaselineInput->text : "");
                int32_t offset =
                    adtext::parseInt32(bannerOffsetInput ? bannerOffsetInput->text : "");
                if (baseline != 0 && baseline != 1) engine().log().error(adtext::kBadBaseline);
                ad->setBaseline(baseline);
                ad->setOffset(offset);
                ad->setInteractionListener(std::make_shared<BannerInteractionListener>(&me()));
                break;
            }
            case AdKind::Splash:
                ad->setInteractionListener(std::make_shared<SplashInteractionListener>(&me()));
                break;
            case AdKind::Interstitial:
                ad->setInteractionListener(
                    std::make_shared<InterstitialAdInteractionListener>(&me()));
                break;
            // slot() answers None with the reward ad, so this case must return before anything is
            // listed or shown.
            case AdKind::None:
                return true;
        }
        // Listed before show(), so that an end reported during the call will find its entry. The
        // list also keeps the ad alive after a loader has emptied its slot.
        if (!isOnScreen(ad)) onScreen_.push_back(ad);
        ad->show();
        return true;
    }

  private:
    C& me() { return static_cast<C&>(*this); }

    // Accepts null, as the load lines also report a missing ad; the kind is then None.
    static std::string kindOf(const AdPtr& ad) {
        return ads::kindName(ad ? ad->kind() : AdKind::None);
    }
    template <class L>
    static void showLine(L& listener, const AdPtr& ad, const char* callback) {
        std::string text = std::string(adtext::kAdTag) + kindOf(ad) + "视频 " + callback;
        listener.say(text);
    }
    template <class L>
    static void loadedLine(L& listener, const AdPtr& ad, const char* callback) {
        std::string text = fmt::format(
            "{}{}广告 {} ad != null: {} Thread On MainThread: {}", adtext::kAdTag, kindOf(ad),
            callback, adtext::yesNo(ad != nullptr), adtext::yesNo(listener.onMainThread()));
        listener.say(text);
    }

    // Returned by reference so that startLoader can empty and refill the slot in place.
    // RewardVideo and None share the default.
    AdPtr& slot(AdKind kind) {
        switch (kind) {
            case AdKind::Banner:
                return _bannerAd;
            case AdKind::Splash:
                return _splashAd;
            case AdKind::Interstitial:
                return _interstitialAd;
            default:
                return _rewardAd;
        }
    }
    // Null counts as held while some slot is empty, so closed() tests for null first.
    bool isHeld(const AdPtr& ad) {
        return ad == _rewardAd || ad == _bannerAd || ad == _splashAd || ad == _interstitialAd;
    }
    bool isAwaitingReward(const AdPtr& ad) const {
        return std::find(awaitingReward_.begin(), awaitingReward_.end(), ad) !=
               awaitingReward_.end();
    }

    // Picks the space from kind and direction: for Guanggao a vertical reward video gives 1006108
    // and a horizontal one 1001253. None leaves the space at its default.
    ads::AdRequest request(AdKind kind, bool horizontal) const {
        ads::AdRequest r;
        r.userId = "123";
        switch (kind) {
            case AdKind::RewardVideo:
                r.spaceId = horizontal ? C::LANDSCAPE_REWARD_ID : C::PORTRAIT_REWARD_ID;
                r.extra = "{}";
                r.rewardName = C::registration().rewardName;
                r.rewardCount = 9;
                break;
            case AdKind::Banner:
                r.spaceId = horizontal ? C::LANDSCAPE_BANNER_ID : C::PORTRAIT_BANNER_ID;
                break;
            case AdKind::Splash:
                r.spaceId = horizontal ? C::LANDSCAPE_SPLASH_ID : C::PORTRAIT_SPLASH_ID;
                r.extra = "{}";
                break;
            case AdKind::Interstitial:
                r.spaceId = horizontal ? C::LANDSCAPE_INTERSTITIAL_ID : C::PORTRAIT_INTERSTITIAL_ID;
                r.extra = "{}";
                break;
            case AdKind::None:
                break;
        }
        return r;
    }

    // A loader waits for the network a frame at a time, then replaces the held ad of its
    // kind. One on screen is only let go of here; it is disposed when it closes.
    void startLoader(AdKind kind, bool horizontal) {
        // Shared by all steps of one loader, so the notice and Init() come once however many
        // frames it waits. The closure's own copies are const inside its body, so a plain captured
        // bool could not be set there.
        auto waited = std::make_shared<bool>(false);
        startSequence([this, kind, horizontal, waited]() -> std::optional<float> {
            try {
                ads::AdNetwork* net = network();
                if (!net) return std::nullopt;
                if (!net->isInitialized()) {
                    if (!*waited) {
                        *waited = true;
                        ShowText(adtext::kNotInitAuto);
                        Init();
                    }
                    // A value asks for another step; an empty result ends the sequence.
                    return 0.0f;
                }
                if (*waited) ShowText(adtext::kInitDoneAuto);
                // From here to load() the step does not yield, so another waiting loader cannot
                // come in between. Of two loaders of one kind, the later one replaces the ad of
                // the earlier.
                AdPtr& held = slot(kind);
                if (held) {
                    if (!isOnScreen(held)) held->dispose();
                    held.reset();
                }
                held = net->createAd(kind, request(kind, horizontal));
                if (!held) return std::nullopt;
                // Attached before load(), so that even a report made during the call has a
                // listener.
                attachLoadListener(*held, kind);
                held->load();
            } catch (const std::exception& e) {
                // An exception is logged and ends this loader. If createAd threw, the slot is
                // already empty and stays so until the next load.
                engine().log().error(std::string(adtext::kAdTag) + e.what());
            }
            return std::nullopt;
        });
    }

    // A new AdKind needs a case here and also in play(), slot() and request().
    void attachLoadListener(ads::Ad& ad, AdKind kind) {
        switch (kind) {
            case AdKind::RewardVideo:
                ad.setLoadListener(std::make_shared<RewardVideoAdLoadListener>(&me()));
                break;
            case AdKind::Banner:
                ad.setLoadListener(std::make_shared<BannerAdLoadListener>(&me()));
                break;
            case AdKind::Splash:
                ad.setLoadListener(std::make_shared<SplashAdLoadListener>(&me()));
                break;
            case AdKind::Interstitial:
                ad.setLoadListener(std::make_shared<InterstitialAdLoadListener>(&me()));
                break;
            case AdKind::None:
                break;
        }
    }

    // No lock guards these two lists, so use them on the frame thread only. play() turns away an
    // ad already listed here, so an ad is in the list at most once.
    std::vector<AdPtr> onScreen_;        // handed to the network to show, not closed yet
    std::vector<AdPtr> awaitingReward_;  // rewarded videos shown and not paid yet
};

}  // namespace qm
