#include "core/TanchuXinXi.h"

#include "core/Format.h"
#include "platform/Engine.h"

namespace qm {

Ref<TanchuXinXi> TanchuXinXi::_tanchuangxinxi;

TanchuXinXi* TanchuXinXi::TanchuXinXi11() {
    return slotOrFind(_tanchuangxinxi);
}

void TanchuXinXi::show(std::string_view text) {
    if (TanchuXinXi* t = _tanchuangxinxi.get()) t->say(text);
}

void TanchuXinXi::Awake() {
    _tanchuangxinxi = this;
}

void TanchuXinXi::Start() {
    // The holder is kept hidden, so its own 1.5 s timer never starts and it serves the
    // whole run; that is why the look-up includes hidden objects.
    GameObject* holder = gameObject().scene().findIncludingHidden("Xinxi");
    if (!holder) return;
    xi = holder->getComponent<Xinxi>();
    engine().log().debug("找到xi了");
}

void TanchuXinXi::say(std::string_view x) {
    Engine& engine = this->engine();
    engine.log().message(x);
    if (Xinxi* holder = xi.get(); holder && holder->tex) refresh(holder->tex->text, x);
    glm::vec3 p = transform().position();
    float r = engine.random().range(-0.3f, 0.3f);
    GameObject* copy = gameObject().scene().instantiate(xinxx, glm::vec3(p.x + r, p.y, 0.0f),
                                                        glm::quat(1, 0, 0, 0));
    shuaxin = copy;
    if (!copy) return;
    copy->transform().setParent(&gameObject(), true);
    // Without a holder the copy still shows the text it was asked to.
    if (!xi)
        if (auto* x2 = copy->getComponent<Xinxi>(); x2 && x2->tex)
            spareText::assign(x2->tex->text, x);
}

}  // namespace qm
