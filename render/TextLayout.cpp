#include "render/TextLayout.h"

#include <algorithm>
#include <string_view>

namespace qm {

namespace {

enum class Kind { Word, Space, Break };
// How a word meets the token before it: a line may break there, only where the line has no
// free break (after a number, before the word it counts), or never.
enum class Join { Free, Weak, Tight };

struct Token {
    std::string text;
    glm::vec4 color;
    Kind kind;
    Join join;
    bool number = false;  // a narrow word with a digit: never split, even as a last resort
};

// The words to keep together, sorted by their bytes; the last entry is a stop mark.
const char* const kWordTable[] = {
#include "render/Words.inc"
    nullptr};

struct Table {
    std::vector<std::string_view> words;
    size_t longest = 0;  // characters of the longest word
};

const Table& table() {
    static const Table t = [] {
        Table made;
        for (const char* const* w = kWordTable; *w; ++w) {
            made.words.emplace_back(*w);
            size_t chars = 0;
            for (char c : made.words.back())
                if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
            made.longest = std::max(made.longest, chars);
        }
        return made;
    }();
    return t;
}

bool inTable(std::string_view text) {
    const auto& words = table().words;
    return std::binary_search(words.begin(), words.end(), text);
}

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
                                     0xFF09, 0x300B, 0x300D, 0x300F, 0x3011, 0x201D, 0x2019,
                                     0x3009, 0x3015, 0x3017, 0xFF3D, 0xFF5D, 0x2026};
    if (c == '!' || c == ',' || c == '.' || c == ':' || c == ';' || c == '?' || c == ')' ||
        c == '%' || c == ']' || c == '}')
        return true;
    return std::find(std::begin(marks), std::end(marks), c) != std::end(marks);
}

// Marks that may not end a line: they stay with what they open.
bool opensText(uint32_t c) {
    static const uint32_t marks[] = {0xFF08, 0x300A, 0x300C, 0x300E, 0x3010, 0x201C,
                                     0x2018, 0x3008, 0x3014, 0x3016, 0xFF3B, 0xFF5B};
    if (c == '(' || c == '[' || c == '{') return true;
    return std::find(std::begin(marks), std::end(marks), c) != std::end(marks);
}

// A text's characters in order, across its coloured runs.
struct Flat {
    std::string bytes;            // every run's text, one after the other
    std::vector<size_t> offsets;  // where each character starts in bytes, and the end
    std::vector<uint32_t> codes;
    std::vector<size_t> runOf;  // the run each character comes from

    explicit Flat(const std::vector<TextRun>& runs) {
        for (size_t r = 0; r < runs.size(); ++r) {
            const std::string& s = runs[r].text;
            for (size_t i = 0; i < s.size();) {
                size_t len =
                    std::min(sequenceLength(static_cast<unsigned char>(s[i])), s.size() - i);
                offsets.push_back(bytes.size());
                codes.push_back(decode(s, i, len));
                runOf.push_back(r);
                bytes.append(s, i, len);
                i += len;
            }
        }
        offsets.push_back(bytes.size());
    }
    size_t size() const { return codes.size(); }
    std::string_view text(size_t from, size_t to) const {
        return std::string_view(bytes).substr(offsets[from], offsets[to] - offsets[from]);
    }

    // For each character, whether it goes on a table word begun before it: over each run of
    // Han characters, the longest word of the table that starts at each place.
    std::vector<bool> insideWords() const {
        std::vector<bool> inside(size(), false);
        const size_t longest = table().longest;
        for (size_t i = 0; i < size();) {
            if (!TextLayout::isHan(codes[i])) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < size() && TextLayout::isHan(codes[end])) ++end;
            while (i < end) {
                size_t len = std::min(longest, end - i);
                while (len >= 2 && !inTable(text(i, i + len))) --len;
                if (len < 2) len = 1;
                for (size_t k = i + 1; k < i + len; ++k) inside[k] = true;
                i += len;
            }
        }
        return inside;
    }
};

bool isDigit(uint32_t c) {
    return c >= '0' && c <= '9';
}

// The first and the last character of a text (0 for none).
uint32_t firstOf(const std::string& s) {
    if (s.empty()) return 0;
    return decode(s, 0, std::min(sequenceLength(static_cast<unsigned char>(s[0])), s.size()));
}
uint32_t lastOf(const std::string& s) {
    size_t at = s.size();
    while (at > 1 && (static_cast<unsigned char>(s[at - 1]) & 0xC0) == 0x80) --at;
    return at == 0 ? 0 : firstOf(s.substr(at - 1));
}

