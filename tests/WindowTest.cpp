#include <gtest/gtest.h>
#include <sys/mount.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

#include <SDL.h>
#include <SDL_image.h>

#include "GameFixture.h"
#include "Must.h"
#include "ProcessUtil.h"
#include "front/FramePacer.h"
#include "front/Window.h"
#include "platform/SaveCode.h"
#include "platform/Ui.h"

using namespace qm;
using namespace qm::testing;

namespace {

// ---- Clicks on the game's own screen ----

class ScreenClickTest : public GameTest {
  protected:
    glm::vec2 centreOf(const std::string& name) {
        GameObject* o = scene().findIncludingHidden(name);
        return o->getComponent<Button>()->screenRect().center();
    }
};

TEST_F(ScreenClickTest, TheSetupScreenCoversTheSpeedButtonUntilTheRunIsConfirmed) {
    load();
    frames(1);
    EXPECT_FALSE(ui::clickAt(scene(), centreOf("Jiasu")));
    EXPECT_EQ(engine().clock().timeScale(), 1.0f);
}

TEST_F(ScreenClickTest, AClickOnTheSpeedButtonOfARunningGameChangesTheSpeed) {
    confirmedRun();
    load();
    frames(1);
    EXPECT_TRUE(ui::clickAt(scene(), centreOf("Jiasu")));
    EXPECT_EQ(engine().clock().timeScale(), 1.5f);
    // Just outside the button nothing takes the click.
    Rect r = scene().find("Jiasu")->getComponent<Button>()->screenRect();
    EXPECT_FALSE(ui::clickAt(scene(), {r.x - 2, r.center().y}));
    EXPECT_EQ(engine().clock().timeScale(), 1.5f);
}

TEST_F(ScreenClickTest, TheDeathPanelsRestartTakesTheClickAndErasesTheRun) {
    confirmedRun();
    store.setInt("issiwang", 1);
    store.setInt("guanka", 7);
    load();
    seconds(2.5);
    ASSERT_TRUE(shown("silewuti"));
    // Both end panels hold a restart button; the shown one is under the pointer.
    Button* restart = nullptr;
    for (GameObject* o : scene().findAllIncludingHidden("ChongxinKaishi"))
        if (o->activeInHierarchy()) restart = o->getComponent<Button>();
    ASSERT_TRUE(restart);
    EXPECT_TRUE(ui::clickAt(scene(), restart->screenRect().center()));
    session.settle();
    EXPECT_EQ(store.getInt("guanka", -1), -1);
    EXPECT_TRUE(shown("wuqixuanzejiemian"));
}

// ---- The window loop, on SDL's display-less video driver ----

class WindowLoopTest : public GameTest {
  protected:
    std::unique_ptr<Window> window;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        window.reset();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_AUDIODRIVER");
    }
    // A running game in a window nearly square, so the battle stands between bands of its
    // ground's colour and the controls are laid out around it.
    void open(const std::string& settings = "", const std::string& exportFolder = "") {
        confirmedRun();
        load();
        window = std::make_unique<Window>(
            session, Window::Options{false, 1440, 1280, settings, {}, exportFolder, {}});
        ASSERT_EQ(window->open(), "");
        ASSERT_TRUE(window->step());
    }
    // Where the window shows a control, in its pixels (the display-less driver's output is
    // the window's size).
    glm::vec2 onScreen(const Button& b) {
        return window->layout().rectOf(b).center() * window->layout().viewport.pixelRatio;
    }
    glm::vec2 speedButton() { return onScreen(*scene().find("Jiasu")->getComponent<Button>()); }
    void mouse(Uint32 type, glm::vec2 at, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(at.x);
        e.button.y = static_cast<int>(at.y);
        SDL_PushEvent(&e);
    }
    // A click on a shown button, where the window shows it.
    void click(const std::string& name) {
        Button* b = nullptr;
        for (GameObject* o : scene().findAllIncludingHidden(name))
            if (o->activeInHierarchy()) b = o->getComponent<Button>();
        ASSERT_TRUE(b) << name << " is not shown";
        glm::vec2 at = onScreen(*b);
        mouse(SDL_MOUSEBUTTONDOWN, at);
        mouse(SDL_MOUSEBUTTONUP, at);
    }
    void key(SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        SDL_PushEvent(&e);
    }
    void finger(Uint32 type, glm::vec2 at) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.x = at.x / 1440.0f;
        e.tfinger.y = at.y / 1280.0f;
        SDL_PushEvent(&e);
    }
};

