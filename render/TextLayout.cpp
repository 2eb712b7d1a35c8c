#include "render/TextLayout.h"

#include <algorithm>

namespace qm {

namespace {

enum class Kind { Word, Space, Break };

struct Token {
    std::string text;
    glm::vec4 color;
    Kind kind;
    bool glue;  // no line break may come before it
};

// Length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

uint32_t decode(const std::string& s, size_t at, size_t len) {
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[at + i]) & 0x3Fu; };
    auto lead = static_cast<unsigned char>(s[at]);
    if (len == 2) return ((lead & 0x1Fu) << 6) | b(1);
    if (len == 3) return ((lead & 0x0Fu) << 12) | (b(1) << 6) | b(2);
    if (len == 4) return ((lead & 0x07u) << 18) | (b(1) << 12) | (b(2) << 6) | b(3);
    return lead;
}

std::vector<std::string> characters(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        size_t len = std::min(sequenceLength(static_cast<unsigned char>(s[i])), s.size() - i);
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}

// Marks that may not open a line: they stay with what they close.
bool closesText(uint32_t c) {
    static const uint32_t marks[] = {0xFF01, 0xFF0C, 0x3002, 0xFF1A, 0xFF1B, 0xFF1F, 0x3001,
                                     0xFF09, 0x300B, 0x300D, 0x300F, 0x3011, 0x201D, 0x2019};
    if (c == '!' || c == ',' || c == '.' || c == ':' || c == ';' || c == '?' || c == ')' ||
        c == '%')
        return true;
    return std::find(std::begin(marks), std::end(marks), c) != std::end(marks);
}

// Each wide (CJK and up) character is a token of its own, so lines may break between them;
// narrow letters and digits make words.
std::vector<Token> tokenize(const std::vector<TextRun>& runs) {
    std::vector<Token> tokens;
    bool inWord = false;  // the last token is a narrow word that the next letter continues
    for (const TextRun& run : runs) {
        const std::string& s = run.text;
        for (size_t i = 0; i < s.size();) {
            size_t len = std::min(sequenceLength(static_cast<unsigned char>(s[i])), s.size() - i);
            uint32_t c = decode(s, i, len);
            std::string ch = s.substr(i, len);
            i += len;
            if (c == '\r') continue;
            if (c == '\n') {
                tokens.push_back(Token{"", run.color, Kind::Break, false});
                inWord = false;
                continue;
            }
            if (c == ' ' || c == '\t') {
                if (!tokens.empty() && tokens.back().kind == Kind::Space &&
                    tokens.back().color == run.color)
                    tokens.back().text += ' ';
                else
                    tokens.push_back(Token{" ", run.color, Kind::Space, false});
                inWord = false;
                continue;
            }
            bool wide = c >= 0x2E80;
            bool glue = closesText(c) && !tokens.empty() && tokens.back().kind == Kind::Word;
            if (!wide && inWord) {
                if (tokens.back().color == run.color)
                    tokens.back().text += ch;
                else
                    tokens.push_back(Token{ch, run.color, Kind::Word, true});
                continue;
            }
            tokens.push_back(Token{ch, run.color, Kind::Word, glue});
            inWord = !wide;
        }
    }
    return tokens;
}

struct Builder {
    float lineHeight;
    const TextLayout::Measure& measure;
    std::vector<std::vector<Token>> lines{{}};

    float width(const Token& t) const { return measure(t.text, lineHeight); }
    void trimTrailingSpaces() {
        auto& line = lines.back();
        while (!line.empty() && line.back().kind == Kind::Space) line.pop_back();
    }
};

}  // namespace

float TextLayout::width() const {
    float w = 0;
    for (const Line& l : lines) w = std::max(w, l.width);
    return w;
}

std::string TextLayout::lineText(size_t index) const {
    std::string out;
    if (index < lines.size())
        for (const Piece& p : lines[index].pieces) out += p.text;
    return out;
}

