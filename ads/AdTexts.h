#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace qm {

// The registration of a controller with the ad network. The key and the client id are
// credentials: they go to the network and nowhere else.
struct AdRegistration {
    int64_t mediaId = 0;
    std::string mediaName;
    std::string mediaKey;
    std::string channel;
    std::string clientId;
    std::string rewardName;  // what a rewarded video asks for
};

namespace adtext {

constexpr const char* kAdTag = "[Ads] ";
constexpr const char* kStatusTag = "[Ads status] ";
constexpr const char* kNotInitAuto = "广告SDK还没有初始化，现在自动初始化";
constexpr const char* kInitDoneAuto = "广告SDK自动初始化完成";
constexpr const char* kMustInit = "请先初始化广告SDK";
constexpr const char* kInitDone = "初始化完毕";
constexpr const char* kPermission = "请求权限";
constexpr const char* kNothingToPlay = "没有加载好的视频，无法播放";
constexpr const char* kBadBaseline = "Banner Baseline 只能设置成 0 或者 1";
constexpr const char* kUnverified = "奖励没有通过验证，本次不发放";
constexpr const char* kAlreadyPaid = "这次播放的奖励已经发放过了，不再发放";
constexpr const char* kNoNetwork = "没有可用的广告网络";

// "True" / "False", as the callback lines print their flags.
inline const char* yesNo(bool value) {
    return value ? "True" : "False";
}

// The local date and time in the general short pattern: "12/23/2026 20:45".
std::string shortDateTime(const std::tm& local);
// The same, added to the end of a text (no heap when the text has the room).
void appendShortDateTime(std::string& out, const std::tm& local);
std::tm localNow();
// Whole milliseconds since 1970-01-01 00:00 UTC.
int64_t utcMillisNow();
// A text as a 32-bit integer; anything that does not parse is 0.
int32_t parseInt32(const std::string& text);

}  // namespace adtext
}  // namespace qm