TEST_F(WindowLoopTest, AClickPressesTheButtonWhereTheScreenShowsIt) {
    open();
    mouse(SDL_MOUSEBUTTONDOWN, speedButton());
    mouse(SDL_MOUSEBUTTONUP, speedButton());
    ASSERT_TRUE(window->step());
    EXPECT_EQ(engine().clock().timeScale(), 1.5f);
    // Where the whole canvas would have had it, nothing takes the click now.
    glm::vec2 canvas = scene().find("Jiasu")->getComponent<Button>()->screenRect().center();
    ASSERT_FALSE(
        window->layout().rectOf(*scene().find("Jiasu")->getComponent<Button>()).contains(canvas));
    mouse(SDL_MOUSEBUTTONDOWN, canvas);
    mouse(SDL_MOUSEBUTTONUP, canvas);
    ASSERT_TRUE(window->step());
    EXPECT_EQ(engine().clock().timeScale(), 1.5f);
}

// The keyboard reaches every control a tap reaches: Tab walks them in reading order (and
// Shift+Tab back), Enter or Space presses the one it stands on.
TEST_F(WindowLoopTest, TheKeyboardWalksTheControlsAndPressesOne) {
    open();
    std::vector<std::string> walked;
    for (int i = 0; i < 40; ++i) {
        key(SDLK_TAB);
        ASSERT_TRUE(window->step());
        const Widget* focus = window->keyFocus();
        ASSERT_NE(focus, nullptr);
        walked.push_back(focus ? focus->gameObject().name() : "");
        if (walked.back() == "Jiasu") break;
    }
    ASSERT_EQ(walked.back(), "Jiasu") << "Tab never reached the speed control";
    // The first control is the heads-up's top left one: the walk goes in reading order.
    EXPECT_EQ(walked.front(), "Jiasu");
    key(SDLK_RETURN);
    ASSERT_TRUE(window->step());
    EXPECT_EQ(engine().clock().timeScale(), 1.5f);
    key(SDLK_SPACE);
    ASSERT_TRUE(window->step());
    EXPECT_EQ(engine().clock().timeScale(), 2.0f);
    // Shift+Tab from the first control wraps to the last one, at the foot of the screen.
    SDL_Event back{};
    back.type = SDL_KEYDOWN;
    back.key.keysym.sym = SDLK_TAB;
    back.key.keysym.mod = KMOD_LSHIFT;
    SDL_PushEvent(&back);
    ASSERT_TRUE(window->step());
    const Widget* last = window->keyFocus();
    ASSERT_NE(last, nullptr);
    if (last) {
        EXPECT_GT(window->layout().rectOf(*last).y,
                  window->layout().rectOf(must(scene().find("Jiasu")->getComponent<Button>())).y);
    }
}

TEST_F(WindowLoopTest, AClickCountsOnlyWhereItBeganAndATapOnlyOnce) {
    open();
    mouse(SDL_MOUSEBUTTONDOWN, speedButton());
    mouse(SDL_MOUSEBUTTONUP, speedButton() + glm::vec2(0, 200));
    ASSERT_TRUE(window->step());
    EXPECT_EQ(engine().clock().timeScale(), 1.0f);
    // A touch screen reports a tap as finger events and again as mouse events.
    finger(SDL_FINGERDOWN, speedButton());
    mouse(SDL_MOUSEBUTTONDOWN, speedButton(), SDL_TOUCH_MOUSEID);
    finger(SDL_FINGERUP, speedButton());
    mouse(SDL_MOUSEBUTTONUP, speedButton(), SDL_TOUCH_MOUSEID);
    ASSERT_TRUE(window->step());
    EXPECT_EQ(engine().clock().timeScale(), 1.5f);
}

TEST_F(WindowLoopTest, FramesAdvanceTheGameAndClosingEndsTheLoop) {
    open();
    long before = engine().clock().frameCount();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(window->step());
    EXPECT_EQ(engine().clock().frameCount(), before + 5);
    EXPECT_GT(engine().clock().realTime(), 0.0);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(window->step());
    EXPECT_EQ(engine().clock().frameCount(), before + 5);
}

