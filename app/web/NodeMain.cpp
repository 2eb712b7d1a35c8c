// The game headless under node: the same --headless and --script runs as the native binary,
// printing the same dumps, so both targets can be compared line for line. Saves are kept in
// memory only; the page keeps its save in the browser.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "run/AutoPlayer.h"
#include "run/Headless.h"
#include "run/Session.h"

namespace {

constexpr int kBadUsage = 2;

constexpr const char* kUsage =
    "usage: quellmark_node.js --headless --seconds N [--seed N] [--autoplay]\n"
    "       quellmark_node.js --script FILE|- [--seed N]\n"
    "Both take --store :memory: (the only store under node).\n";

int fail(const std::string& message) {
    std::cerr << "quellmark: " << message << "\n";
    return kBadUsage;
}

// The optionals tell a flag not given from its value: 0 seconds is valid, missing seconds are
// refused with --headless, and a missing seed becomes 1.
struct Options {
    bool headless = false;
    bool autoplay = false;
    std::optional<double> seconds;
    std::optional<uint32_t> seed;
    std::string script;
};

// The whole text must be a number: "5s" stops at the s and is refused. "inf" and "nan" do parse,
// so the finite check turns them away, and empty text needs its own test because its end is
// already the terminator.
bool parseSeconds(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(out) && out >= 0.0;
}

// Ten digits are enough for 4294967295, the largest seed, and keep std::stoull from overflowing;
// 4294967296 gets past the length test and is refused by the comparison.
bool parseSeed(const std::string& text, uint32_t& out) {
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned long long v = std::stoull(text);
    if (v > UINT32_MAX) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// Returns "" or why the command line is refused.
std::string parse(const std::vector<std::string>& args, Options& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves the loop index past it, whatever it looks like: in
        // "--seconds --autoplay" the second word is read as the number and refused.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--seconds") {
            double s = 0;
            if (!value(v) || !parseSeconds(v, s)) return "--seconds needs a number of 0 or more";
            o.seconds = s;
        } else if (a == "--seed") {
            uint32_t s = 0;
            if (!value(v) || !parseSeed(v, s)) return "--seed needs a whole number";
            o.seed = s;
        } else if (a == "--script") {
            if (!value(o.script) || o.script.empty()) return "--script needs a file or -";
        } else if (a == "--store") {
            if (!value(v) || v != ":memory:")
                return "--store takes only :memory: here; the page keeps its save in the browser";
        } else {
            return "unknown flag " + a;
        }
    }
    // Combinations are checked after the loop, so the order of the flags does not matter. Passing
    // these checks also guarantees that seconds is set for a headless run, which main() relies on
    // when it dereferences it.
    if (o.headless && !o.script.empty()) return "--headless and --script exclude each other";
    if (!o.headless && o.script.empty()) return "give --headless --seconds N or --script FILE";
    if (o.headless && !o.seconds) return "--headless needs --seconds N";
    if (!o.script.empty() && (o.seconds || o.autoplay))
        return "--script runs on its own; it takes no --seconds or --autoplay";
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help and version are recognised only as the sole argument; beside others they reach parse()
    // and are refused as unknown flags.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "quellmark " << QM_VERSION << "\n";
        return 0;
    }
    Options o;
    if (std::string why = parse(args, o); !why.empty()) return fail(why + " (see --help)");

    // Declared before the session built on it, so it is destroyed after it.
    qm::MemoryStore store;
    qm::Session session(store, o.seed.value_or(1));
    // Errors go to stderr, keeping them out of the dumps on stdout.
    session.log().setSink([](const qm::Log::Line& line) {
        if (line.level == qm::Log::Level::Error) std::cerr << "quellmark: " << line.text << "\n";
    });
    if (o.headless) {
        qm::AutoPlayer player(session, o.seed.value_or(1));
        // The player is attached before the save is loaded, and the session is ended before the
        // dump is printed, so the dump shows the state after the end.
        if (o.autoplay) player.attach();
        session.load();
        qm::playSeconds(session, *o.seconds);
        session.end();
        qm::printDump(session, std::cout);
        return 0;
    }
    std::string error = qm::playScript(o.script, session, std::cout);
    // The session is ended even when the script failed; only then does the error become exit code
    // 2.
    session.end();
    if (!error.empty()) return fail(error);
    return 0;
}
