/*
 * Turns text the game has already put together into another language or number notation, from a
 * table with a row per text and a column per language. Loading parses each cell into pieces and
 * files the row under a key whose numbers read "{}", or in a list of patterns if it takes words.
 * Showing cuts the text at colour tags, and where a stretch has no row of its own, into lines;
 * match() finds the row and collects the numbers and words, and render() sets them into the chosen
 * column's form. Text without a row comes back unchanged. A faulty row is left out and noted in
 * problems_, and loading goes on.
 */
#include "render/Texts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace qm {

// The table's text, made from data/texts.tsv at build time.
extern const unsigned char kTextsTable[];
extern const unsigned long kTextsTableSize;

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the number written at the start of text ("12", "1.5", "1e+20"), or 0.
size_t numberAt(std::string_view text, size_t at) {
    size_t i = at;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i == at) return 0;
    // A dot belongs to the number only with a digit behind it, so the full stop in "12." stays
    // text and the number is "12".
    if (i + 1 < text.size() && text[i] == '.' && isDigit(text[i + 1])) {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i;
    }
    // An exponent counts only when complete: j runs ahead and i follows once a digit is found, so
    // "5e" and "5e+" both give just "5".
    if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) ++j;
            i = j;
        }
    }
    return i - at;
}

// The length of a colour tag ("<color='#FF1600'>", "</color>") at the start of text, or 0.
size_t tagAt(std::string_view text, size_t at) {
    std::string_view rest = text.substr(at);
    if (rest.rfind("<color", 0) != 0 && rest.rfind("</color", 0) != 0) return 0;
    size_t close = rest.find('>');
    // A tag that never closes gives 0, so show() treats it as ordinary text.
    return close == std::string_view::npos ? 0 : close + 1;
}

bool hasWords(std::string_view text) {
    // The game's words are Chinese (three bytes and more in UTF-8); a line without them is a
    // file name, a number, a sign or a developer's status line.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0xE0; });
}

// Empty pieces are kept, a last one too: "a\t" gives "a" and "". The result has at least one piece
// even for empty text, which is why callers may read element 0 unasked.
std::vector<std::string> split(std::string_view text, char by) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        size_t at = text.find(by, from);
        out.emplace_back(text.substr(from, at == std::string_view::npos ? text.npos : at - from));
        if (at == std::string_view::npos) return out;
        from = at + 1;
    }
}

// Only "\n" and "\\" are escapes. A backslash before another character, or at the end of the cell,
// stays as it is.
std::string unescape(std::string_view cell) {
    std::string out;
    for (size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] == '\\' && i + 1 < cell.size()) {
            char next = cell[i + 1];
            if (next == 'n' || next == '\\') {
                out += next == 'n' ? '\n' : '\\';
                ++i;
                continue;
            }
        }
        out += cell[i];
    }
    return out;
}

// The integer digits of a number as written, leading zeros gone ("" for a zero).
std::string integerDigits(std::string_view written) {
    std::string digits;
    if (written.find_first_of("eE") != std::string_view::npos) {
        double v = std::strtod(std::string(written).c_str(), nullptr);
        // Written out in full, "1.5e+6" becomes "1500000", so the count of digits tells the size.
        // The floor comes first because the format would round 99999.9 up to a sixth digit. A
        // value too large for a double gives "inf", three characters, which number() takes for a
        // short number and leaves as written.
        digits = fmt::format("{:.0f}", std::floor(std::abs(v)));
    } else {
        digits = std::string(written.substr(0, written.find('.')));
    }
    size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "" : digits.substr(first);
}

// Leading digits of `digits` as a mantissa of `lead` whole digits and three significant in
// all (cut, not rounded: a short number never shows more than there is), zeros trimmed.
std::string mantissa(const std::string& digits, size_t lead) {
    std::string out = digits.substr(0, lead);
    // The sizes are unsigned, so 3 - lead would wrap round for a lead above 3; the test keeps such
    // a mantissa to whole digits.
    size_t decimals = lead >= 3 ? 0 : 3 - lead;
    std::string fraction = digits.substr(lead, decimals);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) out += "." + fraction;
    return out;
}

}  // namespace

const Texts& Texts::game() {
    // Built on the first call and kept for the rest of the run, so the table is parsed once.
    static const Texts table(
        std::string_view(reinterpret_cast<const char*>(kTextsTable), kTextsTableSize));
    return table;
}

