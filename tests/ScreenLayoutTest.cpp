// The screen as a player's phone or window shows it: at every size of phone held upright or
// on its side and of window, every control is at least a finger's size and none lies over
// another, every text reads (at least 12 px, the main figures 16) and fits its box, and the
// game's picture covers the screen.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameFixture.h"
#include "ProcessUtil.h"
#include "core/SaveTransfer.h"
#include "front/SavePanels.h"
#include "front/ScreenPlan.h"
#include "front/Screenshot.h"
#include "game/SampleSceneAds.h"
#include "run/ScriptDriver.h"

using namespace qm;
using namespace qm::testing;

namespace {

struct Size {
    const char* name;
    Viewport viewport;
    float coverage;  // the least share of the screen the game's picture covers
};

Viewport screenOf(float w, float h, float top = 0, float right = 0, float bottom = 0,
                  float left = 0) {
    Viewport v;
    v.width = w;
    v.height = h;
    v.safeTop = top;
    v.safeRight = right;
    v.safeBottom = bottom;
    v.safeLeft = left;
    return v;
}

const std::vector<Size>& sizes() {
    static const std::vector<Size> all = {
        {"360x640", screenOf(360, 640), 0.95f},
        {"390x844 notched", screenOf(390, 844, 47, 0, 34, 0), 0.95f},
        {"412x915", screenOf(412, 915, 24, 0, 16, 0), 0.95f},
        {"430x932 notched", screenOf(430, 932, 59, 0, 34, 0), 0.95f},
        {"844x390 notched", screenOf(844, 390, 0, 47, 21, 47), 0.90f},
        {"915x412", screenOf(915, 412), 0.90f},
        {"720x1280 window", screenOf(720, 1280), 0.95f},
        {"1280x720 window", screenOf(1280, 720), 0.90f},
        {"1920x1080 window", screenOf(1920, 1080), 0.90f},
    };
    return all;
}

struct Screen {
    const char* name;
    const char* script;  // run after a confirmed run is loaded
    bool adsTest = false;
    // What the player does after the script, where a script cannot (a code offered to import).
    std::function<void(Session&, Screenshot&)> then = nullptr;
    // A control or text the screen is about, which every size must show ("" for none).
    const char* about = "";
};

void PrintTo(const Screen& s, std::ostream* os) {
    *os << s.name;
}

// Everything a rule of the phone screen says of one laid-out frame. A control or text a
// scroll's edge cuts is held to the rules where scrolling shows it whole: the names of the
// controls shown whole go into `whole`.
// True when the text holds a Chinese character or a full-width sign: an English screen that
// shows one shows a text the table has no English form for.
bool hasChinese(const std::string& text) {
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b < 0xE0 || b >= 0xF0) continue;  // the three-byte forms hold all of these
        unsigned c = (b & 0x0Fu) << 12 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6 |
                     (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
        if ((c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x9FFF) ||
            (c >= 0xFF00 && c <= 0xFFEF))
            return true;
    }
    return false;
}

std::vector<std::string> faults(const nlohmann::json& layout, const Size& size,
                                std::set<std::string>& whole, bool english) {
    std::vector<std::string> out;
    const Viewport& v = size.viewport;
    Rect safe = v.safe();
    struct Tap {
        std::string name, within;
        Rect r;
    };
    std::vector<Tap> taps;
    for (const auto& c : layout["controls"]) {
        Rect r{c["tap"]["x"], c["tap"]["y"], c["tap"]["w"], c["tap"]["h"]};
        std::string name = c["name"];
        std::string within = c.contains("within") ? c["within"].get<std::string>() : "";
        bool cut = c.value("cut", false);
        if (!cut) whole.insert(name);
        if (!cut && (r.w < 44 || r.h < 44))
            out.push_back(name + " is " + std::to_string(r.w) + "x" + std::to_string(r.h) +
                          ", under 44x44");
        if (r.x < safe.x - 0.5f || r.y < safe.y - 0.5f || r.x + r.w > safe.x + safe.w + 0.5f ||
            r.y + r.h > safe.y + safe.h + 0.5f)
            out.push_back(name + " lies outside the safe area");
        for (const Tap& t : taps) {
            float w = std::min(r.x + r.w, t.r.x + t.r.w) - std::max(r.x, t.r.x);
            float h = std::min(r.y + r.h, t.r.y + t.r.h) - std::max(r.y, t.r.y);
            // A control on another (a strip's buttons) is reached first where it lies.
            bool nested = within == t.name || t.within == name;
            if (w > 0.5f && h > 0.5f && !nested) out.push_back(name + " overlaps " + t.name);
        }
        taps.push_back({name, within, r});
    }
    for (const auto& t : layout["texts"]) {
        std::string name = t["name"], text = t["text"];
        float em = t["fontSize"];
        bool figure = name == "guankashutxt" || name == "jinbitxt" || name == "zhujidengjitxt";
        if (em < (figure ? 16.0f : 12.0f))
            out.push_back(name + " \"" + text + "\" is set at " + std::to_string(em) + " px");
        if (english && hasChinese(text))
            out.push_back(name + " \"" + text + "\" has no English form");
        if (!t["fits"].get<bool>() && !t["floating"].get<bool>() && !t.value("cut", false))
            out.push_back(name + " \"" + text + "\" does not fit its box");
    }
    float covered = layout["coverage"];
    if (covered < size.coverage)
        out.push_back("the picture covers " + std::to_string(covered) + " of the screen");
    bool wide = v.width > v.height && v.width >= 800;
    if (layout["orientation"] != (v.width > v.height ? "landscape" : "portrait"))
        out.push_back("the orientation reads " + layout["orientation"].get<std::string>());
    if (wide && layout["views"].size() < 2)
        out.push_back("a screen on its side shows the battle and the economy apart");
    return out;
}

