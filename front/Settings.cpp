#include "front/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/Xdg.h"

namespace qm {

namespace {

constexpr const char* kSoundKey = "sound";

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The whole text to a new file, on the disk before this returns.
std::string writeSynced(const std::string& path, const std::string& text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string why = "cannot write " + path + ": " + std::strerror(errno);
            ::close(fd);
            return why;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        std::string why = "cannot write " + path + " to the disk: " + std::strerror(errno);
        ::close(fd);
        return why;
    }
    if (::close(fd) != 0) return "cannot write " + path + ": " + std::strerror(errno);
    return "";
}

void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Settings::Moved Settings::moveIn(const std::string& from, const std::string& to) {
    Moved result;
    result.path = to;
    if (from.empty() || to.empty() || from == to || exists(to) || !exists(from)) return result;
    auto keepOld = [&](const std::string& why) {
        result.path = from;
        result.problem = "the settings stay in " + from + ": " + why;
        return result;
    };
    if (std::string why = unreadable(from); !why.empty()) return keepOld(why);
    std::ifstream in(from, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in || in.bad()) return keepOld("it could not be read");
    if (std::string why = xdg::makePrivateFolders(folderOf(to)); !why.empty()) return keepOld(why);
    const std::string temporary = to + ".tmp";
    if (std::string why = writeSynced(temporary, text.str()); !why.empty()) {
        std::remove(temporary.c_str());
        return keepOld(why);
    }
    if (std::rename(temporary.c_str(), to.c_str()) != 0) {
        std::string why = "cannot create " + to + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return keepOld(why);
    }
    syncFolder(folderOf(to));
    // The copy is on the disk; a failure from here on leaves two equal files, the new one used.
    if (std::remove(from.c_str()) != 0)
        result.problem = "the settings were copied to " + to + " but " + from +
                         " could not be removed: " + std::strerror(errno);
    result.moved = true;
    return result;
}

std::string Settings::pathBeside(const std::string& savePath) {
    if (savePath.empty() || savePath == ":memory:") return "";
    size_t slash = savePath.find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : savePath.substr(0, slash + 1);
    return folder + "settings.ini";
}

// Only a regular file of a settings file's size: a FIFO in its place must not hold the start,
// nor a device fill the memory. "" when it may be read, else why not.
std::string Settings::unreadable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (st.st_size > kMostBytes)
        return "it is larger than " + std::to_string(kMostBytes / 1024) + " KB";
    return "";
}

std::string Settings::load() {
    otherLines_.clear();
    damaged_ = false;
    if (path_.empty()) return "";
    if (std::string why = unreadable(path_); !why.empty()) {
        damaged_ = true;  // left as it is
        return path_ + " is not read: " + why + "; the file is left as it is";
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
    if (std::string why = xdg::makePrivateFolders(folderOf(path_)); !why.empty()) return why;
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