Texts::Texts(std::string_view table) {
    std::vector<std::string> lines = split(table, '\n');
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string line = lines[n];
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells = split(line, '\t');
        // Counts from 1 and includes blank and "#" lines, so a problem names the line as an editor
        // shows it.
        const int number = static_cast<int>(n + 1);
        if (cells[0] == "@code") {
            codes_.assign(cells.begin() + 1, cells.end());
            // Until an @name row comes, a language goes by its code, and without @short it has no
            // units, so number() falls back to scientific.
            names_ = codes_;
            short_.assign(codes_.size(), ShortUnits{});
            continue;
        }
        if (codes_.empty()) {
            problems_.push_back(
                fmt::format("line {}: the table names its languages (@code) first", number));
            continue;
        }
        if (cells[0] == "@name" || cells[0] == "@short") {
            if (cells.size() != codes_.size() + 1) {
                problems_.push_back(fmt::format("line {}: {} has {} languages, not {}", number,
                                                cells[0], cells.size() - 1, codes_.size()));
                continue;
            }
            for (size_t l = 0; l < codes_.size(); ++l) {
                if (cells[0] == "@name") {
                    names_[l] = cells[l + 1];
                    continue;
                }
                std::vector<std::string> words = split(cells[l + 1], ' ');
                // atoi gives 0 for a cell that does not start with a number, which the range check
                // below then refuses.
                int digits = std::atoi(words[0].c_str());
                if (digits < 1 || digits > 6 || words.size() < 2) {
                    problems_.push_back(fmt::format(
                        "line {}: @short is the digits a unit takes, then the units", number));
                    // Skips this language alone; the others in the row still get their units.
                    continue;
                }
                short_[l].digits = digits;
                short_[l].units.assign(words.begin() + 1, words.end());
            }
            continue;
        }
        // Every other row is text, its cells in the order of @code.
        addRow(cells, number);
    }
    if (codes_.empty()) problems_.push_back("the table names no language");
}

// Appends the pieces to out in reading order. On false, why holds the reason and out may be half
// filled, so the caller must drop it. Escapes are undone first, and there is none for braces.
bool Texts::parseForm(std::string_view cell, Form& out, std::string& why) const {
    std::string text = unescape(cell);
    int nextNumber = 0, nextWords = 0;
    std::string literal;
    auto flush = [&] {
        if (!literal.empty()) out.push_back(Piece{Piece::Kind::Text, literal, 0});
        literal.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{') {
            if (text[i] == '}') {
                why = "a \"}\" without its \"{\"";
                return false;
            }
            literal += text[i];
            continue;
        }
        size_t close = text.find('}', i);
        if (close == std::string::npos) {
            why = "a \"{\" without its \"}\"";
            return false;
        }
        std::string inside = text.substr(i + 1, close - i - 1);
        // Moves on to the closing brace; the loop's own step then passes it. The text before the
        // placeholder is flushed first to keep the pieces in order.
        i = close;
        flush();
        Piece p;
        std::string unit;
        // Splits at the first bar only: "{| coin| coins}" leaves inside empty and unit " coin|
        // coins", whose second bar render() uses to tell the two forms apart.
        if (size_t bar = inside.find('|'); bar != std::string::npos) {
            unit = inside.substr(bar + 1);
            inside = inside.substr(0, bar);
        }
        if (!inside.empty() && (inside[0] == 't' || inside[0] == 's')) {
            p.kind = inside[0] == 't' ? Piece::Kind::Time : Piece::Kind::Words;
            inside = inside.substr(1);
        } else {
            p.kind = Piece::Kind::Number;
        }
        if (!unit.empty() && p.kind == Piece::Kind::Words) {
            why = "words {s} have no unit";
            return false;
        }
        if (p.kind == Piece::Kind::Number && !unit.empty() && unit.find('|') == std::string::npos) {
            why = "a number's unit is its two forms, {| coin| coins}";
            return false;
        }
        p.text = unit;
        if (inside.empty()) {
            // Numbers and times share one count, words have their own: "{} {t} {s} {}" gets 0, 1,
            // 0, 2. An index written out, as in "{1}", does not move the counts.
            p.index = p.kind == Piece::Kind::Words ? nextWords++ : nextNumber++;
        } else if (inside.size() == 1 && isDigit(inside[0])) {
            p.index = inside[0] - '0';
        } else {
            why = "\"{" + text.substr(i - inside.size(), inside.size()) + "}\" is no placeholder";
            return false;
        }
        out.push_back(p);
    }
    flush();
    return true;
}

