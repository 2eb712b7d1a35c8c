/*
 * Plays a scenario script against one Session, turning each line into calls on it. run() hands the
 * lines to runLine(), which drops the comment, splits off the command word and returns an empty
 * string or a reason for refusal; the first reason ends the script. Seeding and store writes do
 * not load the scene, so a script can set them up ahead of the first command that does. After a
 * call or a press the session is settled, so a scene reload it asked for is done before the next
 * line runs.
 */
#include "run/ScriptDriver.h"

#include <cmath>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "game/GameActions.h"
#include "platform/ActionRegistry.h"
#include "platform/Log.h"
#include "platform/Ui.h"
#include "run/Session.h"
#include "run/Signals.h"

namespace qm {

namespace {

// Drops a comment: '#' at the start of the line or after a space (so "#55FF00" in an
// argument stays).
std::string stripComment(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

std::string trim(const std::string& s) {
    // Once one non-blank character is found, the search from the end must find one too, so only
    // this result needs the check.
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// "\n" in an argument is a line break, as the game's texts have them.
std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash before any other character, or at the very end, is kept as it is. There is
        // no escape for the backslash itself: two of them and an "n" give one backslash and a line
        // break.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Zero passes, so "frames 0" still loads the scene but plays nothing.
std::optional<long> count(const std::string& text) {
    auto v = ActionRegistry::parseInt(text);
    if (!v || *v < 0) return std::nullopt;
    return *v;
}

std::string inQuotes(const std::string& text) {
    return "\"" + excerpt(text) + "\"";
}

// As --seed takes it: a whole number from 0 to 4294967295.
std::optional<uint32_t> seedValue(const std::string& text) {
    // The largest seed has ten digits, so the length limit keeps stoull from overflowing, and the
    // digits-only test keeps out signs and anything it would throw on. 4294967296 gets through
    // here and is refused by the range test below.
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long long v = std::stoull(text);
    if (v > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint32_t>(v);
}

}  // namespace

// Unlike the load command, this leaves a scene that is already there alone, so progress made by
// earlier lines is kept.
void ScriptDriver::ensureLoaded() {
    if (!session_.loaded()) session_.load();
}

std::string ScriptDriver::runLine(const std::string& raw) {
    // A NUL would quietly cut a word short ("gu\0anka" reads as "gu").
    if (raw.find('\0') != std::string::npos) return "the line holds a NUL byte; a script is text";
    std::string line = trim(stripComment(raw));
    if (line.empty()) return "";
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    // Surplus words are refused just as missing ones are. The call command does without this check
    // because its argument may hold spaces.
    auto want = [&](size_t n, const char* usage) -> std::string {
        return args.size() == n ? "" : std::string("usage: ") + usage;
    };

    if (command == "seed") {
        if (auto e = want(1, "seed N"); !e.empty()) return e;
        auto v = seedValue(args[0]);
        if (!v) return "seed expects a whole number from 0 to 4294967295, not " + inQuotes(args[0]);
        session_.random().seed(*v);
        return "";
    }
    if (command == "store-int" || command == "store-float") {
        bool isInt = command == "store-int";
        if (auto e = want(2, isInt ? "store-int KEY VALUE" : "store-float KEY VALUE"); !e.empty())
            return e;
        if (isInt) {
            auto v = ActionRegistry::parseInt(args[1]);
            if (!v) return "store-int expects a 32-bit whole number, not " + inQuotes(args[1]);
            session_.store().setInt(args[0], *v);
        } else {
            auto v = ActionRegistry::parseFloat(args[1]);
            if (!v) return "store-float expects a number, not " + inQuotes(args[1]);
            session_.store().setFloat(args[0], *v);
        }
        return "";
    }
    if (command == "load") {
        if (auto e = want(0, "load"); !e.empty()) return e;
        session_.load();
        return "";
    }
    if (command == "call") {
        if (args.empty()) return "usage: call Class.Method [ARG]";
        std::string name = args[0];
        std::optional<std::string> arg;
        // The argument is cut from the line, not rebuilt from the words, so spaces inside it
        // survive. The search starts behind the command, or an operation named "all" would be
        // found inside "call". In "call A.B  x  y" the name is found at 5, the cut is at 8 and the
        // argument is "x  y".
        size_t at = line.find(name, command.size()) + name.size();
        std::string rest = trim(line.substr(at));
        // With nothing after the name, arg stays unset rather than becoming an empty string.
        // Unescaping comes after trimming, so a line break written at either end of the argument
        // is kept.
        if (!rest.empty()) arg = unescape(rest);
        if (!gameActions().has(name)) return "unknown operation " + inQuotes(name);
        ensureLoaded();
        std::string error = gameActions().call(name, arg);
        if (!error.empty()) return name + ": " + excerpt(error);
        session_.settle();
        return "";
    }
    if (command == "press") {
        if (auto e = want(1, "press NAME"); !e.empty()) return e;
        ensureLoaded();
        Scene& scene = *session_.engine().scene();
        // Several objects may share the name: the first pressable button is clicked, and if there
        // is none, the reason of the last button tried is returned. Objects without a Button leave
        // this text unchanged.
        std::string why = "there is no button named " + inQuotes(args[0]);
        for (GameObject* o : scene.findAllIncludingHidden(args[0])) {
            auto* button = o->getComponent<Button>();
            if (!button) continue;
            std::string reason = ui::whyNotPressable(scene, *button);
            if (reason.empty()) {
                // The click may lead to a scene reload, so neither the list being walked nor the
                // scene reference may be used after it; hence the return straight away.
                button->click();
                session_.settle();
                return "";
            }
            why = "cannot press " + inQuotes(args[0]) + ": " + reason;
        }
        return why;
    }
    if (command == "frames") {
        if (auto e = want(1, "frames N"); !e.empty()) return e;
        auto n = count(args[0]);
        if (!n) return "frames expects a whole number of frames, not " + inQuotes(args[0]);
        ensureLoaded();
        playFrames(*n);
        return "";
    }
    if (command == "run") {
        if (auto e = want(1, "run SECONDS"); !e.empty()) return e;
        auto s = ActionRegistry::parseFloat(args[0]);
        if (!s || *s < 0 || *s > Session::kMaxSeconds)
            return "run expects seconds from 0 to 1e17, not " + inQuotes(args[0]);
        ensureLoaded();
        // Rounds to the nearest frame: 0.5 seconds are 30 frames, 0.01 seconds (0.6 of a frame)
        // are 1, and 0.008 seconds (0.48) are none. Cutting off instead could lose a frame when
        // the division lands just under a whole number.
        playFrames(std::llround(static_cast<double>(*s) / Session::kFrame));
        return "";
    }
    if (command == "dump") {
        if (auto e = want(0, "dump"); !e.empty()) return e;
        ensureLoaded();
        // An indent of -1 puts the whole dump on one line, so a reader can take one line per dump.
        // Invalid UTF-8 is replaced, where the default handler would throw.
        out_ << session_.dump().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
             << "\n";
        out_.flush();
        return "";
    }
    return "unknown command " + inQuotes(command);
}

void ScriptDriver::playFrames(long long count) {
    // One at a time, so a signal ends even a very long run within a frame.
    for (long long i = 0; i < count && !signals::stopRequested(); ++i) session_.frames(1);
}

std::string ScriptDriver::run(std::istream& in, const std::string& sourceName) {
    std::string line;
    // Blank and comment lines count too, so the number matches the script as an editor shows it. A
    // stop is not an error: the loop ends and the result is "".
    for (int number = 1; !signals::stopRequested() && std::getline(in, line); ++number) {
        std::string error = runLine(line);
        if (!error.empty()) return sourceName + ":" + std::to_string(number) + ": " + error;
    }
    return "";
}

}  // namespace qm
