#include "economy/CheziMan.h"

#include "core/Int32.h"
#include "core/LuoJi.h"
#include "economy/ChengBao.h"
#include "platform/Engine.h"

namespace qm {

Ref<CheziMan> CheziMan::_cheziman;

CheziMan* CheziMan::CheziMan11() {
    return slotOrFind(_cheziman);
}

void CheziMan::Awake() {
    _cheziman = this;
}

void CheziMan::Update() {
    driveTo("chengbao", chengbaowuti);
}

void CheziMan::OnTriggerStay(GameObject& other) {
    if (!other.compareTag("chengbao")) return;
    ChengBao* castle = ChengBao::_chengbao.get();
    LuoJi* luoji = LuoJi::_luoji.get();
    if (!castle || !luoji || !dwellDone(castle->shanchuchezi)) return;
    // Paid at today's rates: an upgrade or a multiplier that changed on the way counts.
    luoji->jinbi = add32(luoji->jinbi, mul32(luoji->chezaijinbi, luoji->shuangbeijinbi));
    luoji->saveKey("jinbi");
    gameObject().scene().destroy(&gameObject());
}

}  // namespace qm
