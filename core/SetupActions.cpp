/*
 * Registers seven LuoJi methods under "LuoJi." plus the method name.
 */
#include "core/Actions.h"
#include "core/LuoJi.h"

namespace qm {

void registerSetupActions(ActionRegistry& r) {
    using namespace actions;
    // The name is typed separately from the method pointer, so the two must be kept matching by
    // hand.
    auto luoji = [&r](const char* method, void (LuoJi::*m)()) {
        r.add(std::string("LuoJi.") + method, none<LuoJi>("LuoJi", &LuoJi::Luoji11, m));
    };
    luoji("XuanzeWuli", &LuoJi::XuanzeWuli);
    luoji("XuanzeMofa", &LuoJi::XuanzeMofa);
    luoji("Nandu1", &LuoJi::Nandu1);
    luoji("Nandu2", &LuoJi::Nandu2);
    luoji("Nandu3", &LuoJi::Nandu3);
    luoji("QuedingKaishi", &LuoJi::QuedingKaishi);
    luoji("WenbenXianshi", &LuoJi::WenbenXianshi);
}

}  // namespace qm
