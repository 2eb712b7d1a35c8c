/*
 * Writes the game's current numbers and switches into its on-screen labels. WenbenXianshi makes
 * one pass over them: it formats values taken mostly from LuoJi's own fields, and put hands the
 * result to the label. Two things come from elsewhere: the game speed is read from the engine
 * clock, and the run-cleared wording depends on bossOnField. The pass assigns none of the fields
 * it prints, so a changed value shows up only at the next call.
 */
#include <fmt/format.h>

#include <string>

#include "core/Format.h"
#include "core/LuoJi.h"
#include "platform/Engine.h"

namespace qm {

namespace {

// An unset label is skipped, so a scene may leave some of them out. The text argument is built
// before the call, so its cost is paid even then.
void put(const Ref<Label>& label, std::string_view text) {
    if (Label* l = label.get()) refresh(l->text, text);
}

// A setup choice: green when it is the current pick, white otherwise.
std::string_view choice(bool picked, const char* text) {
    // The view returned here does not own its characters, so it has to be used up before its
    // storage is written again; the callers pass it straight to put. With picked true and "难度1"
    // the result is <color='#55FF00'>难度1</color>. The unpicked text gets a tag too, so a choice
    // turns white again once the pick moves on.
    return scratch("{}{}</color>", picked ? "<color='#55FF00'>" : "<color='#FFFFFF'>", text);
}

}  // namespace

// A put line builds at most one formatted string, inside its own argument, and uses it before the
// next line starts. Keep to that when adding a label: do not hold one formatted view while making
// another. A format string must also use either {} or {0} throughout, since fmt rejects a mix of
// the two.
void LuoJi::WenbenXianshi() {
    // Mine and castle.
    put(jinkuangjinbitxt, scratch("剩余金币:{}", jinkuangjinbi));
    put(jinkuangZongjinbishengjihuafeitxt,
        scratch("升级需要：\n{}金币", jinkuangZongjinbishengjihuafei));
    put(jinkuangjinbiZongtxt, scratch("容量\n{}", jinkuangjinbiZong));
    put(jinkuangCDtxt, scratch("恢复CD\n{:.2f}", jinkuanghuifuZongtime));
    put(jinkuangCDHuafeitxt, scratch("升级需要：\n{}", jinkuangCDHuafei));
    put(jinkuanghuifuliangtxt, scratch("回复量\n{}", jinkuanghuifuliang));
    put(jinkuanghuifulianghuafeitxt, scratch("升级需要：\n{}", jinkuanghuifulianghuafei));
    put(chengbaoronglianghuafeitxt, scratch("升级需要：\n{}金币", chengbaoronglianghuafei));
    put(chengbaorongliangtxt, scratch("容量\n{}", chengbaorongliang));
    put(chengbaofacheCDtxt, scratch("发车CD\n{:.2f}", chengbaofacheCD));
    put(chengbaofacheCDhuafeitxt, scratch("升级需要：\n{}金币", chengbaofacheCDhuafei));
    put(chezaijinbitxt, scratch("车子容量\n{}", chezaijinbi));
    put(chezaihuafeitxt, scratch("升级需要：\n{}金币", chezaihuafei));

    // Currencies, switches, stage and time.
    put(jinbitxt, scratch("金币:{}", jinbi));
    put(youxibitxt, scratch("现有游戏币:{}", youxibi));
    // Exactly 1 means on; any other value reads as off. The switch below follows the same rule.
    put(zidongmaibitxt, iszidongmaibi == 1 ? "自动买币:是" : "自动买币:否");
    put(iszidongshengjitxt, iszidongshengji == 1 ? "自动升矿:是" : "自动升矿:否");
    put(guankashutxt, scratch("当前关卡:{}", guanka));
    put(zonggongtimetxt, scratch("总共用时：{:.1f}秒", zonggongtime));
    // The wording follows the multiplier, not the time shown.
    put(shuangbeijinbitxt,
        scratch("{}{:.1f},最多7200", shuangbeijinbi < 3 ? "双倍金币剩余时间:" : "三倍金币剩余时间:",
                shuangbeijinbitime));
    // Comparing floats with == works because 1.0, 1.5 and 2.0 are exact in binary. Any other
    // scale, such as 0, matches none of the three, and the label keeps the text it had.
    float scale = engine().clock().timeScale();
    if (scale == 1.0f) put(youxisudutxt, "游戏\n速度x1.0");
    if (scale == 1.5f) put(youxisudutxt, "游戏\n速度x1.5");
    if (scale == 2.0f) put(youxisudutxt, "游戏\n速度x2.0");

    // The skill panel.
    put(xueliangdengjitxt, scratch("血量\n等级{}", xueliangdengji));
    put(dangqianxueliangtxt,
        scratch("升级血量,花费{}游戏币\n当前血量：{}", xuelianghuafei, xueliang));
    put(huifudengjitxt, scratch("恢复\n等级{}", huifudengji));
    put(dangqianhuifuliangtxt,
        scratch("升级回复量，花费{}游戏币\n当前恢复量：{}", huifuhuafei, huifuliang));
    put(hujiatxt, scratch("护甲\n等级{}", hujiadengji));
    put(hujiahuafeitxt, scratch("升级护甲，花费{}游戏币\n当前护甲：{}", hujiahuafei, hujia));
    put(shengjicishutxt, scratch("升级次数\n当前{}次", shengjicishu));
    put(fanshangtxt, scratch("反伤\n等级{}", fanshangdengji));
    put(fanshanghuafeitxt,
        scratch("升级反伤，花费{}游戏币\n当前反伤：{}", fanshanghuafei, fanshang));
    put(zhuizongtxt, scratch("飞刀\n等级{}", zhuizongdengji));
    // The percentage is the strength value itself, as one point adds 1% to physical damage:
    // liliang 25 prints 25%. The machine gun line below uses the same figure, while the two magic
    // shots print zhihui instead.
    put(zhuizonghuafeitxt,
        scratch("升级飞刀(10级后会追踪)，花费{0}游戏币\n当前攻击：{1}({2}%已加成)", zhuizonghuafei,
                zhuizongshanghai, liliang));
    put(liliangtxt, scratch("力量\n等级{}", liliangdengji));
    put(lilianghuafeitxt, scratch("升级力量，花费{0} 游戏币\n当前力量：{1}每点力量加1%物理伤害。",
                                  lilianghuafei, liliang));
    put(jiqiangtxt, scratch("机枪\n等级{0}", jiqiangdengji));
    put(jiqianghuafeitxt, scratch("升级机枪，花费{0} 游戏币\n当前攻击：{1}({2}%已加成)",
                                  jiqianghuafei, jiqiangshanghai, liliang));
    put(xueduntxt, scratch("血盾\n等级{0}", xuedundengji));
    put(xuedunhuafeitxt, scratch("升级血盾，花费{0} 游戏币\n当前血盾：{1},(主动技能)", xuedunhuafei,
                                 xuedunshuoming));
    put(molitxt, scratch("魔力\n等级{0}", molidengji));
    put(molihuafeitxt, scratch("升级魔力上限，花费{0} 游戏币\n当前总魔力：{1}", molihuafei, moli));
    put(zhilitxt, scratch("智力\n等级{0}", zhilidengji));
    put(zhilihuafeitxt,
        scratch("升级智力,可恢复魔力，花费{0} 游戏币\n当前恢复量：{1}", zhilihuafei, zhili));
    put(zhihuitxt, scratch("智慧\n等级{0}", zhihuidengji));
    put(zhihuihuafeitxt, scratch("升级智慧，花费{0} 游戏币\n当前智慧：{1}，每点智慧加1%魔法伤害",
                                 zhihuihuafei, zhihui));
    put(xiqumofatxt, scratch("吸取魔力\n等级{0}", xiqumofadengji));
    put(xiqumofahuafeitxt,
        scratch("升级吸魔(每次施法吸取)，花费{0}游戏币\n当前吸取：{1}", xiqumofahuafei, xiqumofa));
    put(shihuapifutxt, scratch("石化皮肤\n等级{0}", shihuapifudengji));
    put(shihuapifuhuafeitxt, scratch("升级能减少魔力损耗，花费{0} 游戏币\n当前减少:{1}点",
                                     shihuapifuhuafei, shihuapifu));
    put(huoyantantxt, scratch("火焰弹\n等级{0}", huoyantandengji));
    // Magic damage grows with wisdom, so the bonus shown is zhihui, not liliang.
    put(huoyantanhuafeitxt, scratch("升级火焰弹，花费{0} 游戏币\n当前攻击：{1}({2}%已加成)",
                                    huoyantanhuafei, huoyantanshanghai, zhihui));
    put(bingzhuitantxt, scratch("冰锥弹\n等级{0}", bingzhuitandengji));
    put(bingzhuitanhuafeitxt, scratch("升级冰锥弹，花费{0} 游戏币\n当前攻击：{1}({2}%已加成)",
                                      bingzhuitanhuafei, bingzhuitanshanghai, zhihui));

    // Active skills.
    put(xueduntimetxt, f2(xueduntime));
    put(xuedunanniutxt, scratch("购买血盾\n花费{0}游戏币", xuedunanniuhuafei));
    put(xiqumofatimetxt, f2(xiqumofatime));
    put(xiqumofaanniuhuafeitxt, scratch("购买吸魔\n花费{0}游戏币", xiqumofaanniuhuafei));

    // Hero level, extra heroes and the skill offer.
    put(zhujidengjitxt, scratch("等级:{0}", zhujidengji));
    put(goumaidengjihuafeitxt, scratch("购买等级\n{0}游戏币", goumaidengjihuafei));
    // This is the price of the next purchase, not the last one: GoumaiGuaiwu charges it, then
    // raises it by 1 up to a limit of 30. The label is the caption of the buy button made in
    // buildEnemies.
    put(maiguaitxt, scratch("购买主机花费\n{0}游戏币", maiguaihuafei));
    put(shuaxinxuyaoyouxibitxt, scratch("用游戏币刷新\n{0}", shuaxinxuyaoyouxibi));
    put(quanxuantxt, scratch("全选花费\n{0}游戏币", quanxuanhuafei));
    put(mianfeiquanxuantxt, scratch("免费全选\n剩余{0}次", keyiquanxuan));

    // The run-cleared panel.
    put(tongguanshuoming,
        bossOnField() ? "虽然boss没打完\n但也硬撑到通关了!!!" : "恭喜完美通关!!!");

    // The setup screen.
    put(wuqixuanzeshuoming1, choice(wuqixuanze == 1, "1.选择物理系\n将不会刷新魔法用的东西"));
    put(wuqixuanzeshuoming2, choice(wuqixuanze == 2, "2.选择魔法系\n将不会刷新物理用的东西"));
    // Before a difficulty is picked nandu is 0, which matches none of the three lines, so they all
    // stay white. QuedingKaishi refuses to start in that state.
    put(nandu1txt, choice(nandu == 1, "难度1"));
    put(nandu2txt, choice(nandu == 2, "难度2"));
    put(nandu3txt, choice(nandu == 3, "难度3"));
}

}  // namespace qm