// The menu holds the whole game still: no frame runs, so no timer, unit or pause flag moves,
// and closing it lets the game go on from where it stood.
TEST_F(WindowLoopTest, TheMenuFreezesTheGameUntilItCloses) {
    open();
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(window->step());
    for (auto [opening, closing] :
         {std::pair{std::string("esc"), std::string("esc")},
          std::pair{std::string(Menu::kCorner), std::string("menuResume")}}) {
        if (opening == "esc")
            key(SDLK_ESCAPE);
        else
            click(opening);
        ASSERT_TRUE(window->step());
        ASSERT_TRUE(window->menu().isOpen()) << opening;
        EXPECT_TRUE(shown(Menu::kPanel));
        long frame = engine().clock().frameCount();
        float timer = luoji().tongjitime;
        glm::vec3 hero = luoji().playchushengdi->transform().child(0)->transform().position();
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(window->step());
        EXPECT_EQ(engine().clock().frameCount(), frame);
        EXPECT_EQ(luoji().tongjitime, timer);
        EXPECT_EQ(luoji().playchushengdi->transform().child(0)->transform().position(), hero);
        EXPECT_TRUE(luoji().isgongji);
        // The game's buttons lie under the menu and take no click.
        mouse(SDL_MOUSEBUTTONDOWN, speedButton());
        mouse(SDL_MOUSEBUTTONUP, speedButton());
        ASSERT_TRUE(window->step());
        EXPECT_EQ(engine().clock().timeScale(), 1.0f);

        if (closing == "esc")
            key(SDLK_ESCAPE);
        else
            click(closing);
        ASSERT_TRUE(window->step());
        EXPECT_FALSE(window->menu().isOpen()) << closing;
        ASSERT_TRUE(window->step());
        EXPECT_GT(engine().clock().frameCount(), frame);
        EXPECT_TRUE(luoji().isgongji);
    }
}

// Quitting from the menu ends the loop as closing the window does, and the orderly end
// after it saves the run as it stood.
TEST_F(WindowLoopTest, QuittingFromTheMenuEndsInOrderAndSaves) {
    open();
    // Played at the loop's own pace until more than a second of play has passed.
    window->run([&] { return luoji().zonggongtime > 1.0f; });
    click(Menu::kCorner);
    ASSERT_TRUE(window->step());
    click("menuQuit");
    EXPECT_FALSE(window->step());
    window->run([] { return false; });  // returns at once: the loop is over
    float played = luoji().zonggongtime;
    ASSERT_GT(played, 1.0f);
    session.end();
    EXPECT_EQ(store.getFloat("zonggongtime", -1), played);
    EXPECT_EQ(store.getInt("quedingkaishi", -1), 1);
}

// The sound switch of the menu silences the game and is remembered in the settings file,
// so the next window starts silent.
TEST_F(WindowLoopTest, TheSoundSwitchIsRememberedForTheNextWindow) {
    TempDir dir;
    std::string path = dir.file("settings.ini");
    open(path);
    ASSERT_TRUE(window->sound().audible());
    click(Menu::kCorner);
    ASSERT_TRUE(window->step());
    click("menuSound");
    ASSERT_TRUE(window->step());
    EXPECT_FALSE(window->sound().audible());
    EXPECT_EQ(scene().find("menuSoundtxt")->getComponent<Label>()->text, "声音：关");
    window.reset();
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "sound=off");

    window =
        std::make_unique<Window>(session, Window::Options{false, 1440, 1280, path, {}, {}, {}});
    ASSERT_EQ(window->open(), "");
    EXPECT_TRUE(window->sound().muted());
    // Losing the focus silences it too, whatever the switch says.
    window->sound().setMuted(false);
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&lost);
    ASSERT_TRUE(window->step());
    EXPECT_FALSE(window->sound().audible());
}

