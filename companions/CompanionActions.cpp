/*
 * Binds operation names to the companion methods they call. The six LuoJi picks refuse an
 * argument, while the two announcement operations take one and treat a missing argument as an
 * empty text. Handlers fetch their object when called, so nothing is looked up during
 * registration.
 */
#include "companions/CompanionActions.h"

#include "companions/FuJi.h"
#include "companions/FujiXianshi.h"
#include "core/Actions.h"
#include "core/LuoJi.h"

namespace qm {

void registerCompanionActions(ActionRegistry& r) {
    using namespace actions;
    auto luoji = [&r](const char* method, void (LuoJi::*m)()) {
        r.add(std::string("LuoJi.") + method, none<LuoJi>("LuoJi", &LuoJi::Luoji11, m));
    };
    luoji("Fuji01", &LuoJi::Fuji01);
    luoji("Fuji02", &LuoJi::Fuji02);
    luoji("Fuji03", &LuoJi::Fuji03);
    luoji("Fuji04", &LuoJi::Fuji04);
    luoji("Fuji05", &LuoJi::Fuji05);
    luoji("Fuji06", &LuoJi::Fuji06);
    r.add("FuJi.Fuji", text<FuJi>("FuJi", &FuJi::FuJi11, &FuJi::Fuji));
    r.add("FujiXianshi.FujiTanchuang",
          text<FujiXianshi>("FujiXianshi", &FujiXianshi::Kouxuex, &FujiXianshi::FujiTanchuang));
}

}  // namespace qm
