/*
 * Runs the adverts inside a whole game: operations are called by name or buttons are pressed, time
 * is moved on with seconds() and frames(), and the result is read from gold time, the log, the
 * scene and the local network's own records. Two controllers are covered: Guanggao, which is in an
 * ordinary run, and Shipin, which comes with the test panel that startGame(true) asks for. Most
 * tests read a value before the video, let it play past its end and compare. Order matters: a
 * load, a refresh or a reward needs time to pass before its effect can be checked.
 */
#include <cstdio>
#include <thread>

#include "AdsFixture.h"
#include "Must.h"
#include "game/GameActions.h"
#include "platform/native/AdCallbackThread.h"

namespace qm::testing {
namespace {

using ads::AdKind;

// A std::string rather than a plain literal, so that it can be joined to other text with + in the
// expected lines below.
const std::string kTag = adtext::kAdTag;

// ---- the reward ----

struct MarkCase {
    const char* name;
    // Run in the order given, each having to return the empty string, which is how an operation
    // reports success here.
    std::vector<const char*> before;  // operations run before the video plays
    // Seconds of gold time. A value above zero also means that the double-gold line must be logged
    // once; zero means that it must be absent.
    float goldAdded;
    int freeUses;
};

class RewardByMark : public AdsTest, public ::testing::WithParamInterface<MarkCase> {};

// The game starts with no mark, the listed operations set one, and the reward is paid by whatever
// mark stands when the video ends.
TEST_P(RewardByMark, TheMarkChoosesWhatAWatchedVideoPays) {
    startGame();
    float gold = goldTime();
    for (const char* op : GetParam().before) ASSERT_EQ(gameActions().call(op), "") << op;
    ASSERT_EQ(gameActions().call("Guanggao.PlayRewardVideoAd"), "");
    // The extra tenth carries the run past the end of the video. The advert is not closed here, so
    // payment has to come from the finished video and not from the close.
    seconds(kVideo + 0.1);
    EXPECT_NEAR(goldTime(), gold + GetParam().goldAdded, 0.5f);
    EXPECT_EQ(luoji().keyiquanxuan, GetParam().freeUses);
    if (GetParam().goldAdded > 0) {
        EXPECT_EQ(count("获得双倍"), 1);
    } else {
        EXPECT_EQ(count("获得双倍"), 0);
    }
}

// The lambda turns the name field into the test's name, so names must be unique and made of
// letters and digits, as googletest requires.
INSTANTIATE_TEST_SUITE_P(
    Ads, RewardByMark,
    ::testing::Values(
        MarkCase{"NoButtonPressed", {}, 0.0f, 0},
        MarkCase{"DoubleGold", {"LuoJi.Shipinpanduan01"}, 1800.0f, 0},
        MarkCase{"FreeSelectAll", {"LuoJi.Shipinpanduan02"}, 0.0f, 3},
        // The later button wins: the mark is 2 when the reward arrives.
        MarkCase{"GoldThenSelectAll", {"LuoJi.Shipinpanduan01", "LuoJi.Shipinpanduan02"}, 0.0f, 3}),
    [](const auto& c) { return std::string(c.param.name); });

// Two videos run on one press of the mark. A count that was added to would read 6 after the second
// video; being set, it reads 3 both times.
TEST_F(AdsTest, TheMarkStaysForTheNextVideoAndOffersAreSetNotAdded) {
    startGame();
    ASSERT_EQ(gameActions().call("LuoJi.Shipinpanduan02"), "");
    for (int video = 0; video < 2; ++video) {
        ASSERT_EQ(gameActions().call("Guanggao.PlayRewardVideoAd"), "");
        seconds(kVideo + 0.1);
        // The advert is closed before the next round, so the second play starts with nothing on
        // screen.
        press("adClose");
        frames(1);
        EXPECT_EQ(luoji().keyiquanxuan, 3) << "after video " << video + 1;
    }
    // Paying does not clear the mark, which is why the second video paid without another call.
    EXPECT_EQ(luoji().shipinpanduan, 2);
}

TEST_F(AdsTest, TheDoubleGoldButtonPaysEighteenHundredSecondsStoredAtOnce) {
    // A fixed length gives the two checks their places: 14.5 s is just before the end, and 14.5 +
    // 0.6 = 15.1 s is just after it.
    net().timing.videoSeconds = 15.0f;
    startGame();
    float before = goldTime();
    press("shuangbeijinbiBT");
    frames(1);
    EXPECT_TRUE(shown("adScreen"));
    EXPECT_EQ(count("点击双倍视频"), 1);
    seconds(14.5);
    EXPECT_NEAR(goldTime(), before, 1.0f) << "paid before the video ended";
    seconds(0.6);
    EXPECT_NEAR(goldTime(), before + 1800.0f, 1.0f);
    // Written when it was paid, not at the next save moment.
    EXPECT_NEAR(storedGoldTime(), before + 1800.0f, 1.0f);
    EXPECT_EQ(luoji().shuangbeijinbi, 2);
    press("adClose");
    frames(1);
    EXPECT_FALSE(shown("adScreen"));
}

// Goes through the button itself, so it covers the button setting mark 2 and starting the video,
// where the tests above call the operations directly.
TEST_F(AdsTest, TheSelectAllVideoButtonSitsOnTheSkillPanel) {
    startGame();
    ASSERT_EQ(gameActions().call("LuoJi.SuiJishu"), "");
    frames(1);
    press("quanxuancishuBT");
    // Read before any time passes: the press sets the mark at once, while the three uses come only
    // with the reward.
    EXPECT_EQ(luoji().shipinpanduan, 2);
    seconds(kVideo + 0.1);
    EXPECT_EQ(luoji().keyiquanxuan, 3);
    // The label is read one frame after the count, giving the text a frame to follow the new
    // value.
    frames(1);
    EXPECT_EQ(luoji().mianfeiquanxuantxt->text, "免费全选\n剩余3次");
}

TEST_F(AdsTest, ClosingTheAdvertEarlyIsASkipAndPaysNothing) {
    startGame();
    float before = goldTime();
    press("shuangbeijinbiBT");
    seconds(kVideo / 2);
    press("adClose");
    // Together with the half already watched this makes two and a half video lengths, so a reward
    // that was merely late would have shown up by now.
    seconds(kVideo * 2);
    EXPECT_NEAR(goldTime(), before, 0.1f);
    EXPECT_FALSE(shown("adScreen"));
    EXPECT_EQ(guanggao().infoText.get(), nullptr);  // the game's controller keeps no status
}

// ---- the mends ----

struct RewardFault {
    // One row describes how the network misbehaves (verified, repeats) and what must come of it
    // (grants, and how often the line is logged).
    const char* name;
    bool verified;
    int repeats;
    int grants;
    // In a row where the count is 0 this is the line that must not appear, so the row still checks
    // something.
    const char* line;  // what the controller says about it
    Log::Level level;
    int said;  // how often
};

class RewardFaults : public AdsTest, public ::testing::WithParamInterface<RewardFault> {};

// The network may deliver one showing's reward several times. Each row checks both the gold and
// the log, so a refused delivery has to be reported as well as not paid.
TEST_P(RewardFaults, OnlyAVerifiedRewardPaysAndOnlyOncePerShowing) {
    startGame();
    // Set after the start but before the video plays, so they apply to the reward that this
    // showing delivers.
    net().setRewardVerify(GetParam().verified);
    net().setRewardRepeats(GetParam().repeats);
    float before = goldTime();
    press("shuangbeijinbiBT");
    seconds(kVideo + 0.1);
    EXPECT_NEAR(goldTime(), before + 1800.0f * static_cast<float>(GetParam().grants), 1.0f);
    std::string line = kTag + GetParam().line;
    std::vector<std::string> said = lines(GetParam().level);
    // Whole lines are compared, tag included, and only at the row's level; the same text logged at
    // another level does not count.
    EXPECT_EQ(std::count(said.begin(), said.end(), line), GetParam().said);
}

// In the last row three deliveries give one payment of 1800 and two refusals, so the error is
// logged twice. An unverified reward is logged at debug level and pays nothing.
INSTANTIATE_TEST_SUITE_P(
    Ads, RewardFaults,
    ::testing::Values(
        RewardFault{"Verified", true, 1, 1, adtext::kAlreadyPaid, Log::Level::Error, 0},
        RewardFault{"Unverified", false, 1, 0, adtext::kUnverified, Log::Level::Debug, 1},
        RewardFault{"Twice", true, 2, 1, adtext::kAlreadyPaid, Log::Level::Error, 1},
        RewardFault{"ThreeTimes", true, 3, 1, adtext::kAlreadyPaid, Log::Level::Error, 2}),
    [](const auto& c) { return std::string(c.param.name); });

// The network's callbacks are routed through another thread, and the game's state is compared
// around each hand-over. The reward must still arrive, only later and on the frame thread.
TEST_F(AdsTest, CallbacksFromAnotherThreadTouchTheGameOnlyOnTheFrameThread) {
    startGame(true);
    bool touchedOffThread = false;
    int offThread = 0;
    // Installed after the start, so callbacks that have already run are not affected. The load
    // requested below is the one that must report False for the main thread.
    net().setDeliver([&](std::function<void()> callback) {
        // Gold and the number of log lines are the two witnesses: a difference between the
        // readings before and after the hand-over means that a callback reached the game directly.
        float gold = luoji().shuangbeijinbitime;
        size_t logged = log().lines().size();
        ads::deliverOnAnotherThread()(std::move(callback));
        // Or-ed in, so that one offending callback is remembered even if later ones behave.
        touchedOffThread |= luoji().shuangbeijinbitime != gold || log().lines().size() != logged;
        ++offThread;
    });
    float before = goldTime();
    ASSERT_EQ(gameActions().call("Shipin.LoadRewardVideoAd", std::string("false")), "");
    seconds(1.0);
    ASSERT_EQ(gameActions().call("LuoJi.Shipinpanduan01"), "");
    ASSERT_EQ(gameActions().call("Guanggao.PlayRewardVideoAd"), "");
    seconds(kVideo + 0.1);
    // Keeps the next check from passing for want of callbacks: more than three must really have
    // gone through the hook.
    EXPECT_GT(offThread, 3);
    EXPECT_FALSE(touchedOffThread);
    EXPECT_NEAR(goldTime(), before + 1800.0f, 1.0f);
    // Exactly one, from the load asked for above. Guanggao's refreshes add nothing here, because
    // it writes no status to the log.
    EXPECT_EQ(
        statusCount("RewardVideo素材 Load 完毕! ad != null: True Thread On MainThread: False"), 1);
    EXPECT_EQ(
        statusCount("RewardVideo素材 Cached 完毕! ad != null: True Thread On MainThread: False"),
        1);
}

// The counterpart of the test above: with no hook installed, the load that Shipin makes at its own
// start must report True.
TEST_F(AdsTest, CallbacksOnTheFrameThreadSaySo) {
    startGame(true);
    EXPECT_GE(statusCount("RewardVideo素材 Load 完毕! ad != null: True Thread On MainThread: True"),
              1);
}

TEST_F(AdsTest, TheRefreshNeverDisposesTheAdvertOnScreen) {
    startGame();
    ASSERT_EQ(gameActions().call("LuoJi.Shipinpanduan01"), "");
    // The test holds its own pointer, so the advert can still be compared and asked about after
    // the controller has moved on to another.
    ads::AdPtr watched = guanggao()._rewardAd;
    ASSERT_EQ(gameActions().call("Guanggao.PlayRewardVideoAd"), "");
    frames(1);
    // Pushed past the five-second mark, so the very next frame refreshes without waiting for it.
    guanggao().jiazaitime = 5.5f;  // the refresh comes while the video is on screen
    frames(1);
    // The slot already has the new advert while the old one is still playing; the controller has
    // to keep track of both until the close.
    EXPECT_NE(guanggao()._rewardAd, watched);
    EXPECT_FALSE(ads::LocalAdNetwork::isDisposed(*watched));
    float before = goldTime();
    seconds(kVideo);
    EXPECT_NEAR(goldTime(), before + 1800.0f, 1.0f) << "the watched video pays";
    press("adClose");
    frames(1);
    EXPECT_TRUE(ads::LocalAdNetwork::isDisposed(*watched)) << "replaced, so it goes at its close";
    // The close disposes only the advert that was watched, not its replacement, which is the next
    // one to play.
    EXPECT_FALSE(ads::LocalAdNetwork::isDisposed(*guanggao()._rewardAd));
}

// Asked to play again while its video is on screen (the network refuses a second show of
// it), the controller leaves that showing alone: the refresh must not dispose the video being
// watched, and it still pays.
TEST_F(AdsTest, AskingToPlayAgainWhileTheVideoIsOnScreenKeepsItAndItsReward) {
    // Long enough for the refresh to fall inside the showing. The waits below add up to 3.0 + 0.5
    // + 1.0 + 4.0 = 8.5 s, so the last one passes the end of the video.
    net().timing.videoSeconds = 8.0f;
    startGame();
    const float before = goldTime();
    press("shuangbeijinbiBT");
    ads::AdPtr watched = guanggao()._rewardAd;
    seconds(3.0);  // four seconds in, before the refresh at five
    // The operation still returns the empty string, so the refusal has to be seen from the state
    // of the advert and not from the call's result.
    ASSERT_EQ(gameActions().call("Guanggao.PlayRewardVideoAd"), "");
    seconds(0.5);
    EXPECT_TRUE(shown("adScreen"));
    EXPECT_TRUE(guanggao().isOnScreen(watched));
    seconds(1.0);
    EXPECT_NE(guanggao()._rewardAd, watched) << "the refresh came";
    EXPECT_FALSE(ads::LocalAdNetwork::isDisposed(*watched));
    seconds(4.0);
    EXPECT_NEAR(goldTime(), before + 1800.0f, 1.0f) << "the watched video pays";
    press("adClose");
    frames(1);
    EXPECT_TRUE(ads::LocalAdNetwork::isDisposed(*watched));
}

// Shipin asks for a new video straight after playing, so its slot changes within a frame of the
// press. The watched advert must outlive that, pay, and be disposed at its close.
TEST_F(AdsTest, ShipinsRequestAfterPlayKeepsTheShownAdvertUntilItCloses) {
    startGame(true);
    seconds(1.0);
    ads::AdPtr watched = shipin()._rewardAd;
    // Stops the test here if the load has not finished, since the later checks dereference this
    // pointer.
    ASSERT_NE(watched, nullptr);
    float before = goldTime();
    press("adsTestOpen");
    press("playRewardVideoButton");
    frames(1);
    EXPECT_NE(shipin()._rewardAd, watched);
    EXPECT_FALSE(ads::LocalAdNetwork::isDisposed(*watched));
    seconds(kVideo + 0.1);
    // Shipin pays double gold whatever the mark says.
    EXPECT_NEAR(goldTime(), before + 1800.0f, 1.0f);
    press("adClose");
    frames(1);
    EXPECT_TRUE(ads::LocalAdNetwork::isDisposed(*watched));
}

// ---- the 5 s refresh ----

TEST_F(AdsTest, GuanggaoRefreshesItsVideoEveryFiveGameSecondsAtSpeedTwo) {
    startGame();
    // At speed 2 the waits count double: 2.4 s is 4.8 game seconds, just short of the refresh, and
    // 0.2 s more makes 5.2, just past it.
    engine().clock().setTimeScale(2.0f);
    seconds(0.1);
    // Zeroed so that the count starts at a known point whatever the start has used up.
    guanggao().jiazaitime = 0.0f;
    size_t requests = net().created().size();
    ads::AdPtr held = guanggao()._rewardAd;
    seconds(2.4);
    EXPECT_EQ(guanggao()._rewardAd, held) << "5 game seconds are 2.5 real ones at speed 2";
    seconds(0.2);
    ASSERT_NE(guanggao()._rewardAd, held);
    // This advert was not on screen, so it goes as soon as it is replaced and does not wait for a
    // close.
    EXPECT_TRUE(ads::LocalAdNetwork::isDisposed(*held));
    seconds(2.5);
    // By now 5.1 s have passed, or 10.2 game seconds: two refreshes with one request each.
    EXPECT_EQ(net().created().size(), requests + 2);
    for (size_t i = requests; i < net().created().size(); ++i) {
        EXPECT_EQ(net().created()[i].kind, AdKind::RewardVideo);
        EXPECT_EQ(net().created()[i].request.spaceId, Guanggao::PORTRAIT_REWARD_ID);
    }
}

// Unlike Guanggao, Shipin keeps the video it has at each refresh. The log line for a refresh
// request therefore stays at the one from the start.
TEST_F(AdsTest, ShipinAsksForAVideoOnlyWhileItHoldsNone) {
    startGame(true);
    EXPECT_EQ(count("申请视频"), 1);
    seconds(1.0);
    ads::AdPtr held = shipin()._rewardAd;
    ASSERT_NE(held, nullptr);
    int inits = net().initCalls();
    // Long enough for two refreshes, which the count of initialisations below confirms really
    // happened.
    seconds(11.0);
    EXPECT_EQ(shipin()._rewardAd, held);
    EXPECT_EQ(count("申请视频"), 1);
    EXPECT_GE(net().initCalls(), inits + 2) << "it initialises again at every refresh";
    // Its reward asks again, but the slot is filled: still the same video.
    ASSERT_EQ(gameActions().call("Shipin.PlayRewardVideoAd"), "");
    // Read right after the play call, so this is already the replacement and not the advert being
    // shown.
    ads::AdPtr next = shipin()._rewardAd;
    seconds(kVideo + 6.0);
    EXPECT_EQ(shipin()._rewardAd, next);
    // The request made by playing does not write this line, so the count is still the one from the
    // start.
    EXPECT_EQ(count("申请视频"), 1);
}

// ---- loaders ----

TEST_F(AdsTest, LoadersStartedBeforeInitialisationWaitAndReplaceTheAdInTurn) {
    // The steps of a start are spelled out here, so that operations can be called before the first
    // frame.
    setAdsTestPanel(true);
    confirmedRun();
    load();
    // Before the first frame nothing is initialised: three banner loaders wait together.
    for (const char* horizontal : {"false", "true", "false"})
        ASSERT_EQ(gameActions().call("Shipin.LoadBannerAd", std::string(horizontal)), "");
    // Each loader reports that it is waiting, and none has put anything in the slot yet.
    EXPECT_EQ(statusCount(adtext::kNotInitAuto), 3);
    EXPECT_EQ(shipin()._bannerAd, nullptr);
    seconds(1.0);
    // The three, and the one Shipin's own start sent after them.
    EXPECT_EQ(statusCount(adtext::kInitDoneAuto), 4);
    // The network records requests of every kind, so the banners are picked out; their order is
    // the order in which the loaders asked.
    std::vector<ads::LocalAdNetwork::Created> banners;
    for (const auto& c : net().created())
        if (c.kind == AdKind::Banner) banners.push_back(c);
    ASSERT_EQ(banners.size(), 3u);
    EXPECT_EQ(banners[0].request.spaceId, Shipin::PORTRAIT_BANNER_ID);
    EXPECT_EQ(banners[1].request.spaceId, Shipin::LANDSCAPE_BANNER_ID);
    EXPECT_EQ(banners[2].request.spaceId, Shipin::PORTRAIT_BANNER_ID);
    // The record holds only a weak pointer. An advert that nobody owns any more counts as gone,
    // and testing that first keeps lock() from giving a null pointer to dereference.
    EXPECT_TRUE(banners[0].ad.expired() || ads::LocalAdNetwork::isDisposed(*banners[0].ad.lock()));
    EXPECT_TRUE(banners[1].ad.expired() || ads::LocalAdNetwork::isDisposed(*banners[1].ad.lock()));
    EXPECT_EQ(shipin()._bannerAd, banners[2].ad.lock());
    // Three banners were requested but only one may report itself loaded; the two that were
    // replaced add no such line.
    EXPECT_EQ(statusCount("Banner广告 Loaded 完毕! ad != null: True Thread On MainThread: True"),
              1);
}

// The four operations run in a row with "true" for landscape, so their requests are the last four
// recorded, in the same order.
TEST_F(AdsTest, RequestsCarryTheirKindsSpacesAndRewards) {
    startGame(true);
    for (const char* op : {"Shipin.LoadRewardVideoAd", "Shipin.LoadSplashAd",
                           "Shipin.LoadInterstitialAd", "Shipin.LoadBannerAd"})
        ASSERT_EQ(gameActions().call(op, std::string("true")), "") << op;
    const auto& all = net().created();
    ASSERT_GE(all.size(), 4u);
    // Points into the network's list, which must not grow while the pointer is in use; no time
    // passes and nothing more is requested before the end of the test.
    const ads::AdRequest* r = &all[all.size() - 4].request;
    EXPECT_EQ(r->spaceId, Shipin::LANDSCAPE_REWARD_ID);
    EXPECT_EQ(r->extra, "{}");
    EXPECT_EQ(r->userId, "123");
    EXPECT_EQ(r->rewardName, Shipin::registration().rewardName);
    EXPECT_EQ(r->rewardCount, 9);
    r = &all[all.size() - 3].request;
    EXPECT_EQ(r->spaceId, Shipin::LANDSCAPE_SPLASH_ID);
    EXPECT_EQ(r->extra, "{}");
    // Only the reward video carries a reward, and a banner leaves out the extra data as well.
    // Absent is checked as an empty optional, which is not the same as an empty string.
    EXPECT_FALSE(r->rewardName.has_value());
    r = &all[all.size() - 2].request;
    EXPECT_EQ(r->spaceId, Shipin::LANDSCAPE_INTERSTITIAL_ID);
    r = &all[all.size() - 1].request;
    EXPECT_EQ(r->spaceId, Shipin::LANDSCAPE_BANNER_ID);
    EXPECT_FALSE(r->extra.has_value());
    EXPECT_EQ(r->userId, "123");
    // The game's own video: its own portrait space and its own reward name.
    const ads::AdRequest& game = net().created().front().request;
    EXPECT_EQ(game.spaceId, 1006108);
    EXPECT_EQ(game.rewardName, "Quellmark");
}

struct LoadFailure {
    const char* op;
    // Without a message the error line must read NULL in its place.
    std::optional<std::string> message;
    const char* line;
};

class LoadFailures : public AdsTest, public ::testing::WithParamInterface<LoadFailure> {};

TEST_P(LoadFailures, ALoadErrorIsOneErrorLineWithTheCodeAndMessage) {
    startGame(true);
    // Set after the start, so that the start's own loads do not use up the failure; the next load
    // is the one called below.
    net().failNextLoad(40123, GetParam().message);
    ASSERT_EQ(gameActions().call(GetParam().op, std::string("false")), "");
    seconds(1.0);
    std::vector<std::string> errors = lines(Log::Level::Error);
    // The whole list of errors is checked, so a second report of the same failure would be caught
    // too.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Ads, LoadFailures,
    ::testing::Values(LoadFailure{"Shipin.LoadRewardVideoAd", std::string("no fill"),
                                  "加载激励视频错误! 错误 code: 40123 message: no fill"},
                      LoadFailure{"Shipin.LoadRewardVideoAd", std::nullopt,
                                  "加载激励视频错误! 错误 code: 40123 message: NULL"},
                      LoadFailure{"Shipin.LoadBannerAd", std::string("busy"),
                                  "加载Banner错误! 错误 code: 40123 message: busy"},
                      LoadFailure{"Shipin.LoadSplashAd", std::nullopt,
                                  "加载Splash错误! 错误 code: 40123 message: NULL"},
                      LoadFailure{"Shipin.LoadInterstitialAd", std::string("x"),
                                  "加载Interstitial错误! 错误 code: 40123 message: x"}));

TEST_F(AdsTest, AFailedLoadLeavesNothingToPlayUntilTheNextRefresh) {
    startGame();
    // Armed before the timer is pushed past five seconds, so the refresh is the load that fails.
    net().failNextLoad(500, std::string("offline"));
    guanggao().jiazaitime = 5.5f;
    seconds(1.0);
    ASSERT_EQ(gameActions().call("LuoJi.Shipinpanduan01"), "");
    float before = goldTime();
    ASSERT_EQ(gameActions().call("Guanggao.PlayRewardVideoAd"), "");
    frames(1);
    EXPECT_FALSE(shown("adScreen")) << "a failed video does not show";
    seconds(5.0);  // the refresh asks again, and this time it loads
    ASSERT_EQ(gameActions().call("Guanggao.PlayRewardVideoAd"), "");
    seconds(kVideo + 0.1);
    // Exactly one payment: the first play had nothing to show, and the mark set before it still
    // holds for the second.
    EXPECT_NEAR(goldTime(), before + 1800.0f, 1.0f);
}

// ---- showing ----

TEST_F(AdsTest, PlayingNeedsTheNetworkAndAHeldAdvert) {
    // Started by hand, as in the loader test, to reach the moment before the first frame.
    setAdsTestPanel(true);
    confirmedRun();
    load();
    // Before the first frame: not initialised.
    ASSERT_EQ(gameActions().call("Shipin.PlayRewardVideoAd"), "");
    ASSERT_EQ(gameActions().call("Shipin.RequestPermission"), "");
    EXPECT_EQ(statusCount(adtext::kMustInit), 2);
    // The refusal is made by the controller: the network must not have been asked at all.
    EXPECT_EQ(net().permissionRequests(), 0);
    seconds(1.0);
    ASSERT_EQ(gameActions().call("Shipin.RequestPermission"), "");
    EXPECT_EQ(statusCount(adtext::kPermission), 1);
    EXPECT_EQ(net().permissionRequests(), 1);
    // Cleared so that the list of errors below holds only what the three play calls add.
    log().clear();
    for (const char* op :
         {"Shipin.PlayBannerAd", "Shipin.PlaySplashAd", "Shipin.PlayInterstitialAd"})
        ASSERT_EQ(gameActions().call(op), "") << op;
    EXPECT_EQ(lines(Log::Level::Error), std::vector<std::string>(3, kTag + adtext::kNothingToPlay));
}

TEST_F(AdsTest, WithNothingHeldShipinAsksForANewVideo) {
    startGame(true);
    // The slot is emptied by hand, because a normal run would have filled it by now.
    shipin()._rewardAd.reset();
    size_t requests = net().created().size();
    ASSERT_EQ(gameActions().call("Shipin.PlayRewardVideoAd"), "");
    EXPECT_EQ(lines(Log::Level::Error), std::vector<std::string>{kTag + adtext::kNothingToPlay});
    EXPECT_EQ(net().created().size(), requests + 1);
    // No time has passed since the call, so the slot is filled as soon as the request is made and
    // not when the load finishes.
    EXPECT_NE(shipin()._rewardAd, nullptr);
}

// The baseline and the offset are text as typed into the input fields, so that odd input can be
// tried too.
struct BannerCase {
    const char* baseline;
    const char* offset;
    bool warned;
    float y;  // where the strip stands
};

class BannerPlacement : public AdsTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(BannerPlacement, TheBaselineIsWarnedAboutAndUsedAsGiven) {
    startGame(true);
    ASSERT_EQ(gameActions().call("Shipin.LoadBannerAd", std::string("false")), "");
    seconds(1.0);
    shipin().bannerBaselineInput->text = GetParam().baseline;
    shipin().bannerOffsetInput->text = GetParam().offset;
    log().clear();
    press("adsTestOpen");
    press("playBannerButton");
    frames(1);
    std::vector<std::string> errors = lines(Log::Level::Error);
    // An empty list is expected when the row has no warning, so any other error fails the row as
    // well.
    EXPECT_EQ(errors, GetParam().warned ? std::vector<std::string>{adtext::kBadBaseline}
                                        : std::vector<std::string>{});
    GameObject* strip = scene().find("adBanner");
    ASSERT_NE(strip, nullptr);
    EXPECT_NEAR(strip->transform().position().y, GetParam().y, 0.01f);
    EXPECT_EQ(statusCount("[Ads] Banner视频 OnAdShow"), 1);
}

// Baseline 1 stands at 44.5 and 0 at -44.5; an offset of 100 moves the strip 7.5 towards the
// middle, giving 37 or -37. The numbers 2 and -1 are warned about and stand where 0 does. Text
// that is no number counts as 0 without a warning, spaces around a number are ignored, and a
// negative offset does not move the strip.
INSTANTIATE_TEST_SUITE_P(Ads, BannerPlacement,
                         ::testing::Values(BannerCase{"2", "", true, -44.5f},
                                           BannerCase{"0", "", false, -44.5f},
                                           BannerCase{"1", "100", false, 37.0f},
                                           BannerCase{" 1 ", "abc", false, 44.5f},
                                           BannerCase{"-1", "-50", true, -44.5f},
                                           BannerCase{"x", "100", false, -37.0f}));

TEST_F(AdsTest, SplashAndInterstitialReportTheirShowingsAndTheSplashIsDisposed) {
    startGame(true);
    ASSERT_EQ(gameActions().call("Shipin.LoadSplashAd", std::string("false")), "");
    ASSERT_EQ(gameActions().call("Shipin.LoadInterstitialAd", std::string("false")), "");
    seconds(1.0);
    EXPECT_EQ(statusCount("[Ads] Splash广告 OnSplashAdLoad ad != null: True Thread On "
                          "MainThread: True"),
              1);
    EXPECT_EQ(statusCount("[Ads] Interstitial广告 OnInterstitialAdLoad ad != null: True "
                          "Thread On MainThread: True"),
              1);
    ads::AdPtr splash = shipin()._splashAd;
    ASSERT_EQ(gameActions().call("Shipin.PlaySplashAd"), "");
    frames(1);
    EXPECT_TRUE(shown("adSplash"));
    // The splash closes by itself when its time is over, while the interstitial below stays until
    // its close button is pressed.
    seconds(net().timing.splashSeconds + 0.2);
    EXPECT_FALSE(shown("adSplash"));
    EXPECT_EQ(statusCount("[Ads] Splash视频 OnAdTimeOver"), 1);
    EXPECT_EQ(shipin()._splashAd, splash) << "the slot keeps the disposed splash";
    // Disposed but still in the slot, so a splash held there is not necessarily one that can be
    // shown again.
    EXPECT_TRUE(ads::LocalAdNetwork::isDisposed(*splash));

    ASSERT_EQ(gameActions().call("Shipin.PlayInterstitialAd"), "");
    frames(1);
    EXPECT_TRUE(shown("adInterstitial"));
    press("adInterstitialClose");
    frames(1);
    EXPECT_FALSE(shown("adInterstitial"));
    EXPECT_EQ(statusCount("[Ads] Interstitial视频 OnAdShow"), 1);
    EXPECT_EQ(statusCount("[Ads] Interstitial视频 OnAdClose"), 1);
}

TEST_F(AdsTest, TheVideoReportsEachStepOfItsShowing) {
    startGame(true);
    seconds(1.0);
    // Cleared after the load has finished, so that only lines from the showing are left.
    log().clear();
    ASSERT_EQ(gameActions().call("Shipin.PlayRewardVideoAd"), "");
    frames(1);
    press("adLink");
    seconds(kVideo + 0.1);
    press("adClose");
    frames(1);
    std::vector<std::string> steps;
    for (const Log::Line& l : log().lines())
        if (content(l.text).rfind(kTag + "RewardVideo", 0) == 0) steps.push_back(content(l.text));
    EXPECT_EQ(steps, (std::vector<std::string>{
                         kTag + "RewardVideo OnAdShow",
                         kTag + "RewardVideo OnAdClick",
                         kTag + "RewardVideo OnVideoComplete",
                         kTag + "RewardVideo OnAdClose",
                     }));
    EXPECT_EQ(count("激励视频 点击"), 1);
    // The click is logged at error level, and nothing else in the whole showing may be.
    EXPECT_EQ(lines(Log::Level::Error), std::vector<std::string>{"激励视频 点击"});
}

TEST_F(AdsTest, GuanggaoShowsTheRewardValuesOnItsStatusLine) {
    startGame();
    Label* status = scene().createObject("status")->addComponent<Label>();
    // The controller has no label of its own in the game, so the test gives it one to make the
    // status visible.
    guanggao().infoText = status;
    ASSERT_EQ(gameActions().call("Guanggao.PlayRewardVideoAd"), "");
    seconds(kVideo + 0.1);
    EXPECT_EQ(content(status->text),
              kTag +
                  "RewardVideo OnRewardVerify rewardVerify: True rewardAmount: 9 rewardName: "
                  "Quellmark code: 0 msg: ");
    EXPECT_EQ(statusCount(content(status->text)), 0) << "Guanggao writes no status to the log";
}

// ---- status line, user actions, privacy, bindings ----

TEST_F(AdsTest, TheStatusLineCarriesTheLocalDateAndTime) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so the month 2 set below has to be printed
    // as 03.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    EXPECT_EQ(Shipin::statusLine("初始化完毕", t),
              std::string(adtext::kStatusTag) + "初始化完毕 | Time: 03/07/2026 09:05");
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    EXPECT_EQ(adtext::shortDateTime(t), "12/31/2026 23:59");

