#include "economy/JinKuang.h"

#include "platform/Engine.h"

namespace qm {

Ref<JinKuang> JinKuang::_jinkuang;

JinKuang* JinKuang::Jinkuang11() {
    if (!_jinkuang && Engine::hasCurrent() && Engine::current().scene())
        _jinkuang = Engine::current().scene()->findComponent<JinKuang>();
    return _jinkuang.get();
}

void JinKuang::Awake() {
    _jinkuang = this;
}

}  // namespace qm
