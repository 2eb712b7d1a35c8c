// The colour-safe colours: the damage and healing numbers and the bars stay apart for players
// with each common colour-vision deficiency, and the battle drawn with the option shows them in
// place of the default colours (which it keeps without it).

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "ProcessUtil.h"
#include "front/Screenshot.h"
#include "platform/Store.h"
#include "render/Palette.h"
#include "run/ScriptDriver.h"
#include "run/Session.h"

using namespace qm;
using namespace qm::testing;

namespace {

struct Lab {
    double l, a, b;
};

double linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double gammaOf(double c) {
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

// A colour as a player with the deficiency sees it (Machado, Oliveira and Fernandes 2009, at
// full severity, on linear sRGB), in CIELAB.
Lab seen(std::uint32_t hex, const double (&m)[3][3]) {
    double rgb[3] = {linear(((hex >> 16) & 0xFF) / 255.0), linear(((hex >> 8) & 0xFF) / 255.0),
                     linear((hex & 0xFF) / 255.0)};
    double out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = linear(gammaOf(m[i][0] * rgb[0] + m[i][1] * rgb[1] + m[i][2] * rgb[2]));
    double x = (0.4124 * out[0] + 0.3576 * out[1] + 0.1805 * out[2]) / 0.95047;
    double y = 0.2126 * out[0] + 0.7152 * out[1] + 0.0722 * out[2];
    double z = (0.0193 * out[0] + 0.1192 * out[1] + 0.9505 * out[2]) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return Lab{116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double apart(const Lab& p, const Lab& q) {
    return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) +
                     (p.b - q.b) * (p.b - q.b));
}

struct Vision {
    const char* name;
    double m[3][3];
};

const Vision kVisions[] = {
    {"normal", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {"protanopia",
     {{0.152286, 1.052583, -0.204868},
      {0.114503, 0.786281, 0.099216},
      {-0.003882, -0.048116, 1.051998}}},
    {"deuteranopia",
     {{0.367322, 0.860646, -0.227968},
      {0.280085, 0.672501, 0.047413},
      {-0.011820, 0.042940, 0.968881}}},
    {"tritanopia",
     {{1.255528, -0.076749, -0.178779},
      {-0.078411, 0.930809, 0.147602},
      {0.004733, 0.691367, 0.303900}}},
};

// Thirty units of CIELAB: two colours a glance tells apart on a busy battle. The default
// pairs come closer than this for some deficiency; that is why the option is there.
constexpr double kApart = 30;

TEST(ColourSafeTest, EachPairThatCarriesAMeaningStaysApartForEveryCommonDeficiency) {
    using namespace palette;
    const std::pair<std::uint32_t, std::uint32_t> pairs[] = {
        {kSafeDamage, kSafeHealing},
        {kSafeHealth, kSafeMana},
        {kSafeBossHealth, kSafeMana},
        {kSafeHealth, kSafeBossHealth},
    };
    for (const Vision& v : kVisions)
        for (const auto& [one, other] : pairs)
            EXPECT_GE(apart(seen(one, v.m), seen(other, v.m)), kApart)
                << v.name << ": " << std::hex << one << " and " << other;
    // The measure tells the fault the option mends: the defaults run together.
    for (const auto& [one, other] :
         {std::pair{kDamage, kHealing}, std::pair{kHealth, kBossHealth}}) {
        double closest = 1e9;
        for (const Vision& v : kVisions)
            closest = std::min(closest, apart(seen(one, v.m), seen(other, v.m)));
        EXPECT_LT(closest, kApart) << std::hex << one << " and " << other;
    }
}

// How many pixels of the picture have each colour exactly.
std::map<std::uint32_t, int> countColours(const std::string& png) {
    std::map<std::uint32_t, int> out;
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> picture(IMG_Load(png.c_str()),
                                                                     SDL_FreeSurface);
    if (!picture) return out;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(picture.get(), SDL_PIXELFORMAT_RGB888, 0);
    if (!rgb) return out;
    for (int y = 0; y < rgb->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(rgb->pixels) + y * rgb->pitch);
        for (int x = 0; x < rgb->w; ++x) ++out[row[x] & 0xFFFFFF];
    }
    SDL_FreeSurface(rgb);
    return out;
}

// A crowded battle drawn twice: the numbers and bars in the default colours without the
// option, in their safe forms with it.
TEST(ColourSafeTest, TheBattleShowsTheSafeColoursInPlaceOfTheDefaultOnes) {
    using namespace palette;
    TempDir dir;
    std::map<std::uint32_t, int> drawn[2];
    for (int safe = 0; safe < 2; ++safe) {
        MemoryStore own;
        Session game(own, 1);
        Screenshot shot(game);
        shot.settings().setColourSafe(safe == 1);
        std::ostringstream dumps;
        ScriptDriver driver(game, dumps);
        std::istringstream in(
            "store-int quedingkaishi 1\nstore-int wuqixuanze 1\nstore-int nandu 3\n"
            "store-int fujixuanze 3\nstore-int guanka 45\nstore-int guaiwushuliang 2\n"
            "store-int isbossShengcheng 5\nstore-int zhuizongdengji 20\n"
            "store-int jiqiangdengji 10\nstore-int xueliangdengji 400\n"
            "store-int huifudengji 200\nload\nrun 12\n");
        ASSERT_EQ(driver.run(in, "battle"), "");
        std::string png = dir.file("battle.png");
        ASSERT_EQ(shot.save(png, Screenshot::viewport(720, 1280)), "");
        drawn[safe] = countColours(png);
    }
    // The tanks' own pictures may wear these colours too: what differs is the numbers and
    // the bars, drawn in the default colours in one battle and the safe ones in the other.
    for (std::uint32_t c : {kDamage, kHealth})
        EXPECT_GT(drawn[0][c], drawn[1][c] + 20)
            << std::hex << c << " is not drawn in the default battle's numbers and bars";
    for (std::uint32_t c : {kSafeDamage, kSafeHealth})
        EXPECT_GT(drawn[1][c], drawn[0][c] + 20)
            << std::hex << c << " is not drawn in the colour-safe battle's numbers and bars";
}

}  // namespace