TextLayout TextLayout::wrap(const std::vector<TextRun>& runs, float maxWidth, float lineHeight,
                            const Measure& measure) {
    std::vector<Token> tokens = tokenize(runs);
    TextLayout out;
    out.lineHeight = lineHeight;
    if (tokens.empty()) return out;

    Builder b{lineHeight, measure};
    bool wrappedLine = false;  // the current line began at a wrap, not at "\n"
    float used = 0;            // width of the current line, trailing spaces included
    auto newLine = [&](bool wrapped) {
        b.trimTrailingSpaces();
        b.lines.emplace_back();
        wrappedLine = wrapped;
        used = 0;
    };

    for (size_t i = 0; i < tokens.size();) {
        // A unit is a token with the glued tokens after it: it is never split by a wrap.
        size_t end = i + 1;
        while (end < tokens.size() && tokens[end].glue) ++end;
        const Token& first = tokens[i];
        if (first.kind == Kind::Break) {
            newLine(false);
            i = end;
            continue;
        }
        if (first.kind == Kind::Space) {
            if (!(wrappedLine && b.lines.back().empty())) {
                b.lines.back().push_back(first);
                used += b.width(first);
            }
            i = end;
            continue;
        }
        float unitWidth = 0;
        for (size_t k = i; k < end; ++k) unitWidth += b.width(tokens[k]);
        const auto& line = b.lines.back();
        bool hasText = std::any_of(line.begin(), line.end(),
                                   [](const Token& t) { return t.kind == Kind::Word; });
        // Spaces before the unit count if it stays; at a wrap they are dropped.
        if (maxWidth > 0 && hasText && used + unitWidth > maxWidth) newLine(true);
        if (maxWidth > 0 && unitWidth > maxWidth) {
            // Longer than a whole line: split it between characters.
            out.splitAWord = true;
            for (size_t k = i; k < end; ++k)
                for (const std::string& ch : characters(tokens[k].text)) {
                    Token piece{ch, tokens[k].color, Kind::Word, false};
                    float w = b.width(piece);
                    if (used > 0 && used + w > maxWidth) newLine(true);
                    b.lines.back().push_back(piece);
                    used += w;
                }
        } else {
            for (size_t k = i; k < end; ++k) b.lines.back().push_back(tokens[k]);
            used += unitWidth;
        }
        i = end;
    }
    b.trimTrailingSpaces();

    for (const auto& tokensOfLine : b.lines) {
        Line line;
        for (const Token& t : tokensOfLine) {
            if (!line.pieces.empty() && line.pieces.back().color == t.color)
                line.pieces.back().text += t.text;
            else
                line.pieces.push_back(Piece{t.text, t.color, 0});
        }
        for (Piece& p : line.pieces) {
            p.width = measure(p.text, lineHeight);
            line.width += p.width;
        }
        out.lines.push_back(std::move(line));
    }
    return out;
}

TextLayout TextLayout::fit(const std::vector<TextRun>& runs, glm::vec2 box, float lineHeight,
                           const Measure& measure) {
    auto fitsHeight = [&](const TextLayout& t) {
        return t.lines.size() <= 1 || t.height() <= box.y * 1.001f;
    };
    TextLayout natural = wrap(runs, 0, lineHeight, measure);
    if (natural.lines.empty()) return natural;
    bool fitsWidth = box.x <= 0 || natural.width() <= box.x;
    if (fitsWidth && fitsHeight(natural)) return natural;
    if (!fitsWidth) {
        // Room for more lines reads better than a smaller size.
        TextLayout wrapped = wrap(runs, box.x, lineHeight, measure);
        if (!wrapped.splitAWord && wrapped.lines.size() > natural.lines.size() &&
            fitsHeight(wrapped)) {
            // Even the lines out, so the last is not one lone character: the narrowest
            // width that still gives as many lines.
            float lo = 0, hi = box.x;
            for (int i = 0; i < 12; ++i) {
                float mid = (lo + hi) * 0.5f;
                TextLayout t = wrap(runs, mid, lineHeight, measure);
                if (!t.splitAWord && t.lines.size() == wrapped.lines.size()) {
                    hi = mid;
                    wrapped = std::move(t);
                } else {
                    lo = mid;
                }
            }
            return wrapped;
        }
    }
    if (!fitsWidth)
        for (float s : {0.9f, 0.8f}) {
            TextLayout t = wrap(runs, 0, lineHeight * s, measure);
            if (t.width() <= box.x && fitsHeight(t)) return t;
        }
    for (int step = 10; step >= 5; --step) {
        TextLayout t = wrap(runs, box.x, lineHeight * static_cast<float>(step) / 10.0f, measure);
        if (fitsHeight(t) || step == 5) return t;
    }
    return natural;  // not reached
}

}  // namespace qm
