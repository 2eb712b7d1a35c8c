/*
 * Sends log lines to stderr and to an optional file. openFile has to come before attach, because
 * attach hands the sink the descriptor of that moment.
 */
#include "app/LogOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "platform/Log.h"

namespace qm {

namespace {

void writeLine(int fd, const std::string& text) {
    std::string line = text + "\n";
    const char* at = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(fd, at, left);
        // An interrupted write is tried again; any other failure drops the rest of the line.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        at += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace

LogOutput::~LogOutput() {
    if (fd_ >= 0) ::close(fd_);
}

std::string LogOutput::openFile(const std::string& path, const std::string& header) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return "--log cannot write " + path + ": " + std::strerror(errno);
    // The old file is closed only once the new one is open, so a failed open leaves the current
    // log going.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    writeLine(fd_, header);
    return "";
}

void LogOutput::attach(Log& log) const {
    if (fd_ >= 0)
        for (const Log::Line& line : log.kept()) writeLine(fd_, logText(line));
    // Copies, so a later setVerbose or openFile reaches the sink only through another attach.
    const int fd = fd_;
    const bool verbose = verbose_;
    log.setSink([fd, verbose](const Log::Line& line) {
        if (line.level == Log::Level::Error)
            std::cerr << "quellmark: " << line.text << "\n";
        else if (verbose)
            std::cerr << "quellmark: debug: " << line.text << "\n";
        if (fd >= 0) writeLine(fd, logText(line));
    });
}

}  // namespace qm
