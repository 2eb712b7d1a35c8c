/*
 * Picks a list of font faces that together cover the game's characters. findFonts() keeps a set of
 * characters still missing; takeCovered() strikes out what a face has, first for the font named in
 * the environment, then for fontconfig's candidates in order of closeness. Whatever is left at the
 * end turns the result into an error. The fontconfig objects created here sit in unique_ptr
 * wrappers, while strings and character sets read out of a pattern still belong to that pattern.
 */
#include "render/FontSearch.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

namespace qm {

namespace {

// The font the game is made for; the package that brings it.
constexpr const char* kFamily = "WenQuanYi Micro Hei";
constexpr const char* kPackage = "fonts-wqy-microhei";

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const {
        if (p) Free(p);
    }
};
using Config = std::unique_ptr<FcConfig, Deleter<FcConfig, FcConfigDestroy>>;
using Pattern = std::unique_ptr<FcPattern, Deleter<FcPattern, FcPatternDestroy>>;
using FontSet = std::unique_ptr<FcFontSet, Deleter<FcFontSet, FcFontSetDestroy>>;
using CharSet = std::unique_ptr<FcCharSet, Deleter<FcCharSet, FcCharSetDestroy>>;

std::set<FcChar32> characters(const char* utf8) {
    std::set<FcChar32> out;
    const auto* at = reinterpret_cast<const FcChar8*>(utf8);
    int left = static_cast<int>(std::strlen(utf8));
    while (left > 0) {
        FcChar32 c = 0;
        const int used = FcUtf8ToUcs4(at, &c, left);
        // Decoding stops at the first sequence that cannot be read and keeps the characters found
        // so far. Repeats fall together in the set.
        if (used <= 0) break;
        out.insert(c);
        at += used;
        left -= used;
    }
    return out;
}

std::string utf8(FcChar32 c) {
    FcChar8 bytes[FC_UTF8_MAX_LEN];
    const int n = FcUcs4ToUtf8(c, bytes);
    // The length is passed because the bytes written have no terminating zero.
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
}

// Takes the characters the face has out of `missing`; true when it had any.
bool takeCovered(const FcCharSet* has, std::set<FcChar32>& missing) {
    bool any = false;
    for (auto it = missing.begin(); it != missing.end();) {
        if (FcCharSetHasChar(has, *it)) {
            it = missing.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    return any;
}

// Copies the path, as the pattern owns the text it hands out. An empty string means the pattern
// names no file.
std::string fileOf(const FcPattern* font) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) return "";
    return reinterpret_cast<const char*>(file);
}

}  // namespace

FontChoice findFonts() {
    FontChoice choice;
    std::set<FcChar32> missing = characters(gameCharacters());
    // A configuration of our own, read afresh: FONTCONFIG_FILE and the fonts as they are now.
    Config config(FcInitLoadConfigAndFonts());
    if (!config) {
        choice.error = "cannot read the font configuration (fontconfig)";
        return choice;
    }

    // A variable set to nothing counts as not set.
    if (const char* own = std::getenv("QUELLMARK_FONT"); own && *own) {
        int count = 0;
        // Asks for face 0 of the file, matching the index stored below. `has` belongs to `face`
        // and must not be freed on its own.
        Pattern face(FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(own), 0, nullptr, &count));
        FcCharSet* has = nullptr;
        if (!face || FcPatternGetCharSet(face.get(), FC_CHARSET, 0, &has) != FcResultMatch) {
            choice.error = std::string("QUELLMARK_FONT names ") + own +
                           ", which is not a font file that can be read";
            return choice;
        }
        // The result is ignored on purpose of order: the named font goes first even if it covers
        // none of the characters.
        takeCovered(has, missing);
        choice.faces.push_back({own, 0});
    }

    if (!missing.empty()) {
        // The game's font by name, else the fonts closest to it for Chinese text; only the
        // characters still missing are asked for.
        Pattern want(FcPatternCreate());
        CharSet need(FcCharSetCreate());
        for (FcChar32 c : missing) FcCharSetAddChar(need.get(), c);
        FcPatternAddString(want.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
        FcPatternAddString(want.get(), FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
        FcPatternAddCharSet(want.get(), FC_CHARSET, need.get());
        FcPatternAddBool(want.get(), FC_SCALABLE, FcTrue);
        // Both substitutions have to come before the sort: they apply the configuration's rules
        // and fill in the defaults that matching relies on.
        FcConfigSubstitute(config.get(), want.get(), FcMatchPattern);
        FcDefaultSubstitute(want.get());
        FcResult result = FcResultNoMatch;
        // FcTrue trims fonts that add no characters beyond those sorted before them. On a null
        // result the loop is skipped and the missing characters lead to the error below.
        FontSet sorted(FcFontSort(config.get(), want.get(), FcTrue, nullptr, &result));
        for (int i = 0; sorted && i < sorted->nfont && !missing.empty(); ++i) {
            const FcPattern* font = sorted->fonts[i];
            FcBool scalable = FcFalse;
            FcCharSet* has = nullptr;
            int index = 0;
            const std::string file = fileOf(font);
            if (file.empty() ||
                FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable ||
                FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch)
                continue;
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            // A face is kept only if it helps: with A, B and C missing, fonts holding AB, B and C
            // give the first and the third.
            if (takeCovered(has, missing)) choice.faces.push_back({file, index});
        }
    }

    if (!missing.empty()) {
        std::string some;
        // The message shows at most twelve characters, in code point order, beside the full count:
        // with 20 missing it says 20 and lists 12.
        int shown = 0;
        for (FcChar32 c : missing)
            if (shown++ < 12) some += utf8(c);
        choice.error = "no installed font has every character of the game's texts (" +
                       std::to_string(missing.size()) + " missing: " + some +
                       "); install the package " + kPackage +
                       " or set QUELLMARK_FONT to a font file that has them";
        // A partial list is dropped, so faces are empty whenever an error is set, as on the early
        // returns above.
        choice.faces.clear();
    }
    return choice;
}

}  // namespace qm
