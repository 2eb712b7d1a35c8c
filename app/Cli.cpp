#include "app/Cli.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/ScriptDriver.h"
#include "app/Session.h"
#include "app/Signals.h"
#include "platform/native/SqliteStore.h"

namespace qm {

namespace {

constexpr int kBadUsage = 2;

struct Options {
    std::string store;
    bool headless = false;
    std::optional<double> seconds;
    std::optional<uint32_t> seed;
    std::string script;
    std::string screenshot;
    bool autoplay = false;
};

int fail(const std::string& message, int code = kBadUsage) {
    std::cerr << "quellmark: " << message << "\n";
    return code;
}

struct OpenedStore {
    std::unique_ptr<Store> store;
    SqliteStore* sqlite = nullptr;
    std::vector<std::string> notices;
};

// ":memory:" keeps nothing; anything else is a save file, refused when another process
// has it, and moved aside (and reported) when it is damaged.
std::optional<OpenedStore> openStore(const std::string& requested, int& exitCode) {
    OpenedStore opened;
    if (requested == ":memory:") {
        opened.store = std::make_unique<MemoryStore>();
        return opened;
    }
    std::string path = requested.empty() ? SqliteStore::defaultPath() : requested;
    SqliteStore::OpenResult result = SqliteStore::open(path);
    if (!result.store) {
        exitCode = fail(result.error, 1);
        return std::nullopt;
    }
    opened.sqlite = result.store.get();
    opened.store = std::move(result.store);
    opened.notices = std::move(result.notices);
    return opened;
}

void connectLog(Session& session, OpenedStore& opened) {
    session.log().setSink([](const Log::Line& line) {
        if (line.level == Log::Level::Error) std::cerr << "quellmark: " << line.text << "\n";
    });
    for (const std::string& notice : opened.notices) session.log().error(notice);
    if (opened.sqlite) {
        Engine* engine = &session.engine();
        opened.sqlite->setErrorSink([engine](const std::string& message) {
            engine->mainThread().post([engine, message] { engine->log().error(message); });
        });
    }
}

void printDump(Session& session) {
    std::cout << session.dump().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

int runHeadless(const Options& o, OpenedStore& opened) {
    Session session(*opened.store, o.seed.value_or(1));
    connectLog(session, opened);
    session.load();
    long frames = std::lround(*o.seconds / Session::kFrame);
    for (long i = 0; i < frames && !signals::stopRequested(); ++i) session.frames(1);
    session.end();
    printDump(session);
    return signals::stopRequested() ? 128 + signals::lastSignal() : 0;
}

int runScript(const Options& o, OpenedStore& opened) {
    std::ifstream file;
    std::istream* in = &std::cin;
    std::string name = "stdin";
    if (o.script != "-") {
        file.open(o.script);
        if (!file) return fail("cannot read the script " + o.script);
        in = &file;
        name = o.script;
    }
    Session session(*opened.store, o.seed.value_or(1));
    connectLog(session, opened);
    ScriptDriver driver(session, std::cout);
    std::string error = driver.run(*in, name);
    session.end();
    if (!error.empty()) return fail(error);
    return 0;
}

}  // namespace

int runCli(int argc, char** argv) {
    CLI::App app{"Quellmark: an idle tank-defence game.", "quellmark"};
    Options o;
    app.add_option("--store", o.store,
                   "Save file to use (default $XDG_DATA_HOME/quellmark/prefs.sqlite3, else "
                   "~/.local/share/quellmark/prefs.sqlite3); \":memory:\" keeps nothing");
    app.add_flag("--headless", o.headless, "Run without a window, then print the JSON report");
    app.add_option("--seconds", o.seconds, "Seconds of real time to simulate at 60 frames a second")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--seed", o.seed, "Seed of the random source (headless and scripts default to 1)");
    app.add_option("--script", o.script, "Run a scenario script headless; \"-\" reads stdin");
    app.add_option("--screenshot", o.screenshot, "Draw one frame after --seconds N to a PNG");
    app.add_flag("--autoplay", o.autoplay, "Let a simple player play the game");
    app.set_version_flag("--version", std::string("quellmark ") + QM_VERSION);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return fail(std::string(e.what()) + " (see --help)");
    }

    if (!o.screenshot.empty()) return fail("--screenshot is not available yet: it comes with the window");
    if (o.autoplay) return fail("--autoplay is not available yet: it comes with the window");
    if (!o.script.empty() && (o.headless || o.seconds))
        return fail("--script runs on its own; it takes no --headless or --seconds");
    if (o.headless && !o.seconds) return fail("--headless needs --seconds N");
    if (o.seconds && !o.headless) return fail("--seconds needs --headless");
    if (!o.headless && o.script.empty())
        return fail("the window is not available yet; use --headless --seconds N or --script FILE");

    signals::install();
    int exitCode = 0;
    std::optional<OpenedStore> opened = openStore(o.store, exitCode);
    if (!opened) return exitCode;
    return o.headless ? runHeadless(o, *opened) : runScript(o, *opened);
}

}  // namespace qm
