/*
 * Looks up a template's name; an empty one yields a lasting shared empty string.
 */
#include "platform/Prefab.h"

namespace qm {

const std::string& Prefab::name() const {
    static const std::string none;
    return def_ ? def_->name : none;
}

}  // namespace qm