// Must spell a row just as the other keyOf() spells the game's text, or the row is never found. A
// time's unit is part of the key, since in the text it stands right after the number.
std::string Texts::keyOf(const Form& form) {
    std::string key;
    for (const Piece& p : form) {
        switch (p.kind) {
            case Piece::Kind::Text:
                key += p.text;
                break;
            case Piece::Kind::Number:
                key += "{}";
                break;
            case Piece::Kind::Time:
                key += "{}" + p.text;
                break;
            case Piece::Kind::Words:
                key += "{s}";
                break;
        }
    }
    return key;
}

// Collects the numbers as written, in reading order, while it builds the key: "Wave 3 of 10" gives
// "Wave {} of {}" with "3" and "10". A minus sign stays text, so "-5" becomes "-{}".
std::string Texts::keyOf(std::string_view text, Found& found) {
    std::string key;
    for (size_t i = 0; i < text.size();) {
        if (size_t n = numberAt(text, i); n > 0) {
            found.numbers.emplace_back(text.substr(i, n));
            key += "{}";
            i += n;
            continue;
        }
        key += text[i++];
    }
    return key;
}

// Checks a whole row before it stores anything, so one bad cell keeps the row out in all
// languages. What gets in has a form for each language, which render() relies on when it indexes
// forms.
void Texts::addRow(const std::vector<std::string>& cells, int line) {
    auto problem = [&](const std::string& why) {
        problems_.push_back(fmt::format("line {} ({}): {}", line, cells[0], why));
    };
    if (cells.size() != codes_.size()) {
        problem(fmt::format("{} languages, not {}", cells.size(), codes_.size()));
        return;
    }
    Row row;
    for (size_t l = 0; l < cells.size(); ++l) {
        Form form;
        std::string why;
        if (cells[l].empty()) {
            problem("no " + codes_[l]);
            return;
        }
        if (!parseForm(cells[l], form, why)) {
            problem(codes_[l] + ": " + why);
            return;
        }
        row.forms.push_back(std::move(form));
    }
    // The game's form is the key: its numbers are placeholders, so the same text with any
    // numbers finds it.
    struct Slot {
        Piece::Kind kind;
        int uses;
    };
    std::vector<Slot> numbers;
    int words = 0;
    for (const Piece& p : row.forms[0]) {
        if (p.kind == Piece::Kind::Number && !p.text.empty()) {
            problem("the game's text gives its units as it writes them, without {|one|more}");
            return;
        }
        if (p.kind == Piece::Kind::Text) {
            // A digit here could never match: the key made from the game's text has "{}" in its
            // place.
            if (std::any_of(p.text.begin(), p.text.end(), isDigit)) {
                problem("the game's text writes its numbers as {}");
                return;
            }
            // show() cuts the text at its tags before it looks anything up, so a row with a tag
            // inside would not be found.
            if (p.text.find("<color") != std::string::npos ||
                p.text.find("</color") != std::string::npos) {
                problem("colour mark-up stays out of the table: it is kept round its words");
                return;
            }
        } else if (p.kind == Piece::Kind::Words) {
            ++words;
        } else {
            // The numbers found in a text are stored by position, so the index in the game's form
            // has to be that same position.
            if (p.index != static_cast<int>(numbers.size())) {
                problem("the game's text takes its numbers in order");
                return;
            }
            numbers.push_back(Slot{p.kind, 0});
        }
    }
    for (size_t l = 1; l < row.forms.size(); ++l) {
        // The counts start again for each language, as every translation must use every number
        // once.
        for (Slot& s : numbers) s.uses = 0;
        int wordsUsed = 0;
        for (const Piece& p : row.forms[l]) {
            if (p.kind == Piece::Kind::Text) continue;
            if (p.kind == Piece::Kind::Words) {
                ++wordsUsed;
                continue;
            }
            // A translation may reorder the numbers, "{1} of {0}", but each index must exist and
            // be of the same kind. render() reads found.numbers by this index without a check of
            // its own.
            if (p.index >= static_cast<int>(numbers.size()) ||
                numbers[static_cast<size_t>(p.index)].kind != p.kind) {
                problem(codes_[l] + ": a placeholder the game's text does not have");
                return;
            }
            ++numbers[static_cast<size_t>(p.index)].uses;
        }
        for (const Slot& s : numbers)
            if (s.uses != 1) {
                problem(codes_[l] + ": shows each number of the game's text once");
                return;
            }
        if (wordsUsed != words) {
            problem(codes_[l] + ": shows each {s} of the game's text once");
            return;
        }
    }
    // Words can be any text, so such a row has no fixed key. It goes into a list that match()
    // tries in table order.
    if (words > 0) {
        patterns_.push_back(std::move(row));
        return;
    }
    std::string key = keyOf(row.forms[0]);
    // The first row wins and the later one is reported. "{}s" and "{t|s}" clash too, as both have
    // the key "{}s".
    if (!rows_.emplace(key, std::move(row)).second) problem("a second row for the same text");
}

