#include "app/CrashLog.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/Log.h"

namespace qm::crash {

namespace {

// Everything the handler needs is set up before it can run: it only reads these, and calls
// nothing but async-signal-safe functions (open, mkdir, write, close, sigaction, raise).
constexpr size_t kPathSize = 4096;
char crashPath[kPathSize] = {};
char header[512] = {};
std::atomic<const Log*> watched{nullptr};
std::atomic<int> logFd{-1};
std::atomic<bool> reported{false};

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previous[sizeof kSignals / sizeof kSignals[0]];
std::terminate_handler previousTerminate = nullptr;

// Room to report a stack overflow, which leaves no stack of its own to run on.
alignas(16) char alternateStack[64 * 1024];

void put(int fd, const char* text) {
    size_t size = std::strlen(text);
    while (size > 0) {
        ssize_t n = ::write(fd, text, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        size -= static_cast<size_t>(n);
    }
}

const char* signalName(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "SIGSEGV, a bad memory access";
        case SIGBUS:
            return "SIGBUS, a bad memory access";
        case SIGFPE:
            return "SIGFPE, an arithmetic fault";
        case SIGILL:
            return "SIGILL, an illegal instruction";
        case SIGABRT:
            return "SIGABRT, the program stopped itself";
        default:
            return "a fatal signal";
    }
}

// Makes the crash file's folders (0700), each leading part in turn, on the handler's stack.
void makeFolders() {
    char part[kPathSize];
    const char* slash = std::strrchr(crashPath, '/');
    if (!slash) return;
    const size_t length = static_cast<size_t>(slash - crashPath);
    for (size_t i = 1; i <= length; ++i) {
        if (i < length && crashPath[i] != '/') continue;
        std::memcpy(part, crashPath, i);
        part[i] = '\0';
        ::mkdir(part, 0700);
    }
}

void report(const char* what) {
    const int saved = errno;
    const Log* log = watched.load();
    int fd = logFd.load();
    const bool ownFile = fd < 0;
    if (ownFile && crashPath[0] != '\0') {
        makeFolders();
        fd = ::open(crashPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            put(fd, header);
            put(fd, "\n");
            // The --log file has every line already; a crash file gets the ring.
            if (log) log->writeKept(fd);
        }
    }
    if (fd >= 0) {
        put(fd, "crashed: ");
        put(fd, what);
        put(fd, "\n");
        if (ownFile) ::close(fd);
    }
    put(STDERR_FILENO, "quellmark: crashed: ");
    put(STDERR_FILENO, what);
    if (ownFile && fd >= 0) {
        put(STDERR_FILENO, "; the last lines of the log are in ");
        put(STDERR_FILENO, crashPath);
    }
    put(STDERR_FILENO, "\n");
    errno = saved;
}

void onFatal(int sig, siginfo_t* info, void*) {
    if (!reported.exchange(true)) report(signalName(sig));
    // Back to what was there before (the default, or a sanitizer's report).
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        if (kSignals[i] == sig) sigaction(sig, &previous[i], nullptr);
    // A fault comes back when the handler returns; a signal that was sent is sent again.
    if (!info || info->si_code <= 0) raise(sig);
}

void onTerminate() {
    if (!reported.exchange(true)) {
        const char* what = "an exception that nobody caught";
        char text[400];
        try {
            if (std::exception_ptr e = std::current_exception()) std::rethrow_exception(e);
        } catch (const std::exception& e) {
            std::strncpy(text, "an exception that nobody caught: ", sizeof text - 1);
            text[sizeof text - 1] = '\0';
            std::strncat(text, e.what(), sizeof text - std::strlen(text) - 1);
            what = text;
        } catch (...) {
        }
        report(what);
    }
    if (previousTerminate) previousTerminate();
    std::abort();
}

}  // namespace

void install(const std::string& crashFile, const std::string& headerLine) {
    std::strncpy(crashPath, crashFile.c_str(), kPathSize - 1);
    std::strncpy(header, headerLine.c_str(), sizeof header - 1);
    // Once: a second set of handlers would hand the signal back to the first.
    static bool installed = false;
    if (installed) return;
    installed = true;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t mine{};
        mine.ss_sp = alternateStack;
        mine.ss_size = sizeof alternateStack;
        sigaltstack(&mine, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = onFatal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        sigaction(kSignals[i], &action, &previous[i]);
    previousTerminate = std::set_terminate(onTerminate);
}

void watch(const Log* log) {
    watched.store(log);
}

void setLogFile(int fd) {
    logFd.store(fd);
}

}  // namespace qm::crash
