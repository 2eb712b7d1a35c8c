#include "core/LuoJi.h"

#include <algorithm>
#include <cfloat>
#include <climits>

#include "core/Format.h"
#include "core/Int32.h"
#include "core/KeJi.h"
#include "core/StoredValue.h"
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

// How far the rules take the stored fields, for the bounds of the key table. A skill press
// below the cap buys up to 1000 levels at once.
constexpr int32_t skill(int32_t cap) {
    return cap - 1 + 1000;
}
// The mine's gold and capacity: the capacity grows by 5000 while at most 1000000.
constexpr int32_t kMineMost = 1005000;
// The economy's prices: the castle's stop at 1000000 (one step of x1.3 past it at most), the
// mine's with their upgrades long before.
constexpr int32_t kPriceMost = 1300000;
// The castle's capacity is cut to 1000000000 each frame; an upgrade a moment before adds 10000.
constexpr int32_t kCastleMost = 1000010000;
// The gold is cut to the capacity each frame; a stage's reward saved at the clear comes on top.
constexpr int32_t kGoldMost = 2000000000;
// Counts with no cap of their own (coins, the hero level, points): more than any play gathers
// and far from where 32 bits wrap.
constexpr int32_t kCountMost = 1000000000;
// A timer is saved after the frame's time is taken off it, so it may stand a frame below 0
// (a third of a second at double speed).
constexpr float kFrameMost = 1.0f;
}  // namespace

