#include "core/LuoJi.h"

#include <algorithm>

#include "core/Format.h"
#include "core/Int32.h"
#include "core/TanchuXinXi.h"
#include "economy/KeJi.h"
#include "platform/Engine.h"

namespace qm {

Ref<LuoJi> LuoJi::_luoji;

LuoJi* LuoJi::Luoji11() {
    return slotOrFind(_luoji, true);
}

namespace {
using K = Store::Kind;
LuoJi::Key intKey(const char* name, int32_t LuoJi::*field, int32_t fallback) {
    return LuoJi::Key{name, K::Int, field, nullptr, fallback, 0.0f};
}
LuoJi::Key floatKey(const char* name, float LuoJi::*field, float fallback) {
    return LuoJi::Key{name, K::Float, nullptr, field, 0, fallback};
}
}  // namespace

const std::vector<LuoJi::Key>& LuoJi::keys() {
    static const std::vector<Key> table = {
        intKey("quedingkaishi", &LuoJi::quedingkaishi, 0),
        intKey("wuqixuanze", &LuoJi::wuqixuanze, 0),
        intKey("nandu", &LuoJi::nandu, 0),
        intKey("fujixuanze", &LuoJi::fujixuanze, 0),
        intKey("istongguan", &LuoJi::istongguan, 0),
        intKey("issiwang", &LuoJi::issiwang, 0),
        intKey("guanka", &LuoJi::guanka, 1),
        intKey("tankesiwangjishu", &LuoJi::tankesiwangjishu, 0),
        intKey("isbossShengcheng", &LuoJi::isbossShengcheng, 1),
        intKey("jianchaboss", &LuoJi::jianchaboss, 0),
        intKey("guaiwushuliang", &LuoJi::guaiwushuliang, 1),
        floatKey("zonggongtime", &LuoJi::zonggongtime, 0.0f),
        intKey("jinbi", &LuoJi::jinbi, 100),
        intKey("youxibi", &LuoJi::youxibi, 1),
        floatKey("shuangbeijinbitime", &LuoJi::shuangbeijinbitime, 0.0f),
        intKey("chengbaorongliang", &LuoJi::chengbaorongliang, 10000),
        intKey("chengbaoronglianghuafei", &LuoJi::chengbaoronglianghuafei, 12),
        floatKey("chengbaofacheCD", &LuoJi::chengbaofacheCD, 2.0f),
        intKey("chengbaofacheCDhuafei", &LuoJi::chengbaofacheCDhuafei, 12),
        intKey("chezaijinbi", &LuoJi::chezaijinbi, 10),
        intKey("chezaihuafei", &LuoJi::chezaihuafei, 12),
        intKey("jinkuangjinbi", &LuoJi::jinkuangjinbi, 10),
        intKey("jinkuangjinbiZong", &LuoJi::jinkuangjinbiZong, 1000),
        intKey("jinkuangZongjinbishengjihuafei", &LuoJi::jinkuangZongjinbishengjihuafei, 12),
        floatKey("jinkuanghuifuZongtime", &LuoJi::jinkuanghuifuZongtime, 2.0f),
        intKey("jinkuangCDHuafei", &LuoJi::jinkuangCDHuafei, 12),
        intKey("jinkuanghuifuliang", &LuoJi::jinkuanghuifuliang, 10),
        intKey("jinkuanghuifulianghuafei", &LuoJi::jinkuanghuifulianghuafei, 12),
        intKey("maiguaihuafei", &LuoJi::maiguaihuafei, 1),
        intKey("zhujidengji", &LuoJi::zhujidengji, 0),
        floatKey("xianyoujingyanzhi", &LuoJi::xianyoujingyanzhi, 0.0f),
        intKey("goumaidengjihuafei", &LuoJi::goumaidengjihuafei, 1),
        intKey("xueliangdengji", &LuoJi::xueliangdengji, 0),
        intKey("huifudengji", &LuoJi::huifudengji, 0),
        intKey("hujiadengji", &LuoJi::hujiadengji, 0),
        intKey("fanshangdengji", &LuoJi::fanshangdengji, 0),
        intKey("zhuizongdengji", &LuoJi::zhuizongdengji, 0),
        intKey("liliangdengji", &LuoJi::liliangdengji, 0),
        intKey("jiqiangdengji", &LuoJi::jiqiangdengji, 0),
        intKey("xuedundengji", &LuoJi::xuedundengji, 0),
        intKey("molidengji", &LuoJi::molidengji, 0),
        intKey("zhilidengji", &LuoJi::zhilidengji, 0),
        intKey("zhihuidengji", &LuoJi::zhihuidengji, 0),
        intKey("xiqumofadengji", &LuoJi::xiqumofadengji, 0),
        intKey("shihuapifudengji", &LuoJi::shihuapifudengji, 0),
        intKey("huoyantandengji", &LuoJi::huoyantandengji, 0),
        intKey("bingzhuitandengji", &LuoJi::bingzhuitandengji, 0),
        intKey("xuedun", &LuoJi::xuedun, 0),
        floatKey("xueduntime", &LuoJi::xueduntime, 0.0f),
        intKey("xuedunanniuhuafei", &LuoJi::xuedunanniuhuafei, 1),
        floatKey("xiqumofatime", &LuoJi::xiqumofatime, 0.0f),
        intKey("xiqumofaanniuhuafei", &LuoJi::xiqumofaanniuhuafei, 1),
        intKey("quanxuanhuafei", &LuoJi::quanxuanhuafei, 0),
        intKey("shuaxinxuyaoyouxibi", &LuoJi::shuaxinxuyaoyouxibi, 0),
        intKey("fujixueliang", &LuoJi::fujixueliang, 0),
        intKey("fujimofa", &LuoJi::fujimofa, 0),
    };
    return table;
}

const LuoJi::Key* LuoJi::key(const std::string& name) {
    for (const Key& k : keys())
        if (name == k.name) return &k;
    return nullptr;
}

Store::Value LuoJi::keyValue(const Key& k) const {
    Store::Value v;
    v.kind = k.kind;
    if (k.kind == K::Int)
        v.i = this->*k.intField;
    else
        v.f = this->*k.floatField;
    return v;
}

const std::vector<LuoJi::LabelField>& LuoJi::labelFields() {
#define QM_LABEL_ENTRY(name) LabelField{#name, &LuoJi::name},
    static const std::vector<LabelField> table = {
        LabelField{"tongjitimetxt", &LuoJi::tongjitimetxt}, QM_LUOJI_LABELS(QM_LABEL_ENTRY)};
#undef QM_LABEL_ENTRY
    return table;
}

void LuoJi::loadKey(const Key& k) {
    Store& store = Engine::current().store();
    if (k.kind == K::Int)
        this->*k.intField = store.getInt(k.name, k.intDefault);
    else
        this->*k.floatField = store.getFloat(k.name, k.floatDefault);
}

void LuoJi::saveKey(const char* name) {
    const Key* k = key(name);
    Store& store = Engine::current().store();
    if (k->kind == K::Int)
        store.setInt(k->name, this->*k->intField);
    else
        store.setFloat(k->name, this->*k->floatField);
}

void LuoJi::showPanel(const Ref<GameObject>& panel, bool shown) {
    if (GameObject* p = panel.get()) p->setActive(shown);
}

// ---- Load sequence ----

void LuoJi::Awake() {
    _luoji = this;
    loadKey(*key("quedingkaishi"));
    loadKey(*key("wuqixuanze"));
    if (quedingkaishi != 0) {
        isgongji = true;
    } else {
        isgongji = false;
        showPanel(wuqixuanzejiemian, true);
    }
    for (const Key& k : keys()) {
        std::string name = k.name;
        // Read by the first rule instead, or just above.
        if (name == "quedingkaishi" || name == "wuqixuanze" || name == "xuedun") continue;
        loadKey(k);
    }
    jinkuanghuifuXianYoutime = jinkuanghuifuZongtime;
    shuangbeijinbi = 1;
    zidongtime = 0;
    speed = 5.0f;
    minjie = 0;
    minjietime = 0;
    iszidongmaibi = 0;
    shengjicishu = 1;
    Gengxin();
    WenbenXianshi();
    TankeShuaxinShuliang();
}

// ---- Save routine ----

void LuoJi::Baocun() {
    static const char* const order[] = {
        "zonggongtime", "jinkuanghuifuZongtime", "jinkuangjinbi", "jinkuangCDHuafei",
        "jinkuangjinbiZong", "jinkuangZongjinbishengjihuafei", "jinkuanghuifuliang",
        "jinkuanghuifulianghuafei", "chengbaoronglianghuafei", "chengbaorongliang",
        "chengbaofacheCD", "chengbaofacheCDhuafei", "chezaihuafei", "chezaijinbi", "youxibi",
        "maiguaihuafei", "guaiwushuliang", "guanka", "zhujidengji", "xianyoujingyanzhi",
        "xueliangdengji", "huifudengji", "hujiadengji", "fanshangdengji", "zhuizongdengji",
        "liliangdengji", "jiqiangdengji", "xuedundengji", "xuedunanniuhuafei", "molidengji",
        "zhilidengji", "zhihuidengji", "xiqumofadengji", "xiqumofaanniuhuafei", "shihuapifudengji",
        "huoyantandengji", "bingzhuitandengji", "shuangbeijinbitime", "quanxuanhuafei",
        "shuaxinxuyaoyouxibi", "goumaidengjihuafei", "fujixueliang", "fujimofa", "istongguan",
        "issiwang",
        // The gold goes with the stage it was paid for: without it a relaunch would hold a
        // reward's stage but not the reward.
        "jinbi"};
    for (const char* name : order) saveKey(name);
    Engine::current().store().markSaveMoment();
    secondsSinceSave_ = 0;
}

// ---- Launch rule ----

void LuoJi::Start() {
    Engine& engine = Engine::current();
    engine.clock().setTimeScale(1.0f);
    isTankesiwang = true;
    iszidongshengji = 0;
    // A run owns at most two heroes; a bigger count can only come from a damaged save.
    const int32_t owned = std::min<int32_t>(guaiwushuliang, 2);
    for (int32_t i = 1; i < owned; ++i)
        invoke([this] { KaishiShuaguai(); }, 2.0f * static_cast<float>(i));
    xuedun = engine.store().getInt("xuedun", 0);
    if (guanka >= 10) KaishiShengchengboss();
}

// ---- Frame rule ----

void LuoJi::Update() {
    float dt = deltaTime();

    // A crash or a kill loses at most half a minute of running play.
    if (isgongji) {
        secondsSinceSave_ += Engine::current().clock().unscaledDeltaTime();
        if (secondsSinceSave_ >= kSaveEvery) Baocun();
    }

    if (isgongji) tongjitime += dt;
    if (tongjitimetxt) tongjitimetxt->text = "时间:" + f1(tongjitime);

    if (iskaishi) ShengChengTanke();
    TankeShuaxinShuliang();
    Jinkuangshijian();
    WenbenXianshi();
    Gengxin();
    HuafeiKongzhi();

    if (guanka <= 9)
        keyishuaguai = 1;
    else if (guanka <= 19)
        keyishuaguai = 2;
    else if (guanka <= 29)
        keyishuaguai = 3;
    else if (guanka <= 39)
        keyishuaguai = 4;
    else
        keyishuaguai = 5;

    int alive = tankejidi ? tankejidi->transform().childCount() : 0;
    if (alive > keyishuaguai) {
        jiancetankesiwangtime = 0;
    } else if (isgongji) {
        jiancetankesiwangtime += dt;
        if (jiancetankesiwangtime >= 2.0f) {
            JianceTankeSuaxin();
            jiancetankesiwangtime = 0;
        }
    }

    if (Sprite* bg = beijingColor.get()) {
        if (nandu == 1) bg->color = glm::vec4(0, 1, 0, 1);
        if (nandu == 2) bg->color = glm::vec4(0, 0, 1, 1);
        if (nandu == 3) bg->color = glm::vec4(1, 0, 0, 1);
    }

    float t = shuangbeijinbitime;
    if (t > 0.0f) {
        shuangbeijinbi = t > 3000.0f ? 3 : 2;
        shuangbeijinbitime = std::min(t - dt, 7200.0f);
    } else {
        shuangbeijinbi = 1;
        shuangbeijinbitime = 0;
    }
}

void LuoJi::FixedUpdate() {
    zonggongtime += deltaTime();
}

// ---- Gengxin ----

void LuoJi::Gengxin() {
    experienceAndActiveSkills();
    upgradeLock();
    agilityTimer();
    levelUpMarker();
    goldCaps();
    if (iszidongshengji == 1) automaticUpgrades();
    if (iszidongmaibi == 1) automaticCoinBuying();
    derivedStats();
    walkingAndEndChecks();
    showPanel(mianfeiquanxuanwuti, keyiquanxuan > 0);
}

void LuoJi::upgradeLock() {
    shengjisuotime += deltaTime();
    showPanel(shengjisuo, shengjisuotime <= 1.0f);
}

void LuoJi::levelUpMarker() {
    // The fill is the one set by the derived block of the previous frame.
    if (Image* bar = jingyantiao.get()) showPanel(shengjianniushanshuo, bar->fillAmount() >= 1.0f);
}

void LuoJi::walkingAndEndChecks() {
    if (isgongji) {
        isplayxingzou = false;
        speed = 5.0f;
        jiancesiwangtime += deltaTime();
    } else {
        speed = 0.0f;
        isplayxingzou = true;
    }
    if (jiancesiwangtime >= 2.0f) {
        Store& store = Engine::current().store();
        int heroes = playchushengdi ? playchushengdi->transform().childCount() : 0;
        if (heroes == 0 && issiwang == 0) {
            issiwang = 1;
            if (!baocunsiwang) {
                store.setInt("issiwang", 1);
                baocunsiwang = true;
            }
        }
        if (issiwang == 1) SileXuanxiang();
        if (guanka >= 100 && istongguan == 0) {
            istongguan = 1;
            if (!baocuntongguan) {
                store.setInt("istongguan", 1);
                baocuntongguan = true;
            }
        }
        if (istongguan == 1 && guanka >= 100) Tongguan();
    }
    if (jiancesiwangtime > 10000000.0f) jiancesiwangtime = 100.0f;
}

// ---- Stage flow ----

void LuoJi::JianceTankeSuaxin() {
    if (iskaishi) {
        KeJi* keji = KeJi::_keji.get();
        int32_t reward = mul32(guanka, keji ? keji->kejiguoguanjinbi : 0);
        jinbi = add32(jinbi, reward);
        TanchuXinXi::show("过关奖励\n" + std::to_string(reward) + "金币！");
        tankesiwangjishu = 0;
        guanka = add32(guanka, 1);
        Engine::current().store().setInt("tankesiwangjishu", 0);
    }
    isTankesiwang = true;
    iskaishi = true;
    tankeshuaxinjishu = tankesiwangjishu;
    tongjitime = 0;
    ShengchengBoss();
    Baocun();
}

void LuoJi::SileXuanxiang() {
    isgongji = false;
    showPanel(silewuti, true);
}

void LuoJi::Tongguan() {
    isgongji = false;
    showPanel(tongguanwuti, true);
}

void LuoJi::Jiasu() {
    Clock& clock = Engine::current().clock();
    if (clock.timeScale() == 1.0f)
        clock.setTimeScale(1.5f);
    else if (clock.timeScale() == 1.5f)
        clock.setTimeScale(2.0f);
    else
        clock.setTimeScale(1.0f);
}

void LuoJi::ChongxinKaishi() {
    Engine& engine = Engine::current();
    Store& store = engine.store();
    // All of this lands in one store batch, so the tech tree survives any crash here.
    store.deleteAll();
    istongguan = 0;
    store.setInt("istongguan", 0);
    issiwang = 0;
    store.setInt("issiwang", 0);
    if (KeJi* keji = KeJi::_keji.get()) keji->Baocun();
    engine.requestScene("SampleScene");
    engine.log().debug("场内没有怪物了，是否重来");
}

void LuoJi::Shuangbeijinbi() {
    shuangbeijinbitime += 1800.0f;
    Engine::current().store().setFloat("shuangbeijinbitime", shuangbeijinbitime);
    Engine::current().log().debug("获得双倍");
}

void LuoJi::Ceshi01() {
    keyiquanxuan = add32(keyiquanxuan, 3);
    youxibi = add32(youxibi, 1000);
    if (KeJi* keji = KeJi::_keji.get()) {
        keji->zongkejidian = add32(keji->zongkejidian, 10);
        keji->xianyoukejidian = add32(keji->xianyoukejidian, 10);
    }
}

void LuoJi::Ceshi02() {
    Clock& clock = Engine::current().clock();
    clock.setTimeScale(clock.timeScale() == 1.0f ? 2.0f : 1.0f);
}

void LuoJi::Ceshi03() {
    for (int32_t* level : {&jiqiangdengji, &zhuizongdengji, &huoyantandengji, &bingzhuitandengji})
        if (*level >= 1) *level = add32(*level, 1);
}

}  // namespace qm
