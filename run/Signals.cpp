/*
 * Turns SIGINT and SIGTERM into a flag for loops to check and a byte in a pipe that wakes a
 * waiting poll(). install() has to run first. The flag is not cleared and the byte is not read
 * back, so a stop, once asked for, stays in force.
 */
#include "run/Signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace qm::signals {

namespace {

volatile std::sig_atomic_t requested = 0;
int pipeFds[2] = {-1, -1};

void onSignal(int sig) {
    requested = sig;
    // write() may change errno while the interrupted code is about to read its own.
    const int saved = errno;
    if (pipeFds[1] >= 0) {
        const char byte = 1;
        // Full pipe: it is readable already, which is all the byte is for.
        [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &byte, 1);
    }
    errno = saved;
}

}  // namespace

void install() {
    // A repeated call keeps the existing pipe. O_NONBLOCK keeps the handler from hanging on a full
    // one. If no pipe can be made, the flag still works.
    if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipeFds[0] = pipeFds[1] = -1;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking read returns at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool stopRequested() {
    return requested != 0;
}

int lastSignal() {
    return requested;
}

int wakeFd() {
    return pipeFds[0];
}

InterruptibleInput::int_type InterruptibleInput::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
        if (stopRequested()) return traits_type::eof();
        // A signal landing just after the check above is not lost: its byte is in the pipe, so
        // this poll returns at once.
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd(), POLLIN, 0}};
        const nfds_t count = wakeFd() >= 0 ? 2 : 1;
        const int ready = ::poll(fds, count, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return traits_type::eof();
        }
        if (count == 2 && (fds[1].revents & POLLIN)) continue;  // stopRequested() says so
        // A hang-up or error also sets revents, so those reach readSome(), which reports the end
        // or the error.
        if (fds[0].revents == 0) continue;
        switch (readSome()) {
            case Read::Got:
                return traits_type::to_int_type(*gptr());
            case Read::End:
                return traits_type::eof();
            case Read::Retry:
                continue;
        }
    }
}

}  // namespace qm::signals
