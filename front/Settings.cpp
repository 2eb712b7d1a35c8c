#include "front/Settings.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace qm {

namespace {

constexpr const char* kSoundKey = "sound";

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

}  // namespace

std::string Settings::pathBeside(const std::string& savePath) {
    if (savePath.empty() || savePath == ":memory:") return "";
    size_t slash = savePath.find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : savePath.substr(0, slash + 1);
    return folder + "settings.ini";
}

std::string Settings::load() {
    otherLines_.clear();
    damaged_ = false;
    if (path_.empty()) return "";
    // Only a regular file of a settings file's size: a FIFO in its place must not hold the
    // start, nor a device fill the memory. Either is left as it is.
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0) return "";  // none yet: the defaults hold
    if (!S_ISREG(st.st_mode) || st.st_size > kMostBytes) {
        damaged_ = true;
        return path_ + " is not read: " +
               (S_ISREG(st.st_mode)
                    ? "it is larger than " + std::to_string(kMostBytes / 1024) + " KB"
                    : std::string("it is not a regular file")) +
               "; the file is left as it is";
    }
    std::ifstream in(path_);
    if (!in) return "";  // none yet: the defaults hold
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string t = trim(line);
        size_t eq = t.find('=');
        if (eq != std::string::npos && trim(t.substr(0, eq)) == kSoundKey) {
            std::string v = trim(t.substr(eq + 1));
            if (v == "on" || v == "off") {
                soundOn_ = v == "on";
                continue;
            }
            damaged_ = true;
            soundOn_ = true;
            if (v.size() > 40) v = v.substr(0, 40) + "...";
            return path_ + " line " + std::to_string(number) +
                   ": sound is \"on\" or \"off\", not \"" + v + "\"; the file is left as it is";
        }
        otherLines_.push_back(line);
    }
    return "";
}

std::string Settings::save() const {
    if (path_.empty()) return "";
    // A file we could not read is the player's to mend; writing over it would lose it.
    if (damaged_) return path_ + " was not written: it could not be read";
    std::ostringstream text;
    for (const std::string& line : otherLines_) text << line << "\n";
    text << kSoundKey << "=" << (soundOn_ ? "on" : "off") << "\n";
    std::string temporary = path_ + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        if (!out) return "cannot write " + temporary;
        out << text.str();
        out.flush();
        if (!out) return "cannot write " + temporary;
    }
    if (std::rename(temporary.c_str(), path_.c_str()) != 0) {
        std::remove(temporary.c_str());
        return "cannot replace " + path_;
    }
    return "";
}

}  // namespace qm
