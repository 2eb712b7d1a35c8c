#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/AdNetwork.h"
#include "platform/Callable.h"

namespace qm {
class Button;
class Engine;
class GameObject;
class Image;
class Label;
class Scene;
}  // namespace qm

namespace qm::ads {

// What the house adverts look like. The network runs an advert (its timers, callbacks and
// closing); the screens are drawn in the game's own look, so the game hands in the builder.
// Each call makes one screen under the scene's canvas and returns the parts the network
// drives; the screen object is what closing the advert removes.
class AdScreens {
  public:
    struct Video {
        GameObject* screen = nullptr;
        Label* countdown = nullptr;
        Image* progress = nullptr;
        Button* link = nullptr;
        Button* close = nullptr;
        Label* closeCaption = nullptr;
    };
    struct Banner {
        GameObject* screen = nullptr;
        Button* body = nullptr;
        Button* download = nullptr;
        Button* close = nullptr;
    };
    struct Splash {
        GameObject* screen = nullptr;
        Label* countdown = nullptr;
        Button* skip = nullptr;
    };
    struct Interstitial {
        GameObject* screen = nullptr;
        Button* close = nullptr;
    };
    virtual ~AdScreens() = default;
    virtual Video video(Scene& scene, const std::string& sponsor) = 0;
    // A strip across the screen, its centre at y (world units) and this tall.
    virtual Banner banner(Scene& scene, float y, float height) = 0;
    virtual Splash splash(Scene& scene) = 0;
    virtual Interstitial interstitial(Scene& scene) = 0;
};

// Our own ad network, run inside the game: it initialises and loads after short delays on
// the frame scheduler and serves house adverts drawn as scene UI under the canvas. A
// rewarded video counts down in real time and pays when it has run its length; closing it
// before that is a skip. Tests can make it fail, repeat or withhold a reward, and deliver
// its callbacks some other way (another thread).
class LocalAdNetwork : public AdNetwork {
  public:
    // How one callback reaches its listener; the default runs it where it arises. The
    // callback keeps its captures inline or in recycled storage.
    using Callback = Callable<void()>;
    using Deliver = std::function<void(Callback)>;

    struct Timing {
        float initSeconds = 0.3f;  // game seconds
        float loadSeconds = 0.5f;
        float uploadSeconds = 0.2f;
        float videoSeconds = 15.0f;  // real seconds on screen
        float splashSeconds = 5.0f;
    };

    struct PrivacyAnswers {
        bool asked = false;
        bool canUseLocation = false;
        bool hasLocation = false;
        bool canUsePhoneState = false;
        std::string devImei;
        bool canUseWifiState = false;
        bool canUseWriteExternal = false;
        bool hasDevOaid = false;
        bool alist = false;
        bool canUseAndroidId = false;
        bool hasCustomer = false;
    };

    // Codes the network reports.
    static constexpr int32_t kNotInitialised = 40000;
    static constexpr int32_t kUnknownSpace = 40001;
    static constexpr int32_t kBadConfig = 40002;

    explicit LocalAdNetwork(Engine& engine);
    ~LocalAdNetwork() override;
    LocalAdNetwork(const LocalAdNetwork&) = delete;
    LocalAdNetwork& operator=(const LocalAdNetwork&) = delete;

    void init(const AdConfig& config, std::shared_ptr<CustomController> privacy) override;
    bool isInitialized() const override { return initialised_; }
    void requestPermission() override;
    AdPtr createAd(AdKind kind, const AdRequest& request) override;
    void uploadUserActions(const std::vector<UserAction>& actions,
                           std::shared_ptr<UserActionListener> listener) override;

    Timing timing;
    // How its adverts look; without screens an advert cannot be shown.
    void setScreens(std::unique_ptr<AdScreens> screens) { screens_ = std::move(screens); }

    // Test controls. Each failure applies to the next load or upload only.
    void failNextLoad(int32_t code, std::optional<std::string> message);
    void failNextUpload(int32_t code, std::string message);
    void setDeliver(Deliver deliver);
    void setRewardVerify(bool verified) { rewardVerify_ = verified; }
    void setRewardRepeats(int times) { rewardRepeats_ = times; }

    // What it was told, for tests and the test panel.
    const AdConfig& config() const { return config_; }
    const PrivacyAnswers& privacyAnswers() const { return privacy_; }
    int permissionRequests() const { return permissionRequests_; }
    int initCalls() const { return initCalls_; }
    const std::vector<UserAction>& uploaded() const { return uploaded_; }
    struct Created {
        AdKind kind;
        AdRequest request;
        std::weak_ptr<Ad> ad;
    };
    static constexpr size_t kCreatedKept = 64;
    // The most recent requests, oldest first.
    const std::vector<Created>& created() const { return created_; }
    // Whether an ad this network made has been disposed.
    static bool isDisposed(const Ad& ad);

  private:
    class LocalAd;
    friend class LocalAd;
    void later(float seconds, Callable<void()> work);
    void deliver(Callback callback) { deliver_(std::move(callback)); }
    void askPrivacy();

    Engine& engine_;
    Deliver deliver_;
    std::unique_ptr<AdScreens> screens_;
    AdConfig config_;
    std::shared_ptr<CustomController> privacyAnswerer_;
    PrivacyAnswers privacy_;
    bool initialised_ = false;
    int initCalls_ = 0;
    int permissionRequests_ = 0;
    std::optional<std::pair<int32_t, std::optional<std::string>>> loadFailure_;
    std::optional<std::pair<int32_t, std::string>> uploadFailure_;
    bool rewardVerify_ = true;
    int rewardRepeats_ = 1;
    std::vector<UserAction> uploaded_;
    std::vector<Created> created_;
};

}  // namespace qm::ads
