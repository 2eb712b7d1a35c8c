/*
 * Turns contacts with the hero's weapons into lost hit points. An enemy calls listen for its
 * contact rules, passes what touches it to entering or staying, and subtracts the returned amount
 * itself.
 */
#include "enemies/WeaponHits.h"

#include "core/Int32.h"
#include "core/LuoJi.h"
#include "platform/ContactRules.h"
#include "platform/GameObject.h"

namespace qm::weaponhits {

void listen(ContactRules& rules) {
    rules.triggerEnter({"xiaodao", "Huoyantan", "jiqiang", "Bingzhui"});
    rules.triggerStay({"ChixuKouxue", "xiaodao"});
}

int64_t entering(const LuoJi& l, const GameObject& other) {
    int64_t lost = 0;
    // The knife needs wuqixuanze 1 and the fireball 2; the machine gun and the ice spike count
    // under either.
    if (other.compareTag("xiaodao") && l.wuqixuanze == 1) lost = add64(lost, l.zhuizongshanghai);
    if (other.compareTag("Huoyantan") && l.wuqixuanze == 2) lost = add64(lost, l.huoyantanshanghai);
    if (other.compareTag("jiqiang")) lost = add64(lost, l.jiqiangshanghai);
    if (other.compareTag("Bingzhui")) lost = add64(lost, l.bingzhuitanshanghai);
    return lost;
}

int64_t staying(const LuoJi& l, const GameObject& other, float step, int32_t burnShare,
                float& burnTimer, float& knifeTimer) {
    int64_t lost = 0;
    if (other.compareTag("ChixuKouxue") && l.wuqixuanze == 2) {
        burnTimer += step;
        if (burnTimer >= 0.5f) {
            // Restarting from 0 drops the overshoot: with steps of 0.2 s a tick comes every 0.6 s,
            // not every 0.5 s.
            burnTimer = 0;
            lost = add64(lost, l.huoyantanshanghai / burnShare);
        }
    }
    if (other.compareTag("xiaodao") && l.wuqixuanze == 1 && l.zhuizongdengji >= 40) {
        knifeTimer += step;
        if (knifeTimer >= 0.3f) {
            knifeTimer = 0;
            lost = add64(lost, l.zhuizongshanghai / 4);
        }
    }
    return lost;
}

}  // namespace qm::weaponhits
