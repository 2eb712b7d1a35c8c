/*
 * Checks the Chinese wording that LuoJi's labels give to field values, the moment at which they
 * are rewritten, and where they hang in the scene. SetUp loads a session and runs one frame; a
 * test then sets fields on luoji() directly, calls WenbenXianshi or runs a frame, and reads the
 * text back through LuoJi::labelFields(), the table that pairs a label's name with its member
 * pointer. A changed field leaves the old text standing until that redraw, so the order is set,
 * redraw, read. The variant cases build on the same fixed values as the full listing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "EconomyFixture.h"
#include "core/Actions.h"

using namespace qm;
using qm::testing::EconomyTest;

namespace {

// Base of the parameterised variants too, so a number altered in fixedValues may need altering in
// two places. The time scale of 1.5, for example, is expected in the full map and again in the
// variant that keeps its old text.
class LabelsTest : public EconomyTest {
  protected:
    // Paused on the setup screen, so only the test moves the fields.
    void SetUp() override {
        load();
        // WenbenXianshi does not write tongjitimetxt; the frame rule does, so a frame has to run
        // before its 时间:0.0 can be checked.
        frames(1);
    }
    // Finds the label by its name in the table and follows the member pointer into the live LuoJi.
    // An unknown name gives a marker text instead of a crash, so a misspelt field shows up in the
    // failure message as the text that was got.
    std::string text(const std::string& field) {
        for (const LuoJi::LabelField& f : LuoJi::labelFields())
            if (field == f.name) return label(luoji().*f.field);
        return "<no field " + field + ">";
    }
    // Every field a label reads, at a value of its own.
    void fixedValues() {
        // Only the fields are set here; the labels keep their earlier texts until the caller
        // redraws. The values are mostly different from one another, so a label that reads its
        // neighbour's field fails the comparison.
        LuoJi& l = luoji();
        l.jinkuangjinbi = 123;
        l.jinkuangZongjinbishengjihuafei = 4012;
        l.jinkuangjinbiZong = 6000;
        l.jinkuanghuifuZongtime = 2.0f;
        l.jinkuangCDHuafei = 19;
        l.jinkuanghuifuliang = 14;
        l.jinkuanghuifulianghuafei = 20;
        l.chengbaoronglianghuafei = 2012;
        l.chengbaorongliang = 30000;
        l.chengbaofacheCD = 1.5f;
        l.chengbaofacheCDhuafei = 24;
        l.chezaijinbi = 13;
        l.chezaihuafei = 18;
        // Gold below zero has to keep its sign: the label reads 金币:-9876.
        l.jinbi = -9876;
        l.youxibi = 42;
        l.iszidongmaibi = 1;
        l.iszidongshengji = 0;
        l.guanka = 37;
        l.zonggongtime = 0.0f;
        l.shuangbeijinbi = 2;
        // Shown with one decimal, so the .04 drops away and the label reads 3000.0.
        l.shuangbeijinbitime = 3000.04f;
        l.xueliangdengji = 21;
        l.xuelianghuafei = 22;
        // Above 2147483647, the largest 32-bit signed value. A label that narrowed the number on
        // its way to the text could not read 3000000000; huifuliang and moli below test the same.
        l.xueliang = 3000000000LL;
        l.huifudengji = 23;
        l.huifuhuafei = 24;
        l.huifuliang = 7000000000LL;
        l.hujiadengji = 25;
        l.hujiahuafei = 26;
        l.hujia = 125;
        l.shengjicishu = 100;
        l.fanshangdengji = 27;
        l.fanshanghuafei = 28;
        l.fanshang = 290;
        l.zhuizongdengji = 31;
        l.zhuizonghuafei = 32;
        l.zhuizongshanghai = 760;
        // Appears in three texts: as the strength itself, and as the bonus percentage of 飞刀 and
        // 机枪, which both read 35%已加成. The attack figures there are printed as set, 760 and 118,
        // with no bonus worked in while drawing.
        l.liliang = 35;
        l.liliangdengji = 7;
        l.lilianghuafei = 33;
        l.jiqiangdengji = 34;
        l.jiqianghuafei = 36;
        l.jiqiangshanghai = 118;
        l.xuedundengji = 38;
        l.xuedunhuafei = 39;
        l.xuedunshuoming = 4500;
        l.molidengji = 41;
        l.molihuafei = 43;
        l.moli = 5000000000LL;
        l.zhilidengji = 44;
        l.zhilihuafei = 45;
        l.zhili = 1330;
        l.zhihuidengji = 46;
        l.zhihuihuafei = 47;
        // The magic counterpart of liliang: 230 is shown as the wisdom itself and as 230%已加成 in
        // the 火焰弹 and 冰锥弹 texts.
        l.zhihui = 230;
        l.xiqumofadengji = 48;
        l.xiqumofahuafei = 49;
        l.xiqumofa = 2400;
        l.shihuapifudengji = 51;
        l.shihuapifuhuafei = 52;
        l.shihuapifu = 255;
        l.huoyantandengji = 53;
        l.huoyantanhuafei = 54;
        l.huoyantanshanghai = 3002;
        l.bingzhuitandengji = 55;
        l.bingzhuitanhuafei = 56;
        l.bingzhuitanshanghai = 1128;
        // This countdown has two decimals and is rounded, not cut: 12.345 reads 12.35. The zero in
        // xiqumofatime below reads 0.00, not an empty text.
        l.xueduntime = 12.345f;
        l.xuedunanniuhuafei = 57;
        l.xiqumofatime = 0.0f;
        l.xiqumofaanniuhuafei = 58;
        l.zhujidengji = 59;
        l.goumaidengjihuafei = 61;
        l.maiguaihuafei = 30;
        l.shuaxinxuyaoyouxibi = 62;
        l.quanxuanhuafei = 63;
        l.keyiquanxuan = 3;
        // Chooses which of the two school texts is green: 2 colours the magic one #55FF00 and
        // leaves the physical one #FFFFFF. nandu does the same among the three difficulty texts.
        l.wuqixuanze = 2;
        l.nandu = 1;
        // The speed label reads the engine's clock and no field of LuoJi, so the scale has to be
        // set here as well.
        engine().clock().setTimeScale(1.5f);
    }
};

// Goes through the label table, not the expected map, so a label newly added to the table fails
// until its text is listed. The reverse is not noticed: a map entry whose label has gone is simply
// never looked up.
TEST_F(LabelsTest, EveryLabelShowsItsFieldsInTheGamesOwnWords) {
    fixedValues();
    luoji().WenbenXianshi();
    const std::map<std::string, std::string> expected = {
        {"jinkuangjinbitxt", "剩余金币:123"},
        {"jinkuangZongjinbishengjihuafeitxt", "升级需要：\n4012金币"},
        {"jinkuangjinbiZongtxt", "容量\n6000"},
        {"jinkuangCDtxt", "恢复CD\n2.00"},
        {"jinkuangCDHuafeitxt", "升级需要：\n19"},
        {"jinbitxt", "金币:-9876"},
        {"jinkuanghuifuliangtxt", "回复量\n14"},
        {"jinkuanghuifulianghuafeitxt", "升级需要：\n20"},
        {"chengbaoronglianghuafeitxt", "升级需要：\n2012金币"},
        {"chengbaorongliangtxt", "容量\n30000"},
        {"chengbaofacheCDtxt", "发车CD\n1.50"},
        {"chengbaofacheCDhuafeitxt", "升级需要：\n24金币"},
        {"chezaijinbitxt", "车子容量\n13"},
        {"chezaihuafeitxt", "升级需要：\n18金币"},
        {"youxibitxt", "现有游戏币:42"},
        {"zidongmaibitxt", "自动买币:是"},
        {"iszidongshengjitxt", "自动升矿:否"},
        {"xueliangdengjitxt", "血量\n等级21"},
        {"dangqianxueliangtxt", "升级血量,花费22游戏币\n当前血量：3000000000"},
        {"huifudengjitxt", "恢复\n等级23"},
        {"dangqianhuifuliangtxt", "升级回复量，花费24游戏币\n当前恢复量：7000000000"},
        {"hujiatxt", "护甲\n等级25"},
        {"hujiahuafeitxt", "升级护甲，花费26游戏币\n当前护甲：125"},
        {"shengjicishutxt", "升级次数\n当前100次"},
        {"guankashutxt", "当前关卡:37"},
        {"fanshangtxt", "反伤\n等级27"},
        {"fanshanghuafeitxt", "升级反伤，花费28游戏币\n当前反伤：290"},
        {"zhuizongtxt", "飞刀\n等级31"},
        {"zhuizonghuafeitxt", "升级飞刀(10级后会追踪)，花费32游戏币\n当前攻击：760(35%已加成)"},
        {"liliangtxt", "力量\n等级7"},
        {"lilianghuafeitxt", "升级力量，花费33 游戏币\n当前力量：35每点力量加1%物理伤害。"},
        {"jiqiangtxt", "机枪\n等级34"},
        {"jiqianghuafeitxt", "升级机枪，花费36 游戏币\n当前攻击：118(35%已加成)"},
        {"xueduntxt", "血盾\n等级38"},
        {"xuedunhuafeitxt", "升级血盾，花费39 游戏币\n当前血盾：4500,(主动技能)"},
        {"xueduntimetxt", "12.35"},
        {"xuedunanniutxt", "购买血盾\n花费57游戏币"},
        {"molitxt", "魔力\n等级41"},
        {"molihuafeitxt", "升级魔力上限，花费43 游戏币\n当前总魔力：5000000000"},
        {"zhilitxt", "智力\n等级44"},
        {"zhilihuafeitxt", "升级智力,可恢复魔力，花费45 游戏币\n当前恢复量：1330"},
        {"zhihuitxt", "智慧\n等级46"},
        {"zhihuihuafeitxt", "升级智慧，花费47 游戏币\n当前智慧：230，每点智慧加1%魔法伤害"},
        {"xiqumofatxt", "吸取魔力\n等级48"},
        {"xiqumofahuafeitxt", "升级吸魔(每次施法吸取)，花费49游戏币\n当前吸取：2400"},
        {"xiqumofatimetxt", "0.00"},
        {"xiqumofaanniuhuafeitxt", "购买吸魔\n花费58游戏币"},
        {"shihuapifutxt", "石化皮肤\n等级51"},
        {"shihuapifuhuafeitxt", "升级能减少魔力损耗，花费52 游戏币\n当前减少:255点"},
        {"huoyantantxt", "火焰弹\n等级53"},
        {"huoyantanhuafeitxt", "升级火焰弹，花费54 游戏币\n当前攻击：3002(230%已加成)"},
        {"bingzhuitantxt", "冰锥弹\n等级55"},
        {"bingzhuitanhuafeitxt", "升级冰锥弹，花费56 游戏币\n当前攻击：1128(230%已加成)"},
        {"zhujidengjitxt", "等级:59"},
        {"maiguaitxt", "购买主机花费\n30游戏币"},
        {"shuaxinxuyaoyouxibitxt", "用游戏币刷新\n62"},
        {"goumaidengjihuafeitxt", "购买等级\n61游戏币"},
        {"shuangbeijinbitxt", "双倍金币剩余时间:3000.0,最多7200"},
        {"quanxuantxt", "全选花费\n63游戏币"},
        {"mianfeiquanxuantxt", "免费全选\n剩余3次"},
        {"zonggongtimetxt", "总共用时：0.0秒"},
        {"tongguanshuoming", "恭喜完美通关!!!"},
        {"youxisudutxt", "游戏\n速度x1.5"},
        {"wuqixuanzeshuoming1", "<color='#FFFFFF'>1.选择物理系\n将不会刷新魔法用的东西</color>"},
        {"wuqixuanzeshuoming2", "<color='#55FF00'>2.选择魔法系\n将不会刷新物理用的东西</color>"},
        {"nandu1txt", "<color='#55FF00'>难度1</color>"},
        {"nandu2txt", "<color='#FFFFFF'>难度2</color>"},
        {"nandu3txt", "<color='#FFFFFF'>难度3</color>"},
        // Written by the frame rule, not here.
        {"tongjitimetxt", "时间:0.0"},
    };
    for (const LuoJi::LabelField& f : LuoJi::labelFields()) {
        auto it = expected.find(f.name);
        // Has to stop the test here, since the next line dereferences the iterator.
        ASSERT_NE(it, expected.end()) << "no expected text for " << f.name;
        EXPECT_EQ(text(f.name), it->second) << f.name;
    }
}

// One field changed from the fixed values, and what its label reads then.
struct VariantCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // characters that GoogleTest accepts there, which excludes spaces.
    const char* name;
    // Gets the clock beside LuoJi because the game speed lives there; a case uses whichever of the
    // two it needs.
    std::function<void(LuoJi&, Clock&)> change;
    const char* field;
    const char* text;
};
class LabelVariantTest : public LabelsTest, public ::testing::WithParamInterface<VariantCase> {};

// Draws twice on purpose. The first draw puts the fixed texts in place, so a case can also show
// that a label keeps its old text: at a speed of 1.25, which matches no wording, the label still
// reads x1.5 from the first draw.
TEST_P(LabelVariantTest, ALabelFollowsItsField) {
    fixedValues();
    luoji().WenbenXianshi();
    GetParam().change(luoji(), engine().clock());
    luoji().WenbenXianshi();
    EXPECT_EQ(text(GetParam().field), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, LabelVariantTest,
    ::testing::Values(
        // The wording follows the multiplier, whatever the time shows.
        VariantCase{"TripleGold",
                    [](LuoJi& l, Clock&) {
                        // Only the multiplier differs from the fixed values; the time is repeated
                        // to show that 双倍 turns into 三倍 while 3000.0 stays.
                        l.shuangbeijinbi = 3;
                        l.shuangbeijinbitime = 3000.04f;
                    },
                    "shuangbeijinbitxt", "三倍金币剩余时间:3000.0,最多7200"},
        VariantCase{"NoMultipliedGold",
                    [](LuoJi& l, Clock&) {
                        // A multiplier of 1 still reads 双倍, with 0.0 left: the label has no
                        // wording of its own for plain gold.
                        l.shuangbeijinbi = 1;
                        l.shuangbeijinbitime = 0;
                    },
                    "shuangbeijinbitxt", "双倍金币剩余时间:0.0,最多7200"},
        VariantCase{"SpeedOne", [](LuoJi&, Clock& c) { c.setTimeScale(1.0f); }, "youxisudutxt",
                    "游戏\n速度x1.0"},
        VariantCase{"SpeedTwo", [](LuoJi&, Clock& c) { c.setTimeScale(2.0f); }, "youxisudutxt",
                    "游戏\n速度x2.0"},
        VariantCase{"AnUnmatchedSpeedKeepsTheText", [](LuoJi&, Clock& c) { c.setTimeScale(1.25f); },
                    "youxisudutxt", "游戏\n速度x1.5"},
        VariantCase{"AutomaticUpgradingOn", [](LuoJi& l, Clock&) { l.iszidongshengji = 1; },
                    "iszidongshengjitxt", "自动升矿:是"},
        VariantCase{"AutomaticCoinsOtherThanOne", [](LuoJi& l, Clock&) { l.iszidongmaibi = 2; },
                    "zidongmaibitxt", "自动买币:否"},
        VariantCase{"PhysicalSchool", [](LuoJi& l, Clock&) { l.wuqixuanze = 1; },
                    "wuqixuanzeshuoming1",
                    "<color='#55FF00'>1.选择物理系\n将不会刷新魔法用的东西</color>"},
        VariantCase{"NoSchool", [](LuoJi& l, Clock&) { l.wuqixuanze = 0; }, "wuqixuanzeshuoming2",
                    "<color='#FFFFFF'>2.选择魔法系\n将不会刷新物理用的东西</color>"},
        VariantCase{"DifficultyThree", [](LuoJi& l, Clock&) { l.nandu = 3; }, "nandu3txt",
                    "<color='#55FF00'>难度3</color>"},
        VariantCase{"DifficultyThreeLeavesOneWhite", [](LuoJi& l, Clock&) { l.nandu = 3; },
                    "nandu1txt", "<color='#FFFFFF'>难度1</color>"},
        VariantCase{"ARoundedPlayTime", [](LuoJi& l, Clock&) { l.zonggongtime = 59.96f; },
                    "zonggongtimetxt", "总共用时：60.0秒"},
        VariantCase{"ABossStillOnTheField",
                    [](LuoJi& l, Clock&) {
                        l.guanka = 10;
                        // After this call the closing text tells of a boss not beaten, where the
                        // fixed values give the perfect ending.
                        l.Updateboss(l.boss01wuti);
                    },
                    "tongguanshuoming", "虽然boss没打完\n但也硬撑到通关了!!!"},
        VariantCase{"ANearlyHalfSecondPeriod",
                    [](LuoJi& l, Clock&) { l.jinkuanghuifuZongtime = 0.5000008f; }, "jinkuangCDtxt",
                    "恢复CD\n0.50"}),
    [](const ::testing::TestParamInfo<VariantCase>& tp) { return std::string(tp.param.name); });

TEST_F(LabelsTest, TheLabelsAreWrittenAtCreationBeforeAnyFrame) {
    // Stored before the load below, because the new session takes its gold from the store. SetUp's
    // session has already read it and would not show 4321.
    store.setInt("jinbi", 4321);
    session.load();
    // No frame has run since the load, so these texts can only come from creation. The other two
    // show starting values: a period of 2.00 and, with no school chosen, a white text.
    EXPECT_EQ(text("jinbitxt"), "金币:4321");
    EXPECT_EQ(text("jinkuangCDtxt"), "恢复CD\n2.00");
    EXPECT_EQ(text("wuqixuanzeshuoming1"),
              "<color='#FFFFFF'>1.选择物理系\n将不会刷新魔法用的东西</color>");
}

// Pins the order within a frame: labels first, then the rules that buy coins and set prices. A
// label is therefore one frame behind whatever those rules change, and moving the redraw would
// break the first group of checks.
TEST_F(LabelsTest, WhatTheFrameRulesChangeShowsFromTheNextFrame) {
    LuoJi& l = luoji();
    l.jinbi = 5000;
    l.iszidongmaibi = 1;    // a coin bought in Gengxin, after the labels
    l.xueliangdengji = 15;  // a price set by the price rule, after the labels
    frames(1);
    // The field already counts the bought coin while the label below still shows 1, the count
    // before the purchase.
    EXPECT_EQ(l.youxibi, 2);
    EXPECT_EQ(text("jinbitxt"), "金币:5000");
    EXPECT_EQ(text("youxibitxt"), "现有游戏币:1");
    EXPECT_EQ(text("dangqianxueliangtxt"), "升级血量,花费0游戏币\n当前血量：1500");
    frames(1);
    // The coin cost 1000 gold, 5000 down to 4000, and this second frame is the first to draw it.
    // The price of 15 and the health of 24000, set for level 15 after the last redraw, appear now
    // as well.
    EXPECT_EQ(text("jinbitxt"), "金币:4000");
    EXPECT_EQ(text("youxibitxt"), "现有游戏币:2");
    EXPECT_EQ(text("dangqianxueliangtxt"), "升级血量,花费15游戏币\n当前血量：24000");
}

TEST_F(LabelsTest, EveryLabelIsInTheSceneNamedLikeItsFieldAndInTheDump) {
    // Taken once, before both loops, since the labels of LuoJi and KeJi are listed together under
    // "labels".
    nlohmann::json dump = session.dump();
    for (const LuoJi::LabelField& f : LuoJi::labelFields()) {
        Label* l = (luoji().*f.field).get();
        // Stops the test on an unset reference, which the next line would otherwise dereference.
        ASSERT_NE(l, nullptr) << f.name;
        EXPECT_EQ(l->gameObject().name(), f.name);
        EXPECT_TRUE(dump["labels"].contains(f.name)) << f.name;
    }
    for (const KeJi::LabelField& f : KeJi::labelFields()) {
        Label* l = (keji().*f.field).get();
        ASSERT_NE(l, nullptr) << f.name;
        EXPECT_EQ(l->gameObject().name(), f.name);
        EXPECT_TRUE(dump["labels"].contains(f.name)) << f.name;
    }
}

// Where a player looks for each group: the heads-up band, a panel or a screen.
TEST_F(LabelsTest, LabelsStandOnTheScreensAndPanelsTheyDescribe) {
    // Climbs from the label's parent to the root, so the holder may be an ancestor at any depth,
    // but the label's own name does not count. An unknown field or an unset label starts the climb
    // at null and gives false.
    auto under = [&](const std::string& field, const std::string& holder) {
        Label* l = nullptr;
        for (const LuoJi::LabelField& f : LuoJi::labelFields())
            if (field == f.name) l = (luoji().*f.field).get();
        for (GameObject* o = l ? l->gameObject().transform().parent() : nullptr; o;
             o = o->transform().parent())
            if (o->name() == holder) return true;
        return false;
    };
    for (const char* f : {"jinkuangCDtxt", "jinkuangjinbiZongtxt", "jinkuanghuifuliangtxt"})
        EXPECT_TRUE(under(f, "jinkuangshengjimianban")) << f;
    for (const char* f : {"chengbaorongliangtxt", "chengbaofacheCDtxt", "chezaijinbitxt"})
        EXPECT_TRUE(under(f, "chengbaoshengjimianban")) << f;
    for (const char* f :
         {"dangqianxueliangtxt", "bingzhuitanhuafeitxt", "shengjicishutxt", "quanxuantxt"})
        EXPECT_TRUE(under(f, "guaiwushengjimianban")) << f;
    for (const char* f :
         {"wuqixuanzeshuoming1", "wuqixuanzeshuoming2", "nandu1txt", "nandu2txt", "nandu3txt"})
        EXPECT_TRUE(under(f, "wuqixuanzejiemian")) << f;
    for (const char* f : {"jinbitxt", "youxibitxt", "guankashutxt", "shuangbeijinbitxt"}) {
        Label* l = nullptr;
        for (const LuoJi::LabelField& lf : LuoJi::labelFields())
            if (std::string(f) == lf.name) l = (luoji().*lf.field).get();
        ASSERT_NE(l, nullptr);
        // These four are checked by height and not by a holder's name: they must stand at y 39 or
        // above, wherever they hang in the hierarchy.
        EXPECT_GE(l->gameObject().transform().position().y, 39.0f) << f;
    }
}

}  // namespace