// Each wide (CJK and up) character is a token of its own, joined tight to the one before
// inside a word; narrow letters and digits make words.
std::vector<Token> tokenize(const std::vector<TextRun>& runs) {
    Flat flat(runs);
    std::vector<bool> insideWord = flat.insideWords();
    std::vector<Token> tokens;
    bool inWord = false;    // the last token is a narrow word that the next letter continues
    uint32_t lastCode = 0;  // the last character of the last token
    for (size_t i = 0; i < flat.size(); ++i) {
        uint32_t c = flat.codes[i];
        const glm::vec4& color = runs[flat.runOf[i]].color;
        std::string ch(flat.text(i, i + 1));
        if (c == '\r') continue;
        if (c == '\n') {
            tokens.push_back(Token{"", color, Kind::Break, Join::Free});
            inWord = false;
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (!tokens.empty() && tokens.back().kind == Kind::Space &&
                tokens.back().color == color)
                tokens.back().text += ' ';
            else
                tokens.push_back(Token{" ", color, Kind::Space, Join::Free});
            inWord = false;
            continue;
        }
        bool wide = c >= 0x2E80;
        bool afterWord = !tokens.empty() && tokens.back().kind == Kind::Word;
        if (!wide && inWord) {
            if (tokens.back().color == color)
                tokens.back().text += ch;
            else
                tokens.push_back(Token{ch, color, Kind::Word, Join::Tight});
            tokens.back().number = tokens.back().number || isDigit(c);
            lastCode = c;
            continue;
        }
        Join join = Join::Free;
        if (afterWord && (closesText(c) || opensText(lastCode) || insideWord[i]))
            join = Join::Tight;
        else if (afterWord && inWord && isDigit(lastCode) && TextLayout::isHan(c))
            join = Join::Weak;  // a number and what it counts: "1000金币", "10级"
        tokens.push_back(Token{ch, color, Kind::Word, join, !wide && isDigit(c)});
        inWord = !wide;
        lastCode = c;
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

// Where the line breaks when a word that joins it by `next` does not fit: before the last
// word that joins freely (the next one included, at line.size()), else before the last one
// that joins weakly; never before the line's first word. `weak` says which was taken.
size_t breakAt(const std::vector<Token>& line, Join next, bool& weak) {
    auto first =
        std::find_if(line.begin(), line.end(), [](const Token& t) { return t.kind == Kind::Word; });
    size_t firstWord = static_cast<size_t>(first - line.begin());
    auto joinAt = [&](size_t k) { return k == line.size() ? next : line[k].join; };
    for (Join wanted : {Join::Free, Join::Weak})
        for (size_t k = line.size(); k > firstWord; --k)
            if ((k == line.size() || line[k].kind == Kind::Word) && joinAt(k) == wanted) {
                weak = wanted == Join::Weak;
                return k;
            }
    weak = false;
    return line.size();
}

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

bool TextLayout::isHan(uint32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF) || c == 0x3005 ||
           c == 0x3007;
}

std::vector<std::string> TextLayout::words(const std::string& hanRun) {
    Flat flat({TextRun{hanRun, glm::vec4(1)}});
    std::vector<bool> inside = flat.insideWords();
    std::vector<std::string> out;
    for (size_t i = 0; i < flat.size(); ++i) {
        if (!inside[i] || out.empty()) out.emplace_back();
        out.back() += flat.text(i, i + 1);
    }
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
        // A unit is a token with the tight tokens after it: it is never split by a wrap.
        size_t end = i + 1;
        while (end < tokens.size() && tokens[end].join == Join::Tight) ++end;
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
        // Spaces before the unit count if it stays; at a wrap they are dropped.
        while (maxWidth > 0 && used + unitWidth > maxWidth) {
            const auto& line = b.lines.back();
            bool hasText = std::any_of(line.begin(), line.end(),
                                       [](const Token& t) { return t.kind == Kind::Word; });
            if (!hasText) break;
            bool weak = false;
            size_t at = breakAt(line, first.join, weak);
            if (weak) ++out.weakBreaks;
            std::vector<Token> moved(line.begin() + static_cast<std::ptrdiff_t>(at), line.end());
            b.lines.back().resize(at);
            newLine(true);
            for (Token& t : moved) {
                used += b.width(t);
                b.lines.back().push_back(std::move(t));
            }
        }
        if (maxWidth > 0 && unitWidth > maxWidth) {
            // Longer than a whole line: split it between characters, numbers kept whole and
            // punctuation kept with what it closes or opens.
            std::vector<std::vector<Token>> chunks;
            for (size_t k = i; k < end; ++k) {
                std::vector<std::string> parts{tokens[k].text};
                if (!tokens[k].number) parts = characters(tokens[k].text);
                for (const std::string& part : parts) {
                    Token piece{part, tokens[k].color, Kind::Word, Join::Tight, tokens[k].number};
                    bool glued = !chunks.empty() && (closesText(firstOf(part)) ||
                                                     opensText(lastOf(chunks.back().back().text)));
                    if (glued)
                        chunks.back().push_back(std::move(piece));
                    else
                        chunks.push_back({std::move(piece)});
                }
            }
            if (chunks.size() == 1 && chunks[0].size() == 1 && chunks[0][0].number)
                out.wideNumber = true;
            else
                out.splitAWord = true;
            for (std::vector<Token>& chunk : chunks) {
                float w = 0;
                for (const Token& t : chunk) w += b.width(t);
                if (used > 0 && used + w > maxWidth) newLine(true);
                if (w > maxWidth && std::any_of(chunk.begin(), chunk.end(),
                                                [](const Token& t) { return t.number; }))
                    out.wideNumber = true;
                for (Token& t : chunk) b.lines.back().push_back(std::move(t));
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

namespace {

// The narrowest width that still sets the text in as many lines, breaking no worse, so the
// last line is not one lone character.
TextLayout evenedLines(const std::vector<TextRun>& runs, TextLayout wrapped, float maxWidth,
                       const TextLayout::Measure& measure) {
    float lo = 0, hi = maxWidth;
    for (int i = 0; i < 12; ++i) {
        float mid = (lo + hi) * 0.5f;
        TextLayout t = TextLayout::wrap(runs, mid, wrapped.lineHeight, measure);
        if (t.lines.size() == wrapped.lines.size() && t.splitAWord <= wrapped.splitAWord &&
            t.wideNumber <= wrapped.wideNumber && t.weakBreaks <= wrapped.weakBreaks) {
            hi = mid;
            wrapped = std::move(t);
        } else {
            lo = mid;
        }
    }
    return wrapped;
}

}  // namespace

TextLayout TextLayout::fit(const std::vector<TextRun>& runs, glm::vec2 box, float lineHeight,
                           const Measure& measure, float minLineHeight) {
    auto fitsHeight = [&](const TextLayout& t) {
        return t.lines.size() <= 1 || t.height() <= box.y * 1.001f;
    };
    auto finish = [&](TextLayout t) {
        float wider = box.x > 0 ? t.width() - box.x : 0;
        float taller = t.height() - box.y;
        t.overflow = {wider > box.x * 0.001f ? wider : 0, taller > box.y * 0.001f ? taller : 0};
        return t;
    };
    lineHeight = std::max(lineHeight, minLineHeight);
    TextLayout natural = wrap(runs, 0, lineHeight, measure);
    if (natural.lines.empty()) return natural;
    bool fitsWidth = box.x <= 0 || natural.width() <= box.x;
    if (fitsWidth && fitsHeight(natural)) return finish(std::move(natural));
    if (!fitsWidth) {
        // Room for more lines reads better than a smaller size.
        TextLayout wrapped = wrap(runs, box.x, lineHeight, measure);
        if (!wrapped.splitAWord && !wrapped.wideNumber &&
            wrapped.lines.size() > natural.lines.size() && fitsHeight(wrapped))
            return finish(evenedLines(runs, std::move(wrapped), box.x, measure));
    }
    // The smallest size tried: half size, or the minimum when that is larger.
    const float smallest = std::max(lineHeight * 0.5f, minLineHeight);
    auto allowed = [&](float size) { return size >= smallest * 0.9999f; };
    if (!fitsWidth)
        for (float s : {0.9f, 0.8f}) {
            if (!allowed(lineHeight * s)) break;
            TextLayout t = wrap(runs, 0, lineHeight * s, measure);
            if (t.width() <= box.x && fitsHeight(t)) return finish(std::move(t));
        }
    TextLayout last;
    for (int step = 10; step >= 5; --step) {
        float size = lineHeight * static_cast<float>(step) / 10.0f;
        if (!allowed(size)) break;
        last = wrap(runs, box.x, size, measure);
        if (fitsHeight(last) && !last.wideNumber) return finish(std::move(last));
    }
    if (smallest > lineHeight * 0.5f) {
        // Held at the minimum: set to the box's width there, the lines evened out.
        last = wrap(runs, box.x, smallest, measure);
        if (!(fitsHeight(last) && !last.wideNumber) && box.x > 0)
            last = evenedLines(runs, std::move(last), box.x, measure);
    }
    return finish(std::move(last));
}

}  // namespace qm
