/*
 * Runs one hero unit frame by frame: Update copies the maxima from the shared controller, walks
 * the unit, draws its bars, checks for death and then adds what it regains. Contacts change the
 * same state from outside: turn markers move panduandidian on, and enemy shots go through takeHit,
 * which changes numbers and destroys nothing. Death is decided in PlayerXueliang, so a unit
 * brought to zero by a hit is removed at its next Update.
 */
#include "hero/Player.h"

#include <string>

#include "companions/FuJi.h"
#include "core/Format.h"
#include "core/Int32.h"
#include "core/KeJi.h"
#include "core/LuoJi.h"
#include "platform/Engine.h"
#include "platform/Math.h"

namespace qm {

Ref<Player> Player::_player;

Player* Player::Player11() {
    return slotOrFind(_player);
}

// Each unit that wakes takes the slot over, so with several units it refers to the latest one.
void Player::Awake() {
    _player = this;
}

void Player::Start() {
    Engine& engine = this->engine();
    Scene& scene = gameObject().scene();
    speed = 5.0f;
    suijiSpeed = engine.random().range(6.0f, 8.5f);
    didian1 = scene.find("didian1");
    didian2 = scene.find("didian2");
    didian3 = scene.find("didian3");
    didian4 = scene.find("didian4");
    faxian = gameObject().getComponent<Sprite>();
    panduandidian = 1;
    // A new unit starts full.
    if (LuoJi* l = LuoJi::Luoji11()) {
        // Without this the first death check in Update would find zero hit points.
        zongxue = xianxue = l->xueliang;
        zongmoli = xianyoumoli = l->moli;
    }
}

void Player::Update() {
    LuoJi* l = LuoJi::Luoji11();
    if (!l) return;
    // Upgrades move the maxima at once; the current values are not raised with them.
    zongxue = l->xueliang;
    zongmoli = l->moli;
    // The death check comes before both ways of healing, so a unit at zero is destroyed before
    // anything is added. A gain past a maximum stands until the next frame's cut.
    PlayYidongluoji();
    PlayerXueliang();
    PlayerHuixue();
    if (l->isgongji) {
        t += deltaTime();
        if (t >= 1.0f) {
            t = 0;
            FujiHuifu();
        }
    }
}

void Player::PlayYidongluoji() {
    switch (panduandidian) {
        case 1:
            PlayerYidong(didian1.get());
            break;
        case 2:
            PlayerYidong(didian2.get());
            break;
        case 3:
            PlayerYidong(didian3.get());
            break;
        case 4:
            PlayerYidong(didian4.get());
            break;
        default:
            break;
    }
}

void Player::PlayerYidong(GameObject* difang) {
    LuoJi* l = LuoJi::Luoji11();
    // Set anew each frame, so the 5 from Start never moves the unit; isplayxingzou holds it still
    // with a step of zero.
    speed = l && l->isplayxingzou ? 0.0f : suijiSpeed;
    if (!difang) return;
    Transform& tr = transform();
    tr.setPosition(math::moveTowardsPlanar(tr.position(), difang->transform().position(),
                                           speed * deltaTime()));
}

void Player::PlayerXueliang() {
    auto fraction = [](int64_t now, int64_t most) {
        float f = static_cast<float>(now) / static_cast<float>(most);
        // Held in [0, 1] as a bar's fill is; an empty maximum reads as an empty bar.
        return f >= 0.0f ? (f <= 1.0f ? f : 1.0f) : 0.0f;
    };
    float hp = fraction(xianxue, zongxue);
    if (WorldBar* bar = xuetiao.get()) bar->setFillAmount(hp);
    if (WorldBar* bar = motiao.get()) bar->setFillAmount(fraction(xianyoumoli, zongmoli));
    if (xianyoumoli > zongmoli) xianyoumoli = zongmoli;
    if (xianxue > zongxue) xianxue = zongxue;
    // A negative value was raised to 0 above, so -15 of 200 ends the unit just as 0 of 200 does.
    if (hp > 0.0f) return;
    Engine& engine = this->engine();
    gameObject().scene().destroy(&gameObject());
    if (LuoJi* l = LuoJi::Luoji11()) {
        l->guaiwushuliang = sub32(l->guaiwushuliang, 1);
        // Stored at once, so a relaunch does not bring the lost unit back.
        l->saveKey("guaiwushuliang");
    }
    engine.log().debug("主机死了，怪物数量减少了");
}

void Player::PlayerHuixue() {
    LuoJi* l = LuoJi::Luoji11();
    if (!l || !l->isgongji) return;
    huixuetime += deltaTime();
    if (huixuetime < 1.0f) return;
    // The excess is dropped, not carried over: reaching 1.01 s starts again at 0, so pulses come
    // slightly more than a second apart.
    huixuetime = 0;
    xianxue = add64(xianxue, l->huifuliang);
    xianyoumoli = add64(xianyoumoli, l->zhili);
}

void Player::FujiHuifu() {
    LuoJi* l = LuoJi::Luoji11();
    KeJi* keji = KeJi::_keji.get();
    if (!l || !keji) return;
    int64_t amount;
    std::string_view text;
    if (l->fujixuanze == 4) {
        // A share of the maximum, not of what is left, with the fraction cut off: 0.05 of 250
        // gives 12.
        amount = truncate64(keji->kejihuixue * static_cast<float>(zongxue));
        text = scratch("恢复血量{}", amount);
        xianxue = add64(xianxue, amount);
    } else if (l->fujixuanze == 5) {
        amount = truncate64(keji->kejihuimo * static_cast<float>(zongmoli));
        text = scratch("恢复魔法{}", amount);
        xianyoumoli = add64(xianyoumoli, amount);
    } else {
        return;
    }
    // The companion says it, though the unit did the healing.
    if (FuJi* fuji = FuJi::_fuji.get()) {
        fuji->fujixinxi.assign(text);
        fuji->Fuji(fuji->fujixinxi);
    }
}

void Player::OnCollisionEnter(GameObject& other) {
    if (other.compareTag("zhuanxiangdian")) {
        // Read before panduandidian changes, because the flip below needs the old value. The two
        // marker tags together drive the round 1, 2, 3, 4, 1: this one turns 1 into 2 and 3 into
        // 4, the other turns 2 into 3 and 4 into 1.
        bool outward = panduandidian == 1;
        panduandidian = outward ? 2 : 4;
        if (Sprite* s = faxian.get()) s->flipX = outward;
    }
    if (other.compareTag("zhuanxiangdian1")) panduandidian = panduandidian == 2 ? 3 : 1;
    if (other.compareTag("Xiqumoliwuti")) {
        LuoJi* l = LuoJi::Luoji11();
        if (l && l->isxiqumofajineng) xianyoumoli = add64(xianyoumoli, l->xiqumofa);
    }
}

void Player::OnTriggerEnter(GameObject& other) {
    LuoJi* l = LuoJi::Luoji11();
    if (!l) return;
    if (other.compareTag("zidan")) takeHit(*l, l->zidangongjili, false);
    if (other.compareTag("bosszidan"))
        takeHit(*l, mul64(mul64(l->zidangongjili, l->nandu), 5), true);
}

// The school decides what absorbs the hit; with a value other than 1 or 2 it changes nothing.
void Player::takeHit(LuoJi& l, int64_t damage, bool fromBoss) {
    if (l.wuqixuanze == 1) {
        if (l.xuedun <= 0) {
            // Armour is given back whole: a hit below it heals, and the cap follows next frame.
            xianxue = add64(sub64(xianxue, damage), l.hujia);
            return;
        }
        // The shield is one pool for every unit and counts in 32 bits.
        int32_t d = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(damage)));
        if (l.xuedun >= d) {
            l.xuedun = sub32(l.xuedun, d);
        } else {
            // Only the excess reaches the hit points: a shield of 30 against 50 costs 20, and
            // armour plays no part.
            xianxue = sub64(xianxue, sub32(d, l.xuedun));
            l.xuedun = 0;
        }
        return;
    }
    if (l.wuqixuanze == 2) {
        // Mana is the shield, thickened by stone skin.
        int64_t skin = l.shihuapifu;
        // Mana 20 with skin 5 takes a hit of 25 exactly and ends at 0.
        if (add64(xianyoumoli, skin) >= damage) {
            xianyoumoli = sub64(add64(xianyoumoli, skin), damage);
            return;
        }
        int64_t before = xianyoumoli;
        xianyoumoli = 0;
        // With mana 20, skin 5 and damage 40, an ordinary shot costs 20 hit points, while a boss
        // shot counts the skin as well and costs 15.
        int64_t through = fromBoss ? add64(before, skin) : before;
        xianxue = sub64(add64(xianxue, through), damage);
    }
}

}  // namespace qm
