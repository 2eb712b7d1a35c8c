/*
 * Builds the two ad registrations in layers and hands them to the controllers. One table,
 * kSettings, ties each setting name to a field and to one of the two registrations; the file
 * reader and the environment reader both look there and both store through assign, so a value
 * meets the same checks from either source. Misfits are collected in problems instead of stopping
 * the start, and nothing reaches a controller until apply is called after load.
 */
#include "app/AdSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "ads/Guanggao.h"
#include "ads/Shipin.h"
#include "platform/Log.h"
#include "platform/Xdg.h"

namespace qm {

namespace {

// Carriage returns go too, so a file with CRLF line ends reads like one with plain LF; an
// all-blank text gives "".
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// A line break or an escape in a name would reach the network's requests and every log.
bool hasControl(const std::string& s) {
    // The unsigned char matters: as signed values the bytes of a UTF-8 name would be negative,
    // fall under 0x20 and be refused.
    return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

bool lettersAndDigits(const std::string& s, size_t length) {
    return s.size() == length &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

enum class Field { MediaId, MediaName, MediaKey, Channel, ClientId, RewardName };

struct Setting {
    const char* name;  // in the file
    const char* env;   // or nullptr
    bool sample;
    Field field;
};

// Rows with no variable can be set from the file only. A new Field also needs a case in assign.
const Setting kSettings[] = {
    {"media_id", "QUELLMARK_AD_MEDIA_ID", false, Field::MediaId},
    {"media_name", "QUELLMARK_AD_MEDIA_NAME", false, Field::MediaName},
    {"media_key", "QUELLMARK_AD_MEDIA_KEY", false, Field::MediaKey},
    {"channel", "QUELLMARK_AD_CHANNEL", false, Field::Channel},
    {"client_id", "QUELLMARK_AD_CLIENT_ID", false, Field::ClientId},
    {"sample_media_id", nullptr, true, Field::MediaId},
    {"sample_media_name", nullptr, true, Field::MediaName},
    {"sample_media_key", nullptr, true, Field::MediaKey},
    {"sample_client_id", nullptr, true, Field::ClientId},
    {"sample_reward_name", nullptr, true, Field::RewardName},
};

// Sets the field, or says what the value should have been (never what it was).
std::string assign(AdRegistration& r, Field field, const std::string& value) {
    switch (field) {
        case Field::MediaId: {
            // At most 18 digits keeps std::stoll from overflowing, as a 64-bit integer holds every
            // 18-digit number; "000" passes here and is refused by the test for <= 0.
            bool digits = !value.empty() && value.size() <= 18 &&
                          std::all_of(value.begin(), value.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
            if (!digits || std::stoll(value) <= 0) return "expects a positive whole number";
            r.mediaId = std::stoll(value);
            return "";
        }
        case Field::MediaName:
        case Field::RewardName:
        case Field::Channel:
            if (value.empty() || value.size() > 64 || hasControl(value))
                return "expects a text of 1 to 64 characters, none of them a control character";
            (field == Field::MediaName ? r.mediaName
             : field == Field::Channel ? r.channel
                                       : r.rewardName) = value;
            return "";
        case Field::MediaKey:
            if (!lettersAndDigits(value, 64)) return "must be 64 letters and digits";
            r.mediaKey = value;
            return "";
        case Field::ClientId:
            if (!lettersAndDigits(value, 18)) return "must be 18 letters and digits";
            r.clientId = value;
            return "";
    }
    return "";
}

}  // namespace

AdSettings AdSettings::defaults() {
    AdSettings s;
    s.game = Guanggao::defaultRegistration();
    s.sample = Shipin::defaultRegistration();
    return s;
}

std::string AdSettings::path(const Env& env) {
    return xdg::configHome(env) + "/quellmark/ads.conf";
}

AdSettings AdSettings::load(const Env& env) {
    AdSettings s = defaults();
    const std::string file = path(env);
    // Only a regular file of a settings file's size: a device or a FIFO in its place must
    // neither fill the memory nor hold the start.
    struct stat st;
    if (::stat(file.c_str(), &st) == 0) {
        std::string text;
        std::string why;
        // O_NONBLOCK also covers a FIFO put there after the stat: opening it would otherwise wait
        // for a writer.
        int fd = S_ISREG(st.st_mode) ? ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
        if (!S_ISREG(st.st_mode)) {
            why = "it is not a regular file";
        } else if (fd < 0) {
            why = std::strerror(errno);
        } else {
            // One byte over the limit, so that a file of exactly 65536 bytes passes and a larger
            // one shows itself by filling 65537.
            text.resize(kMostBytes + 1);
            size_t got = 0;
            for (ssize_t n; got < text.size(); got += static_cast<size_t>(n)) {
                n = ::read(fd, &text[got], text.size() - got);
                if (n < 0 && errno == EINTR) {
                    // The loop's step still adds n, so the -1 of an interrupted read must become 0
                    // before the retry.
                    n = 0;
                    continue;
                }
                if (n < 0) why = std::strerror(errno);
                // End of file or an error leaves without the step, so a -1 is never added to got.
                if (n <= 0) break;
            }
            text.resize(got);
            if (got > kMostBytes)
                why = "it is larger than " + std::to_string(kMostBytes / 1024) + " KB";
        }
        if (fd >= 0) ::close(fd);
        // All or nothing: when a read fails midway, the part already read is not used either.
        if (why.empty()) {
            std::istringstream in(text);
            s.read(in, file);
        } else {
            s.problems.push_back("cannot read the ad settings " + file + ": " + why +
                                 "; the defaults are kept");
        }
    } else if (errno != ENOENT) {
        s.problems.push_back("cannot read the ad settings " + file + ": " + std::strerror(errno));
    }
    // Last, so that a fitting variable wins over the file.
    s.readEnvironment(env);
    return s;
}

void AdSettings::read(std::istream& in, const std::string& source) {
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // The cut is at the first '#' wherever it stands, so no value can hold one.
        std::string text = trim(line.substr(0, line.find('#')));
        if (text.empty()) continue;
        std::string where = source + " line " + std::to_string(number) + ": ";
        // Only the first '=' splits: "channel = a=b" gives the value "a=b".
        size_t eq = text.find('=');
        if (eq == std::string::npos) {
            problems.push_back(where + "expects NAME = VALUE");
            continue;
        }
        std::string name = trim(text.substr(0, eq));
        std::string value = trim(text.substr(eq + 1));
        const Setting* setting = nullptr;
        for (const Setting& s : kSettings)
            if (name == s.name) setting = &s;
        if (!setting) {
            problems.push_back(where + "unknown setting \"" + excerpt(name) + "\"");
            continue;
        }
        // Of two lines for one setting the later wins if it fits; otherwise the earlier stays.
        std::string why = assign(setting->sample ? sample : game, setting->field, value);
        if (!why.empty()) problems.push_back(where + name + " " + why);
    }
}

void AdSettings::readEnvironment(const Env& env) {
    for (const Setting& s : kSettings) {
        if (!s.env) continue;
        const char* value = env(s.env);
        // A variable set to nothing is not skipped: assign refuses the empty text, so it is
        // reported and the value before it stays.
        if (!value) continue;
        std::string why = assign(s.sample ? sample : game, s.field, trim(value));
        if (!why.empty()) problems.push_back(std::string(s.env) + " " + why);
    }
}

void AdSettings::apply() const {
    Guanggao::registration() = game;
    Shipin::registration() = sample;
}

}  // namespace qm
