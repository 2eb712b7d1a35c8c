// What the window's front end adds to the battle, as a player sees it: the boss's bar and
// banner, the first steps' hints, the records and their page, the companion's picture and a
// second hero drawn beside the first. None of it is in a headless run; a screenshot's session
// carries it, as the window does.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameFixture.h"
#include "Must.h"
#include "companions/FuJi.h"
#include "core/RunSummary.h"
#include "core/SaveTransfer.h"
#include "enemies/Boss.h"
#include "front/BossBar.h"
#include "front/Hints.h"
#include "front/Menu.h"
#include "front/Overlay.h"
#include "front/Records.h"
#include "front/RecordsPage.h"
#include "front/SavePanels.h"
#include "front/Screenshot.h"
#include "front/UnitLooks.h"
#include "game/Art.h"
#include "platform/Sprite.h"
#include "platform/Ui.h"
#include "run/ScriptDriver.h"

using namespace qm;
using namespace qm::testing;

namespace {

const char* const kConfirmed =
    "store-int quedingkaishi 1\nstore-int wuqixuanze 1\nstore-int nandu 1\n"
    "store-int fujixuanze 1\n";

// The game as a screenshot's session plays it: the window's overlay on every scene.
class OverlayTest : public GameTest {
  protected:
    std::unique_ptr<Screenshot> shot = std::make_unique<Screenshot>(session);

