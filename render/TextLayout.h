#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/Ui.h"

namespace qm {

// A label's text set into lines: coloured pieces per line, at one line height. Knows no
// font: widths come from the measure it is given, so it works the same for any renderer.
class TextLayout {
  public:
    // Width of the text at the given line height, in the same units as the box.
    using Measure = std::function<float(const std::string& text, float lineHeight)>;

    struct Piece {
        std::string text;
        glm::vec4 color;
        float width = 0;
    };
    struct Line {
        std::vector<Piece> pieces;
        float width = 0;
    };

    std::vector<Line> lines;
    float lineHeight = 0;
    bool splitAWord = false;  // a word longer than a line was cut between its characters
    bool wideNumber = false;  // a number longer than a line was kept whole, past the width
    int weakBreaks = 0;       // lines that break between a number and the word it counts
    // From fit(): how much wider and taller than the box the text is as laid out (0 when it
    // fits), so the caller can grow the box or lay the text out again.
    glm::vec2 overflow{0, 0};

    float width() const;
    float height() const { return lineHeight * static_cast<float>(lines.size()); }
    std::string lineText(size_t index) const;

    // Breaks only at "\n" when maxWidth <= 0; otherwise also where a line would pass
    // maxWidth: at spaces, after punctuation, between words (a run of Han characters is cut
    // into the words of render/Words.inc, longest first), and between a number and the word
    // it counts ("1000金币") only where the line has no other break. Closing punctuation
    // never opens a line, opening punctuation never ends one. A word longer than a line is
    // split between its characters; a number never is.
    static TextLayout wrap(const std::vector<TextRun>& runs, float maxWidth, float lineHeight,
                           const Measure& measure);
    // Fits the text to a box: a text too wide wraps at full size when the box has the height
    // for it (and no word would be cut); else a text a little too wide shrinks (to 80%), a
    // longer one wraps, and wrapped lines that pass the box's height shrink further, to half size
    // at most. A single line never shrinks for height alone. Nothing is set below
    // minLineHeight: a text that does not fit the box at that size is wrapped to the box's
    // width there, and `overflow` says by how much it passes the box.
    static TextLayout fit(const std::vector<TextRun>& runs, glm::vec2 box, float lineHeight,
                          const Measure& measure, float minLineHeight = 0);

    // Han characters: a line breaks between them only where a word ends.
    static bool isHan(uint32_t c);
    // A run of Han characters cut as wrap() cuts it: at each place the longest word of the
    // table, else one character.
    static std::vector<std::string> words(const std::string& hanRun);
};

}  // namespace qm
