/*
 * Helpers for tests that start the game as a separate process: one runs it through the shell and
 * collects exit code and output, the other owns a temporary folder. Folder names join the process
 * id and a counter, so parallel test processes and repeated calls stay apart.
 */
#pragma once

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qm::testing {

// code stays -1 unless the shell exited normally.
struct Ran {
    int code = -1;
    std::string out, err;
};

// A file that cannot be opened gives an empty string, not an error.
inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the game binary with the arguments (already quoted for the shell); `prefix` goes
// before the binary on the shell's line (variables, a wrapper such as timeout).
inline Ran runGame(const std::string& args, const std::string& stdinText = "",
                   const std::string& prefix = "") {
    namespace fs = std::filesystem;
    static int serial = 0;
    fs::path dir = fs::temp_directory_path() /
                   ("qm-run-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    fs::create_directories(dir);
    std::string cmd = prefix + (prefix.empty() ? "" : " ") + QM_BINARY + " " + args;
    // The temporary stream closes at the end of its statement, so the input is on disk before the
    // command starts. Without text, the game inherits the test's own stdin.
    if (!stdinText.empty()) {
        std::ofstream(dir / "in") << stdinText;
        cmd += " < '" + (dir / "in").string() + "'";
    }
    cmd += " > '" + (dir / "out").string() + "' 2> '" + (dir / "err").string() + "'";
    int status = std::system(cmd.c_str());
    Ran r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(dir / "out");
    r.err = readFile(dir / "err");
    fs::remove_all(dir);
    return r;
}

// A fresh folder for one test's save files.
class TempDir {
  public:
    TempDir() {
        static int serial = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("qm-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
        // Clears leftovers from an earlier process that had the same id.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace qm::testing