// Out of sight (minimised, hidden), the game stands still as it does under the menu, and goes
// on from where it stood once the window is seen again.
TEST_F(WindowLoopTest, AHiddenWindowHoldsTheGameStillUntilItIsSeenAgain) {
    open();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(window->step());
    SDL_HideWindow(window->sdlWindow());
    long frame = engine().clock().frameCount();
    float timer = luoji().tongjitime;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(window->step());
    EXPECT_EQ(engine().clock().frameCount(), frame);
    EXPECT_EQ(luoji().tongjitime, timer);
    SDL_ShowWindow(window->sdlWindow());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(window->step());
    EXPECT_EQ(engine().clock().frameCount(), frame + 3);
    EXPECT_GT(luoji().tongjitime, timer);
}

std::string textOf(Scene& scene, const std::string& label) {
    GameObject* o = scene.findIncludingHidden(label);
    Label* l = o ? o->getComponent<Label>() : nullptr;
    return l ? l->text : "";
}

// Every choice of the settings page holds in the next window; a language shown for one run
// (--lang) is not kept, while a setting changed meanwhile is.
TEST_F(WindowLoopTest, TheSettingsPagesChoicesAreRememberedForTheNextWindow) {
    TempDir dir;
    std::string path = dir.file("settings.ini");
    open(path);
    for (const char* name :
         {Menu::kCorner, "menuSettings", "settingsLanguage", "settingsNotation", "settingsTextSize",
          "settingsMusicDown", "settingsEffectsDown", "settingsColourSafe"}) {
        click(name);
        ASSERT_TRUE(window->step()) << name;
    }
    EXPECT_EQ(textOf(scene(), "settingsColourSafetxt"), "色弱友好：开");
    window.reset();

    Window::Options shown{false, 1440, 1280, path, {}, {}, {}};
    shown.language = "zh";
    window = std::make_unique<Window>(session, shown);
    ASSERT_EQ(window->open(), "");
    ASSERT_TRUE(window->step());
    const Settings& s = window->settings();
    EXPECT_EQ(s.language(), "zh");  // this run's
    EXPECT_EQ(s.notation(), Notation::Short);
    EXPECT_EQ(s.textSize(), TextSize::Large);
    EXPECT_EQ(s.musicVolume(), Settings::kDefaultMusic - SettingsPage::kVolumeStep);
    EXPECT_EQ(s.effectsVolume(), 100 - SettingsPage::kVolumeStep);
    EXPECT_TRUE(s.colourSafe());
    for (const char* name : {Menu::kCorner, "menuSettings", "settingsColourSafe"}) {
        click(name);
        ASSERT_TRUE(window->step()) << name;
    }
    window.reset();
    Settings kept(path);
    ASSERT_EQ(kept.load(), "");
    EXPECT_EQ(kept.language(), "en");
    EXPECT_FALSE(kept.colourSafe());
}

// ---- Export and import in the menu ----

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// 导出存档 by mouse: the code goes to the clipboard and to a file in the data folder, and the
// panel says where; the code holds the run as it is now, saved first.
TEST_F(WindowLoopTest, ExportCopiesTheCodeAndWritesTheFileBesideTheSave) {
    TempDir dir;
    open("", dir.path().string());
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(window->step());
    click(Menu::kCorner);
    ASSERT_TRUE(window->step());
    click("exportSave");
    ASSERT_TRUE(window->step());
    ASSERT_TRUE(shown(SavePanels::kSavePanel));
    const std::string says = textOf(scene(), "savePanelText");
    EXPECT_TRUE(contains(says, "存档码已复制到剪贴板")) << says;

    char* clip = SDL_GetClipboardText();
    const std::string code = clip ? clip : "";
    SDL_free(clip);
    savetransfer::Offer offer = savetransfer::readCode(code);
    ASSERT_TRUE(offer.ok()) << offer.error;
    // Every key of the run; the front end's own (the records, the hints) stay on this device.
    size_t runKeys = 0;
    for (const auto& entry : store.entries()) {
        bool tech = false;
        for (const KeJi::Key& k : KeJi::keys()) tech = tech || entry.first == k.name;
        runKeys += LuoJi::key(entry.first) != nullptr || tech;
    }
    EXPECT_LT(runKeys, store.entries().size());
    EXPECT_EQ(offer.contents.values.size(), runKeys);
    EXPECT_EQ(offer.contents.values.at("zonggongtime").f, luoji().zonggongtime);

    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files.push_back(e.path().string());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(contains(says, files[0])) << says;
    EXPECT_EQ(files[0].substr(files[0].size() - 7), ".qmsave");
    EXPECT_EQ(readFile(files[0]), code + "\n");

    // Esc closes the panel first, then the menu.
    key(SDLK_ESCAPE);
    ASSERT_TRUE(window->step());
    EXPECT_FALSE(shown(SavePanels::kSavePanel));
    EXPECT_TRUE(window->menu().isOpen());
}

