#pragma once

#include <string>

namespace qm {
class Log;

// Where a session's log goes besides its ring: errors to stderr, debug lines too with
// --verbose, and with --log FILE every line to the file as it is written (straight to the
// file, so a crash loses none of them).
class LogOutput {
  public:
    LogOutput() = default;
    ~LogOutput();
    LogOutput(const LogOutput&) = delete;
    LogOutput& operator=(const LogOutput&) = delete;

    void setVerbose(bool verbose) { verbose_ = verbose; }
    // Starts the file afresh with the header line. Returns "" or why it cannot be written.
    std::string openFile(const std::string& path, const std::string& header);
    // The open file, or -1.
    int fd() const { return fd_; }

    // From now on the log's lines go out as they are written; the lines it holds already go
    // to the file first.
    void attach(Log& log) const;

  private:
    bool verbose_ = false;
    int fd_ = -1;
};

}  // namespace qm