    startGame(true);
    std::string line = shipin().infoText->text;
    // Searches from the end, so the same characters inside the message would not be mistaken for
    // the time.
    size_t at = line.rfind(" | Time: ");
    ASSERT_NE(at, std::string::npos) << line;
    int month = 0, day = 0, year = 0, hour = 0, minute = 0;
    char end = 0;
    // The 9 is the length of the separator. Five matches are wanted: the closing %c would make it
    // six if anything followed the minutes.
    ASSERT_EQ(std::sscanf(line.c_str() + at + 9, "%2d/%2d/%4d %2d:%2d%c", &month, &day, &year,
                          &hour, &minute, &end),
              5)
        << line;
    // Catches missing zeros, which the scan lets through because %2d also accepts a single digit.
    EXPECT_EQ(line.size() - at - 9, std::string("03/07/2026 09:05").size()) << line;
    std::tm now = adtext::localNow();
    // Only the year and the month are compared, as the minute may have turned since the line was
    // written.
    EXPECT_EQ(year, now.tm_year + 1900);
    EXPECT_EQ(month, now.tm_mon + 1);
}

TEST_F(AdsTest, UserActionsAreUploadedAndTheResultShown) {
    startGame(true);
    // Taken before the call, so the time in each action must lie between this reading and one
    // taken at the check.
    int64_t before = adtext::utcMillisNow();
    ASSERT_EQ(gameActions().call("Shipin.OnClickUserActionButton"), "");
    seconds(0.5);
    EXPECT_EQ(statusCount("上报成功"), 1);
    const auto& sent = net().uploaded();
    ASSERT_EQ(sent.size(), 3u);
    // Each field follows from the index: for i = 2 the type is 2, the amount 2000 and the win
    // status 0.
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[static_cast<size_t>(i)].actionType, i);
        EXPECT_EQ(sent[static_cast<size_t>(i)].amount, i * 1000);
        EXPECT_EQ(sent[static_cast<size_t>(i)].winStatus, i & 1);
        EXPECT_GE(sent[static_cast<size_t>(i)].actionTime, before);
        EXPECT_LE(sent[static_cast<size_t>(i)].actionTime, adtext::utcMillisNow());
    }
    net().failNextUpload(7, "busy");
    ASSERT_EQ(gameActions().call("Shipin.OnClickUserActionButton"), "");
    seconds(0.5);
    EXPECT_EQ(statusCount("上报失败 code: 7 message: busy"), 1);
    // Still the three from the first upload, so a failed one leaves nothing in the record.
    EXPECT_EQ(net().uploaded().size(), 3u);
}

