/*
 * Drives an empty cart to the mine and lets the mine's dwell count decide when it is done there.
 * It is then replaced on the spot by a return cart, loaded if the stock covers a full load and
 * empty otherwise.
 */
#include "economy/CheZi.h"

#include "core/Int32.h"
#include "core/LuoJi.h"
#include "economy/JinKuang.h"
#include "platform/Engine.h"

namespace qm {

Ref<CheZi> CheZi::_chezi;

CheZi* CheZi::CheZi11() {
    return slotOrFind(_chezi);
}

void CheZi::Awake() {
    _chezi = this;
}

void CheZi::Update() {
    driveTo("jinkuang", jinkuangwuti);
}

void CheZi::OnTriggerStay(GameObject& other) {
    if (!other.compareTag("jinkuang")) return;
    JinKuang* mine = JinKuang::_jinkuang.get();
    LuoJi* luoji = LuoJi::_luoji.get();
    if (!mine || !luoji || !dwellDone(mine->shanchuchezi)) return;
    // A short mine never holds a cart up: it just drives home without a load.
    int32_t load = mul32(luoji->chezaijinbi, luoji->shuangbeijinbi);
    const Prefab* next = &luoji->chezimeizhuangwuti;
    // With chezaijinbi 3 and shuangbeijinbi 2 the load is 6: a stock of 6 drops to 0, while 5
    // stays untouched.
    if (luoji->jinkuangjinbi >= load) {
        luoji->jinkuangjinbi = sub32(luoji->jinkuangjinbi, load);
        next = &luoji->chezimanwuti;
    }
    Scene& scene = gameObject().scene();
    scene.instantiate(*next, transform().position(), glm::quat(1, 0, 0, 0));
    scene.destroy(&gameObject());
}

}  // namespace qm
