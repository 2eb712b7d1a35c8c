#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Prefab.h"
#include "platform/Ref.h"
#include "platform/Sprite.h"
#include "platform/Store.h"
#include "platform/Ui.h"

namespace qm {

// The 68 heads-up labels, in field order.
// clang-format off
#define QM_LUOJI_LABELS(X)                                                                      \
    X(jinkuangjinbitxt)      X(jinkuangZongjinbishengjihuafeitxt) X(jinkuangjinbiZongtxt)       \
    X(jinkuangCDtxt)         X(jinkuangCDHuafeitxt)               X(jinbitxt)                   \
    X(jinkuanghuifuliangtxt) X(jinkuanghuifulianghuafeitxt)       X(chengbaoronglianghuafeitxt) \
    X(chengbaorongliangtxt)  X(chengbaofacheCDtxt)                X(chengbaofacheCDhuafeitxt)   \
    X(chezaijinbitxt)        X(chezaihuafeitxt)                   X(youxibitxt)                 \
    X(zidongmaibitxt)        X(iszidongshengjitxt)                X(xueliangdengjitxt)          \
    X(dangqianxueliangtxt)   X(huifudengjitxt)                    X(dangqianhuifuliangtxt)      \
    X(hujiatxt)              X(hujiahuafeitxt)                    X(shengjicishutxt)            \
    X(guankashutxt)          X(fanshangtxt)                       X(fanshanghuafeitxt)          \
    X(zhuizongtxt)           X(zhuizonghuafeitxt)                 X(liliangtxt)                 \
    X(lilianghuafeitxt)      X(jiqiangtxt)                        X(jiqianghuafeitxt)           \
    X(xueduntxt)             X(xuedunhuafeitxt)                   X(xueduntimetxt)              \
    X(xuedunanniutxt)        X(molitxt)                           X(molihuafeitxt)              \
    X(zhilitxt)              X(zhilihuafeitxt)                    X(zhihuitxt)                  \
    X(zhihuihuafeitxt)       X(xiqumofatxt)                       X(xiqumofahuafeitxt)          \
    X(xiqumofatimetxt)       X(xiqumofaanniuhuafeitxt)            X(shihuapifutxt)              \
    X(shihuapifuhuafeitxt)   X(huoyantantxt)                      X(huoyantanhuafeitxt)         \
    X(bingzhuitantxt)        X(bingzhuitanhuafeitxt)              X(zhujidengjitxt)             \
    X(maiguaitxt)            X(shuaxinxuyaoyouxibitxt)            X(goumaidengjihuafeitxt)      \
    X(shuangbeijinbitxt)     X(quanxuantxt)                       X(mianfeiquanxuantxt)         \
    X(zonggongtimetxt)       X(tongguanshuoming)                  X(youxisudutxt)               \
    X(wuqixuanzeshuoming1)   X(wuqixuanzeshuoming2)               X(nandu1txt)                  \
    X(nandu2txt)             X(nandu3txt)
// clang-format on

// The controller: the whole state of a run, its load and save, and the per-frame rules.
// Every other component reaches it through _luoji and reads and changes its fields. The
// class-wide accessors (Luoji11() and its kin in the other folders) are static: with no
// component at hand they look in the current engine's scene, the one global left.
class LuoJi : public Component {
  public:
    static Ref<LuoJi> _luoji;
    static LuoJi* Luoji11();

    LuoJi() : suijishu() {}

