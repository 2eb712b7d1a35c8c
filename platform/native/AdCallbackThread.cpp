/*
 * Runs each callback on a fresh thread and blocks the caller until it returns.
 */
#include "platform/native/AdCallbackThread.h"

#include <thread>

namespace qm::ads {

LocalAdNetwork::Deliver deliverOnAnotherThread() {
    return [](LocalAdNetwork::Callback callback) {
        std::thread worker(std::move(callback));
        worker.join();
    };
}

}  // namespace qm::ads
