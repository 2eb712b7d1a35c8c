#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm::ads {

// What the game asks of an advertising network: configure and initialise it, ask for
// permissions, request ads of four kinds, show and dispose them, upload user actions.
// Everything arrives back through listeners, possibly on another thread.

enum class AdKind { None = 0, Splash = 1, RewardVideo = 2, Banner = 3, Interstitial = 4 };
const char* kindName(AdKind kind);

// The id of the calling thread, as the callbacks compare it with the frame thread's.
int32_t currentThreadId();

struct AdConfig {
    int64_t mediaId = 0;
    std::string mediaName;
    std::string mediaKey;  // a credential: never logged
    bool debug = false;
    std::string mediaVersion;
    std::string channel;
    std::string clientId;  // a credential: never logged
};

struct Location {
    double latitude = 0.0;
    double longitude = 0.0;
};

struct CustomerProfile {
    std::string userId;
};

// The network's privacy questions; the game answers them.
class CustomController {
  public:
    virtual ~CustomController() = default;
    virtual bool CanUseLocation() = 0;
    virtual std::optional<Location> GetLocation() = 0;
    virtual bool CanUsePhoneState() = 0;
    virtual std::string GetDevImei() = 0;
    virtual bool CanUseWifiState() = 0;
    virtual bool CanUseWriteExternal() = 0;
    virtual std::optional<std::string> GetDevOaid() = 0;
    virtual bool Alist() = 0;
    virtual bool CanUseAndroidId() = 0;
    virtual std::optional<CustomerProfile> ProvideCustomer() = 0;
};

// Fields left out keep the network's defaults.
struct AdRequest {
    int32_t spaceId = 0;
    std::optional<std::string> extra;
    std::optional<std::string> userId;
    std::optional<std::string> rewardName;
    std::optional<int32_t> rewardCount;
};

class Ad;
using AdPtr = std::shared_ptr<Ad>;

class RewardVideoAdLoadListener {
  public:
    virtual ~RewardVideoAdLoadListener() = default;
    virtual void OnError(int32_t code, const std::optional<std::string>& message) = 0;
    virtual void OnRewardVideoAdCached(AdPtr ad) = 0;
    virtual void OnRewardVideoAdLoad(AdPtr ad) = 0;
};

class RewardVideoInteractionListener {
  public:
    virtual ~RewardVideoInteractionListener() = default;
    virtual void OnAdShow(AdPtr ad) = 0;
    virtual void OnAdClose(AdPtr ad) = 0;
    virtual void OnVideoComplete(AdPtr ad) = 0;
    virtual void OnVideoError(AdPtr ad) = 0;
    virtual void OnRewardVerify(AdPtr ad, bool rewardVerify, int32_t rewardAmount,
                                const std::string& rewardName, int32_t code,
                                const std::string& msg) = 0;
    virtual void OnSkippedVideo(AdPtr ad) = 0;
    virtual void OnAdClick(AdPtr ad) = 0;
};

class BannerAdLoadListener {
  public:
    virtual ~BannerAdLoadListener() = default;
    virtual void OnError(int32_t code, const std::optional<std::string>& message) = 0;
    virtual void OnBannerAdLoad(AdPtr ad) = 0;
};

class BannerInteractionListener {
  public:
    virtual ~BannerInteractionListener() = default;
    virtual void OnAdShow(AdPtr ad) = 0;
    virtual void OnAdClose(AdPtr ad) = 0;
    virtual void OnAdClick(AdPtr ad) = 0;
    virtual void OnDownloadClick(AdPtr ad) = 0;
};

class SplashAdLoadListener {
  public:
    virtual ~SplashAdLoadListener() = default;
    virtual void OnError(int32_t code, const std::optional<std::string>& message) = 0;
    virtual void OnSplashAdLoad(AdPtr ad) = 0;
};

class SplashInteractionListener {
  public:
    virtual ~SplashInteractionListener() = default;
    virtual void OnAdSkip(AdPtr ad) = 0;
    virtual void OnAdTimeOver(AdPtr ad) = 0;
};

class InterstitialAdLoadListener {
  public:
    virtual ~InterstitialAdLoadListener() = default;
    virtual void OnError(int32_t code, const std::optional<std::string>& message) = 0;
    virtual void OnInterstitialAdLoad(AdPtr ad) = 0;
};

class InterstitialAdInteractionListener {
  public:
    virtual ~InterstitialAdInteractionListener() = default;
    virtual void OnAdShow(AdPtr ad) = 0;
    virtual void OnAdClose(AdPtr ad) = 0;
    virtual void OnAdError(AdPtr ad) = 0;
};

// One ad of one kind. Only the listener calls of its own kind apply; the others are ignored.
class Ad {
  public:
    virtual ~Ad() = default;
    virtual AdKind kind() const = 0;

    virtual void setLoadListener(std::shared_ptr<RewardVideoAdLoadListener> listener) = 0;
    virtual void setLoadListener(std::shared_ptr<BannerAdLoadListener> listener) = 0;
    virtual void setLoadListener(std::shared_ptr<SplashAdLoadListener> listener) = 0;
    virtual void setLoadListener(std::shared_ptr<InterstitialAdLoadListener> listener) = 0;
    virtual void load() = 0;

    virtual void setInteractionListener(
        std::shared_ptr<RewardVideoInteractionListener> listener) = 0;
    virtual void setInteractionListener(std::shared_ptr<BannerInteractionListener> listener) = 0;
    virtual void setInteractionListener(std::shared_ptr<SplashInteractionListener> listener) = 0;
    virtual void setInteractionListener(
        std::shared_ptr<InterstitialAdInteractionListener> listener) = 0;
    // Banners only, before show.
    virtual void setBaseline(int32_t baseline) = 0;
    virtual void setOffset(int32_t offset) = 0;
    virtual void show() = 0;
    virtual void dispose() = 0;
};

struct UserAction {
    int32_t actionType = 0;
    int64_t actionTime = 0;  // milliseconds since 1970-01-01 UTC
    int32_t amount = 0;
    int32_t winStatus = 0;
};

class UserActionListener {
  public:
    virtual ~UserActionListener() = default;
    virtual void OnSuccess() = 0;
    virtual void OnError(int32_t code, const std::string& message) = 0;
};

class AdNetwork {
  public:
    virtual ~AdNetwork() = default;

    // The one the game talks to; null when none is installed.
    static AdNetwork* current();
    static void install(AdNetwork* network);

    // No completion callback: the caller watches isInitialized().
    virtual void init(const AdConfig& config, std::shared_ptr<CustomController> privacy) = 0;
    virtual bool isInitialized() const = 0;
    virtual void requestPermission() = 0;
    virtual AdPtr createAd(AdKind kind, const AdRequest& request) = 0;
    virtual void uploadUserActions(const std::vector<UserAction>& actions,
                                   std::shared_ptr<UserActionListener> listener) = 0;
};

}  // namespace qm::ads