// An unknown language gives a reference to a lasting empty string, so the result can be held like
// any other.
const std::string& Texts::name(int language) const {
    static const std::string none;
    return language >= 0 && language < static_cast<int>(names_.size())
               ? names_[static_cast<size_t>(language)]
               : none;
}

// Gives -1 for an unknown code, which show() answers with the text unchanged and name() with an
// empty name.
int Texts::languageOf(std::string_view code) const {
    for (size_t i = 0; i < codes_.size(); ++i)
        if (codes_[i] == code) return static_cast<int>(i);
    return -1;
}

std::string Texts::clock(double seconds) {
    // Negative, infinite and not-a-number input all show as 0:00:00. The part of a second is cut:
    // 3725.9 gives 1:02:05.
    long long whole = seconds > 0 && std::isfinite(seconds) ? static_cast<long long>(seconds) : 0;
    return fmt::format("{}:{:02}:{:02}", whole / 3600, whole / 60 % 60, whole % 60);
}

std::string Texts::number(std::string_view written, int language, Notation notation) const {
    if (notation == Notation::Full) return std::string(written);
    std::string digits = integerDigits(written);
    // Fewer than five whole digits stay as written, decimals included: "9999.5" is not shortened.
    if (digits.size() < 5) return std::string(written);
    const ShortUnits* units = language >= 0 && language < static_cast<int>(short_.size())
                                  ? &short_[static_cast<size_t>(language)]
                                  : nullptr;
    if (notation == Notation::Short && units && !units->units.empty()) {
        auto group = static_cast<size_t>(units->digits);
        // The minus 1 leaves between 1 and group digits before the unit. With groups of 4, "12345"
        // has unit 1 and lead 1, "1.23" and the first unit; "12345678" still has unit 1, with lead
        // 4, "1234".
        size_t unit = (digits.size() - 1) / group;
        if (unit >= 1 && unit <= units->units.size())
            return mantissa(digits, digits.size() - unit * group) + units->units[unit - 1];
        // Past the last unit: scientific, as below.
    }
    // A number too short for the first unit ends here as well: "12345" with groups of 6 has unit 0
    // and shows as "1.23e4".
    return mantissa(digits, 1) + "e" + std::to_string(digits.size() - 1);
}

// An exact key goes before any pattern, and among patterns the first in the table wins. found is
// cleared for each try and means something only when a row is returned. The pointer is into the
// table's own storage.
const Texts::Row* Texts::match(std::string_view line, Found& found) const {
    found = Found{};
    auto it = rows_.find(keyOf(line, found));
    if (it != rows_.end()) return &it->second;
    for (const Row& row : patterns_) {
        found = Found{};
        if (matchPattern(row.forms[0], 0, line, found)) return &row;
    }
    return nullptr;
}