// The player's language and text size the screen is laid out with.
struct Reading {
    const char* name;
    const char* language;
    TextSize size;
};

void PrintTo(const Reading& r, std::ostream* os) {
    *os << r.name;
}

class ScreenLayoutTest : public GameTest,
                         public ::testing::WithParamInterface<std::tuple<Screen, Reading>> {
  protected:
    void TearDown() override { setAdsTestPanel(false); }
};

TEST_P(ScreenLayoutTest, EveryControlAndTextIsMadeForFingersAndEyesAtEverySize) {
    const Screen& s = std::get<0>(GetParam());
    const Reading& r = std::get<1>(GetParam());
    setAdsTestPanel(s.adsTest);
    Screenshot shot(session);
    shot.settings().setLanguage(r.language);
    shot.settings().setTextSize(r.size);
    const bool english = std::string(r.language) == "en";
    std::ostringstream dumps;
    ScriptDriver driver(session, dumps);
    std::istringstream script(std::string("store-int quedingkaishi 1\nstore-int wuqixuanze 1\n"
                                          "store-int nandu 1\nstore-int fujixuanze 1\n") +
                              s.script);
    ASSERT_EQ(driver.run(script, s.name), "");
    if (s.then) s.then(session, shot);
    for (const Size& size : sizes()) {
        nlohmann::json layout;
        ASSERT_EQ(shot.layout(size.viewport, layout), "") << size.name;
        std::set<std::string> whole, seen;
        std::vector<std::string> found = faults(layout, size, whole, english);
        for (const auto& c : layout["controls"]) seen.insert(c["name"].get<std::string>());
        // What scrolls is scrolled through, half a view at a time, and held to the same rules
        // at every stop; each control it holds is shown whole at one of them.
        float unit = layout["viewport"]["uiScale"];
        for (const auto& scroll : nlohmann::json(layout["scrolls"])) {
            std::string id = scroll["id"];
            float step = scroll["h"].get<float>() / unit * 0.5f;
            for (int stop = 0; stop < 40 && shot.plan().scrollBy(id, step); ++stop) {
                nlohmann::json moved;
                ASSERT_EQ(shot.layout(size.viewport, moved), "") << size.name;
                for (const std::string& f : faults(moved, size, whole, english))
                    found.push_back(f + " (" + id + " scrolled)");
                for (const auto& c : moved["controls"]) seen.insert(c["name"].get<std::string>());
            }
            shot.plan().scrollBy(id, -1e6f);
        }
        for (const std::string& name : seen)
            if (!whole.count(name)) found.push_back(name + " is never shown whole");
        if (*s.about) {
            bool onScreen = false;
            for (const char* list : {"controls", "texts"})
                for (const auto& item : layout[list])
                    onScreen = onScreen || item["name"] == s.about;
            if (!onScreen) found.push_back(std::string(s.about) + " is not on the screen");
        }
        std::string all;
        for (const std::string& f : found) all += "\n  " + f;
        EXPECT_TRUE(found.empty())
            << s.name << " with " << r.name << " at " << size.name << ":" << all;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenLayoutTest,
    ::testing::Combine(
        ::testing::Values(
            Screen{"Battle",
                   "store-int guanka 45\nstore-int nandu 3\nstore-int guaiwushuliang 2\n"
                   "store-int isbossShengcheng 5\nstore-int zhuizongdengji 20\n"
                   "store-int jiqiangdengji 10\nstore-int xueliangdengji 400\n"
                   "store-int xuedundengji 5\nload\nrun 12\n"},
            Screen{"LongFigures",
                   "store-int jinbi 2147483647\nstore-int youxibi 2147483647\n"
                   "store-int zhujidengji 2147483647\nstore-int guanka 100\nload\nrun 1\n"},
            Screen{"Setup", "store-int quedingkaishi 0\nload\nrun 1\n"},
            Screen{"Companions", "store-int fujixuanze 0\nload\nrun 1\n"},
            Screen{"SkillOffer", "load\nrun 1\ncall LuoJi.SuiJishu\nframes 2\n"},
            Screen{"EconomySheet", "load\nrun 1\npress JingjiBT\nframes 1\n"},
            Screen{"MinePanel",
                   "load\nrun 1\npress JingjiBT\ncall LuoJi.JinkuangShengjibt\nframes 1\n"},
            Screen{"CastlePanel", "load\nrun 1\ncall LuoJi.ChengbaoShengjibt\nframes 1\n"},
            Screen{"TechPage", "load\nrun 1\ncall KeJi.KejiYemian\nframes 1\n"},
            Screen{"Death", "store-int issiwang 1\nstore-int guanka 7\nload\nrun 2.5\n"},
            Screen{"Cleared", "store-int istongguan 1\nstore-int guanka 100\nload\nrun 2.5\n"},
            Screen{"Menu", "load\nrun 1\npress MenuBT\nframes 1\n"},
            Screen{"Settings",
                   "load\nrun 1\npress MenuBT\nframes 1\npress menuSettings\nframes 1\n"},
            Screen{"ExportPanel",
                   "load\nrun 1\npress MenuBT\nframes 1\npress exportSave\nframes 1\n"},
            Screen{"ImportPanel", "store-int guanka 37\nload\nrun 1\n", false,
                   [](Session& game, Screenshot& shot) {
                       std::string error;
                       std::string code =
                           savetransfer::makeCode(game.store(), 1766700000000, nullptr, error);
                       ASSERT_FALSE(code.empty()) << error;
                       shot.saves().offer(code);
                       game.frames(1);
                   }},
            Screen{"Records", "load\nrun 1\npress MenuBT\npress menuRecords\nframes 1\n", false,
                   nullptr, "jiluguankatxt"},
            Screen{"BonusLine", "store-float shuangbeijinbitime 3000\nload\nrun 1\n", false,
                   nullptr, "shuangbeijinbitxt"},
            // The first boss as it comes (its banner up), and the last with long figures.
            Screen{"BossArrives", "store-int guanka 10\nload\nrun 1.5\n", false, nullptr,
                   "bossBannerText"},
            Screen{
                "BossBar",
                "store-int guanka 90\nstore-int nandu 3\nstore-int jianchaboss 8\n"
                "store-int isbossShengcheng 9\nstore-float shuangbeijinbitime 3000\nload\nrun 4\n",
                false, nullptr, "bossBarText"},
            // A hint waiting: the mine's, over the battle and over the open sheet, and the tech
            // page's under a boss's bar.
            Screen{"HintMine",
                   "store-int xinshoujinkuang 0\nstore-int xinshoukeji 0\nstore-int xinshousudu 0\n"
                   "load\nrun 4\n",
                   false, nullptr, "tishiJinkuang"},
            Screen{"HintMineSheet",
                   "store-int xinshoujinkuang 0\nstore-int xinshoukeji 0\nstore-int xinshousudu 0\n"
                   "load\nrun 4\npress JingjiBT\nframes 1\n",
                   false, nullptr, "tishiJinkuang"},
            Screen{"HintTechUnderBoss",
                   "store-int xinshoujinkuang 1\nstore-int xinshoukeji 0\nstore-int xinshousudu 1\n"
                   "store-int guanka 10\nload\nrun 4\n",
                   false, nullptr, "tishiKeji"},
            Screen{"AdVideo", "load\nrun 1\npress shuangbeijinbiBT\nrun 3\n"},
            Screen{"AdBanner",
                   "load\nrun 1\ncall Shipin.LoadBannerAd false\nrun 1\ncall Shipin.PlayBannerAd\n"
                   "run 1\n",
                   true},
            Screen{"AdSplash",
                   "load\nrun 1\ncall Shipin.LoadSplashAd false\nrun 1\ncall Shipin.PlaySplashAd\n"
                   "run 1\n",
                   true},
            Screen{"AdInterstitial",
                   "load\nrun 1\ncall Shipin.LoadInterstitialAd false\nrun 1\n"
                   "call Shipin.PlayInterstitialAd\nrun 1\n",
                   true},
            Screen{"AdsTestPanel", "load\nrun 1\npress adsTestOpen\nframes 1\n", true}),
        ::testing::Values(Reading{"Chinese", "zh", TextSize::Normal},
                          Reading{"English", "en", TextSize::Normal},
                          Reading{"ChineseLarge", "zh", TextSize::Large},
                          Reading{"ChineseLarger", "zh", TextSize::Larger},
                          Reading{"EnglishLarger", "en", TextSize::Larger})),
    [](const ::testing::TestParamInfo<std::tuple<Screen, Reading>>& p) {
        return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
    });

}  // namespace