    void play(const std::string& script) {
        std::ostringstream dumps;
        ScriptDriver driver(session, dumps);
        std::istringstream in(script);
        ASSERT_EQ(driver.run(in, "overlay"), "");
    }
    nlohmann::json layout(int width = 360, int height = 640) {
        nlohmann::json out;
        EXPECT_EQ(shot->layout(Screenshot::viewport(width, height), out), "");
        return out;
    }
    // The words of the text of that name the screen shows, or "" when it shows none.
    static std::string text(const nlohmann::json& layout, const std::string& name) {
        for (const auto& t : layout["texts"])
            if (t["name"] == name) return t["text"];
        return "";
    }
    static bool control(const nlohmann::json& layout, const std::string& name) {
        for (const auto& c : layout["controls"])
            if (c["name"] == name) return true;
        return false;
    }
    Boss* liveBoss() {
        for (GameObject* e : luoji().tankejidi->transform().children())
            if (auto* b = e->getComponent<Boss>()) return b;
        return nullptr;
    }
    float barFill() {
        GameObject* bar = scene().findIncludingHidden(BossBar::kFill);
        return bar ? must(bar->getComponent<Image>()).fillAmount() : -1.0f;
    }
};

// ---- The boss ----

// The banner comes with the boss (its name and the stage) and goes after a few seconds; the
// bar shows its name and health while it lives, empties as it is hurt and leaves with it.
// The screen's report lists the bar only while a boss lives.
TEST_F(OverlayTest, TheBossBannerAndBarComeAndGoWithTheBoss) {
    play(std::string(kConfirmed) +
         "store-int guanka 9\nstore-int jiqiangdengji 0\nstore-int zhuizongdengji 0\n"
         "load\nrun 2\n");
    nlohmann::json before = layout();
    EXPECT_EQ(text(before, BossBar::kText), "");
    EXPECT_EQ(text(before, BossBar::kBannerText), "");

    // The stage is cleared: stage 10 and its boss.
    play("call LuoJi.JianceTankeSuaxin\nframes 2\n");
    Boss* boss = liveBoss();
    ASSERT_NE(boss, nullptr);
    nlohmann::json arrived = layout();
    EXPECT_EQ(text(arrived, BossBar::kBannerText), "第10关 boss来袭\n铁壁");
    EXPECT_EQ(text(arrived, BossBar::kText), "boss 铁壁  15000/15000");
    EXPECT_FLOAT_EQ(barFill(), 1.0f);

    play("run " + std::to_string(BossBar::kBannerSeconds + 0.5f) + "\n");
    nlohmann::json later = layout();
    EXPECT_EQ(text(later, BossBar::kBannerText), "");
    boss = liveBoss();
    ASSERT_NE(boss, nullptr);
    boss->bossxianyouxueliang = 6000;
    play("frames 1\n");
    EXPECT_EQ(text(layout(), BossBar::kText), "boss 铁壁  6000/15000");
    EXPECT_NEAR(barFill(), 0.4f, 1e-6f);
    // On its side too.
    EXPECT_EQ(text(layout(844, 390), BossBar::kText), "boss 铁壁  6000/15000");

    boss->bossxianyouxueliang = 0;
    play("frames 2\n");
    EXPECT_EQ(liveBoss(), nullptr);
    nlohmann::json gone = layout();
    EXPECT_EQ(text(gone, BossBar::kText), "");
    EXPECT_EQ(text(layout(844, 390), BossBar::kText), "");
}

// With several bosses back on the field (a run resumed at stage 45 that killed only the
// first), the bar follows the latest, then the next one when it falls.
TEST_F(OverlayTest, TheBarFollowsTheLatestOfSeveralBosses) {
    play(std::string(kConfirmed) +
         "store-int guanka 45\nstore-int jianchaboss 1\nstore-int isbossShengcheng 5\n"
         "load\nrun 1\n");
    auto words = [this] { return text(layout(), BossBar::kText); };
    EXPECT_EQ(words().rfind("boss 尖锋  ", 0), 0u) << words();
    for (GameObject* e : luoji().tankejidi->transform().children())
        if (BossBar::kindOf(*e) == 4) must(e->getComponent<Boss>()).bossxianyouxueliang = 0;
    play("frames 2\n");
    EXPECT_EQ(words().rfind("boss 堡垒  ", 0), 0u) << words();
}

TEST(BossBarNames, EveryBossHasAShortNameOfItsOwnAndIsToldByItsTemplate) {
    std::set<std::string> names;
    for (int k = 1; k <= 9; ++k) {
        std::string n = BossBar::name(k);
        EXPECT_FALSE(n.empty()) << k;
        EXPECT_LE(n.size(), 9u) << n;  // three characters at most
        names.insert(n);
    }
    EXPECT_EQ(names.size(), 9u);
    EXPECT_STREQ(BossBar::name(0), "");
    EXPECT_STREQ(BossBar::name(10), "");
}

// ---- First steps ----

struct HintCase {
    const char* name;
    const char* doIt;  // the script line that does what the mine's hint asks, or taps it
};
void PrintTo(const HintCase& c, std::ostream* os) {
    *os << c.name;
}
class FirstStepsTest : public OverlayTest, public ::testing::WithParamInterface<HintCase> {
  protected:
    std::string shownHint() { return shot->overlay().hints().shown(); }
    // A new player's first launch: the setup screen, then the battle.
    void newPlayer() {
        play("load\npress XuanzeWuli\npress Nandu1\npress QuedingKaishi\npress Fuji01\n");
    }
};

// On a new save the hints come one at a time once the battle runs, each goes once it is
// done or tapped, and none comes back: not after a restart, not in a game started again on
// the same save.
TEST_P(FirstStepsTest, EachHintGoesOnceDoneOrTappedAndNeverComesBack) {
    newPlayer();
    EXPECT_EQ(shownHint(), "");
    play("run " + std::to_string(Hints::kFirstWait + 0.5f) + "\n");
    EXPECT_EQ(shownHint(), "tishiJinkuang");
    EXPECT_TRUE(control(layout(), "tishiJinkuang"));
    play(std::string(GetParam().doIt) + "\nframes 1\n");
    EXPECT_EQ(shownHint(), "");
    EXPECT_FALSE(control(layout(), "tishiJinkuang"));
    EXPECT_EQ(store.getInt("xinshoujinkuang", -1), 1);

    // The next, after a pause; the tech page's is done by opening it, the speed's by tapping.
    play("run " + std::to_string(Hints::kNextWait + 0.5f) + "\n");
    EXPECT_EQ(shownHint(), "tishiKeji");
    play("call KeJi.KejiYemian\nframes 1\ncall KeJi.KejiYemian\nrun " +
         std::to_string(Hints::kNextWait + 0.5f) + "\n");
    EXPECT_EQ(shownHint(), "tishiSudu");
    play("press tishiSudu\nrun 10\n");
    EXPECT_EQ(shownHint(), "");
    for (const Hints::Hint& h : Hints::hints()) EXPECT_EQ(store.getInt(h.key, -1), 1) << h.key;

    // The run ends and starts again: the restart erases the run, not the hints.
    play(
        "store-int issiwang 1\nload\nrun 3\npress ChongxinKaishi\nframes 1\n"
        "press XuanzeWuli\npress Nandu1\npress QuedingKaishi\npress Fuji01\nrun 8\n");
    EXPECT_EQ(shownHint(), "");
    for (const Hints::Hint& h : Hints::hints()) EXPECT_EQ(store.getInt(h.key, -1), 1) << h.key;

    // The game started again on this save: a new front end reads it afresh.
    shot.reset();  // the old front end lets go of the session first
    shot = std::make_unique<Screenshot>(session);
    play("load\nrun 10\n");
    EXPECT_EQ(shownHint(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FirstStepsTest,
    ::testing::Values(HintCase{"UpgradeTheMine", "call LuoJi.ShengjiJinkuangZongliang"},
                      HintCase{"UpgradeTheRefill", "call LuoJi.ShengjiJinkuangHuifuliang"},
                      HintCase{"TapIt", "press tishiJinkuang"}),
    [](const ::testing::TestParamInfo<HintCase>& p) { return std::string(p.param.name); });

struct SaveCase {
    const char* name;
    const char* script;
    bool hints;
};
void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}
class HintSaveTest : public OverlayTest, public ::testing::WithParamInterface<SaveCase> {};

// A save that has none of the hints' keys gets them waiting only when it is new: a run set
// up, a later stage, tech points or records mean someone already plays it.
TEST_P(HintSaveTest, OnlyANewSaveGetsHints) {
    play(std::string(GetParam().script) +
         "load\npress XuanzeWuli\npress Nandu1\npress QuedingKaishi\npress Fuji01\nrun 5\n");
    EXPECT_EQ(shot->overlay().hints().shown() == "tishiJinkuang", GetParam().hints);
    for (const Hints::Hint& h : Hints::hints())
        EXPECT_EQ(store.getInt(h.key, -1), GetParam().hints ? 0 : 1) << h.key;
}

INSTANTIATE_TEST_SUITE_P(
    Saves, HintSaveTest,
    ::testing::Values(SaveCase{"New", "", true},
                      SaveCase{"LaterStage", "store-int guanka 12\n", false},
                      SaveCase{"TechPoints", "store-int zongkejidian 3\n", false},
                      SaveCase{"Records", "store-int jilujushu 2\n", false}),
    [](const ::testing::TestParamInfo<SaveCase>& p) { return std::string(p.param.name); });

TEST_F(OverlayTest, ARunAlreadySetUpGetsNoHints) {
    play(std::string(kConfirmed) + "load\nrun 8\n");
    EXPECT_EQ(shot->overlay().hints().shown(), "");
    for (const Hints::Hint& h : Hints::hints()) EXPECT_EQ(store.getInt(h.key, -1), 1) << h.key;
}

// ---- Records ----

// Two short runs by script: the first lost at stage 25, the second cleared from stage 99.
// The records count both, survive the restart between them and a game started again on the
// same save, and the page in the menu shows them.
TEST_F(OverlayTest, TwoRunsByScriptAreKeptOverARestartAndANewGame) {
    std::ostringstream dumps;
    ScriptDriver driver(session, dumps);
    std::istringstream firstRun(
        "store-int quedingkaishi 1\nstore-int wuqixuanze 1\nstore-int nandu 3\n"
        "store-int fujixuanze 1\nstore-int guanka 25\nstore-int jianchaboss 2\n"
        "store-int isbossShengcheng 3\nload\nrun 40\ndump\n"
        "press ChongxinKaishi\nframes 1\n");
    ASSERT_EQ(driver.run(firstRun, "first run"), "");
    // The restart erased the run; the records went back into the save with it.
    EXPECT_EQ(store.getInt("guanka", -1), -1);
    EXPECT_EQ(store.getInt("jilujushu", -1), 1);
    EXPECT_EQ(store.getInt("jiluguanka", -1), 25);
    EXPECT_EQ(store.getInt("jilubenjujieshu", -1), -1);  // the run's own mark went with it
    std::istringstream script(
        "press XuanzeWuli\npress Nandu1\npress QuedingKaishi\npress Fuji02\nrun 5\n"
        "store-int guanka 99\nstore-int jianchaboss 9\nstore-int isbossShengcheng 10\n"
        "store-int jiqiangdengji 1000\nstore-int zhuizongdengji 45\n"
        "store-int xueliangdengji 100000\nstore-int hujiadengji 100000\nload\nrun 60\ndump\n");
    ASSERT_EQ(driver.run(script, "two runs"), "");
    std::istringstream lines(dumps.str());
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    nlohmann::json lost = nlohmann::json::parse(first), cleared = nlohmann::json::parse(second);
    ASSERT_EQ(lost["fields"]["issiwang"], 1);
    ASSERT_EQ(cleared["fields"]["istongguan"], 1);

    const Records::Values& v = shot->overlay().records().values();
    EXPECT_EQ(v.runs, 2);
    EXPECT_EQ(v.bestStage, 100);
    // The second run cleared stage 100 in a little over half a minute of play: the five
    // seconds of stage 1, then stage 99's wave.
    EXPECT_GT(v.fastest, 20.0f);
    EXPECT_LT(v.fastest, cleared["fields"]["zonggongtime"].get<float>());
    // Stage 99's wave is 120 tanks and every one was destroyed.
    EXPECT_EQ(v.destroyed, 120);
    // At least what each run ended with, the first run's start-up gold aside.
    EXPECT_GE(v.gold, lost["fields"]["jinbi"].get<int64_t>() - 100 +
                          cleared["fields"]["jinbi"].get<int64_t>());
    // The cleared run's summary marks both of its records.
    std::string summary =
        must(must(scene().findIncludingHidden("tongguanwutizongjie")).getComponent<Label>()).text;
    EXPECT_NE(summary.find("到达关卡：100  <color='#FFD54F'>新纪录！"), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("用时：" + RunSummary::playTime(v.fastest) + "  <color"),
              std::string::npos)
        << summary;

    // The game started again on the same save (a new front end reads it afresh), and a third
    // run begun there.
    Records::Values kept = v;
    shot.reset();  // the old front end lets go of the session first
    shot = std::make_unique<Screenshot>(session);
    play(
        "load\nrun 3\npress ChongxinKaishi\nframes 1\npress XuanzeWuli\npress Nandu1\n"
        "press QuedingKaishi\npress Fuji01\nrun 3\npress MenuBT\npress menuRecords\nframes 1\n");
    const Records::Values& now = shot->overlay().records().values();
    EXPECT_EQ(now.runs, kept.runs);
    EXPECT_EQ(now.bestStage, kept.bestStage);
    EXPECT_FLOAT_EQ(now.fastest, kept.fastest);
    EXPECT_EQ(now.destroyed, kept.destroyed);
    EXPECT_GE(now.gold, kept.gold);
    nlohmann::json page = layout();
    std::vector<std::string> shown;
    for (const char* name : RecordsPage::lineNames())
        for (const auto& t : page["texts"])
            if (t["name"] == name) shown.push_back(t["text"]);
    EXPECT_EQ(shown, Records::lines(now));
    EXPECT_EQ(shown.front(), "最高关卡：100");
    EXPECT_EQ(shown.back(), "已玩局数：2");
}

// Another run brought in by 导入存档 replaces the save whole; the records and the hints are
// this device's, and go back into it with the new run.
TEST_F(OverlayTest, AnImportedRunKeepsThisDevicesRecordsAndHints) {
    MemoryStore other;
    other.setInt("quedingkaishi", 1);
    other.setInt("wuqixuanze", 2);
    other.setInt("nandu", 1);
    other.setInt("guanka", 12);
    std::string error;
    std::string code = savetransfer::makeCode(other, 1766700000000, nullptr, error);
    ASSERT_FALSE(code.empty()) << error;

    play(std::string(kConfirmed) + "store-int guanka 25\nload\nrun 1\n");
    ASSERT_EQ(shot->overlay().records().values().bestStage, 25);
    shot->saves().offer(code);
    shot->saves().confirm();
    play("frames 2\n");
    EXPECT_EQ(luoji().guanka, 12);
    EXPECT_EQ(store.getInt("jiluguanka", -1), 25);
    for (const Hints::Hint& h : Hints::hints()) EXPECT_EQ(store.getInt(h.key, -1), 1) << h.key;
}

// The page is a layer of the menu: Esc closes it first, then the menu, and a menu opened
// again shows the menu, not the page.
TEST_F(OverlayTest, EscClosesTheRecordsPageBeforeTheMenu) {
    play(std::string(kConfirmed) + "load\nrun 1\npress MenuBT\npress menuRecords\n");
    Menu& menu = shot->menu();
    RecordsPage& page = shot->overlay().recordsPage();
    ASSERT_TRUE(menu.isOpen());
    ASSERT_TRUE(page.isOpen());
    menu.toggle();
    EXPECT_TRUE(menu.isOpen());
    EXPECT_FALSE(page.isOpen());
    menu.toggle();
    EXPECT_FALSE(menu.isOpen());
    play("press MenuBT\npress menuRecords\npress jiluFanhui\n");
    EXPECT_TRUE(menu.isOpen());
    EXPECT_FALSE(page.isOpen());
    play("press menuRecords\n");
    menu.close();
    menu.open();
    EXPECT_FALSE(page.isOpen());
}

// A damaged save's records read as what they can honestly be: nothing below zero, no time
// that is not one.
TEST_F(OverlayTest, DamagedRecordsReadAsNone) {
    store.setInt("jiluguanka", -7);
    store.setFloat("jilutongguan", -3.0f);
    store.setInt("jilujisha", -1);
    store.setInt("jilujinbi", -5);
    store.setInt("jilujinbiyi", 2);
    store.setInt("jilujushu", -2);
    play("load\nframes 1\n");
    const Records::Values& v = shot->overlay().records().values();
    EXPECT_EQ(v.bestStage, 0);
    EXPECT_EQ(v.fastest, 0.0f);
    EXPECT_EQ(v.destroyed, 0);
    EXPECT_EQ(v.gold, 200000000);
    EXPECT_EQ(v.runs, 0);
    EXPECT_EQ(Records::lines(v)[1], "最快通关：还没有");
}

// The records' and the hints' keys are their own: none is a key of the controller or of the
// tech tree, and none is another's.
TEST(OverlayKeys, NoKeyCollidesWithAnyOfTheGame) {
    std::set<std::string> taken;
    for (const LuoJi::Key& k : LuoJi::keys()) taken.insert(k.name);
    for (const KeJi::Key& k : KeJi::keys()) taken.insert(k.name);
    size_t game = taken.size();
    std::vector<std::string> ours;
    for (const Records::Key& k : Records::keys()) ours.push_back(k.name);
    for (const Hints::Hint& h : Hints::hints()) ours.push_back(h.key);
    for (const std::string& k : ours) EXPECT_TRUE(taken.insert(k).second) << k;
    EXPECT_EQ(taken.size(), game + ours.size());
}

// ---- Units ----

class CompanionLookTest : public OverlayTest, public ::testing::WithParamInterface<int> {};

// The companion on the field wears the picture of the one chosen; none chosen, none's. A
// stored choice beyond the six is brought to the last by the load, and wears its picture.
TEST_P(CompanionLookTest, TheCompanionWearsItsOwnPicture) {
    int choice = GetParam();
    play(
        "store-int quedingkaishi 1\nstore-int wuqixuanze 1\nstore-int nandu 1\n"
        "store-int fujixuanze " +
        std::to_string(choice) + "\nload\nframes 2\n");
    const Sprite& sprite = must(must(FuJi::_fuji.get()).gameObject().getComponent<Sprite>());
    EXPECT_EQ(sprite.art, companionArtOf(std::min(choice, 6)));
    EXPECT_EQ(sprite.art == Art::Companion, choice == 0);
}

INSTANTIATE_TEST_SUITE_P(Choices, CompanionLookTest, ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7));

TEST(CompanionArt, EachOfTheSixHasAPictureOfItsOwn) {
    std::set<int> arts;
    for (int choice = 0; choice <= 6; ++choice)
        arts.insert(static_cast<int>(companionArtOf(choice)));
    EXPECT_EQ(arts.size(), 7u);
}

struct BesideCase {
    const char* name;
    glm::vec3 first, second;
    float lift;  // of the second, as a share of the full step aside
};
void PrintTo(const BesideCase& c, std::ostream* os) {
    *os << c.name;
}
class BesideTest : public ::testing::TestWithParam<BesideCase> {};

// On one spot the second hero is drawn a full step aside; apart by a hull and more it is
// drawn where it stands; in between it eases over.
TEST_P(BesideTest, TheSecondHeroStepsAsideOnlyWhenTheyWouldOverlap) {
    const BesideCase& c = GetParam();
    glm::vec2 shift = UnitLooks::besideShift(c.first, c.second);
    EXPECT_EQ(shift.x, 0.0f);
    EXPECT_NEAR(shift.y, c.lift * UnitLooks::kBeside, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Spots, BesideTest,
    ::testing::Values(BesideCase{"OneSpot", {3, -14, 0}, {3, -14, 0}, 1.0f},
                      BesideCase{"Touching", {3, -14, 0}, {7.9f, -14, 0}, 1.0f},
                      BesideCase{"Easing", {3, -14, 0}, {8.8f, -14, 0}, 0.5f},
                      BesideCase{"Apart", {3, -14, 0}, {9.7f, -14, 0}, 0.0f},
                      BesideCase{"FarApart", {-18, -14, 0}, {18, -14, 0}, 0.0f},
                      BesideCase{"AboveIt", {3, -14, 0}, {3, -8, 0}, 0.0f}),
    [](const ::testing::TestParamInfo<BesideCase>& p) { return std::string(p.param.name); });

// Two heroes on one spot: every picture of the second is drawn beside the first, none of the
// first's moves, and their positions stay the rules'.
TEST_F(OverlayTest, ASecondHeroOnTheFirstsSpotIsDrawnBesideIt) {
    play(std::string(kConfirmed) + "load\nframes 2\n");
    luoji().KaishiShuaguai();
    play("frames 1\n");
    ASSERT_EQ(heroes(), 2);
    GameObject* one = luoji().playchushengdi->transform().child(0);
    GameObject* two = luoji().playchushengdi->transform().child(1);
    two->transform().setPosition(one->transform().position());
    glm::vec3 stands = two->transform().position();
    UnitLooks::dress(scene());
    EXPECT_EQ(two->transform().position(), stands);
    int pictures = 0;
    std::vector<GameObject*> parts{two};
    for (size_t i = 0; i < parts.size(); ++i) {
        for (GameObject* c : parts[i]->transform().children()) parts.push_back(c);
        if (const Sprite* s = parts[i]->getComponent<Sprite>()) {
            ++pictures;
            EXPECT_EQ(s->shift, glm::vec2(0, UnitLooks::kBeside)) << parts[i]->name();
        }
    }
    EXPECT_GE(pictures, 4);
    std::vector<GameObject*> firsts{one};
    for (size_t i = 0; i < firsts.size(); ++i) {
        for (GameObject* c : firsts[i]->transform().children()) firsts.push_back(c);
        if (const Sprite* s = firsts[i]->getComponent<Sprite>()) {
            EXPECT_EQ(s->shift, glm::vec2(0)) << firsts[i]->name();
        }
    }
}

// ---- The bonus line ----

struct BonusCase {
    const char* name;
    int width, height;
};
void PrintTo(const BonusCase& c, std::ostream* os) {
    *os << c.name;
}
class BonusLineTest : public OverlayTest, public ::testing::WithParamInterface<BonusCase> {};

// The multiplied gold's line is on the screen only while a bonus runs, upright and on its
// side alike.
TEST_P(BonusLineTest, TheBonusLineShowsOnlyWhileABonusRuns) {
    const BonusCase& c = GetParam();
    play(std::string(kConfirmed) + "load\nrun 1\n");
    EXPECT_EQ(text(layout(c.width, c.height), "shuangbeijinbitxt"), "");
    play("call LuoJi.Shuangbeijinbi\nframes 1\n");
    EXPECT_EQ(text(layout(c.width, c.height), "shuangbeijinbitxt").rfind("双倍金币剩余时间:", 0),
              0u);
    luoji().shuangbeijinbitime = 0;
    play("frames 1\n");
    EXPECT_EQ(text(layout(c.width, c.height), "shuangbeijinbitxt"), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, BonusLineTest,
                         ::testing::Values(BonusCase{"Upright", 360, 640},
                                           BonusCase{"OnItsSide", 844, 390}),
                         [](const ::testing::TestParamInfo<BonusCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
