#pragma once

#include <string>
#include <vector>

namespace qm {

// The player's own settings (the sound switch) in a small text file beside the save, one
// "key=value" a line. They are not part of the run, so they stay out of the game's store.
// Lines it does not know are kept as they are when it writes the file again.
class Settings {
  public:
    // The settings file that goes with a save file; "" for a store that keeps nothing.
    static std::string pathBeside(const std::string& savePath);

    explicit Settings(std::string path = "") : path_(std::move(path)) {}

    // A settings file larger than this is not read at all.
    static constexpr long kMostBytes = 64 * 1024;

    // Reads the file; a missing file is no error. Returns "" or what was wrong (then the
    // settings keep their defaults and the file is left as it is, unwritten).
    std::string load();
    // Writes the file whole through a temporary, so a crash never leaves half a file.
    // Returns "" or why it could not.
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
