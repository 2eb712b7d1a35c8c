#pragma once

#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "ads/AdTexts.h"

namespace qm {

// The game's registration with the ad network, and the sample controller's, read at start:
// built-in defaults, then the settings file $XDG_CONFIG_HOME/quellmark/ads.conf (default
// ~/.config/quellmark/ads.conf), then the QUELLMARK_AD_* environment variables. A setting
// that does not fit is reported and the one before it kept. No report ever repeats a value,
// as two of them are credentials.
struct AdSettings {
    AdRegistration game;
    AdRegistration sample;
    std::vector<std::string> problems;

    using Env = std::function<const char*(const char*)>;
    // A settings file larger than this is not read at all.
    static constexpr size_t kMostBytes = 64 * 1024;
    static AdSettings defaults();
    static std::string path(const Env& env);
    // Reads the file (a missing one is fine), then the environment.
    static AdSettings load(const Env& env);
    // "name = value" lines; '#' starts a comment.
    void read(std::istream& in, const std::string& source);
    void readEnvironment(const Env& env);
    // Hands the values to the two controllers.
    void apply() const;
};

}  // namespace qm
