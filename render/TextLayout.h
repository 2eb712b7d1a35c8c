#pragma once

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

    float width() const;
    float height() const { return lineHeight * static_cast<float>(lines.size()); }
    std::string lineText(size_t index) const;

    // Breaks only at "\n" when maxWidth <= 0; otherwise also before a word or a CJK
    // character that would pass maxWidth (a word longer than a line is split), never
    // before closing punctuation.
    static TextLayout wrap(const std::vector<TextRun>& runs, float maxWidth, float lineHeight,
                           const Measure& measure);
    // Fits the text to a box: a text too wide wraps at full size when the box has the height
    // for it (and no word would be cut); else a text a little too wide shrinks (to 80%), a
    // longer one wraps, and wrapped lines that pass the box's height shrink further, to half size
    // at most. A single line never shrinks for height alone.
    static TextLayout fit(const std::vector<TextRun>& runs, glm::vec2 box, float lineHeight,
                          const Measure& measure);
};

}  // namespace qm