// 导入存档 by keyboard: the code on the clipboard shows its run, and the chosen 确认导入
// replaces the save and starts the run from it.
TEST_F(WindowLoopTest, ImportFromTheClipboardShowsTheRunAndReplacesItOnConfirmByKeyboard) {
    savecode::Contents other;
    other.exportedAtMs = 1798101005000;
    Store::Value v;
    v.i = 1;
    other.values = {{"quedingkaishi", v}, {"wuqixuanze", v}, {"nandu", v}};
    v.i = 42;
    other.values["guanka"] = v;
    store.setInt("guanka", 7);
    store.setInt("jinbi", 555);
    open();
    std::string error;
    ASSERT_EQ(SDL_SetClipboardText(savecode::toText(other, error).c_str()), 0);

    // Tab moves the keyboard's focus until it is on the named control.
    auto choose = [&](const std::string& name) {
        for (int i = 0; i < 40; ++i) {
            const Widget* at = window->keyFocus();
            if (at && at->gameObject().name() == name) return;
            key(SDLK_TAB);
            ASSERT_TRUE(window->step());
        }
        FAIL() << "Tab never reaches " << name;
    };
    key(SDLK_ESCAPE);
    ASSERT_TRUE(window->step());
    choose("importSave");
    key(SDLK_RETURN);
    ASSERT_TRUE(window->step());
    ASSERT_TRUE(shown(SavePanels::kImportPanel));
    const std::string asks = textOf(scene(), "importPanelText");
    EXPECT_TRUE(contains(asks, "关卡 42  等级 0  金币 100")) << asks;
    EXPECT_TRUE(contains(asks, "导出于 2026-12-24")) << asks;
    EXPECT_EQ(store.getInt("guanka", -1), 7) << "nothing changes before the answer";

    choose("importConfirm");
    key(SDLK_RETURN);
    ASSERT_TRUE(window->step());
    EXPECT_EQ(store.getInt("guanka", -1), 42);
    EXPECT_FALSE(store.hasKey("jinbi")) << "a key of the old run survived the import";
    EXPECT_EQ(luoji().guanka, 42) << "the run did not start from the imported save";
    EXPECT_EQ(luoji().jinbi, 100);
    EXPECT_TRUE(shown(SavePanels::kSavePanel));
    EXPECT_EQ(textOf(scene(), "savePanelTitle"), "导入完成");
}

// A file dropped on the window: a damaged one is refused with what is wrong and the save
// stays; a sound one asks, and a tap on 取消 leaves the run as it was.
TEST_F(WindowLoopTest, ADroppedFileIsRefusedWhenDamagedAndAskedAboutWhenSound) {
    TempDir dir;
    savecode::Contents other;
    Store::Value v;
    v.i = 3;
    other.values["guanka"] = v;
    std::string error;
    std::string code = savecode::toText(other, error);
    std::ofstream(dir.file("good.qmsave")) << code << "\n";
    code[code.size() / 2] = code[code.size() / 2] == 'A' ? 'B' : 'A';
    std::ofstream(dir.file("bad.qmsave")) << code << "\n";
    store.setInt("guanka", 7);
    open();
    auto drop = [&](const std::string& file) {
        SDL_Event e{};
        e.type = SDL_DROPFILE;
        e.drop.file = SDL_strdup(dir.file(file).c_str());
        SDL_PushEvent(&e);
        ASSERT_TRUE(window->step());
    };
    drop("bad.qmsave");
    EXPECT_TRUE(window->menu().isOpen());
    EXPECT_EQ(textOf(scene(), "savePanelTitle"), "无法导入");
    EXPECT_TRUE(contains(textOf(scene(), "savePanelText"), "checksum does not match"));
    drop("good.qmsave");
    ASSERT_TRUE(shown(SavePanels::kImportPanel));
    EXPECT_FALSE(shown(SavePanels::kSavePanel));
    Button* no = scene().findIncludingHidden("importCancel")->getComponent<Button>();
    glm::vec2 at = onScreen(*no);
    finger(SDL_FINGERDOWN, at);
    finger(SDL_FINGERUP, at);
    ASSERT_TRUE(window->step());
    EXPECT_FALSE(shown(SavePanels::kImportPanel));
    EXPECT_EQ(store.getInt("guanka", -1), 7);
    EXPECT_EQ(luoji().guanka, 7);
}

