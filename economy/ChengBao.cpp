/*
 * Sends carts out from the castle on a timer that advances only while isgongji is set, so a pause
 * keeps the time already gathered.
 */
#include "economy/ChengBao.h"

#include "core/LuoJi.h"
#include "platform/Engine.h"

namespace qm {

Ref<ChengBao> ChengBao::_chengbao;

ChengBao* ChengBao::Chengbao11() {
    return slotOrFind(_chengbao);
}

void ChengBao::Awake() {
    _chengbao = this;
}

void ChengBao::Update() {
    FaChe();
}

void ChengBao::FaChe() {
    LuoJi* luoji = LuoJi::_luoji.get();
    if (!luoji || !luoji->isgongji) return;
    facheshijian += deltaTime();
    if (facheshijian >= luoji->chengbaofacheCD) {
        // However many carts are on the road.
        gameObject().scene().instantiate(luoji->chezikongwuti, transform().position(),
                                         glm::quat(1, 0, 0, 0));
        // The overshoot is dropped: with an interval of 2, a timer at 2.3 restarts at 0.
        facheshijian = 0;
    }
}

}  // namespace qm
