/*
 * Runs one tank from its stage-scaled hit points to its payout. The trigger callbacks subtract
 * damage from tankexianyouxueliang and switch cufa; Update then moves the tank, regenerates it,
 * checks for death and, every two seconds, shows the net change as a floating number. The
 * controller LuoJi supplies stage, difficulty and damage values and holds the gold and experience
 * totals, and each use of it copes with a null pointer.
 */
#include "enemies/Tangke.h"

#include <algorithm>
#include <limits>

#include "core/Int32.h"
#include "core/LuoJi.h"
#include "enemies/KouxueXianshi.h"
#include "enemies/WeaponHits.h"
#include "platform/Engine.h"
#include "platform/Math.h"

namespace qm {

Ref<Tangke> Tangke::_tangke;

Tangke* Tangke::Tanke11() {
    return slotOrFind(_tangke);
}

// Stage 25 at difficulty 2 gives 25 * 60 * 2 + 300 = 3300.
int64_t Tangke::hitPoints(int32_t guanka, int32_t nandu) {
    int64_t f = guanka < 20   ? 50
                : guanka < 30 ? 60
                : guanka < 40 ? 80
                : guanka < 50 ? 100
                : guanka < 60 ? 120
                : guanka < 70 ? 140
                              : 160;
    return add64(mul64(mul64(guanka, f), nandu), 300);
}

void Tangke::Awake() {
    _tangke = this;
}

void Tangke::Start() {
    cufa = 0;
    julijin = engine().random().range(12, 30);
    LuoJi* l = LuoJi::Luoji11();
    tankexueliang = l ? hitPoints(l->guanka, l->nandu) : 300;
    // Both copies start at the full amount, so the first report sees no change to show.
    tankexianyouxueliang = tankexueliang;
    jisuankouxue = tankexueliang;
}

void Tangke::Update() {
    LuoJi* l = LuoJi::Luoji11();
    playerwuti = gameObject().scene().findWithTag("Player");
    // Only movement waits for isgongji. Healing comes before the death check, so a regeneration
    // tick can lift a tank at 0 or just below back above 0 before TankeSiwang looks.
    if (l && l->isgongji) Gongjifangfa();
    TankeHuixue();
    TankeSiwang();
    kouxuetime += deltaTime();
    if (kouxuetime >= 2.0f) {
        report();
        kouxuetime = 0;
    }
}

// Compares with the level at the last report, so damage and healing cancel out: 500 down to 440
// and back up to 455 shows -45.
void Tangke::report() {
    if (jisuankouxue != tankexianyouxueliang) {
        // Shown as the low 32 bits of the change, like every other damage figure.
        kouxueliang = static_cast<int32_t>(static_cast<uint32_t>(
            static_cast<uint64_t>(sub64(tankexianyouxueliang, jisuankouxue))));
        Koux(kouxueliang);
    }
    jisuankouxue = tankexianyouxueliang;
}

void Tangke::KouxueXianshiFangfa() {
    report();
}

void Tangke::homeOn(const GameObject& target, float step) {
    Transform& t = transform();
    glm::vec3 from = t.position();
    glm::vec3 to = target.transform().position();
    // Measured from straight up, the axis the tank also drives along before cufa is set.
    float angle =
        math::signedAngleZ(glm::vec3(0, 1, 0), glm::vec3(to.x - from.x, to.y - from.y, 0));
    // A tenth of the way each frame, so the turn eases in.
    t.setRotation(math::slerp(t.rotation(), math::rotationZ(angle), 0.1f));
    // The step goes straight to the target whatever the heading, so a tank that is still turning
    // slides sideways a little.
    t.setPosition(math::moveTowardsPlanar(from, to, step));
}

void Tangke::Gongjifangfa() {
    Transform& t = transform();
    if (cufa != 1) {
        speed = 6.0f;
        t.translate(t.up() * (speed * deltaTime()));
        return;
    }
    // From here on the steps are per frame, not per second.
    if (GameObject* hero = playerwuti.get()) {
        float d = glm::distance(t.position(), hero->transform().position());
        // Inside its stopping distance the tank stands still, but homeOn keeps turning it towards
        // the hero.
        speed = d < static_cast<float>(julijin) ? 0.0f : 0.1f;
        homeOn(*hero, speed);
        return;
    }
    // With no hero left the tanks roll back home.
    LuoJi* l = LuoJi::Luoji11();
    if (GameObject* base = l ? l->tankejidi.get() : nullptr) {
        speed = 0.2f;
        homeOn(*base, speed);
    }
}

void Tangke::TankeHuixue() {
    if (GameObject* holder = tankexuetiaoweizhi.get()) {
        holder->transform().setPosition(transform().position());
        // The bar stays level however the tank turns.
        holder->transform().setRotation(glm::quat(1, 0, 0, 0));
    }
    huixuetime += deltaTime();
    // One tick a second restores the stage number, at most 50, and stops at the full amount: at
    // stage 25, 3290 of 3300 becomes 3300, not 3315.
    if (huixuetime >= 1.0f) {
        if (tankexianyouxueliang < tankexueliang) {
            LuoJi* l = LuoJi::Luoji11();
            int64_t g = l ? l->guanka : 0;
            tankexianyouxueliang =
                std::min(add64(tankexianyouxueliang, std::min<int64_t>(g, 50)), tankexueliang);
        } else {
            tankexianyouxueliang = tankexueliang;
        }
        huixuetime = 0;
    }
    if (WorldBar* bar = tankexuetiao.get())
        bar->setFillAmount(tankexueliang != 0 ? static_cast<float>(tankexianyouxueliang) /
                                                    static_cast<float>(tankexueliang)
                                              : 0.0f);
}

void Tangke::TankeSiwang() {
    if (tankexianyouxueliang > 0) return;
    LuoJi* l = LuoJi::Luoji11();
    // Without a controller nothing is paid or destroyed, and the next Update tries again.
    if (!l) return;
    Scene& scene = gameObject().scene();
    l->tankesiwangjishu = add32(l->tankesiwangjishu, 1);
    // Stored at once, so a relaunch spawns only the tanks of this stage still alive.
    l->saveKey("tankesiwangjishu");
    Playjingyan(1.0f);
    glm::vec3 position = transform().position();
    glm::quat rotation = transform().rotation();
    if (baozhawutixiao) scene.instantiate(baozhawutixiao, position, rotation);
    // A higher nandu means more hit points but less gold: at stage 10 a tank has 800 points and
    // pays 200 at 1, and has 1800 and pays 10 at 3.
    switch (l->nandu) {
        case 1:
            l->jinbi = add32(l->jinbi, 200);
            break;
        case 2:
            l->jinbi = add32(l->jinbi, 50);
            break;
        case 3:
            l->jinbi = add32(l->jinbi, 10);
            break;
        default:
            break;
    }
    if (tankejinbi) scene.instantiate(tankejinbi, position, rotation);
    scene.destroy(tankeZongwuti.get());
}

void Tangke::Playjingyan(float n) {
    LuoJi* l = LuoJi::Luoji11();
    if (!l) return;
    // The cap is five levels per stage. At stage 4, a zhujidengji of 20 or more is set to 20 and
    // the kill adds no experience.
    int32_t cap = mul32(5, l->guanka);
    if (l->zhujidengji < cap) {
        // A full wave of kills is worth one whole bar.
        float share = l->tankeshuaxinshuliang != 0
                          ? 1.0f / static_cast<float>(l->tankeshuaxinshuliang)
                          : std::numeric_limits<float>::infinity();
        // In a wave of 8 tanks, n = 1 adds 0.125.
        l->xianyoujingyanzhi += share * n;
    } else {
        l->zhujidengji = cap;
    }
}

void Tangke::Koux(int32_t kouxue) {
    if (!kouxuexianshiwuti) return;
    gameObject().scene().instantiate(kouxuexianshiwuti, transform().position(),
                                     glm::quat(1, 0, 0, 0));
    // The copy put itself in the slot while it was made.
    if (KouxueXianshi* number = KouxueXianshi::_kouxuexianshi.get())
        number->KouxueTanchuang(kouxue);
}

// The result may go below 0; death is settled in the next Update, not here.
void Tangke::hit(int32_t damage) {
    tankexianyouxueliang = sub64(tankexianyouxueliang, damage);
}

void Tangke::OnTriggerEnter(GameObject& other) {
    LuoJi* l = LuoJi::Luoji11();
    if (!l) return;
    // After Start nothing in this class sets cufa back, so leaving the zone does not undo the
    // switch.
    if (other.compareTag("tankecufaqi")) cufa = 1;
    if (other.compareTag("fanshang")) hit(l->fanshang);
    // The zone and the pulse match no weapon tag, so for them entering returns 0.
    tankexianyouxueliang = sub64(tankexianyouxueliang, weaponhits::entering(*l, other));
}

void Tangke::OnTriggerStay(GameObject& other) {
    LuoJi* l = LuoJi::Luoji11();
    if (!l) return;
    // The burn share of 8 is an integer division: a fireball damage of 100 costs 12 per tick. The
    // two timers are this tank's own and carry over between steps.
    tankexianyouxueliang = sub64(
        tankexianyouxueliang,
        weaponhits::staying(*l, other, deltaTime(), 8, chixukouxuetime, zhuizongchixukouxuetime));
}

}  // namespace qm
