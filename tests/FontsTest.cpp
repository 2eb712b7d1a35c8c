// The fonts the texts are set in: the named font, WenQuanYi Micro Hei, then whatever installed
// fonts have the characters still missing, found through fontconfig and drawn per character.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "ProcessUtil.h"
#include "render/FontSearch.h"
#include "render/TextCache.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

const std::string kWenQuanYi = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const std::string kDroid = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<std::string> fileNames(const std::vector<FontFace>& faces) {
    std::vector<std::string> out;
    for (const FontFace& f : faces) out.push_back(fs::path(f.path).filename().string());
    return out;
}

// A fontconfig of its own that knows only copies of the given font files (the machine's
// configuration and fonts are out of sight), for this test and the games it starts.
class PrivateFonts : public ::testing::Test {
  protected:
    TempDir dir;
    void SetUp() override {
        for (const std::string& f : {kWenQuanYi, kDroid, kDejaVu})
            if (!fs::exists(f))
                GTEST_SKIP() << f << " is missing (packages fonts-wqy-microhei, "
                             << "fonts-droid-fallback, fonts-dejavu-core)";
    }
    void TearDown() override {
        unsetenv("FONTCONFIG_FILE");
        unsetenv("QUELLMARK_FONT");
    }
    void offer(const std::vector<std::string>& files) {
        fs::create_directories(dir.path() / "fonts");
        for (const std::string& f : files)
            fs::copy_file(f, dir.path() / "fonts" / fs::path(f).filename());
        std::ofstream(dir.path() / "fonts.conf")
            << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM "
               "\"urn:fontconfig:fonts.dtd\">\n"
            << "<fontconfig><dir>" << (dir.path() / "fonts").string() << "</dir><cachedir>"
            << (dir.path() / "cache").string() << "</cachedir></fontconfig>\n";
        setenv("FONTCONFIG_FILE", (dir.path() / "fonts.conf").c_str(), 1);
    }
    std::string copyOf(const std::string& file) const {
        return (dir.path() / "fonts" / fs::path(file).filename()).string();
    }
};

