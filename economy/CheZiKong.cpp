/*
 * Drives the unloaded cart back to the castle and removes it once the castle's dwell count lets it
 * go. No gold changes hands, so LuoJi is not consulted.
 */
#include "economy/CheZiKong.h"

#include "economy/ChengBao.h"
#include "platform/Engine.h"

namespace qm {

Ref<CheZiKong> CheZiKong::_cheziKong1;

CheZiKong* CheZiKong::CheZiKong22() {
    return slotOrFind(_cheziKong1);
}

void CheZiKong::Awake() {
    _cheziKong1 = this;
}

void CheZiKong::Update() {
    driveTo("chengbao", chengbaowuti);
}

void CheZiKong::OnTriggerStay(GameObject& other) {
    if (!other.compareTag("chengbao")) return;
    ChengBao* castle = ChengBao::_chengbao.get();
    if (!castle || !dwellDone(castle->shanchuchezi)) return;
    gameObject().scene().destroy(&gameObject());
}

}  // namespace qm
