#include "economy/Cart.h"

#include "core/Int32.h"
#include "core/LuoJi.h"
#include "platform/Math.h"
#include "platform/Scene.h"

namespace qm {

GameObject* Cart::driveTo(const std::string& tag, Ref<GameObject>& station) {
    station = gameObject().scene().findWithTag(tag);
    LuoJi* luoji = LuoJi::_luoji.get();
    if (!station || !luoji) return station.get();
    float step = luoji->speed * deltaTime();
    transform().setPosition(
        math::moveTowardsPlanar(transform().position(), station->transform().position(), step));
    return station.get();
}

bool Cart::dwellDone(int32_t& counter) {
    // A cart already replaced this frame stays in the overlaps until the frame ends; it
    // must not count again, or a second fixed step in the same frame would replace it twice.
    if (gameObject().destroying()) return false;
    counter = add32(counter, 1);
    if (counter < 10) return false;
    counter = 0;
    return true;
}

}  // namespace qm