TEST_F(WindowLoopTest, WithoutADisplayNoInvisibleWindowIsOpened) {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    load();
    Window w(session, Window::Options{});
    std::string error = w.open();
    if (error.empty()) {
        // Only a real display may open; the stand-in drivers draw nowhere.
        std::string driver = SDL_GetCurrentVideoDriver();
        ASSERT_NE(driver, "offscreen");
        ASSERT_NE(driver, "dummy");
        GTEST_SKIP() << "this machine has a display of its own: " << driver;
    }
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
}

// ---- Pacing: when the window's next turn begins ----

using PaceClock = FramePacer::Clock;
constexpr auto kMs = std::chrono::microseconds(1000);

// Plays turns against a pretend clock: each turn works `work(turn)` and sleeps until the
// pacer says, waking `late` after it; returns when each turn began.
std::vector<PaceClock::time_point> paced(
    FramePacer& pacer, double seconds, std::function<PaceClock::duration(int)> work,
    PaceClock::duration late = {},
    std::function<PaceClock::time_point(PaceClock::time_point)> present = {}) {
    std::vector<PaceClock::time_point> begun;
    PaceClock::time_point t{};
    PaceClock::time_point end =
        t + std::chrono::duration_cast<PaceClock::duration>(std::chrono::duration<double>(seconds));
    for (int turn = 0; t < end; ++turn) {
        begun.push_back(t);
        t += work(turn);
        if (present) t = present(t);
        PaceClock::time_point next = pacer.next(t, static_cast<bool>(present));
        t = next > t ? next + late : t;
    }
    return begun;
}

struct PaceCase {
    const char* name;
    std::function<PaceClock::duration(int)> work;
    PaceClock::duration late;
};
void PrintTo(const PaceCase& c, std::ostream* os) {
    *os << c.name;
}
class DeadlinePacingTest : public ::testing::TestWithParam<PaceCase> {};