    // ---- Fields, in declaration order ----
    Ref<Image> jinkuanghuifuIMAGE;
    Ref<Image> jingyantiao;
    Ref<Image> minjietiao;
    float jiancetankesiwangtime = 0;
    float tongjitime = 0;
    Ref<Label> tongjitimetxt;
    float jingyantime = 0;
    float zonggongtime = 0;
    int32_t nandu = 0;
    int32_t quedingkaishi = 0;
    std::vector<int32_t> suijishu;
    Ref<Sprite> beijingColor;
    Prefab chezikongwuti;
    Prefab chezimanwuti;
    Prefab chezimeizhuangwuti;
    Ref<GameObject> jinkuangshengjimianban;
    Ref<GameObject> chengbaoshengjimianban;
    Ref<GameObject> guaiwushengjimianban;
    Ref<GameObject> tankejidi;
    Prefab tanke;
    Prefab playwuti;
    Ref<GameObject> playchushengdi;
    Ref<GameObject> shengjianniushanshuo;
    Ref<GameObject> xuedunwuti;
    Ref<GameObject> xuedunsuo;
    Ref<GameObject> xuedunanniuwuti;
    Ref<GameObject> xiqumofaanniuwuti;
    Ref<GameObject> xiqumofasuo;
    Ref<GameObject> shengjisuo;
    Prefab boss01wuti, boss02wuti, boss03wuti, boss04wuti, boss05wuti, boss06wuti, boss07wuti,
        boss08wuti, boss09wuti;
    Ref<GameObject> boss01weizhi;
    Ref<GameObject> silewuti;
    Ref<GameObject> tongguanwuti;
    int32_t istongguan = 0;
    int32_t issiwang = 0;
    bool baocunsiwang = false;
    bool baocuntongguan = false;
    int32_t isbossShengcheng = 0;
    float jiancesiwangtime = 0;
    int32_t jianchaboss = 0;
    float shengjisuotime = 0;
    float tankeshengchengtime = 0;
    float zidongtime = 0;
    int32_t iszidongshengji = 0;
    int32_t shipinpanduan = 0;
    int32_t shuangbeijinbi = 0;
    float shuangbeijinbitime = 0;
    int32_t keyiquanxuan = 0;
    Ref<GameObject> mianfeiquanxuanwuti;
    int32_t quanxuanhuafei = 0;
    int32_t jinbi = 0;
    int32_t chengbaorongliang = 0;
    float speed = 0;
    int32_t chengbaoronglianghuafei = 0;
    float chengbaofacheCD = 0;
    int32_t chengbaofacheCDhuafei = 0;
    int32_t chezaijinbi = 0;
    int32_t chezaihuafei = 0;
    int32_t jinkuangjinbi = 0;
    int32_t jinkuangjinbiZong = 0;
    int32_t jinkuangZongjinbishengjihuafei = 0;
    float jinkuanghuifuXianYoutime = 0;
    float jinkuanghuifuZongtime = 0;
    int32_t jinkuangCDHuafei = 0;
    int32_t jinkuanghuifuliang = 0;
    int32_t jinkuanghuifulianghuafei = 0;
    int32_t youxibi = 0;
    int32_t shuaxinxuyaoyouxibi = 0;
    int32_t iszidongmaibi = 0;
    int32_t maiguaihuafei = 0;
    int32_t zhujidengji = 0;
    int32_t goumaidengjihuafei = 0;
    float xianyoujingyanzhi = 0;
    int32_t xueliangdengji = 0;
    int64_t xueliang = 0;
    int32_t xuelianghuafei = 0;
    int32_t huifudengji = 0;
    int64_t huifuliang = 0;
    int32_t huifuhuafei = 0;
    int32_t hujia = 0;
    int32_t hujiadengji = 0;
    int32_t hujiahuafei = 0;
    int32_t fanshangdengji = 0;
    int32_t fanshang = 0;
    int32_t fanshanghuafei = 0;
    int32_t zhuizongdengji = 0;
    int32_t zhuizongshanghai = 0;
    int32_t zhuizonghuafei = 0;
    int32_t liliangdengji = 0;
    int32_t liliang = 0;
    int32_t lilianghuafei = 0;
    float liliangbili = 0;
    int32_t jiqiangdengji = 0;
    int32_t jiqiangshanghai = 0;
    int32_t jiqianghuafei = 0;
    int32_t xuedundengji = 0;
    int32_t xuedun = 0;
    int32_t xuedunshuoming = 0;
    int32_t xuedunhuafei = 0;
    float xueduntime = 0;
    int32_t xuedunanniuhuafei = 0;
    int32_t molidengji = 0;
    int64_t moli = 0;
    int32_t molihuafei = 0;
    int32_t zhilidengji = 0;
    int32_t zhili = 0;
    int32_t zhilihuafei = 0;
    int32_t zhihuidengji = 0;
    int32_t zhihui = 0;
    int32_t zhihuihuafei = 0;
    float zhihuibili = 0;
    int32_t xiqumofa = 0;
    int32_t xiqumofadengji = 0;
    int32_t xiqumofahuafei = 0;
    float xiqumofatime = 0;
    int32_t xiqumofaanniuhuafei = 0;
    int32_t shihuapifu = 0;
    int32_t shihuapifudengji = 0;
    int32_t shihuapifuhuafei = 0;
    int32_t huoyantanshanghai = 0;
    int32_t huoyantandengji = 0;
    int32_t huoyantanhuafei = 0;
    int32_t bingzhuitanshanghai = 0;
    int32_t bingzhuitandengji = 0;
    int32_t bingzhuitanhuafei = 0;
    int32_t shengjicishu = 0;
    int32_t guanka = 0;
    int64_t zidangongjili = 0;
    int32_t guaiwushuliang = 0;
    int32_t keyishuaguai = 0;
    int32_t tankeshuaxinshuliang = 0;
    int32_t tankeshuaxinjishu = 0;
    int32_t tankesiwangjishu = 0;
    float minjie = 0;
    float minjietime = 0;
    int32_t wuqixuanze = 0;
    Ref<GameObject> wuqixuanzejiemian;
    int32_t fujixuanze = 0;
    Ref<GameObject> fujixuanzejiemian;
    int32_t fujixueliang = 0;
    int32_t fujimofa = 0;
    int32_t jineng1 = 0, jineng2 = 0, jineng3 = 0;
    Ref<GameObject> jinengwuti1;
    bool isxueliang = false;
    Ref<GameObject> jinengwuti2;
    bool ishuifu = false;
    Ref<GameObject> jinengwuti3;
    bool ishujia = false;
    Ref<GameObject> jinengwuti4;
    bool isfanshang = false;
    Ref<GameObject> jinengwuti5;
    bool isxuedun = false;
    Ref<GameObject> jinengwuti6;
    bool isliliang = false;
    Ref<GameObject> jinengwuti7;
    bool isjiqiang = false;
    Ref<GameObject> jinengwuti8;
    bool iszhuizong = false;
    Ref<GameObject> jinengzuobiao1, jinengzuobiao2, jinengzuobiao3, jinengzuobiaokong;
    Ref<GameObject> jinengwuti01;
    bool ismoli = false;
    Ref<GameObject> jinengwuti02;
    bool iszhili = false;
    Ref<GameObject> jinengwuti03;
    bool iszhihui = false;
    Ref<GameObject> jinengwuti04;
    bool isxiqumofa = false;
    Ref<GameObject> jinengwuti05;
    bool isshihuapifu = false;
    Ref<GameObject> jinengwuti06;
    bool ishuoyantan = false;
    Ref<GameObject> jinengwuti07;
    bool isbingzhui = false;
    bool isTankesiwang = false;
    bool isgongji = false;
    bool isplayxingzou = false;
    bool isxiqumofajineng = false;
    bool iskaishi = false;
#define QM_DECLARE_LABEL(name) Ref<Label> name;
    QM_LUOJI_LABELS(QM_DECLARE_LABEL)
#undef QM_DECLARE_LABEL