TEST_F(AdsTest, ThePrivacyQuestionsGetTheGamesAnswers) {
    startGame();
    const auto& a = net().privacyAnswers();
    // Must hold first: if the questions were never asked, the answers checked below would mean
    // nothing.
    ASSERT_TRUE(a.asked);
    EXPECT_FALSE(a.canUseLocation);
    EXPECT_FALSE(a.hasLocation);
    EXPECT_TRUE(a.canUsePhoneState);
    EXPECT_EQ(a.devImei, "");
    EXPECT_TRUE(a.canUseWifiState);
    EXPECT_TRUE(a.canUseWriteExternal);
    EXPECT_FALSE(a.hasDevOaid);
    EXPECT_TRUE(a.alist);
    EXPECT_TRUE(a.canUseAndroidId);
    EXPECT_FALSE(a.hasCustomer);
    EXPECT_EQ(net().config().mediaId, 1007662);
    EXPECT_EQ(net().config().mediaName, "Quellmark");
    EXPECT_EQ(net().config().mediaVersion, "1");
    EXPECT_TRUE(net().config().debug);
}

// Each row pairs a button with a test of what its press must have done. The test runs straight
// after the press, before any time passes, so no refresh can produce the effect instead.
TEST_F(AdsTest, EveryTestPanelButtonIsBoundToItsOperationAlone) {
    startGame(true);
    press("adsTestOpen");
    EXPECT_TRUE(shown("adsTestPanel"));
    struct Bound {
        const char* button;
        std::function<bool()> happened;
    };
    int inits = net().initCalls();
    size_t created = net().created().size();
    auto newest = [this](AdKind kind, int32_t space) {
        // Kind and space are captured by value, because the returned function is called long after
        // newest() has returned.
        return [this, kind, space] {
            const auto& c = net().created().back();
            return c.kind == kind && c.request.spaceId == space;
        };
    };
    const std::vector<Bound> table = {
        {"initButton", [&] { return net().initCalls() == inits + 1; }},
        {"requestPermissionButton", [&] { return net().permissionRequests() == 1; }},
        {"loadRewardVideoHorizontalButton",
         newest(AdKind::RewardVideo, Shipin::LANDSCAPE_REWARD_ID)},
        {"loadRewardVideoVerticalButton", newest(AdKind::RewardVideo, Shipin::PORTRAIT_REWARD_ID)},
        {"loadBannerVerticalButton", newest(AdKind::Banner, Shipin::PORTRAIT_BANNER_ID)},
        {"loadBannerHorizontalButton", newest(AdKind::Banner, Shipin::LANDSCAPE_BANNER_ID)},
        {"loadSplashVerticalButton", newest(AdKind::Splash, Shipin::PORTRAIT_SPLASH_ID)},
        {"loadSplashHorizontalButton", newest(AdKind::Splash, Shipin::LANDSCAPE_SPLASH_ID)},
        {"loadInterstitialVerticalButton",
         newest(AdKind::Interstitial, Shipin::PORTRAIT_INTERSTITIAL_ID)},
        {"loadInterstitialHorizontalButton",
         newest(AdKind::Interstitial, Shipin::LANDSCAPE_INTERSTITIAL_ID)},
    };
    for (const Bound& b : table) {
        GameObject* o = scene().find(b.button);
        ASSERT_NE(o, nullptr) << b.button;
        // One listener means that the button is bound once; a second binding would run the
        // operation twice.
        EXPECT_EQ(must(o->getComponent<Button>()).onClick.listenerCount(), 1u) << b.button;
        press(b.button);
        EXPECT_TRUE(b.happened()) << b.button;
    }
    // The eight load buttons make one request each, and the other two make none.
    EXPECT_EQ(net().created().size(), created + 8);
    // Gives the banner loaded in the loop time to be ready before it is played.
    seconds(1.0);
    press("uploadUserActionButton");
    seconds(0.5);
    EXPECT_EQ(statusCount("上报成功"), 1);
    press("playBannerButton");
    frames(1);
    EXPECT_TRUE(shown("adBanner"));
    press("adBannerClose");
    press("adsTestClose");
    frames(1);
    EXPECT_FALSE(shown("adsTestPanel"));
}

