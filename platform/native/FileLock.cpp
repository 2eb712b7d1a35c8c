#include "platform/native/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qm {

FileLock::Result FileLock::tryLock() {
    if (fd_ >= 0) return Result::Locked;
    error_.clear();
    // Close-on-exec: a program the game launches must not inherit the save lock.
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock file that is there already locks as well read-only, so a read-only save is
    // refused for what it is, not for its lock.
    if (fd < 0 && (errno == EROFS || errno == EACCES))
        fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error_ = "cannot open the lock file " + path_ + ": " + std::strerror(errno);
        return Result::Failed;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return Result::Busy;
        error_ = "cannot lock " + path_ + ": " + std::strerror(err);
        return Result::Failed;
    }
    fd_ = fd;
    return Result::Locked;
}

void FileLock::release() {
    if (fd_ < 0) return;
    // The file stays: removing it would let a later process lock a different inode than a
    // process that opened the old one just before.
    ::close(fd_);
    fd_ = -1;
}

}  // namespace qm