    // ---- Engine hooks ---- (core/LuoJi.cpp)
    void Awake() override;        // the load sequence
    void Start() override;        // the launch rule
    void Update() override;       // the frame rule
    void FixedUpdate() override;  // total play time

    // ---- State and persistence ---- (core/LuoJi.cpp)
    void Baocun();

    // ---- Main loop and stage flow ---- (core/LuoJi.cpp)
    void Gengxin();
    void JianceTankeSuaxin();
    void SileXuanxiang();
    void Tongguan();
    void Jiasu();
    void ChongxinKaishi();
    void Shuangbeijinbi();
    void Ceshi01();
    void Ceshi02();
    void Ceshi03();

    // ---- Waves, bosses and the hero squad ---- (core/LuoJiWaves.cpp)
    void TankeShuaxinShuliang();
    void ShengChengTanke();
    void Shengchengtanke();
    void ShengchengBoss();
    void Updateboss(const Prefab& obj);
    void Kaishiboss(const Prefab& obj);
    void KaishiShengchengboss();
    void KaishiShuaguai();
    void GoumaiGuaiwu();

    // ---- Run setup ---- (core/LuoJiSetup.cpp)
    void XuanzeWuli();
    void XuanzeMofa();
    void Nandu1();
    void Nandu2();
    void Nandu3();
    void QuedingKaishi();

    // ---- Heads-up labels ---- (core/LuoJiLabels.cpp)
    void WenbenXianshi();

    // ---- Gold economy ---- (economy/LuoJiEconomy.cpp)
    void Jinkuangshijian();
    void ShengjiJinkuangCD();
    void ShengjiJinkuangHuifuliang();
    void ShengjiJinkuangZongliang();
    void ShengjichengbaoFache();
    void Shengjicherongliang();
    void ShengjiChengbaorongliang();
    void GoumaiYouxiBi();
    void IsZidongShengji();
    void ZidongMaibi();
    void Huafei(int32_t x);
    void JinkuangShengjibt();
    void JinkuangFanhui();
    void ChengbaoShengjibt();
    void ChengbaoFanhui();

    // ---- Skill offer ---- (skills/LuoJiOffer.cpp)
    void SuiJishu();
    void PailieJineng(int32_t insuijishu, const Ref<GameObject>& jinengzuobiao);
    void JinengFanhuiKongZuobiao();
    void ShengjiMianban();
    void GuaiwuMianbanFanhui(int32_t huafei, bool isdianji);
    void FanhuiBT();
    void JinengFalse();
    void ShuaxinJinengbt();
    void QuanxuanYaoqian();
    void QuanxuanJineng();
    void ShipinQuanxuanjinengBT();
    void Quanxuan();
    void Shipinpanduan01();
    void Shipinpanduan02();

