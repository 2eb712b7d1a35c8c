#pragma once

#include "platform/LocalAdNetwork.h"

namespace qm::ads {

// Delivers each ad-network callback on a thread of its own, as a phone's network does;
// the call waits for that thread, so callbacks keep their order.
LocalAdNetwork::Deliver deliverOnAnotherThread();

}  // namespace qm::ads