TEST_F(AdsTest, ABindingRemovesTheHandlersAButtonHadBefore) {
    confirmedRun();
    load();
    Button* button = scene().createObject("old")->addComponent<Button>();
    bool oldRan = false;
    button->onClick.addListener([&] { oldRan = true; });
    auto* extra = scene().createObject("extra")->addComponent<Shipin>();
    // Assigned before the component's first frame, because that is when it binds its buttons.
    extra->initButton = button;
    frames(1);
    // Read after that frame, since the new component's start initialises too and would blur the
    // count.
    int inits = net().initCalls();
    button->click();
    EXPECT_FALSE(oldRan);
    EXPECT_EQ(net().initCalls(), inits + 1);
    EXPECT_EQ(button->onClick.listenerCount(), 1u);
}

TEST_F(AdsTest, TheTestPanelIsOnlyThereWhenAskedFor) {
    startGame();
    // Hidden objects are searched as well, so a panel that is merely switched off would fail the
    // test.
    EXPECT_EQ(scene().findIncludingHidden("adsTestPanel"), nullptr);
    EXPECT_EQ(scene().findIncludingHidden("adsTestOpen"), nullptr);
    EXPECT_EQ(scene().findComponent<Shipin>(true), nullptr);
    // Shows that the search does find a controller that is there, which gives the null results
    // above their meaning.
    EXPECT_NE(scene().findComponent<Guanggao>(true), nullptr);
}

