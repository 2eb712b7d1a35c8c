/*
 * Turns the command line into one run of the game and its exit code. runCli parses the flags,
 * refuses combinations that do not go together, sets up the log, the crash log and the ad
 * settings, opens the store and hands over to one of four run functions: window, headless, script
 * or screenshot. Each of these builds a Session on the store, ties the messages of both together
 * with StoreMessages, plays, and leaves through endSession, which saves. The save-code commands
 * return before any of that set-up.
 */
#include "app/Cli.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "app/About.h"
#include "app/AdSettings.h"
#include "app/CrashLog.h"
#include "app/LogOutput.h"
#include "app/SaveCommands.h"
#include "front/Presentation.h"
#include "front/Screenshot.h"
#include "front/Settings.h"
#include "front/Window.h"
#include "game/SampleSceneAds.h"
#include "platform/Xdg.h"
#include "platform/native/SqliteStore.h"
#include "render/Texts.h"
#include "run/AutoPlayer.h"
#include "run/Headless.h"
#include "run/ProgressReport.h"
#include "run/Session.h"
#include "run/Signals.h"

namespace qm {

namespace {

constexpr int kBadUsage = 2;

// Empty texts and unset optionals mean the flag was not given, which the checks in runCli rely on:
// --seconds 0 counts as given.
struct Options {
    std::string store;
    bool headless = false;
    std::optional<double> seconds;
    std::optional<uint32_t> seed;
    std::string script;
    std::string screenshot;
    std::string layout;
    int layoutWidth = 0, layoutHeight = 0;  // from layout
    bool autoplay = false;
    std::string report;
    bool windowed = false;
    bool fullscreen = false;
    bool adsTest = false;
    std::string size;
    // 0 leaves the choice to the mode; runScreenshot then takes 720x1280.
    int width = 0, height = 0;  // from size
    std::string exportSave, importSave;
    bool verbose = false;
    std::string logFile;
    std::string language;
};

// Where the session's log lines go (stderr, the --log file) as they are written.
LogOutput logOutput;

// "WxH" with both sides from 16 to 8192 pixels.
bool parseSize(const std::string& text, int& width, int& height) {
    // A second x ends up among the height's digits and is refused there, as in "720x1280x2".
    size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    // At most five digits keeps std::stoi in range; "99999" is converted and then refused for its
    // size.
    auto side = [](const std::string& digits, int& out) {
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        out = std::stoi(digits);
        return out >= 16 && out <= 8192;
    };
    return side(text.substr(0, x), width) && side(text.substr(x + 1), height);
}

// Returns the code it is given, so that a caller can report and return in one statement.
int fail(const std::string& message, int code = kBadUsage) {
    std::cerr << "quellmark: " << message << "\n";
    return code;
}

struct OpenedStore {
    std::unique_ptr<Store> store;
    // Points into store, which owns it; null when the store is a MemoryStore.
    SqliteStore* sqlite = nullptr;
    // Kept here because no session log exists yet; StoreMessages passes them on.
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
        // The flag itself was fine, so this is 1 and not kBadUsage.
        exitCode = fail(result.error, 1);
        return std::nullopt;
    }
    // Taken before the move below, which leaves result.store empty.
    opened.sqlite = result.store.get();
    opened.store = std::move(result.store);
    opened.notices = std::move(result.notices);
    return opened;
}

// The store's messages go to the session's log while the session lives. Declared after the
// session, it is gone before the session is: the store outlives both and must never reach a
// destroyed engine (its last words go to stderr instead).
class StoreMessages {
  public:
    StoreMessages(Session& session, OpenedStore& opened) : sqlite_(opened.sqlite) {
        // Attached before the notices are logged, so that they reach the outputs too.
        logOutput.attach(session.log());
        crash::watch(&session.log());
        for (const std::string& notice : opened.notices) session.log().error(notice);
        if (sqlite_) {
            Engine* engine = &session.engine();
            sqlite_->setErrorSink([engine](const std::string& message) {
                // Posted rather than logged here, so that the log is written from the engine's
                // main thread whichever thread reports; the message is captured by value because
                // the reference ends with the call.
                engine->mainThread().post([engine, message] { engine->log().error(message); });
            });
        }
    }
    ~StoreMessages() {
        // Both hold pointers into the session, so they are cleared while it still exists.
        crash::watch(nullptr);
        if (sqlite_) sqlite_->setErrorSink(nullptr);
    }
    // A copy's destructor would take the sink away while the first object still needs it.
    StoreMessages(const StoreMessages&) = delete;
    StoreMessages& operator=(const StoreMessages&) = delete;