// Matches the pieces from `piece` on against all of text, calling itself for the rest. What a
// failed branch added to found is taken off again, so the next try starts clean.
bool Texts::matchPattern(const Form& pattern, size_t piece, std::string_view text,
                         Found& found) const {
    if (piece == pattern.size()) return text.empty();
    const Piece& p = pattern[piece];
    switch (p.kind) {
        case Piece::Kind::Text:
            return text.rfind(p.text, 0) == 0 &&
                   matchPattern(pattern, piece + 1, text.substr(p.text.size()), found);
        case Piece::Kind::Number:
        case Piece::Kind::Time: {
            // A number is taken whole; shorter readings of the same digits are not tried.
            size_t n = numberAt(text, 0);
            if (n == 0) return false;
            std::string_view rest = text.substr(n);
            if (p.kind == Piece::Kind::Time) {
                if (rest.rfind(p.text, 0) != 0) return false;
                rest = rest.substr(p.text.size());
            }
            found.numbers.emplace_back(text.substr(0, n));
            if (matchPattern(pattern, piece + 1, rest, found)) return true;
            found.numbers.pop_back();
            return false;
        }
        case Piece::Kind::Words:
            // As few characters as let the rest match, whole UTF-8 characters at least one.
            for (size_t n = 1; n <= text.size(); ++n) {
                // Bytes of the form 10xxxxxx continue a character, so a cut before one would split
                // it.
                if (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
                    continue;
                found.words.emplace_back(text.substr(0, n));
                if (matchPattern(pattern, piece + 1, text.substr(n), found)) return true;
                found.words.pop_back();
            }
            return false;
    }
    return false;
}

// found must come from the match() that gave this row, and language must be in range; show()
// checks the latter before anything gets here.
std::string Texts::render(const Row& row, const Found& found, int language,
                          Notation notation) const {
    const Form& form = row.forms[static_cast<size_t>(language)];
    std::string out;
    for (const Piece& p : form) {
        const auto index = static_cast<size_t>(p.index);
        switch (p.kind) {
            case Piece::Kind::Text:
                out += p.text;
                break;
            case Piece::Kind::Number:
                out += number(found.numbers[index], language, notation);
                // {| coin| coins}: one of a thing, or more (or a part of one).
                if (!p.text.empty()) {
                    size_t bar = p.text.find('|');
                    // Compares the number as written, so only a plain "1" takes the first form;
                    // "0", "1.5" and "1.0" take the second.
                    out += found.numbers[index] == "1" ? p.text.substr(0, bar)
                                                       : p.text.substr(bar + 1);
                }
                break;
            case Piece::Kind::Time:
                // Full notation keeps the seconds as written, with this language's unit; the
                // others show a clock and drop the unit.
                if (notation == Notation::Full)
                    out += found.numbers[index] + p.text;
                else
                    out += clock(std::strtod(found.numbers[index].c_str(), nullptr));
                break;
            case Piece::Kind::Words:
                // The words may have a row of their own, so a name inside a sentence is looked up
                // too; without one it stays as it is.
                out += showLine(found.words[index], language, notation);
                break;
        }
    }
    return out;
}

std::string Texts::showLine(std::string_view line, int language, Notation notation) const {
    // Spaces round the words (before a mark-up tag, say) stay as the game put them.
    size_t a = line.find_first_not_of(' ');
    if (a == std::string_view::npos) return std::string(line);
    size_t b = line.find_last_not_of(' ') + 1;
    Found found;
    if (const Row* row = match(line.substr(a, b - a), found))
        return std::string(line.substr(0, a)) + render(*row, found, language, notation) +
               std::string(line.substr(b));
    return std::string(line);
}

std::string Texts::show(std::string_view text, int language, Notation notation) const {
    // Language 0 is the game's own text, so in full notation there is nothing to change. In a
    // shorter notation it still goes through the table, because its numbers are only rewritten
    // when a row matches.
    if ((language == 0 && notation == Notation::Full) || language < 0 ||
        language >= static_cast<int>(codes_.size()))
        return std::string(text);
    std::string out;
    // The mark-up stays round its words: what lies between the tags is shown on its own.
    auto segment = [&](std::string_view words) {
        if (words.empty()) return;
        Found found;
        // The whole stretch is tried before its lines, because a row may hold line breaks itself,
        // written "\n" in the table.
        if (const Row* row = match(words, found)) {
            out += render(*row, found, language, notation);
            return;
        }
        std::vector<std::string> lines = split(words, '\n');
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i) out += '\n';
            out += showLine(lines[i], language, notation);
        }
    };
    size_t from = 0;
    for (size_t i = 0; i < text.size();) {
        if (size_t n = text[i] == '<' ? tagAt(text, i) : 0; n > 0) {
            segment(text.substr(from, i - from));
            out += text.substr(i, n);
            i += n;
            from = i;
            continue;
        }
        ++i;
    }
    // What follows the last tag, or the whole text if it has none.
    segment(text.substr(from));
    return out;
}

// Cuts the text as show() does and asks whether each part with words in it has a row. What a {s}
// takes in is not looked up, so a known sentence counts even when the name inside it has no row.
bool Texts::knows(std::string_view text) const {
    size_t from = 0;
    std::vector<std::string_view> segments;
    for (size_t i = 0; i < text.size();) {
        if (size_t n = text[i] == '<' ? tagAt(text, i) : 0; n > 0) {
            segments.push_back(text.substr(from, i - from));
            i += n;
            from = i;
            continue;
        }
        ++i;
    }
    segments.push_back(text.substr(from));
    for (std::string_view s : segments) {
        Found found;
        if (s.empty() || match(s, found)) continue;
        for (const std::string& line : split(s, '\n')) {
            size_t a = line.find_first_not_of(' ');
            size_t b = line.find_last_not_of(' ');
            // hasWords() has to come first: in an empty or blank line a is npos, and substr would
            // throw.
            if (hasWords(line) && !match(std::string_view(line).substr(a, b + 1 - a), found))
                return false;
        }
    }
    return true;
}

}  // namespace qm