namespace {

// The least text drawn, measured in the picture itself: a Chinese glyph's ink stands at least
// 11 px tall on a 360 x 640 phone, the heads-up's and the setup's words alike.
TEST(ScreenInkTest, TheLeastTextsInkIsElevenPixelsTallOnASmallPhone) {
    TempDir dir;
    // A bonus running, so the heads-up shows its line of the multiplied gold.
    for (const char* script : {"load\nrun 1\n",
                               "store-int quedingkaishi 1\nstore-int wuqixuanze 1\n"
                               "store-int nandu 1\nstore-int fujixuanze 1\n"
                               "store-float shuangbeijinbitime 600\nload\nrun 1\n"}) {
        MemoryStore own;
        Session game(own, 1);
        Screenshot shot(game);
        std::ostringstream dumps;
        ScriptDriver driver(game, dumps);
        std::istringstream in(script);
        ASSERT_EQ(driver.run(in, "screen"), "");
        Viewport phone = Screenshot::viewport(360, 640);
        nlohmann::json layout;
        ASSERT_EQ(shot.layout(phone, layout), "");
        std::string png = dir.file("shot.png");
        ASSERT_EQ(shot.save(png, phone), "");
        std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> picture(IMG_Load(png.c_str()),
                                                                         SDL_FreeSurface);
        ASSERT_TRUE(picture);
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(picture.get(), SDL_PIXELFORMAT_RGB888, 0);
        ASSERT_TRUE(rgb);
        int measured = 0;
        for (const auto& t : layout["texts"]) {
            std::string text = t["text"];
            bool wide = std::any_of(text.begin(), text.end(),
                                    [](char c) { return static_cast<unsigned char>(c) >= 0xE0; });
            if (t["fontSize"].get<float>() > 12.5f || t["lines"] != 1 || !wide) continue;
            if (t["floating"].get<bool>()) continue;
            int x0 = std::max(0, static_cast<int>(t["box"]["x"].get<float>()));
            int y0 = std::max(0, static_cast<int>(t["box"]["y"].get<float>()));
            int x1 = std::min(rgb->w, x0 + static_cast<int>(t["box"]["w"].get<float>()));
            int y1 = std::min(rgb->h, y0 + static_cast<int>(t["box"]["h"].get<float>()));
            int top = -1, bottom = -1;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    auto* row = static_cast<Uint8*>(rgb->pixels) + y * rgb->pitch;
                    Uint32 p = reinterpret_cast<Uint32*>(row)[x];
                    float light = (0.3f * static_cast<float>((p >> 16) & 0xFF) +
                                   0.59f * static_cast<float>((p >> 8) & 0xFF) +
                                   0.11f * static_cast<float>(p & 0xFF)) /
                                  255.0f;
                    if (light > 0.55f) {
                        if (top < 0) top = y;
                        bottom = y;
                    }
                }
            if (top < 0) continue;  // dark words on a light face: not this measure's kind
            ++measured;
            EXPECT_GE(bottom - top + 1, 11) << t["name"] << " \"" << text << "\"";
        }
        SDL_FreeSurface(rgb);
        EXPECT_GT(measured, 0) << "no text at the least size was measured";
    }
}

}  // namespace
