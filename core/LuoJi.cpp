#include "core/LuoJi.h"

#include <algorithm>

#include "core/Format.h"
#include "core/Int32.h"
#include "core/KeJi.h"
#include "core/TanchuXinXi.h"
#include "platform/Assert.h"
#include "platform/Engine.h"

namespace qm {

Ref<LuoJi> LuoJi::_luoji;

LuoJi* LuoJi::Luoji11() {
    return slotOrFind(_luoji, true);
}

namespace {
using K = Store::Kind;
}  // namespace

const std::vector<LuoJi::Key>& LuoJi::keys() {
    // clang-format off
    // Every key is spelled like the field it fills.
#define QM_INT_KEY(field, fallback, read, saver) \
    Key{#field, K::Int, &LuoJi::field, nullptr, fallback, 0.0f, KeyRead::read, KeySaver::saver}
#define QM_FLOAT_KEY(field, fallback, read, saver) \
    Key{#field, K::Float, nullptr, &LuoJi::field, 0, fallback, KeyRead::read, KeySaver::saver}
    static const std::vector<Key> table = {
        //           field                            default  read        written by
        // Read first: they decide whether the setup screen shows.
        QM_INT_KEY(  quedingkaishi,                   0,       Early,      OwnRule),
        QM_INT_KEY(  wuqixuanze,                      0,       Early,      OwnRule),
        // Written by the save routine, in the order it writes them.
        QM_FLOAT_KEY(zonggongtime,                    0.0f,    Creation,   Baocun),
        QM_FLOAT_KEY(jinkuanghuifuZongtime,           2.0f,    Creation,   Baocun),
        QM_INT_KEY(  jinkuangjinbi,                   10,      Creation,   Baocun),
        QM_INT_KEY(  jinkuangCDHuafei,                12,      Creation,   Baocun),
        QM_INT_KEY(  jinkuangjinbiZong,               1000,    Creation,   Baocun),
        QM_INT_KEY(  jinkuangZongjinbishengjihuafei,  12,      Creation,   Baocun),
        QM_INT_KEY(  jinkuanghuifuliang,              10,      Creation,   Baocun),
        QM_INT_KEY(  jinkuanghuifulianghuafei,        12,      Creation,   Baocun),
        QM_INT_KEY(  chengbaoronglianghuafei,         12,      Creation,   Baocun),
        QM_INT_KEY(  chengbaorongliang,               10000,   Creation,   Baocun),
        QM_FLOAT_KEY(chengbaofacheCD,                 2.0f,    Creation,   Baocun),
        QM_INT_KEY(  chengbaofacheCDhuafei,           12,      Creation,   Baocun),
        QM_INT_KEY(  chezaihuafei,                    12,      Creation,   Baocun),
        QM_INT_KEY(  chezaijinbi,                     10,      Creation,   Baocun),
        QM_INT_KEY(  youxibi,                         1,       Creation,   Baocun),
        QM_INT_KEY(  maiguaihuafei,                   1,       Creation,   Baocun),
        QM_INT_KEY(  guaiwushuliang,                  1,       Creation,   Baocun),
        QM_INT_KEY(  guanka,                          1,       Creation,   Baocun),
        QM_INT_KEY(  zhujidengji,                     0,       Creation,   Baocun),
        QM_FLOAT_KEY(xianyoujingyanzhi,               0.0f,    Creation,   Baocun),
        QM_INT_KEY(  xueliangdengji,                  0,       Creation,   Baocun),
        QM_INT_KEY(  huifudengji,                     0,       Creation,   Baocun),
        QM_INT_KEY(  hujiadengji,                     0,       Creation,   Baocun),
        QM_INT_KEY(  fanshangdengji,                  0,       Creation,   Baocun),
        QM_INT_KEY(  zhuizongdengji,                  0,       Creation,   Baocun),
        QM_INT_KEY(  liliangdengji,                   0,       Creation,   Baocun),
        QM_INT_KEY(  jiqiangdengji,                   0,       Creation,   Baocun),
        QM_INT_KEY(  xuedundengji,                    0,       Creation,   Baocun),
        QM_INT_KEY(  xuedunanniuhuafei,               1,       Creation,   Baocun),
        QM_INT_KEY(  molidengji,                      0,       Creation,   Baocun),
        QM_INT_KEY(  zhilidengji,                     0,       Creation,   Baocun),
        QM_INT_KEY(  zhihuidengji,                    0,       Creation,   Baocun),
        QM_INT_KEY(  xiqumofadengji,                  0,       Creation,   Baocun),
        QM_INT_KEY(  xiqumofaanniuhuafei,             1,       Creation,   Baocun),
        QM_INT_KEY(  shihuapifudengji,                0,       Creation,   Baocun),
        QM_INT_KEY(  huoyantandengji,                 0,       Creation,   Baocun),
        QM_INT_KEY(  bingzhuitandengji,               0,       Creation,   Baocun),
        QM_FLOAT_KEY(shuangbeijinbitime,              0.0f,    Creation,   Baocun),
        QM_INT_KEY(  quanxuanhuafei,                  0,       Creation,   Baocun),
        QM_INT_KEY(  shuaxinxuyaoyouxibi,             0,       Creation,   Baocun),
        QM_INT_KEY(  goumaidengjihuafei,              1,       Creation,   Baocun),
        QM_INT_KEY(  fujixueliang,                    0,       Creation,   Baocun),
        QM_INT_KEY(  fujimofa,                        0,       Creation,   Baocun),
        QM_INT_KEY(  istongguan,                      0,       Creation,   Baocun),
        QM_INT_KEY(  issiwang,                        0,       Creation,   Baocun),
        QM_INT_KEY(  jinbi,                           100,     Creation,   Baocun),
        // Written by their own rules when they change.
        QM_INT_KEY(  nandu,                           0,       Creation,   OwnRule),
        QM_INT_KEY(  fujixuanze,                      0,       Creation,   OwnRule),
        QM_INT_KEY(  tankesiwangjishu,                0,       Creation,   OwnRule),
        QM_INT_KEY(  isbossShengcheng,                1,       Creation,   OwnRule),
        QM_INT_KEY(  jianchaboss,                     0,       Creation,   OwnRule),
        QM_INT_KEY(  xuedun,                          0,       FirstFrame, OwnRule),
        QM_FLOAT_KEY(xueduntime,                      0.0f,    Creation,   OwnRule),
        QM_FLOAT_KEY(xiqumofatime,                    0.0f,    Creation,   OwnRule),
    };
    // clang-format on
#undef QM_INT_KEY
#undef QM_FLOAT_KEY
    return table;
}

const LuoJi::Key* LuoJi::key(std::string_view name) {
    for (const Key& k : keys())
        if (name == k.name) return &k;
    return nullptr;
}

const std::vector<const LuoJi::Key*>& LuoJi::savedKeys() {
    static const std::vector<const Key*> saved = [] {
        std::vector<const Key*> out;
        for (const Key& k : keys())
            if (k.savedBy == KeySaver::Baocun) out.push_back(&k);
        return out;
    }();
    return saved;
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
    Store& store = engine().store();
    if (k.kind == K::Int)
        this->*k.intField = store.getInt(k.name, k.intDefault);
    else
        this->*k.floatField = store.getFloat(k.name, k.floatDefault);
}

void LuoJi::loadKeys(KeyRead when) {
    for (const Key& k : keys())
        if (k.read == when) loadKey(k);
}

void LuoJi::saveKey(const Key& k) {
    Store& store = engine().store();
    if (k.kind == K::Int)
        store.setInt(k.name, this->*k.intField);
    else
        store.setFloat(k.name, this->*k.floatField);
}

void LuoJi::saveKey(const char* name) {
    const Key* k = key(name);
    QM_ASSERT(k, "saveKey of a name that is not a stored key");
    if (k) saveKey(*k);  // else there is nowhere to write it
}

void LuoJi::showPanel(const Ref<GameObject>& panel, bool shown) {
    if (GameObject* p = panel.get()) p->setActive(shown);
}

// ---- Load sequence ----

void LuoJi::Awake() {
    _luoji = this;
    loadKeys(KeyRead::Early);
    if (quedingkaishi != 0) {
        isgongji = true;
    } else {
        isgongji = false;
        showPanel(wuqixuanzejiemian, true);
    }
    loadKeys(KeyRead::Creation);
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
    // The gold goes with the stage it was paid for (its key is among these): without it a
    // relaunch would hold a reward's stage but not the reward.
    for (const Key* k : savedKeys()) saveKey(*k);
    engine().store().markSaveMoment();
    secondsSinceSave_ = 0;
}

// ---- Launch rule ----

void LuoJi::Start() {
    Engine& engine = this->engine();
    engine.clock().setTimeScale(1.0f);
    isTankesiwang = true;
    iszidongshengji = 0;
    // A run owns at most two heroes; a bigger count can only come from a damaged save.
    const int32_t owned = std::min<int32_t>(guaiwushuliang, 2);
    for (int32_t i = 1; i < owned; ++i)
        invoke([this] { KaishiShuaguai(); }, 2.0f * static_cast<float>(i));
    loadKeys(KeyRead::FirstFrame);
    if (guanka >= 10) KaishiShengchengboss();
}

// ---- Frame rule ----

void LuoJi::Update() {
    float dt = deltaTime();

    // A crash or a kill loses at most half a minute of running play.
    if (isgongji) {
        secondsSinceSave_ += engine().clock().unscaledDeltaTime();
        if (secondsSinceSave_ >= kSaveEvery) Baocun();
    }

    if (isgongji) tongjitime += dt;
    if (tongjitimetxt) refresh(tongjitimetxt->text, scratch("时间:{:.1f}", tongjitime));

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
        int heroes = playchushengdi ? playchushengdi->transform().childCount() : 0;
        if (heroes == 0 && issiwang == 0) {
            issiwang = 1;
            if (!baocunsiwang) {
                saveKey("issiwang");
                baocunsiwang = true;
            }
        }
        if (issiwang == 1) SileXuanxiang();
        if (guanka >= 100 && istongguan == 0) {
            istongguan = 1;
            if (!baocuntongguan) {
                saveKey("istongguan");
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
        TanchuXinXi::show(scratch("过关奖励\n{}金币！", reward));
        tankesiwangjishu = 0;
        guanka = add32(guanka, 1);
        saveKey("tankesiwangjishu");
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
    Clock& clock = engine().clock();
    if (clock.timeScale() == 1.0f)
        clock.setTimeScale(1.5f);
    else if (clock.timeScale() == 1.5f)
        clock.setTimeScale(2.0f);
    else
        clock.setTimeScale(1.0f);
}

void LuoJi::ChongxinKaishi() {
    Engine& engine = this->engine();
    Store& store = engine.store();
    // All of this lands in one store batch, so the tech tree survives any crash here.
    store.deleteAll();
    istongguan = 0;
    saveKey("istongguan");
    issiwang = 0;
    saveKey("issiwang");
    if (KeJi* keji = KeJi::_keji.get()) keji->Baocun();
    engine.requestScene("SampleScene");
    engine.log().debug("场内没有怪物了，是否重来");
}

void LuoJi::Shuangbeijinbi() {
    shuangbeijinbitime += 1800.0f;
    saveKey("shuangbeijinbitime");
    engine().log().debug("获得双倍");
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
    Clock& clock = engine().clock();
    clock.setTimeScale(clock.timeScale() == 1.0f ? 2.0f : 1.0f);
}

void LuoJi::Ceshi03() {
    for (int32_t* level : {&jiqiangdengji, &zhuizongdengji, &huoyantandengji, &bingzhuitandengji})
        if (*level >= 1) *level = add32(*level, 1);
}

}  // namespace qm
