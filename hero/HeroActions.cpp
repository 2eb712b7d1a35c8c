/*
 * Registers the hero's operations by name, so that they can be run from a string. Entries are
 * given a function that finds the target, not the target itself, so registering needs no hero in
 * the scene. Only walkToward() reads an argument.
 */
#include "hero/HeroActions.h"

#include <string>

#include "core/Actions.h"
#include "hero/PlayFashe.h"
#include "hero/PlayZhuandong.h"
#include "hero/PlayZidan.h"
#include "hero/Player.h"
#include "platform/Engine.h"

namespace qm {

namespace {

// The turret and the gun keep no slot of their own: a script reaches those of the unit in
// the hero slot.
PlayZhuandong* turret() {
    // Null when there is no hero or nothing under it carries the component.
    Player* p = Player::Player11();
    return p ? p->gameObject().getComponentInChildren<PlayZhuandong>() : nullptr;
}

PlayFashe* gun() {
    Player* p = Player::Player11();
    return p ? p->gameObject().getComponentInChildren<PlayFashe>() : nullptr;
}

// PlayerYidong takes the object to walk toward; a script names it.
ActionRegistry::Handler walkToward() {
    // The returned text is the error, and an empty string means success. The hero is checked
    // before the target because the search runs in the hero's scene.
    return [](const std::optional<std::string>& arg) -> std::string {
        if (!arg) return "expects the name of an object to walk toward";
        Player* p = Player::Player11();
        if (!p) return actions::missing("Player");
        GameObject* target = p->gameObject().scene().find(*arg);
        if (!target) return "there is no object named \"" + *arg + "\"";
        p->PlayerYidong(target);
        return "";
    };
}

}  // namespace

void registerHeroActions(ActionRegistry& r) {
    using namespace actions;
    // The table takes only Player methods with no parameters and no result, which is why
    // PlayerYidong is added separately. The first row becomes "Player.PlayYidongluoji".
    for (auto [method, m] : std::initializer_list<std::pair<const char*, void (Player::*)()>>{
             {"PlayYidongluoji", &Player::PlayYidongluoji},
             {"PlayerXueliang", &Player::PlayerXueliang},
             {"PlayerHuixue", &Player::PlayerHuixue},
             {"FujiHuifu", &Player::FujiHuifu},
         })
        r.add(std::string("Player.") + method, none<Player>("Player", &Player::Player11, m));
    r.add("Player.PlayerYidong", walkToward());
    r.add("PlayZhuandong.PlayerZhuandong",
          none<PlayZhuandong>("PlayZhuandong", &turret, &PlayZhuandong::PlayerZhuandong));
    r.add("PlayFashe.Playfashe", none<PlayFashe>("PlayFashe", &gun, &PlayFashe::Playfashe));
    r.add("PlayZidan.ZidanFangxiang",
          none<PlayZidan>("PlayZidan", &PlayZidan::PlayZidan1, &PlayZidan::ZidanFangxiang));
    r.add("PlayZidan.Fenliezidan",
          none<PlayZidan>("PlayZidan", &PlayZidan::PlayZidan1, &PlayZidan::Fenliezidan));
}

}  // namespace qm