    // ---- Skill upgrades ---- (skills/LuoJiSkills.cpp)
    void Xueliang(bool isdianji);
    void Huifuliang(bool isdianji);
    void HuJia(bool isdianji);
    void FanShang(bool isdianji);
    void ZhuiZong(bool isdianji);
    void Liliang(bool isdianji);
    void Jiqiang(bool isdianji);
    void Xuedun(bool isdianji);
    void Moli(bool isdianji);
    void Zhili(bool isdianji);
    void Zhihui(bool isdianji);
    void Xiqumofa(bool isdianji);
    void ShihuaPifu(bool isdianji);
    void Huoyantan(bool isdianji);
    void Bingzhuitan(bool isdianji);
    int32_t TafangShengji(int32_t dengji, int32_t cishu, int32_t huafei);
    void HuafeiKongzhi();
    void Goumaiwuqi();

    // ---- Experience, hero level and active skills ---- (skills/LuoJiLevelling.cpp)
    void JingYan();
    void GoumaiDengji();
    void DengjiJiajian();
    void ShengjiCishu();
    void XuedunJineng();
    void XiquMofaJineng();
    void MinjieBT();

    // ---- Companions ---- (companions/LuoJiCompanions.cpp)
    void Fuji01();
    void Fuji02();
    void Fuji03();
    void Fuji04();
    void Fuji05();
    void Fuji06();

    // ---- The boss on the field ---- (here)
    // Each boss tells the controller as it wakes, so rules and labels can ask whether the
    // boss made last is still there without reaching into the enemies.
    void bossArrived(GameObject& boss) {
        bossOnField_ = &boss;
    }
    bool bossOnField() const {
        return static_cast<bool>(bossOnField_);
    }

    // ---- Keys ---- (core/LuoJi.cpp)
    // When the controller reads a key from the store.
    enum class KeyRead {
        Early,       // first of all, at creation: the setup screen depends on them
        Creation,    // with the rest of the load at creation
        FirstFrame,  // by the launch rule, just before the controller's first frame
    };
    // Which routine writes a key.
    enum class KeySaver {
        Baocun,   // the save routine, at the save moments
        OwnRule,  // the rule that changes the field, when it changes it
    };
    // One persistent key of the controller and the field it fills. keys() is the only list
    // of them: the load, the save routine, the dump and the tests all walk it. The least and
    // most bound what the game's rules can make of the field; a saved value beyond them is
    // brought back within at the load (core/StoredValue.h).
    struct Key {
        const char* name;
        Store::Kind kind;
        int32_t LuoJi::*intField;
        float LuoJi::*floatField;
        int32_t intDefault;
        float floatDefault;
        KeyRead read;
        KeySaver savedBy;
        int32_t intLeast, intMost;
        float floatLeast, floatMost;
    };
    static const std::vector<Key>& keys();
    static const Key* key(const std::string& name);
    // The keys the save routine writes, in the order it writes them.
    static const std::vector<const Key*>& savedKeys();
    // Writes one keyed field to its key; the name must be in keys().
    void saveKey(const char* name);
    // The live value of a keyed field, as the store would hold it.
    Store::Value keyValue(const Key& key) const;
    // Label fields by name, for the scene builder and the dump.
    struct LabelField {
        const char* name;
        Ref<Label> LuoJi::*field;
    };
    static const std::vector<LabelField>& labelFields();

    // Real seconds between the saves made while the game runs.
    static constexpr float kSaveEvery = 30.0f;

  private:
    float secondsSinceSave_ = 0;
    Ref<GameObject> bossOnField_;  // empty once that boss is gone

    void loadKey(const Key& key);
    void loadKeys(KeyRead when);
    void saveKey(const Key& key);
    void showPanel(const Ref<GameObject>& panel, bool shown);

    // Per-frame blocks of Gengxin owned by the rule areas, in their order there.
    void experienceAndActiveSkills();  // skills/LuoJiLevelling.cpp: experience, shield, skills
    void upgradeLock();                // core/LuoJi.cpp
    void agilityTimer();               // skills/LuoJiLevelling.cpp
    void levelUpMarker();              // core/LuoJi.cpp
    void goldCaps();                   // economy/LuoJiEconomy.cpp
    void automaticUpgrades();          // economy/LuoJiEconomy.cpp
    void automaticCoinBuying();        // economy/LuoJiEconomy.cpp
    void derivedStats();               // skills/LuoJiStats.cpp
    void walkingAndEndChecks();        // core/LuoJi.cpp
};

}  // namespace qm
