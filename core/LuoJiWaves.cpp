#include "core/LuoJi.h"
#include "platform/Engine.h"

namespace qm {

void LuoJi::TankeShuaxinShuliang() {
    if (guanka <= 9)
        tankeshuaxinshuliang = 2 * guanka;
    else if (guanka <= 39)
        tankeshuaxinshuliang = 3 * guanka;
    else
        tankeshuaxinshuliang = 120;
}

// The wave feeder and the boss schedule come with the enemy tanks and bosses.
void LuoJi::ShengChengTanke() {}
void LuoJi::ShengchengBoss() {}
void LuoJi::KaishiShengchengboss() {}
// The hero purchase comes with the hero squad; the tech tree's automatic buying calls it.
void LuoJi::GoumaiGuaiwu() {}

void LuoJi::KaishiShuaguai() {
    if (!playchushengdi) return;
    gameObject().scene().instantiate(playwuti, playchushengdi.get());
}

}  // namespace qm