struct SearchCase {
    const char* name;
    std::optional<std::vector<std::string>> offered;  // none: the machine's own fonts
    std::optional<std::string> named;                 // QUELLMARK_FONT
    std::vector<std::string> faces;                   // the files chosen, in order
    std::string error;                                // a part of the error, or ""
};
void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}
class FontSearch : public PrivateFonts, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(FontSearch, TheNamedFontThenWenQuanYiThenWhateverHasTheMissingCharacters) {
    const SearchCase& c = GetParam();
    if (c.offered) offer(*c.offered);
    if (c.named) setenv("QUELLMARK_FONT", c.named->c_str(), 1);
    FontChoice choice = findFonts();
    EXPECT_EQ(fileNames(choice.faces), c.faces);
    if (c.error.empty()) {
        EXPECT_EQ(choice.error, "");
    } else {
        EXPECT_NE(choice.error.find(c.error), std::string::npos) << choice.error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FontSearch,
    ::testing::Values(
        // The machine's fonts: the font the game is made for has everything.
        SearchCase{"installed", std::nullopt, std::nullopt, {"wqy-microhei.ttc"}, ""},
        // Asked for by name, it comes before other Chinese fonts.
        SearchCase{"wenQuanYiFirst",
                   std::vector<std::string>{kDroid, kDejaVu, kWenQuanYi},
                   std::nullopt,
                   {"wqy-microhei.ttc"},
                   ""},
        // Without it: a Chinese font without Latin letters, and a Latin font for the rest.
        SearchCase{"anotherChineseFont",
                   std::vector<std::string>{kDroid, kDejaVu},
                   std::nullopt,
                   {"DroidSansFallbackFull.ttf", "DejaVuSans.ttf"},
                   ""},
        SearchCase{"noChineseFont",
                   std::vector<std::string>{kDejaVu},
                   std::nullopt,
                   {},
                   "install the package fonts-wqy-microhei"},
        // The named font first; what it lacks comes from the installed ones.
        SearchCase{"namedFont",
                   std::vector<std::string>{kDroid},
                   kDejaVu,
                   {"DejaVuSans.ttf", "DroidSansFallbackFull.ttf"},
                   ""},
        SearchCase{"namedFontMissing",
                   std::nullopt,
                   std::string("/no/such/font.ttf"),
                   {},
                   "QUELLMARK_FONT names /no/such/font.ttf"}),
    [](const ::testing::TestParamInfo<SearchCase>& i) { return std::string(i.param.name); });

// Every character the game can show is in one of the faces chosen, as SDL_ttf reads them.
TEST_F(PrivateFonts, EveryCharacterOfTheGameIsInOneOfTheChosenFaces) {
    offer({kDroid, kDejaVu});
    FontChoice choice = findFonts();
    ASSERT_EQ(choice.faces.size(), 2u) << choice.error;
    ASSERT_EQ(TTF_Init(), 0);
    std::vector<TTF_Font*> fonts;
    for (const FontFace& f : choice.faces) {
        fonts.push_back(TTF_OpenFontIndex(f.path.c_str(), 20, f.index));
        ASSERT_TRUE(fonts.back()) << f.path;
    }
    std::u32string missing;
    const std::string all = gameCharacters();
    EXPECT_GT(all.size(), 200u);
    for (size_t i = 0; i < all.size();) {
        // UTF-8 to a code point.
        const auto lead = static_cast<unsigned char>(all[i]);
        const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? lead : lead & (0xFFu >> (n + 1));
        for (size_t k = 1; k < n; ++k)
            c = (c << 6) | (static_cast<unsigned char>(all[i + k]) & 0x3Fu);
        i += n;
        bool found = false;
        for (TTF_Font* f : fonts) found = found || TTF_GlyphIsProvided32(f, c);
        if (!found) missing += c;
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " characters are in no face";
    for (TTF_Font* f : fonts) TTF_CloseFont(f);
    TTF_Quit();
}

// A text of Chinese and digits: the digits come from the second face, on the same line.
TEST_F(PrivateFonts, AMixedTextIsDrawnWithEachPartFromTheFaceThatHasIt) {
    offer({kDroid, kDejaVu});
    FontChoice choice = findFonts();
    ASSERT_EQ(choice.faces.size(), 2u) << choice.error;
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormat(0, 400, 100, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface.get());
    ASSERT_TRUE(sdl);
    {
        TextCache text(sdl, choice.faces);
        ASSERT_EQ(text.error(), "");
        const float chinese = text.measure("难度", 60);
        const float mixed = text.measure("难度42", 60);
        EXPECT_GT(chinese, 0);
        EXPECT_GT(mixed, chinese + 20);  // two digits' width more
        TextCache::Rendered r = text.render("难度42", 60);
        ASSERT_TRUE(r.texture);
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        int tw = 0, th = 0;
        SDL_QueryTexture(r.texture, nullptr, nullptr, &tw, &th);
        SDL_Rect from{static_cast<int>(r.uv.x * static_cast<float>(tw)),
                      static_cast<int>(r.uv.y * static_cast<float>(th)), r.width, r.height};
        SDL_Rect to{0, 0, r.width, r.height};
        SDL_RenderCopy(sdl, r.texture, &from, &to);
        SDL_RenderPresent(sdl);
        // Ink in the Chinese part and in the digits' part (the last fifth of the text).
        auto inkBetween = [&](int x0, int x1) {
            int ink = 0;
            for (int y = 0; y < std::min(r.height, 100); ++y)
                for (int x = x0; x < std::min(x1, 400); ++x) {
                    const Uint32 p = static_cast<const Uint32*>(surface->pixels)[y * 400 + x];
                    ink += (p & 0xFFu) > 128;
                }
            return ink;
        };
        EXPECT_GT(inkBetween(0, static_cast<int>(chinese)), 100);
        EXPECT_GT(inkBetween(static_cast<int>(chinese) + 2, r.width), 50);
    }
    SDL_DestroyRenderer(sdl);
}

// The game itself: it starts and draws with another Chinese font, and says what to install
// when there is none.
TEST_F(PrivateFonts, TheGameDrawsWithAnotherChineseFontAndNamesThePackageWhenThereIsNone) {
    offer({kDroid, kDejaVu});
    const std::string picture = dir.file("shot.png");
    Ran drawn = runGame("--store :memory: --screenshot '" + picture + "' --size 360x640");
    EXPECT_EQ(drawn.code, 0) << drawn.err;
    EXPECT_GT(fs::file_size(picture), 10000u);

    fs::remove(copyOf(kDroid));
    Ran none = runGame("--store :memory: --screenshot '" + dir.file("none.png") + "'");
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("install the package fonts-wqy-microhei"), std::string::npos)
        << none.err;
    EXPECT_FALSE(fs::exists(dir.file("none.png")));
}

}  // namespace
}  // namespace qm::testing