// Sixty turns a second however long a turn works and however late the sleeps wake (a sleep of
// whole milliseconds gave 63.7); a turn that overran is made up by the next ones.
TEST_P(DeadlinePacingTest, TurnsSixtyTimesASecond) {
    FramePacer pacer;
    auto begun = paced(pacer, 10.0, GetParam().work, GetParam().late);
    EXPECT_NEAR(static_cast<double>(begun.size()), 600.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeadlinePacingTest,
    ::testing::Values(PaceCase{"LittleWork", [](int) { return kMs / 2; }, {}},
                      PaceCase{"AlmostAFrameOfWork", [](int) { return 16 * kMs; }, {}},
                      PaceCase{"SleepsWakeLate", [](int) { return 2 * kMs; }, 900 * kMs / 1000},
                      PaceCase{"ASlowTurnNowAndThen",
                               [](int turn) { return turn % 20 == 0 ? 25 * kMs : 3 * kMs; },
                               {}}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(PacingTest, AfterAStallTheTurnsGoOnEvenlyWithoutRushing) {
    FramePacer pacer;
    auto begun = paced(pacer, 3.0, [](int turn) { return turn == 60 ? 300 * kMs : 2 * kMs; });
    for (size_t i = 62; i < begun.size(); ++i)
        EXPECT_GE(begun[i] - begun[i - 1], 16 * kMs) << "turn " << i << " rushed to catch up";
}

// With the display's refresh waited for, the turns follow the display (a 59.94 Hz one too, so
// no turn misses its refresh); a present that stops waiting falls back to the clock.
TEST(PacingTest, PresentsThatWaitForTheDisplaySetThePaceAndOnesThatDoNotCannotRush) {
    for (double hz : {60.0, 59.94}) {
        FramePacer pacer;
        pacer.followVsync(true);
        auto refresh = std::chrono::duration_cast<PaceClock::duration>(
            std::chrono::duration<double>(1.0 / hz));
        auto vsync = [&](PaceClock::time_point t) {
            auto since = t.time_since_epoch();
            return PaceClock::time_point((since / refresh + 1) * refresh);
        };
        auto begun = paced(
            pacer, 10.0, [](int) { return 4 * kMs; }, {}, vsync);
        EXPECT_NEAR(static_cast<double>(begun.size()), 10.0 * hz, 1.5) << hz;
    }
    FramePacer pacer;
    pacer.followVsync(true);
    auto begun = paced(
        pacer, 2.0, [](int) { return kMs; }, {}, [](PaceClock::time_point t) { return t; });
    EXPECT_NEAR(static_cast<double>(begun.size()), 120.0, 1.0);
}

TEST(PacingTest, OnlyPresentsComingBackAFrameApartCountAsWaitingForTheDisplay) {
    struct Case {
        std::vector<double> intervals;
        bool vsync;
    };
    FramePacer pacer;
    for (const Case& c : {Case{{0.0167, 0.0166, 0.0167, 0.0167, 0.0168}, true},
                          Case{{0.01668, 0.01669, 0.01668}, true},        // 59.94 Hz
                          Case{{0.0069, 0.0070, 0.0069, 0.0069}, false},  // 144 Hz
                          Case{{0.0003, 0.0002, 0.0004, 0.0003}, false},  // no wait at all
                          Case{{0.0333, 0.0334, 0.0333}, false},          // 30 Hz
                          Case{{0.0167, 0.0003, 0.0003, 0.0002, 0.0167}, false}, Case{{}, false}})
        EXPECT_EQ(pacer.looksLikeVsync(c.intervals), c.vsync)
            << ::testing::PrintToString(c.intervals);
}

// A screen is still when nothing in the world moved for half a second and only a few parts
// changed in it (a clock's tenths); something moving every frame, or the world, is not.
TEST(PacingTest, AScreenIsStillWhenOnlyAFewPartsChangeForHalfASecond) {
    struct Case {
        const char* name;
        int partsPerSecond;
        double wholeAgo;  // seconds before the end; negative: none
        bool still;
    };
    for (const Case& c :
         {Case{"a clock's tenths", 10, -1, true}, Case{"nothing at all", 0, -1, true},
          Case{"a message rising", 60, -1, false}, Case{"twenty parts a second", 20, -1, false},
          Case{"the world moved lately", 10, 0.3, false},
          Case{"the world moved a while ago", 10, 0.8, true}}) {
        FramePacer pacer;
        PaceClock::time_point t{};
        pacer.changed(t, true);
        const double seconds = 2.0;
        int steps = 600;
        for (int i = 1; i <= steps; ++i) {
            double at = seconds * i / steps;
            t = PaceClock::time_point(
                std::chrono::duration_cast<PaceClock::duration>(std::chrono::duration<double>(at)));
            bool whole =
                c.wholeAgo >= 0 && std::abs(seconds - c.wholeAgo - at) < seconds / steps / 2;
            bool part =
                c.partsPerSecond > 0 &&
                i % (steps / static_cast<int>(seconds) / std::max(1, c.partsPerSecond)) == 0;
            if (whole || part) pacer.changed(t, whole);
        }
        EXPECT_EQ(pacer.still(t), c.still) << c.name;
    }
}

// ---- The command line of the front end ----

struct Picture {
    int width = 0, height = 0;
    size_t colours = 0;
};

Picture readPng(const std::string& path) {
    Picture p;
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> s(IMG_Load(path.c_str()),
                                                               SDL_FreeSurface);
    if (!s) return p;
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> rgb(
        SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_RGB888, 0), SDL_FreeSurface);
    p.width = rgb->w;
    p.height = rgb->h;
    std::set<Uint32> seen;
    for (int y = 0; y < rgb->h; y += 2) {
        auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(rgb->pixels) +
                                                    y * rgb->pitch);
        for (int x = 0; x < rgb->w; x += 2) seen.insert(row[x] & 0xFFFFFF);
    }
    p.colours = seen.size();
    return p;
}

// No display for anything these tests start.
class FrontEndCommandLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    TempDir dir;
};

