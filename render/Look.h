#pragma once

#include "render/Texts.h"

namespace qm {

// How the screen shows the game's texts and the battle's colours: the player's language (a
// column of the text table, 0 the game's own), the notation of numbers, and the colour-safe
// palette for damage numbers and bars. The default is the game as it is.
struct Look {
    int language = 0;
    Notation notation = Notation::Full;
    bool colourSafe = false;
    bool operator==(const Look& o) const {
        return language == o.language && notation == o.notation && colourSafe == o.colourSafe;
    }
    bool operator!=(const Look& o) const { return !(*this == o); }
};

}  // namespace qm