  private:
    SqliteStore* sqlite_;
};

// The orderly end: saves, and says so when the save could not be made (a full disk, a
// read-only file, a lock held by another program), turning a clean exit code into 1.
int endSession(Session& session, int code) {
    const std::string problem = session.end();
    if (problem.empty()) return code;
    std::cerr << "quellmark: the game could not be saved (" << problem
              << "); the last save that worked is kept\n";
    // 130 after a signal stays 130; only a 0 becomes 1.
    return code != 0 ? code : 1;
}

int stoppedCode() {
    // SIGTERM is 15, so a run stopped by it ends with 143; without a stop the code is 0.
    return signals::stopRequested() ? 128 + signals::lastSignal() : 0;
}

int runHeadless(const Options& o, OpenedStore& opened) {
    Session session(*opened.store, o.seed.value_or(1));
    StoreMessages messages(session, opened);
    AutoPlayer player(session, o.seed.value_or(1));
    // The player is hooked in before load, so it sees the frames from the first; until the game is
    // loaded its move does nothing.
    if (o.autoplay) player.attach();
    session.load();
    ProgressReport report;
    // runCli has made sure that --headless comes with --seconds, so the optional holds a value.
    playSeconds(session, *o.seconds, signals::stopRequested, [&] {
        if (!o.report.empty()) report.afterFrame(session);
    });
    // The dump and the report come after the end, and are written even if the save failed.
    const int code = endSession(session, 0);
    printDump(session, std::cout);
    if (!o.report.empty())
        if (std::string why = report.write(o.report); !why.empty()) return fail(why, 1);
    // A failed save or report (1) takes precedence over the signal's code.
    return code != 0 ? code : stoppedCode();
}

int runScript(const Options& o, OpenedStore& opened) {
    Session session(*opened.store, o.seed.value_or(1));
    StoreMessages messages(session, opened);
    std::string error = playScript(o.script, session, std::cout);
    // A script that fails counts as bad usage (2), and the session still ends in order, with its
    // save.
    const int code = error.empty() ? stoppedCode() : fail(error);
    return endSession(session, code);
}

// The script (if any) first, then --seconds of frames, then one frame drawn to the file.
int runScreenshot(const Options& o, OpenedStore& opened) {
    Session session(*opened.store, o.seed.value_or(1));
    StoreMessages messages(session, opened);
    AutoPlayer player(session, o.seed.value_or(1));
    if (o.autoplay) player.attach();
    // The picture shows the front end's feedback and controls as the window would.
    Presentation presentation;
    Screenshot shot(session);
    if (!o.language.empty()) shot.settings().setLanguage(o.language);
    // The player uses the after-frame hook, so the picture's work goes to the watcher. It is set
    // before the script and the seconds run, so that both feed it from their first frame; the
    // presentation is updated before the shot.
    session.setWatcher([&] {
        presentation.afterFrame(session.engine().scene(), static_cast<float>(Session::kFrame));
        shot.afterFrame();
    });
    if (!o.script.empty()) {
        std::string error = playScript(o.script, session, std::cout);
        if (!error.empty()) return endSession(session, fail(error));
    }
    // A script may have loaded the game already; a second load is avoided.
    if (!session.loaded()) session.load();
    playSeconds(session, o.seconds.value_or(0.0), signals::stopRequested);
    std::string error;
    // After a stop signal neither branch runs and error stays empty, so the exit code is the
    // signal's.
    if (!signals::stopRequested() && !o.layout.empty()) {
        nlohmann::json report;
        error = shot.layout(Screenshot::viewport(o.layoutWidth, o.layoutHeight), report);
        if (error.empty()) std::cout << report.dump() << "\n";
    } else if (!signals::stopRequested()) {
        error = shot.save(o.screenshot, Screenshot::viewport(o.width ? o.width : 720,
                                                             o.height ? o.height : 1280));
    }
    const int code = error.empty() ? stoppedCode() : fail(error, 1);
    return endSession(session, code);
}

// The settings file: in the config folder, brought there from beside the default save where
// older versions kept it; none for a store that keeps nothing.
std::string settingsFile(const Options& o, Log& log) {
    if (o.store == ":memory:") return "";
    Settings::Moved m = Settings::moveIn(Settings::pathBeside(SqliteStore::defaultPath()),
                                         xdg::configHome() + "/quellmark/settings.ini");
    // A failed move is reported but does not stop the start: m.path is used either way.
    if (!m.problem.empty()) log.error(m.problem);
    if (m.moved) log.debug("the settings moved to " + m.path);
    return m.path;
}

int runWindow(const Options& o, OpenedStore& opened) {
    // Without --seed a window run draws a random one; headless and script runs fall back to 1 and
    // repeat.
    uint32_t seed = o.seed ? *o.seed : std::random_device{}();
    Session session(*opened.store, seed);
    StoreMessages messages(session, opened);
    AutoPlayer player(session, seed);
    if (o.autoplay) player.attach();
    session.load();
    Window::Options w;
    w.fullscreen = o.fullscreen;
    w.width = o.width;
    w.height = o.height;
    // Exports go beside the save in use, or beside the default one when the store is in memory.
    const std::string savePath =
        o.store.empty() || o.store == ":memory:" ? SqliteStore::defaultPath() : o.store;
    w.settingsPath = settingsFile(o, session.log());
    w.language = o.language;
    w.exportFolder = std::filesystem::path(savePath).parent_path().string();
    std::string error;
    {
        // The block destroys the window before endSession runs; error is outside because the exit
        // code needs it.
        Window window(session, w);
        error = window.open();
        if (error.empty()) window.run(signals::stopRequested);
    }
    // Closing the window (or a signal) is an orderly end: the run is saved and flushed.
    return endSession(session, error.empty() ? stoppedCode() : fail(error, 1));
}

}  // namespace