// ---- credentials ----

TEST_F(AdsTest, TheKeyAndTheClientIdReachNoLogLineStatusOrDump) {
    // Made-up values that occur nowhere else, so finding one in the text can only mean that it
    // leaked. They are set before the start, because the network is given them when it is
    // initialised.
    const std::string key(64, 'K');
    const std::string client = "C0ffee0C0ffee0C0ff";
    Guanggao::registration().mediaKey = key;
    Guanggao::registration().clientId = client;
    Shipin::registration().mediaKey = key;
    Shipin::registration().clientId = client;
    // A failed load and a failed upload are arranged so that the error messages are searched as
    // well.
    net().failNextLoad(1, std::nullopt);
    net().failNextUpload(2, "refused");
    startGame(true);
    // If the values never reached the network, finding no trace of them would prove nothing.
    ASSERT_EQ(net().config().mediaKey, key) << "the network does get them";
    ASSERT_EQ(net().config().clientId, client);
    for (const char* op : {"Shipin.OnClickUserActionButton", "Shipin.PlayRewardVideoAd",
                           "Shipin.LoadBannerAd", "Shipin.RequestPermission", "Shipin.Init"})
        ASSERT_EQ(gameActions().call(op), "") << op;
    seconds(kVideo + 1.0);
    std::string everything;
    for (const Log::Line& l : log().lines()) everything += l.text + "\n";
    for (const std::string& m : log().messages()) everything += m + "\n";
    everything += shipin().infoText->text;
    everything += session.dump().dump();
    EXPECT_FALSE(everything.empty());
    // Only the beginning of each value is looked for, so a shortened copy is found too.
    EXPECT_EQ(everything.find(key.substr(0, 16)), std::string::npos);
    EXPECT_EQ(everything.find(client.substr(0, 10)), std::string::npos);
}

}  // namespace
}  // namespace qm::testing
