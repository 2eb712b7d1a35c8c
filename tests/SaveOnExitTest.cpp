#include <gtest/gtest.h>

#include "GameFixture.h"
#include "game/GameActions.h"

using namespace qm;
using qm::testing::GameTest;

namespace {

class SaveOnExitTest : public GameTest {
  protected:
    // Two stand-in enemies keep stage 1 from clearing (and its first wave from starting),
    // so no save moment of the stage flow comes between the checks.
    void holdTheStage() {
        for (int i = 0; i < 2; ++i) scene().createObject("enemy", luoji().tankejidi.get());
    }
};

TEST_F(SaveOnExitTest, AnUpgradeAndAStageRewardSurviveAnOrderlyEnd) {
    confirmedRun();
    store.setInt("tankesiwangjishu", 2);  // stage 1's two tanks were killed before
    load();
    seconds(4.1);  // first wave start, then the clear of stage 1
    ASSERT_EQ(luoji().guanka, 2);
    ASSERT_EQ(luoji().jinbi, 300);
    // As an economy upgrade would: pay and raise the cart load.
    luoji().jinbi -= 12;
    luoji().chezaijinbi = 11;
    luoji().chezaihuafei = 14;
    session.end();
    session.load();  // the relaunch
    EXPECT_EQ(luoji().guanka, 2);
    EXPECT_EQ(luoji().jinbi, 288);
    EXPECT_EQ(luoji().chezaijinbi, 11);
    EXPECT_EQ(luoji().chezaihuafei, 14);
}

TEST_F(SaveOnExitTest, RunningPlayIsSavedEveryThirtySecondsOfRealTime) {
    confirmedRun();
    load();
    holdTheStage();
    seconds(29.9);
    EXPECT_FALSE(store.hasKey("zonggongtime"));
    seconds(0.2);
    EXPECT_NEAR(store.getFloat("zonggongtime", 0), 30.0f, 0.1f);
    EXPECT_EQ(store.getInt("jinbi", 0), luoji().jinbi);
    // Real time, not game time: at double speed the next save comes after 30 real seconds.
    engine().clock().setTimeScale(2.0f);
    seconds(29.5);
    EXPECT_NEAR(store.getFloat("zonggongtime", 0), 30.0f, 0.1f);
    seconds(0.6);
    EXPECT_NEAR(store.getFloat("zonggongtime", 0), 90.0f, 0.2f);
}

TEST_F(SaveOnExitTest, APausedGameMakesNoTimedSaves) {
    load();  // the setup screen pauses it
    seconds(65);
    EXPECT_FALSE(store.hasKey("zonggongtime"));
}

TEST_F(SaveOnExitTest, ASaveMomentRestartsTheThirtySeconds) {
    confirmedRun();
    load();
    holdTheStage();
    seconds(20);
    luoji().Baocun();
    seconds(20);
    EXPECT_NEAR(store.getFloat("zonggongtime", 0), 20.0f, 0.1f);
    seconds(10.1);
    EXPECT_NEAR(store.getFloat("zonggongtime", 0), 50.0f, 0.1f);
}

TEST_F(SaveOnExitTest, SavingBeforeTheFirstFrameKeepsTheTechTree) {
    store.setInt("kejijinbidengji", 5);
    store.setInt("zongkejidian", 40);
    load();
    session.end();  // quit straight after the load
    EXPECT_EQ(store.getInt("kejijinbidengji", 0), 5);
    EXPECT_EQ(store.getInt("zongkejidian", 0), 40);
    ASSERT_EQ(gameActions().call("LuoJi.ChongxinKaishi"), "");  // restart before any frame
    EXPECT_EQ(store.getInt("kejijinbidengji", 0), 5);
    EXPECT_EQ(store.getInt("zongkejidian", 0), 40);
}

TEST_F(SaveOnExitTest, AnEndRightAfterARestartDoesNotBringTheOldRunBack) {
    confirmedRun();
    store.setInt("guanka", 30);
    store.setInt("zongkejidian", 12);
    load();
    frames(1);
    luoji().ChongxinKaishi();  // the reload is still pending
    session.end();
    EXPECT_EQ(store.getInt("guanka", 0), 1);
    EXPECT_EQ(store.getInt("quedingkaishi", 0), 0);
    EXPECT_EQ(store.getInt("zongkejidian", 0), 12);
}

}  // namespace