const std::vector<LuoJi::Key>& LuoJi::keys() {
    // clang-format off
    // Every key is spelled like the field it fills.
#define QM_INT_KEY(field, fallback, least, most, read, saver) \
    Key{#field, K::Int, &LuoJi::field, nullptr, fallback, 0.0f, KeyRead::read, KeySaver::saver, \
        least, most, 0.0f, 0.0f}
#define QM_FLOAT_KEY(field, fallback, least, most, read, saver) \
    Key{#field, K::Float, nullptr, &LuoJi::field, 0, fallback, KeyRead::read, KeySaver::saver, \
        0, 0, least, most}
    static const std::vector<Key> table = {
        //           field                            default  least       most         read        written by
        // Read first: they decide whether the setup screen shows.
        QM_INT_KEY(  quedingkaishi,                   0,       0,          1,           Early,      OwnRule),
        QM_INT_KEY(  wuqixuanze,                      0,       0,          2,           Early,      OwnRule),
        // Written by the save routine, in the order it writes them.
        QM_FLOAT_KEY(zonggongtime,                    0.0f,    0.0f,       FLT_MAX,     Creation,   Baocun),
        QM_FLOAT_KEY(jinkuanghuifuZongtime,           2.0f,    0.5f,       2.0f,        Creation,   Baocun),
        QM_INT_KEY(  jinkuangjinbi,                   10,      0,          kMineMost,   Creation,   Baocun),
        QM_INT_KEY(  jinkuangCDHuafei,                12,      0,          kPriceMost,  Creation,   Baocun),
        QM_INT_KEY(  jinkuangjinbiZong,               1000,    0,          kMineMost,   Creation,   Baocun),
        QM_INT_KEY(  jinkuangZongjinbishengjihuafei,  12,      0,          kPriceMost,  Creation,   Baocun),
        QM_INT_KEY(  jinkuanghuifuliang,              10,      0,          1000,        Creation,   Baocun),
        QM_INT_KEY(  jinkuanghuifulianghuafei,        12,      0,          kPriceMost,  Creation,   Baocun),
        QM_INT_KEY(  chengbaoronglianghuafei,         12,      0,          kPriceMost,  Creation,   Baocun),
        QM_INT_KEY(  chengbaorongliang,               10000,   0,          kCastleMost, Creation,   Baocun),
        QM_FLOAT_KEY(chengbaofacheCD,                 2.0f,    0.5f,       2.0f,        Creation,   Baocun),
        QM_INT_KEY(  chengbaofacheCDhuafei,           12,      0,          kPriceMost,  Creation,   Baocun),
        QM_INT_KEY(  chezaihuafei,                    12,      0,          kPriceMost,  Creation,   Baocun),
        QM_INT_KEY(  chezaijinbi,                     10,      0,          1000,        Creation,   Baocun),
        QM_INT_KEY(  youxibi,                         1,       0,          kCountMost,  Creation,   Baocun),
        QM_INT_KEY(  maiguaihuafei,                   1,       0,          30,          Creation,   Baocun),
        QM_INT_KEY(  guaiwushuliang,                  1,       0,          2,           Creation,   Baocun),
        QM_INT_KEY(  guanka,                          1,       1,          100,         Creation,   Baocun),
        QM_INT_KEY(  zhujidengji,                     0,       0,          kCountMost,  Creation,   Baocun),
        // A level given outright (DengjiJiajian) leaves the experience owing.
        QM_FLOAT_KEY(xianyoujingyanzhi,               0.0f,    -FLT_MAX,   FLT_MAX,     Creation,   Baocun),
        QM_INT_KEY(  xueliangdengji,                  0,       0,          skill(500), Creation,   Baocun),
        QM_INT_KEY(  huifudengji,                     0,       0,          skill(500), Creation,   Baocun),
        QM_INT_KEY(  hujiadengji,                     0,       0,          skill(500), Creation,   Baocun),
        QM_INT_KEY(  fanshangdengji,                  0,       0,          skill(100), Creation,   Baocun),
        QM_INT_KEY(  zhuizongdengji,                  0,       0,          skill(500), Creation,   Baocun),
        QM_INT_KEY(  liliangdengji,                   0,       0,          skill(200), Creation,   Baocun),
        QM_INT_KEY(  jiqiangdengji,                   0,       0,          skill(500), Creation,   Baocun),
        QM_INT_KEY(  xuedundengji,                    0,       0,          skill(200), Creation,   Baocun),
        QM_INT_KEY(  xuedunanniuhuafei,               1,       0,          20,          Creation,   Baocun),
        QM_INT_KEY(  molidengji,                      0,       0,          skill(500), Creation,   Baocun),
        QM_INT_KEY(  zhilidengji,                     0,       0,          skill(500), Creation,   Baocun),
        QM_INT_KEY(  zhihuidengji,                    0,       0,          skill(200), Creation,   Baocun),
        QM_INT_KEY(  xiqumofadengji,                  0,       0,          skill(200), Creation,   Baocun),
        QM_INT_KEY(  xiqumofaanniuhuafei,             1,       0,          kCountMost,  Creation,   Baocun),
        QM_INT_KEY(  shihuapifudengji,                0,       0,          skill(500), Creation,   Baocun),
        QM_INT_KEY(  huoyantandengji,                 0,       0,          skill(500), Creation,   Baocun),
        QM_INT_KEY(  bingzhuitandengji,               0,       0,          skill(500), Creation,   Baocun),
        QM_FLOAT_KEY(shuangbeijinbitime,              0.0f,    -kFrameMost,9000.0f,     Creation,   Baocun),
        QM_INT_KEY(  quanxuanhuafei,                  0,       0,          30,          Creation,   Baocun),
        QM_INT_KEY(  shuaxinxuyaoyouxibi,             0,       0,          10,          Creation,   Baocun),
        QM_INT_KEY(  goumaidengjihuafei,              1,       0,          15,          Creation,   Baocun),
        QM_INT_KEY(  fujixueliang,                    0,       0,          kCountMost,  Creation,   Baocun),
        QM_INT_KEY(  fujimofa,                        0,       0,          kCountMost,  Creation,   Baocun),
        QM_INT_KEY(  istongguan,                      0,       0,          1,           Creation,   Baocun),
        QM_INT_KEY(  issiwang,                        0,       0,          1,           Creation,   Baocun),
        QM_INT_KEY(  jinbi,                           100,     0,          kGoldMost,   Creation,   Baocun),
        // Written by their own rules when they change.
        QM_INT_KEY(  nandu,                           0,       0,          3,           Creation,   OwnRule),
        QM_INT_KEY(  fujixuanze,                      0,       0,          6,           Creation,   OwnRule),
        QM_INT_KEY(  tankesiwangjishu,                0,       0,          kCountMost,  Creation,   OwnRule),
        QM_INT_KEY(  isbossShengcheng,                1,       1,          10,          Creation,   OwnRule),
        QM_INT_KEY(  jianchaboss,                     0,       0,          kCountMost,  Creation,   OwnRule),
        QM_INT_KEY(  xuedun,                          0,       INT32_MIN,  INT32_MAX,   FirstFrame, OwnRule),
        QM_FLOAT_KEY(xueduntime,                      0.0f,    -kFrameMost,3.0f,        Creation,   OwnRule),
        QM_FLOAT_KEY(xiqumofatime,                    0.0f,    -kFrameMost,60.0f,       Creation,   OwnRule),
    };
    // clang-format on
#undef QM_INT_KEY
#undef QM_FLOAT_KEY
    return table;
}

const LuoJi::Key* LuoJi::key(const std::string& name) {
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
    Log& log = engine().log();
    if (k.kind == K::Int)
        this->*k.intField =
            stored::readInt(store, log, k.name, k.intDefault, k.intLeast, k.intMost);
    else
        this->*k.floatField =
            stored::readFloat(store, log, k.name, k.floatDefault, k.floatLeast, k.floatMost);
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
    if (tongjitimetxt) tongjitimetxt->text.assign(scratch("时间:{:.1f}", tongjitime));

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
        TanchuXinXi::show("过关奖励\n" + std::to_string(reward) + "金币！");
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
