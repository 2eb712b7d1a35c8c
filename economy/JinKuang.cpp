/*
 * Publishes the mine through _jinkuang on Awake, where arriving carts look it up.
 */
#include "economy/JinKuang.h"

#include "platform/Engine.h"

namespace qm {

Ref<JinKuang> JinKuang::_jinkuang;

JinKuang* JinKuang::Jinkuang11() {
    return slotOrFind(_jinkuang);
}

void JinKuang::Awake() {
    _jinkuang = this;
}

}  // namespace qm
