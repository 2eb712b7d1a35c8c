#pragma once

#include <string>

namespace qm {

// An exclusive flock on a file, taken without waiting and held until release or destruction.
// Locks belong to the open file, so a second FileLock on the same path conflicts even inside
// one process.
class FileLock {
  public:
    enum class Result { Locked, Busy, Failed };

    explicit FileLock(std::string path) : path_(std::move(path)) {}
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Creates the file when missing. On Failed, error() says why.
    Result tryLock();
    void release();

    bool locked() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

  private:
    std::string path_;
    std::string error_;
    int fd_ = -1;
};

}  // namespace qm
