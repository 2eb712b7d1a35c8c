#include "render/FontSearch.h"

namespace qm {

// The page sets its texts in the font it ships (Window::useFont); there is nothing to search.
FontChoice findFonts() {
    FontChoice choice;
    choice.error = "the browser build has no installed fonts to search";
    return choice;
}

}  // namespace qm
