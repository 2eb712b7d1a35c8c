/*
 * Publishes the tank, boss and spawning operations to the action registry by name. Methods without
 * arguments are listed in tables and wrapped in a loop, while those that need a boss number or a
 * fractional amount get handlers of their own here. These handlers check the argument first, then
 * look up the live object, and return an empty string on success or a message on failure.
 */
#include "enemies/EnemyActions.h"

#include <string>

#include "core/Actions.h"
#include "core/LuoJi.h"
#include "enemies/Boss.h"
#include "enemies/BossFasheeqi.h"
#include "enemies/KouxueXianshi.h"
#include "enemies/Tangke.h"
#include "enemies/TankeFasheqi.h"

namespace qm {

namespace {

// Updateboss and Kaishiboss take a boss template; a script names it by its number.
ActionRegistry::Handler bossSpawn(void (LuoJi::*method)(const Prefab&)) {
    // The method pointer is captured by value because the handler outlives this call.
    return [method](const std::optional<std::string>& arg) -> std::string {
        auto k = arg ? ActionRegistry::parseInt(*arg) : std::nullopt;
        // An absent argument and an unreadable one both arrive here as nullopt and share this
        // answer with 0 and 10.
        if (!k || *k < 1 || *k > 9) return "expects a boss number from 1 to 9";
        LuoJi* l = LuoJi::Luoji11();
        if (!l) return actions::missing("LuoJi");
        // Built on each call because the templates are members of the LuoJi just found. The order
        // is the numbering: 1 picks index 0, boss01wuti, and 9 picks index 8.
        const Prefab* bosses[] = {&l->boss01wuti, &l->boss02wuti, &l->boss03wuti,
                                  &l->boss04wuti, &l->boss05wuti, &l->boss06wuti,
                                  &l->boss07wuti, &l->boss08wuti, &l->boss09wuti};
        (l->*method)(*bosses[*k - 1]);
        return "";
    };
}

// Playjingyan is given a float, so 2.5 is accepted here. The number is checked before the tank is
// looked up, so a bad argument is reported even when no tank exists.
ActionRegistry::Handler experience() {
    return [](const std::optional<std::string>& arg) -> std::string {
        auto n = arg ? ActionRegistry::parseFloat(*arg) : std::nullopt;
        if (!n) return "expects a number";
        Tangke* t = Tangke::Tanke11();
        if (!t) return actions::missing("Tangke");
        t->Playjingyan(*n);
        return "";
    };
}

}  // namespace

void registerEnemyActions(ActionRegistry& r) {
    using namespace actions;
    // The spelled-out pair type lets the braces convert to names and member pointers.
    // ShengChengTanke and Shengchengtanke differ only in case but are separate methods, so both
    // rows must stay.
    for (auto [method, m] : std::initializer_list<std::pair<const char*, void (LuoJi::*)()>>{
             {"TankeShuaxinShuliang", &LuoJi::TankeShuaxinShuliang},
             {"ShengChengTanke", &LuoJi::ShengChengTanke},
             {"Shengchengtanke", &LuoJi::Shengchengtanke},
             {"ShengchengBoss", &LuoJi::ShengchengBoss},
             {"KaishiShengchengboss", &LuoJi::KaishiShengchengboss},
             {"KaishiShuaguai", &LuoJi::KaishiShuaguai},
             {"GoumaiGuaiwu", &LuoJi::GoumaiGuaiwu},
         })
        r.add(std::string("LuoJi.") + method, none<LuoJi>("LuoJi", &LuoJi::Luoji11, m));
    // These two take a template, so they cannot join the table above.
    r.add("LuoJi.Updateboss", bossSpawn(&LuoJi::Updateboss));
    r.add("LuoJi.Kaishiboss", bossSpawn(&LuoJi::Kaishiboss));

    for (auto [method, m] : std::initializer_list<std::pair<const char*, void (Tangke::*)()>>{
             {"Gongjifangfa", &Tangke::Gongjifangfa},
             {"TankeHuixue", &Tangke::TankeHuixue},
             {"TankeSiwang", &Tangke::TankeSiwang},
             {"KouxueXianshiFangfa", &Tangke::KouxueXianshiFangfa},
         })
        r.add(std::string("Tangke.") + method, none<Tangke>("Tangke", &Tangke::Tanke11, m));
    r.add("Tangke.Koux", integer<Tangke>("Tangke", &Tangke::Tanke11, &Tangke::Koux));
    r.add("Tangke.Playjingyan", experience());

    // Boss11 leads to the newest boss. BossSiwang by name is no instant kill: it returns while hit
    // points remain.
    for (auto [method, m] : std::initializer_list<std::pair<const char*, void (Boss::*)()>>{
             {"Boss01donghua", &Boss::Boss01donghua},
             {"BossXuetiao", &Boss::BossXuetiao},
             {"BossSiwang", &Boss::BossSiwang},
             {"ZengjiaKeji", &Boss::ZengjiaKeji},
         })
        r.add(std::string("Boss.") + method, none<Boss>("Boss", &Boss::Boss11, m));

    r.add("TankeFasheqi.TankeGongji",
          none<TankeFasheqi>("TankeFasheqi", &TankeFasheqi::TankeFasheqi1,
                             &TankeFasheqi::TankeGongji));
    // A call by name skips the gun's arming and time window in Update, but still fires nothing
    // unless isgongji is on and bosszidan is set.
    r.add("BossFasheeqi.FasheBosszidan",
          none<BossFasheeqi>("BossFasheeqi", &BossFasheeqi::BossFasheeqi11,
                             &BossFasheeqi::FasheBosszidan));
    r.add("KouxueXianshi.KouxueTanchuang",
          integer<KouxueXianshi>("KouxueXianshi", &KouxueXianshi::Kouxuex,
                                 &KouxueXianshi::KouxueTanchuang));
}

}  // namespace qm
