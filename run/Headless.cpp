/*
 * Runs a Session without a window of its own: by a number of frames, by a script, or just to print
 * its state. A script's text comes from a file or from stdin through one istream pointer, so
 * ScriptDriver reads both alike, and failures come back as text.
 */
#include "run/Headless.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>

#include "run/ScriptDriver.h"
#include "run/Session.h"
#include "run/Signals.h"

namespace qm {

void playSeconds(Session& session, double seconds, const std::function<bool()>& stop,
                 const std::function<void()>& afterFrame) {
    // Rounded to the nearest frame, so at 1/60 s a frame 0.1 s is 6 frames even if the division
    // lands just under. A negative time plays none.
    const long long frames = std::llround(seconds / Session::kFrame);
    for (long long i = 0; i < frames && !(stop && stop()); ++i) {
        session.frames(1);
        if (afterFrame) afterFrame();
    }
}

void printDump(Session& session, std::ostream& out) {
    out << session.dump().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

std::string playScript(const std::string& path, Session& session, std::ostream& out) {
    std::ifstream file;
    signals::InterruptibleInput input(STDIN_FILENO);
    std::istream stdinStream(&input);
    std::istream* in = &stdinStream;
    std::string name = "stdin";
    if (path != "-") {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0)
            return "cannot read the script " + path + ": " + std::strerror(errno);
        if (S_ISDIR(st.st_mode)) return "cannot read the script " + path + ": it is a folder";
        file.open(path, std::ios::binary);
        if (!file) return "cannot read the script " + path + ": " + std::strerror(errno);
        in = &file;
        name = path;
    }
    ScriptDriver driver(session, out);
    std::string error = driver.run(*in, name);
    // The driver's own error goes first, and a requested stop is no failure. A file stream keeps
    // no error number, so EIO stands in.
    if (error.empty() && !signals::stopRequested() && (in->bad() || input.error() != 0))
        error = "cannot read the script " + name + ": " +
                std::strerror(input.error() != 0 ? input.error() : EIO);
    return error;
}

}  // namespace qm
