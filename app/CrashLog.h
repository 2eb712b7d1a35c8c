#pragma once

#include <string>

namespace qm {
class Log;
}

namespace qm::crash {

// A crash (a fatal signal: SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT; or an exception nobody
// caught) writes what the watched log's ring holds, after a line that says what happened: to
// the log file of --log when there is one, else to `crashFile` (replaced), and says so on
// stderr. Then the signal takes its course as before (a core dump, a sanitizer's report, an
// exit status of 128 + the signal).
//
// `header` starts what is written (the version line). Call once, early.
void install(const std::string& crashFile, const std::string& header);
// The log whose lines a crash writes; nullptr while there is none. Only the thread that
// writes the log may change it.
void watch(const Log* log);
// The open --log file, or -1: a crash adds its line there instead of writing crashFile.
void setLogFile(int fd);

}  // namespace qm::crash
