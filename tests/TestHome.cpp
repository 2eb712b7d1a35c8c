// Every test process keeps its saves, settings and crash logs in folders of its own, and so
// does every game a test starts (it inherits them): no test reads or writes the player's own.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct TestHome {
    std::filesystem::path root;
    TestHome() {
        root = std::filesystem::temp_directory_path() / ("qm-home-" + std::to_string(getpid()));
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
            setenv(name, (root / name).c_str(), 1);
    }
    ~TestHome() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

const TestHome home;

}  // namespace
