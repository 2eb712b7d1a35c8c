/*
 * Reads and writes the player's settings as key=value lines and turns them into what drawing
 * needs. load() starts from the defaults and takes the file line by line; the first fault sets the
 * whole file aside under a new name and save() writes a fresh one. Where the file can be neither
 * read nor moved, a flag makes save() refuse, so the player's text is not overwritten. Lines that
 * are comments or unknown keys are carried from load() to save(). moveIn() brings a file from an
 * old place to a new one and removes the old after the copy is synced.
 */
#include "front/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/Xdg.h"

namespace qm {

namespace {

constexpr const char* kSound = "sound";
constexpr const char* kLanguage = "language";
constexpr const char* kNotation = "notation";
constexpr const char* kTextSize = "text-size";
constexpr const char* kMusic = "music";
constexpr const char* kEffects = "effects";
constexpr const char* kColourSafe = "colour-safe";

// The order must match the enums Notation and TextSize: load() casts an index here to the enum and
// save() uses the enum as the index.
const char* const kNotations[] = {"full", "short", "scientific"};
const char* const kTextSizes[] = {"normal", "large", "larger"};

// The carriage return counts as space, so a file with Windows line ends reads the same.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Text, not the bytes of something else: no control characters, whole UTF-8 sequences.
bool readable(const std::string& line) {
    for (size_t i = 0; i < line.size();) {
        auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 && c != '\t' && c != '\r') return false;
        // The lead byte gives the length: 0xE5 shifted right by 4 is 14, so three bytes. A
        // continuation byte in lead position matches none of the cases and gives 0, which is
        // refused.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > line.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

// "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".", so the result can be opened as a
// folder.
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// lstat() looks at the name itself, so a link that points nowhere counts as existing and is not
// taken for a free name.
bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The whole text to a new file, on the disk before this returns.
std::string writeSynced(const std::string& path, const std::string& text) {
    // Truncates, so what an interrupted earlier run left under this name does not mix with the new
    // text.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The message is built before close(), which could change errno.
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

// A rename is an entry in the folder, so the folder needs its own sync to keep it through a power
// cut. A failure is not reported.
void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string localStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

template <size_t N>
int indexOf(const char* const (&names)[N], const std::string& v) {
    for (size_t i = 0; i < N; ++i)
        if (v == names[i]) return static_cast<int>(i);
    return -1;
}

// Digits alone, three at most, so stoi() can neither throw nor overflow: "7" gives 7, "100" gives
// 100, while "101", "-5" and "" give -1.
int percent(const std::string& v) {
    if (v.empty() || v.size() > 3 || v.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    int p = std::stoi(v);
    return p <= 100 ? p : -1;
}

}  // namespace

// A language the game's texts do not know has a negative index; it becomes 0, the first one.
Look lookOf(const Settings& s) {
    Look look;
    look.language = std::max(0, Texts::game().languageOf(s.language()));
    look.notation = s.notation();
    look.colourSafe = s.colourSafe();
    return look;
}

float textScaleOf(TextSize size) {
    switch (size) {
        case TextSize::Large:
            return 1.15f;
        case TextSize::Larger:
            return 1.3f;
        case TextSize::Normal:
            break;
    }
    return 1.0f;
}

// "saves/a.db" gives "saves/settings.ini" and "a.db" gives "settings.ini". No save path or an
// in-memory one gives "", with which load() keeps the defaults and save() writes nothing.
std::string Settings::pathBeside(const std::string& savePath) {
    if (savePath.empty() || savePath == ":memory:") return "";
    size_t slash = savePath.find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : savePath.substr(0, slash + 1);
    return folder + "settings.ini";
}

// Copies the old file to the new place, then removes the old. The path in the result is the file
// to use from now on: `to`, unless the copy failed, when it goes back to `from` with the reason in
// problem.
Settings::Moved Settings::moveIn(const std::string& from, const std::string& to) {
    Moved result;
    result.path = to;
    // A file already at the new place wins and is not overwritten, even if the old one is there
    // too.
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
    // Written and synced under another name first, so `to` appears whole or not at all.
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
    // Must come before the old file is removed: otherwise a power cut could lose the new name
    // after the old one is gone.
    syncFolder(folderOf(to));
    // The copy is on the disk; a failure from here on leaves two equal files, the new one used.
    if (std::remove(from.c_str()) != 0)
        result.problem = "the settings were copied to " + to + " but " + from +
                         " could not be removed: " + std::strerror(errno);
    result.moved = true;
    return result;
}

void Settings::setMusicVolume(int p) {
    music_ = std::clamp(p, 0, 100);
}

void Settings::setEffectsVolume(int p) {
    effects_ = std::clamp(p, 0, 100);
}

// Builds a new object with the same path, so the carried lines and the marks set by load() go too.
// That is why load() sets stuck_ and keptAside_ after calling this, not before.
void Settings::reset() {
    *this = Settings(path_);
}

// Only a regular file of a settings file's size: a FIFO in its place must not hold the start,
// nor a device fill the memory. "" when it may be read, else why not.
std::string Settings::unreadable(const std::string& path) {
    struct stat st {};
    // A file that cannot be found gives no complaint here; the open that follows in load() or
    // moveIn() deals with it.
    if (::stat(path.c_str(), &st) != 0) return "";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (st.st_size > kMostBytes)
        return "it is larger than " + std::to_string(kMostBytes / 1024) + " KB";
    return "";
}

std::string Settings::load() {
    reset();
    if (path_.empty()) return "";
    if (std::string why = unreadable(path_); !why.empty()) {
        stuck_ = true;  // left as it is
        return path_ + " is not read: " + why + "; the file is left as it is";
    }
    std::ifstream in(path_, std::ios::binary);
    if (!in) return "";  // none yet: the defaults hold
    std::string line, fault;
    int number = 0;
    // Stops at the first fault. A key given twice takes the later value, and save() then writes it
    // once.
    while (fault.empty() && std::getline(in, line)) {
        ++number;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (!readable(line)) {
            fault = where + "this is not text";
            break;
        }
        std::string t = trim(line);
        if (t.empty() || t[0] == '#') {
            // Kept as read, untrimmed. save() puts these lines ahead of the settings, so a comment
            // between two settings moves to the top of the file.
            otherLines_.push_back(line);
            continue;
        }
        size_t eq = t.find('=');
        if (eq == std::string::npos) {
            fault = where + "\"" + t.substr(0, 40) + "\" is not key=value";
            break;
        }
        // Splits at the first equals sign, so "a=b=c" is key "a" with value "b=c".
        const std::string key = trim(t.substr(0, eq)), v = trim(t.substr(eq + 1));
        auto bad = [&](const std::string& expects) {
            fault = where + key + " is " + expects + ", not \"" + v.substr(0, 40) + "\"";
        };
        if (key == kSound || key == kColourSafe) {
            if (v != "on" && v != "off") bad("\"on\" or \"off\"");
            (key == kSound ? soundOn_ : colourSafe_) = v == "on";
        } else if (key == kLanguage) {
            if (Texts::game().languageOf(v) < 0) {
                std::string codes;
                for (const std::string& c : Texts::game().codes())
                    codes += (codes.empty() ? "\"" : " or \"") + c + "\"";
                bad(codes);
            }
            language_ = v;
        } else if (key == kNotation) {
            int i = indexOf(kNotations, v);
            if (i < 0) bad("\"full\", \"short\" or \"scientific\"");
            // The -1 of an unknown name is lifted to 0, so the cast yields a real enum value until
            // the reset.
            notation_ = static_cast<Notation>(std::max(0, i));
        } else if (key == kTextSize) {
            int i = indexOf(kTextSizes, v);
            if (i < 0) bad("\"normal\", \"large\" or \"larger\"");
            textSize_ = static_cast<TextSize>(std::max(0, i));
        } else if (key == kMusic || key == kEffects) {
            int p = percent(v);
            if (p < 0) bad("a percentage from 0 to 100");
            (key == kMusic ? music_ : effects_) = std::max(0, p);
        } else {
            // A key this code does not know is no fault: the line is written back by save().
            otherLines_.push_back(line);
        }
    }
    if (fault.empty()) return "";
    in.close();
    // Nothing the player wrote is lost: the file goes aside whole, and the game goes on with
    // the defaults in a new one.
    reset();
    std::string message = path_ + " " + fault;
    const std::string base = path_ + ".damaged-" + localStamp();
    std::string target = base;
    // Two damaged files in one second would share a name, and rename() would replace the first.
    // The second gets "-2", the next "-3".
    for (int n = 2; exists(target); ++n) target = base + "-" + std::to_string(n);
    if (std::rename(path_.c_str(), target.c_str()) != 0) {
        // Set after the reset above, which would have cleared it; from here save() refuses to
        // write.
        stuck_ = true;
        return message + "; the defaults hold and the file is left as it is";
    }
    keptAside_ = target;
    message += "; it is kept as " + target + " and the settings are back to their defaults";
    // Puts a file of defaults where the damaged one was. A failure is added to the message, and
    // the defaults still hold in memory.
    if (std::string why = save(); !why.empty()) message += " (" + why + ")";
    return message;
}

std::string Settings::save() const {
    if (path_.empty()) return "";
    // A file we could neither read nor move aside is the player's to mend; writing over it
    // would lose it.
    if (stuck_) return path_ + " was not written: it could not be read";
    if (std::string why = xdg::makePrivateFolders(folderOf(path_)); !why.empty()) return why;
    std::ostringstream text;
    for (const std::string& line : otherLines_) text << line << "\n";
    text << kSound << "=" << (soundOn_ ? "on" : "off") << "\n";
    text << kLanguage << "=" << language_ << "\n";
    text << kNotation << "=" << kNotations[static_cast<int>(notation_)] << "\n";
    text << kTextSize << "=" << kTextSizes[static_cast<int>(textSize_)] << "\n";
    text << kMusic << "=" << music_ << "\n";
    text << kEffects << "=" << effects_ << "\n";
    text << kColourSafe << "=" << (colourSafe_ ? "on" : "off") << "\n";
    // The text goes to a neighbour file and is renamed over the old one, so a failed write leaves
    // the old settings in place.
    std::string temporary = path_ + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        if (!out) return "cannot write " + temporary;
        out << text.str();
        // The stream buffers, so a full disk may show up just at the flush; checking before it
        // would miss that. The block closes the file before the rename.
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
