#pragma once

#include <string>
#include <vector>

namespace qm {

// One face of a font file (a collection such as a .ttc holds several).
struct FontFace {
    std::string path;
    int index = 0;
};

// The faces the texts are set in, in order: a character is drawn with the first face that has
// it. Empty when no font would do; then `error` says why and what to install.
struct FontChoice {
    std::vector<FontFace> faces;
    std::string error;
};

// The named font first (QUELLMARK_FONT), then WenQuanYi Micro Hei, then any installed font
// that has characters of the game's texts the ones before lack, asked of fontconfig and
// checked character by character; an error only when some character is in no font at all.
// The browser build has only the font it ships.
FontChoice findFonts();

// Every character the game's texts can hold, in UTF-8: printable ASCII and each character the
// game's sources hold, gathered when the game was built.
const char* gameCharacters();

}  // namespace qm
