#include "core/LuoJi.h"
#include "platform/Engine.h"

namespace qm {

namespace {

// A pick costs nothing and checks nothing: it is stored at once and starts the battle.
void pickCompanion(LuoJi& luoji, int32_t n) {
    Engine& engine = luoji.engine();
    engine.clock().setTimeScale(1.0f);
    luoji.fujixuanze = n;
    luoji.saveKey("fujixuanze");
    if (GameObject* screen = luoji.fujixuanzejiemian.get()) screen->setActive(false);
    luoji.isgongji = true;
}

}  // namespace

void LuoJi::Fuji01() {
    pickCompanion(*this, 1);
}
void LuoJi::Fuji02() {
    pickCompanion(*this, 2);
}
void LuoJi::Fuji03() {
    pickCompanion(*this, 3);
}
void LuoJi::Fuji04() {
    pickCompanion(*this, 4);
}
void LuoJi::Fuji05() {
    pickCompanion(*this, 5);
}
void LuoJi::Fuji06() {
    pickCompanion(*this, 6);
}

}  // namespace qm