int runCli(int argc, char** argv) {
    CLI::App app{"Quellmark: an idle tank-defence game.", "quellmark"};
    Options o;
    // Kept for its count, which tells an empty --store from none at all.
    CLI::Option* storeOption =
        app.add_option("--store", o.store,
                       "Save file to use (default $XDG_DATA_HOME/quellmark/prefs.sqlite3, else "
                       "~/.local/share/quellmark/prefs.sqlite3); \":memory:\" keeps nothing");
    app.add_flag("--headless", o.headless, "Run without a window, then print the JSON report");
    app.add_option("--seconds", o.seconds, "Seconds of real time to simulate at 60 frames a second")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                // NaN and anything past the frame count's range would run no frame at all.
                char* end = nullptr;
                // Both ends are checked: "abc" leaves end at the start, "5s" leaves it on the s.
                // The range test is written as a negation because comparisons with NaN are false,
                // so NaN is refused as well.
                double v = std::strtod(text.c_str(), &end);
                if (end == text.c_str() || *end != '\0' || !(v >= 0.0 && v <= Session::kMaxSeconds))
                    return "expects seconds from 0 to 1e17";
                return "";
            },
            "SECONDS"));
    app.add_option("--seed", o.seed,
                   "Seed of the random source (headless and scripts default to 1)");
    app.add_option("--script", o.script, "Run a scenario script headless; \"-\" reads stdin");
    app.add_option("--screenshot", o.screenshot, "Draw one frame after --seconds N to a PNG");
    app.add_option("--layout", o.layout,
                   "Print, as JSON, every control and text a screen of WxH (CSS pixels or points) "
                   "shows after --script and --seconds N");
    app.add_flag("--autoplay", o.autoplay,
                 "Let a simple player play the game (in the window, --headless or --screenshot)");
    app.add_option("--report", o.report,
                   "With --headless: write the run's stage, gold and level over time as an SVG");
    app.add_flag("--windowed", o.windowed, "Play in a window (the default)");
    app.add_flag("--fullscreen", o.fullscreen, "Play full screen (F11 switches)");
    app.add_option("--size", o.size,
                   "Window or screenshot size WxH in pixels (screenshot default 720x1280)");
    app.add_flag("--ads-test", o.adsTest, "Add the advert test panel (a button in the heads-up)");
    app.add_option("--lang", o.language,
                   "Show the game in this language (zh or en) in the window, --screenshot or "
                   "--layout; the settings' own language is kept");
    // Kept so that --import-save below can exclude it.
    auto* exporting = app.add_option(
        "--export-save", o.exportSave,
        "Write the save (of --store) as a save code to FILE (\"-\" for stdout), then exit");
    app.add_option("--import-save", o.importSave,
                   "Replace the save (of --store) by the save code in FILE (\"-\" for stdin), "
                   "keeping the old one aside; then exit")
        ->excludes(exporting);
    app.add_flag("--verbose", o.verbose, "Print the debug lines of the log on stderr too");
    app.add_option("--log", o.logFile,
                   "Write the log to FILE (replaced), every line as it comes; a crash adds its "
                   "cause there")
        ->type_name("FILE");
    app.set_version_flag("--version", versionLine(), "Print the version, commit and build date");
    app.footer(helpFooter());
    try {
        // Help and version requests are ParseErrors too, so their handlers must come before the
        // general one. That one returns 2 in place of the library's own codes.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return fail(std::string(e.what()) + " (see --help)");
    }

    // An empty name would quietly be the default save: refused like any bad flag.
    if (storeOption->count() > 0 && o.store.empty())
        return fail("--store expects a save file (or \":memory:\"), not an empty name");
    if (!o.layout.empty() && !parseSize(o.layout, o.layoutWidth, o.layoutHeight))
        return fail("--layout expects WIDTHxHEIGHT, each 16 to 8192 (e.g. 360x640), not \"" +
                    o.layout + "\"");
    if (!o.layout.empty() && !o.screenshot.empty())
        return fail("--layout and --screenshot exclude each other");
    if (!o.size.empty() && !parseSize(o.size, o.width, o.height))
        return fail(
            "--size expects WIDTHxHEIGHT in pixels, each 16 to 8192 (e.g. 720x1280), not \"" +
            o.size + "\"");
    if (o.windowed && o.fullscreen) return fail("--windowed and --fullscreen exclude each other");
    if (!o.language.empty() && Texts::game().languageOf(o.language) < 0) {
        // Joined from the texts' own list, so the message follows the languages there are.
        std::string codes;
        for (const std::string& c : Texts::game().codes())
            codes += (codes.empty() ? "" : " or ") + c;
        return fail("--lang is " + codes + ", not \"" + o.language.substr(0, 20) + "\"");
    }
    // Both commands return here, before the log, the ad settings and the signals are set up and
    // without a run function, so flags about playing would have no effect and are refused.
    if (!o.exportSave.empty() || !o.importSave.empty()) {
        const char* which = o.exportSave.empty() ? "--import-save" : "--export-save";
        if (o.headless || !o.script.empty() || !o.screenshot.empty() || !o.layout.empty() ||
            o.seconds || o.seed || o.autoplay || !o.report.empty() || o.windowed || o.fullscreen ||
            !o.size.empty() || o.adsTest || !o.language.empty())
            return fail(std::string(which) + " runs on its own; it takes only --store");
        return o.exportSave.empty()
                   ? importSave(o.store, o.importSave, std::cin, std::cout, std::cerr)
                   : exportSave(o.store, o.exportSave, std::cin, std::cout, std::cerr);
    }
    // The modes in order: a picture or layout, headless, script, and the window when none of them
    // is asked for. The checks below rely on these two.
    bool shot = !o.screenshot.empty() || !o.layout.empty();
    bool window = !shot && !o.headless && o.script.empty();
    if (shot && o.headless)
        return fail("--screenshot runs headless already; it takes no --headless");
    if (!window && (o.windowed || o.fullscreen))
        return fail(std::string(o.windowed ? "--windowed" : "--fullscreen") +
                    " goes with the window, not with --headless, --script or --screenshot");
    if (!window && !shot && !o.size.empty())
        return fail("--size goes with the window or --screenshot");
    if (!window && !shot && !o.language.empty())
        return fail("--lang goes with the window, --screenshot or --layout");
    // With a picture the two combine: the script runs first and then the seconds.
    if (!shot && !o.script.empty() && (o.headless || o.seconds))
        return fail("--script runs on its own; it takes no --headless or --seconds");
    if (!shot && !o.script.empty() && o.autoplay)
        return fail(
            "--script plays what it says; --autoplay goes with the window, --headless or "
            "--screenshot");
    if (o.headless && !o.seconds) return fail("--headless needs --seconds N");
    if (!o.report.empty() && !o.headless) return fail("--report goes with --headless");
    if (o.seconds && !o.headless && !shot)
        return fail("--seconds needs --headless or --screenshot");

    logOutput.setVerbose(o.verbose);
    // The crash handler comes before the log file, so a crash while opening it is covered; the
    // file's descriptor is handed over once it exists.
    crash::install(xdg::stateHome() + "/quellmark/crash.log", versionLine());
    if (!o.logFile.empty()) {
        if (std::string why = logOutput.openFile(o.logFile, versionLine()); !why.empty())
            return fail(why, 1);
        crash::setLogFile(logOutput.fd());
    }

    // Ad settings that do not fit are reported and their defaults kept; the game plays on.
    AdSettings ads = AdSettings::load([](const char* name) { return std::getenv(name); });
    // Only the message is wanted here: fail's code is dropped.
    for (const std::string& problem : ads.problems) fail(problem);
    // Before any session is built, so that the controllers start with these values.
    ads.apply();
    setAdsTestPanel(o.adsTest);

    signals::install();
    int exitCode = 0;
    // Opened after all the checks on the flags, so a command line refused by them never touches
    // the save. It lives here, so it outlasts the session inside the run function.
    std::optional<OpenedStore> opened = openStore(o.store, exitCode);
    // openStore has printed the reason and set exitCode.
    if (!opened) return exitCode;
    // Tested before the script, as a picture may come with one and runs it itself.
    if (shot) return runScreenshot(o, *opened);
    if (o.headless) return runHeadless(o, *opened);
    if (!o.script.empty()) return runScript(o, *opened);
    return runWindow(o, *opened);
}

}  // namespace qm
