#pragma once

#include <unistd.h>

#include <cerrno>
#include <streambuf>

namespace qm::signals {

// SIGINT and SIGTERM ask the game to end in order (save, flush) instead of dying. The
// handlers do not restart interrupted calls, and they wake wakeFd(), so nothing waits through
// a signal: not a frame loop, not a script waiting for its next line.
void install();
bool stopRequested();
int lastSignal();
// Readable once a stop was asked for (-1 before install()).
int wakeFd();

// Reads a file descriptor (a script on stdin) and ends the input as soon as a stop is asked
// for, even while no line comes.
class InterruptibleInput : public std::streambuf {
  public:
    explicit InterruptibleInput(int fd) : fd_(fd) {}
    // Set when reading failed for another reason than the end of the input or a stop.
    int error() const { return error_; }

  protected:
    int_type underflow() override;

  private:
    // One read of what is there: the next character, eof at the end or on an error, or
    // nothing to say yet (an interrupted read) as a retry.
    enum class Read { Got, End, Retry };
    Read readSome() {
        const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) return Read::Retry;
            error_ = errno;
            return Read::End;
        }
        if (n == 0) return Read::End;
        setg(buffer_, buffer_, buffer_ + n);
        return Read::Got;
    }
    int fd_;
    int error_ = 0;
    char buffer_[4096];
};

}  // namespace qm::signals
