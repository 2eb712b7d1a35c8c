#include <fmt/format.h>

#include <string>

#include "core/Format.h"
#include "core/LuoJi.h"
// Back to the enemies folder: a label reads whether the boss is on the field.
#include "enemies/Boss.h"
#include "platform/Engine.h"

namespace qm {

namespace {

// Whether the boss created last is still on the field (a destroyed one reads as empty).
bool bossAlive() {
    return static_cast<bool>(Boss::_boss);
}

void put(const Ref<Label>& label, const std::string& text) {
    if (Label* l = label.get()) l->text = text;
}

// A setup choice: green when it is the current pick, white otherwise.
std::string choice(bool picked, const char* text) {
    return std::string(picked ? "<color='#55FF00'>" : "<color='#FFFFFF'>") + text + "</color>";
}

}  // namespace

void LuoJi::WenbenXianshi() {
    using std::to_string;

    // Mine and castle.
    put(jinkuangjinbitxt, "剩余金币:" + to_string(jinkuangjinbi));
    put(jinkuangZongjinbishengjihuafeitxt,
        "升级需要：\n" + to_string(jinkuangZongjinbishengjihuafei) + "金币");
    put(jinkuangjinbiZongtxt, "容量\n" + to_string(jinkuangjinbiZong));
    put(jinkuangCDtxt, "恢复CD\n" + f2(jinkuanghuifuZongtime));
    put(jinkuangCDHuafeitxt, "升级需要：\n" + to_string(jinkuangCDHuafei));
    put(jinkuanghuifuliangtxt, "回复量\n" + to_string(jinkuanghuifuliang));
    put(jinkuanghuifulianghuafeitxt, "升级需要：\n" + to_string(jinkuanghuifulianghuafei));
    put(chengbaoronglianghuafeitxt, "升级需要：\n" + to_string(chengbaoronglianghuafei) + "金币");
    put(chengbaorongliangtxt, "容量\n" + to_string(chengbaorongliang));
    put(chengbaofacheCDtxt, "发车CD\n" + f2(chengbaofacheCD));
    put(chengbaofacheCDhuafeitxt, "升级需要：\n" + to_string(chengbaofacheCDhuafei) + "金币");
    put(chezaijinbitxt, "车子容量\n" + to_string(chezaijinbi));
    put(chezaihuafeitxt, "升级需要：\n" + to_string(chezaihuafei) + "金币");

    // Currencies, switches, stage and time.
    put(jinbitxt, "金币:" + to_string(jinbi));
    put(youxibitxt, "现有游戏币:" + to_string(youxibi));
    put(zidongmaibitxt, iszidongmaibi == 1 ? "自动买币:是" : "自动买币:否");
    put(iszidongshengjitxt, iszidongshengji == 1 ? "自动升矿:是" : "自动升矿:否");
    put(guankashutxt, "当前关卡:" + to_string(guanka));
    put(zonggongtimetxt, "总共用时：" + f1(zonggongtime) + "秒");
    // The wording follows the multiplier, not the time shown.
    put(shuangbeijinbitxt, (shuangbeijinbi < 3 ? "双倍金币剩余时间:" : "三倍金币剩余时间:") +
                               f1(shuangbeijinbitime) + ",最多7200");
    float scale = engine().clock().timeScale();
    if (scale == 1.0f) put(youxisudutxt, "游戏\n速度x1.0");
    if (scale == 1.5f) put(youxisudutxt, "游戏\n速度x1.5");
    if (scale == 2.0f) put(youxisudutxt, "游戏\n速度x2.0");

    // The skill panel.
    put(xueliangdengjitxt, "血量\n等级" + to_string(xueliangdengji));
    put(dangqianxueliangtxt,
        "升级血量,花费" + to_string(xuelianghuafei) + "游戏币\n当前血量：" + to_string(xueliang));
    put(huifudengjitxt, "恢复\n等级" + to_string(huifudengji));
    put(dangqianhuifuliangtxt, "升级回复量，花费" + to_string(huifuhuafei) +
                                   "游戏币\n当前恢复量：" + to_string(huifuliang));
    put(hujiatxt, "护甲\n等级" + to_string(hujiadengji));
    put(hujiahuafeitxt,
        "升级护甲，花费" + to_string(hujiahuafei) + "游戏币\n当前护甲：" + to_string(hujia));
    put(shengjicishutxt, "升级次数\n当前" + to_string(shengjicishu) + "次");
    put(fanshangtxt, "反伤\n等级" + to_string(fanshangdengji));
    put(fanshanghuafeitxt,
        "升级反伤，花费" + to_string(fanshanghuafei) + "游戏币\n当前反伤：" + to_string(fanshang));
    put(zhuizongtxt, "飞刀\n等级" + to_string(zhuizongdengji));
    put(zhuizonghuafeitxt,
        fmt::format("升级飞刀(10级后会追踪)，花费{0}游戏币\n当前攻击：{1}({2}%已加成)",
                    zhuizonghuafei, zhuizongshanghai, liliang));
    put(liliangtxt, "力量\n等级" + to_string(liliangdengji));
    put(lilianghuafeitxt,
        fmt::format("升级力量，花费{0} 游戏币\n当前力量：{1}每点力量加1%物理伤害。", lilianghuafei,
                    liliang));
    put(jiqiangtxt, fmt::format("机枪\n等级{0}", jiqiangdengji));
    put(jiqianghuafeitxt, fmt::format("升级机枪，花费{0} 游戏币\n当前攻击：{1}({2}%已加成)",
                                      jiqianghuafei, jiqiangshanghai, liliang));
    put(xueduntxt, fmt::format("血盾\n等级{0}", xuedundengji));
    put(xuedunhuafeitxt, fmt::format("升级血盾，花费{0} 游戏币\n当前血盾：{1},(主动技能)",
                                     xuedunhuafei, xuedunshuoming));
    put(molitxt, fmt::format("魔力\n等级{0}", molidengji));
    put(molihuafeitxt,
        fmt::format("升级魔力上限，花费{0} 游戏币\n当前总魔力：{1}", molihuafei, moli));
    put(zhilitxt, fmt::format("智力\n等级{0}", zhilidengji));
    put(zhilihuafeitxt,
        fmt::format("升级智力,可恢复魔力，花费{0} 游戏币\n当前恢复量：{1}", zhilihuafei, zhili));
    put(zhihuitxt, fmt::format("智慧\n等级{0}", zhihuidengji));
    put(zhihuihuafeitxt,
        fmt::format("升级智慧，花费{0} 游戏币\n当前智慧：{1}，每点智慧加1%魔法伤害", zhihuihuafei,
                    zhihui));
    put(xiqumofatxt, fmt::format("吸取魔力\n等级{0}", xiqumofadengji));
    put(xiqumofahuafeitxt, fmt::format("升级吸魔(每次施法吸取)，花费{0}游戏币\n当前吸取：{1}",
                                       xiqumofahuafei, xiqumofa));
    put(shihuapifutxt, fmt::format("石化皮肤\n等级{0}", shihuapifudengji));
    put(shihuapifuhuafeitxt, fmt::format("升级能减少魔力损耗，花费{0} 游戏币\n当前减少:{1}点",
                                         shihuapifuhuafei, shihuapifu));
    put(huoyantantxt, fmt::format("火焰弹\n等级{0}", huoyantandengji));
    put(huoyantanhuafeitxt, fmt::format("升级火焰弹，花费{0} 游戏币\n当前攻击：{1}({2}%已加成)",
                                        huoyantanhuafei, huoyantanshanghai, zhihui));
    put(bingzhuitantxt, fmt::format("冰锥弹\n等级{0}", bingzhuitandengji));
    put(bingzhuitanhuafeitxt, fmt::format("升级冰锥弹，花费{0} 游戏币\n当前攻击：{1}({2}%已加成)",
                                          bingzhuitanhuafei, bingzhuitanshanghai, zhihui));

    // Active skills.
    put(xueduntimetxt, f2(xueduntime));
    put(xuedunanniutxt, fmt::format("购买血盾\n花费{0}游戏币", xuedunanniuhuafei));
    put(xiqumofatimetxt, f2(xiqumofatime));
    put(xiqumofaanniuhuafeitxt, fmt::format("购买吸魔\n花费{0}游戏币", xiqumofaanniuhuafei));

    // Hero level, extra heroes and the skill offer.
    put(zhujidengjitxt, fmt::format("等级:{0}", zhujidengji));
    put(goumaidengjihuafeitxt, fmt::format("购买等级\n{0}游戏币", goumaidengjihuafei));
    put(maiguaitxt, fmt::format("购买主机花费\n{0}游戏币", maiguaihuafei));
    put(shuaxinxuyaoyouxibitxt, fmt::format("用游戏币刷新\n{0}", shuaxinxuyaoyouxibi));
    put(quanxuantxt, fmt::format("全选花费\n{0}游戏币", quanxuanhuafei));
    put(mianfeiquanxuantxt, fmt::format("免费全选\n剩余{0}次", keyiquanxuan));

    // The run-cleared panel.
    put(tongguanshuoming, bossAlive() ? "虽然boss没打完\n但也硬撑到通关了!!!" : "恭喜完美通关!!!");

    // The setup screen.
    put(wuqixuanzeshuoming1, choice(wuqixuanze == 1, "1.选择物理系\n将不会刷新魔法用的东西"));
    put(wuqixuanzeshuoming2, choice(wuqixuanze == 2, "2.选择魔法系\n将不会刷新物理用的东西"));
    put(nandu1txt, choice(nandu == 1, "难度1"));
    put(nandu2txt, choice(nandu == 2, "难度2"));
    put(nandu3txt, choice(nandu == 3, "难度3"));
}

}  // namespace qm
