#pragma once

#include <string>
#include <vector>

namespace qm {

// The player's own settings (the sound switch) in a small text file, one "key=value" a line,
// in the config folder ($XDG_CONFIG_HOME/quellmark/settings.ini). They are not part of the
// run, so they stay out of the game's store. Lines it does not know are kept as they are when
// it writes the file again.
class Settings {
  public:
    // Where older versions kept the file: beside the save file. "" for a store that keeps
    // nothing.
    static std::string pathBeside(const std::string& savePath);

    // Brings a file from where older versions kept it to its place now, when only the old one
    // exists: copied, synced to disk, and only then the old one removed. When that fails the
    // old file is left as it was and stays the one to use.
    struct Moved {
        std::string path;     // the file to use from now on
        std::string problem;  // why the old file is still the one in use, or ""
        bool moved = false;
    };
    static Moved moveIn(const std::string& from, const std::string& to);

    explicit Settings(std::string path = "") : path_(std::move(path)) {}

    // A settings file larger than this is not read at all.
    static constexpr long kMostBytes = 64 * 1024;
    // "" when the file at path may be read (or is missing), else why not: a FIFO, a device,
    // a file past kMostBytes.
    static std::string unreadable(const std::string& path);

    // Reads the file; a missing file is no error. Returns "" or what was wrong (then the
    // settings keep their defaults and the file is left as it is, unwritten).
    std::string load();
    // Writes the file whole through a temporary, so a crash never leaves half a file; a
    // missing folder is made (private to the player). Returns "" or why it could not.
    std::string save() const;

    bool soundOn() const { return soundOn_; }
    void setSoundOn(bool on) { soundOn_ = on; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    bool soundOn_ = true;
    bool damaged_ = false;
    std::vector<std::string> otherLines_;
};

}  // namespace qm
