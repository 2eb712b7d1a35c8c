#pragma once

#include <string>
#include <vector>

#include "render/Look.h"
#include "render/Texts.h"

namespace qm {

// How large the screen sets its texts and controls.
enum class TextSize { Normal, Large, Larger };

// The player's own settings (sound, language, notation, text size, volumes, colour-safe) in a
// small text file, one "key=value" a line, in the config folder
// ($XDG_CONFIG_HOME/quellmark/settings.ini). They are not part of the run, so they stay out of
// the game's store. Lines it does not know are kept as they are when it writes the file again.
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

    // Reads the file; a missing file is no error. Returns "" or what was wrong: a file that
    // does not read is moved aside as it is (settings.ini.damaged-YYYYMMDD-HHMMSS), the
    // defaults hold and are written in its place. One it cannot move, and what is no settings
    // file at all (unreadable), is left alone, unwritten.
    std::string load();
    // Writes the file whole through a temporary, so a crash never leaves half a file; a
    // missing folder is made (private to the player). Returns "" or why it could not.
    std::string save() const;
    // Where the last load() put a damaged file ("" when it put none).
    const std::string& keptAside() const { return keptAside_; }

    bool soundOn() const { return soundOn_; }
    void setSoundOn(bool on) { soundOn_ = on; }
    // A language code of the text table ("zh", "en").
    const std::string& language() const { return language_; }
    void setLanguage(std::string code) { language_ = std::move(code); }
    Notation notation() const { return notation_; }
    void setNotation(Notation n) { notation_ = n; }
    TextSize textSize() const { return textSize_; }
    void setTextSize(TextSize s) { textSize_ = s; }
    // Volumes in percent, 0 to 100.
    int musicVolume() const { return music_; }
    void setMusicVolume(int percent);
    int effectsVolume() const { return effects_; }
    void setEffectsVolume(int percent);
    bool colourSafe() const { return colourSafe_; }
    void setColourSafe(bool on) { colourSafe_ = on; }

    const std::string& path() const { return path_; }

    // A quiet loop under the game, not a silent one: what a new player hears.
    static constexpr int kDefaultMusic = 40;

  private:
    void reset();

    std::string path_;
    bool soundOn_ = true;
    std::string language_ = "zh";
    Notation notation_ = Notation::Full;
    TextSize textSize_ = TextSize::Normal;
    int music_ = kDefaultMusic;
    int effects_ = 100;
    bool colourSafe_ = false;
    bool stuck_ = false;  // damaged and could not be moved aside: left as it is
    std::string keptAside_;
    std::vector<std::string> otherLines_;
};

// What the settings ask of the screen: the renderer's look and the layout's text scale.
Look lookOf(const Settings& settings);
float textScaleOf(TextSize size);

}  // namespace qm