TEST_F(FrontEndCommandLineTest, AScreenshotNeedsNoDisplayAndHasTheAskedSize) {
    struct Case {
        std::string flags;
        int width, height;
    };
    std::ofstream(dir.file("battle.qms"))
        << "store-int quedingkaishi 1\nstore-int wuqixuanze 1\nstore-int nandu 1\n";
    for (const Case& c : {Case{"", 720, 1280}, Case{"--size 360x640", 360, 640},
                          Case{"--size 1000x1000 --seconds 2", 1000, 1000},
                          Case{"--script '" + dir.file("battle.qms") + "' --seconds 3", 720, 1280},
                          Case{"--autoplay --seconds 2", 720, 1280}}) {
        std::string png = dir.file("shot.png");
        std::remove(png.c_str());
        Ran r = runGame("--store :memory: --screenshot '" + png + "' " + c.flags);
        ASSERT_EQ(r.code, 0) << c.flags << ": " << r.err;
        Picture p = readPng(png);
        EXPECT_EQ(p.width, c.width) << c.flags;
        EXPECT_EQ(p.height, c.height) << c.flags;
        // Field, labels and buttons, not a blank page.
        EXPECT_GT(p.colours, 20u) << c.flags;
    }
}

// Nowhere to write, or no room: it says so, exits 1, and leaves no half-written picture (nor
// harms one that was there).
TEST_F(FrontEndCommandLineTest, AScreenshotThatCannotBeWrittenSaysSo) {
    struct Case {
        std::string target, says;
    };
    std::vector<Case> cases = {{"/nonexistent/dir/shot.png", "No such file or directory"},
                               {"/dev/full", "No space left on device"}};
    // A full disk of its own, where one can be made (root and tmpfs).
    const std::string disk = dir.file("disk");
    std::filesystem::create_directories(disk);
    const bool mounted = mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") == 0;
    const std::string kept = disk + "/shot.png";
    if (mounted) {
        std::ofstream(kept) << "an older picture";
        std::ofstream filler(disk + "/filler", std::ios::binary);
        std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
               filler.flush()) {
        }
        cases.push_back({kept, "No space left on device"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Ran r = runGame("--store :memory: --screenshot '" + c.target + "'");
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("cannot write " + c.target + ": " + c.says), std::string::npos)
            << r.err;
    }
    if (mounted) {
        EXPECT_TRUE(readFile(kept) == "an older picture") << "the older picture was written over";
        EXPECT_FALSE(std::filesystem::exists(kept + ".tmp"));
        umount2(disk.c_str(), MNT_DETACH);
    }
}

TEST_F(FrontEndCommandLineTest, WithoutAnyDisplayTheWindowSaysWhyAndLeavesTheSaveAlone) {
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    std::string save = dir.file("prefs.sqlite3");
    Ran r = runGame("--store '" + save + "'");
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("window"), std::string::npos) << r.err;
    Ran after = runGame("--store '" + save + "' --headless --seconds 0");
    EXPECT_EQ(after.code, 0) << after.err;
}

struct BadFrontEnd {
    std::string args, mentions;
};
class BadFrontEndFlagsTest : public ::testing::TestWithParam<BadFrontEnd> {};

TEST_P(BadFrontEndFlagsTest, SayWhatIsWrongAndExitTwo) {
    Ran r = runGame("--store :memory: " + GetParam().args);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find(GetParam().mentions), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFrontEndFlagsTest,
    ::testing::Values(BadFrontEnd{"--size 12", "--size"}, BadFrontEnd{"--size 0x1280", "--size"},
                      BadFrontEnd{"--size 720x", "--size"},
                      BadFrontEnd{"--size 720x99999", "--size"},
                      BadFrontEnd{"--size -720x1280", "--size"},
                      BadFrontEnd{"--windowed --fullscreen", "exclude"},
                      BadFrontEnd{"--headless --seconds 1 --fullscreen", "--fullscreen"},
                      BadFrontEnd{"--headless --seconds 1 --size 720x1280", "--size"},
                      BadFrontEnd{"--screenshot x.png --headless", "--headless"},
                      BadFrontEnd{"--script - --autoplay", "--autoplay"},
                      BadFrontEnd{"--screenshot x.png --script /nonexistent/x.qms",
                                  "/nonexistent/x.qms"},
                      BadFrontEnd{"--seconds 3", "--seconds"}));

}  // namespace
