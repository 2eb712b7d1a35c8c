/*
 * Gathers the Chinese words of the game's texts from its C++ sources and formats them as a table
 * of quoted strings. gameSources picks the files in the folders the layer table names,
 * stringLiterals scans each for its literals, hanRuns splits those at other characters, and cut
 * divides a run at the game's terms, leaving the text between them to icuWords. tableWords then
 * drops single characters and tableText writes out the rest. The functions share nothing but the
 * files they read; sets along the way remove duplicates and fix the order, so the result can be
 * compared byte for byte with the stored table.
 */
#include "WordTable.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "render/TextLayout.h"

namespace qm::words {

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk, line endings included. A file that can't be
// opened throws, so a wrong root stops the run instead of giving a smaller table.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lead byte tells the length and each later byte carries six bits. U+5E01 takes the three-byte
// branch: 0x5E01 >> 12 is 5, giving E5; the middle six bits are 0x38, giving B8; the last six are
// 1, giving 81.
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The caller must have checked c with isxdigit, since anything but a digit is taken for a letter:
// 'E' gives 'e' - 'a' + 10 = 14.
uint32_t hexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
    return static_cast<uint32_t>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
}

bool identifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The body of a literal from just after its opening quote; `at` ends past the closing quote.
// Escapes that name a character are decoded; the others (\x, octal) become a control
// character, which ends a Han run as the byte they stand for would.
std::string quotedBody(const std::string& s, size_t& at, char quote) {
    std::string out;
    while (at < s.size() && s[at] != quote) {
        if (s[at] == '\n') break;  // not a literal after all (e.g. an apostrophe in #error)
        // A backslash that is the last byte of the source has nothing to escape and is copied as
        // it is, which keeps s[at + 1] below inside the string.
        if (s[at] != '\\' || at + 1 >= s.size()) {
            out += s[at++];
            continue;
        }
        char e = s[at + 1];
        // Passing the backslash and the character after it together keeps an escaped quote from
        // ending the loop.
        at += 2;
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
            case 'U': {
                size_t digits = e == 'u' ? 4 : 8;
                uint32_t c = 0;
                for (size_t k = 0; k < digits && at < s.size() &&
                                   std::isxdigit(static_cast<unsigned char>(s[at]));
                     ++k, ++at)
                    c = c * 16 + hexValue(s[at]);
                appendUtf8(out, c);
                break;
            }
            case 'x':
                while (at < s.size() && std::isxdigit(static_cast<unsigned char>(s[at]))) ++at;
                out += '\x01';
                break;
            default:
                if (e >= '0' && e <= '7') {
                    while (at < s.size() && s[at] >= '0' && s[at] <= '7') ++at;
                    out += '\x01';
                } else {
                    out += e;  // \" \' \\ \? and the rest stand for themselves
                }
        }
    }
    // After a stop at a newline or at the end of the source there is no closing quote to pass, and
    // the caller goes on from there.
    if (at < s.size() && s[at] == quote) ++at;
    return out;
}

}  // namespace

// Reads one token per turn, knowing just enough C++ to tell where a literal starts. The order of
// the branches counts: numbers come before identifiers because identifierChar accepts digits too,
// and the number branch must take the apostrophes in 1'000 before they can open a character
// literal.
std::vector<std::string> stringLiterals(const std::string& s) {
    std::vector<std::string> out;
    bool joinNext = false;  // the last token was a string literal: a next one joins it
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            i = s.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            size_t end = s.find("*/", i + 2);
            i = end == std::string::npos ? s.size() : end + 2;
            continue;
        }
        // Spaces and comments leave joinNext alone, so literals with only these between them still
        // join.
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            // A number, digit separators (1'000) and exponents (1e+5) included.
            ++i;
            while (i < s.size()) {
                char d = s[i];
                // A sign belongs to the number only right after an exponent letter: 1e+5 is one
                // token, while 1+5 stops at the plus.
                if ((d == '+' || d == '-') &&
                    std::string("eEpP").find(s[i - 1]) != std::string::npos)
                    ++i;
                else if (identifierChar(d) || d == '.' ||
                         (d == '\'' && i + 1 < s.size() && identifierChar(s[i + 1])))
                    ++i;
                else
                    break;
            }
            joinNext = false;
            continue;
        }
        if (identifierChar(c)) {
            size_t start = i;
            while (i < s.size() && identifierChar(s[i])) ++i;
            std::string word = s.substr(start, i - start);
            bool prefix = word == "u8" || word == "u" || word == "U" || word == "L";
            bool rawPrefix =
                word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
            if (i < s.size() && s[i] == '"' && rawPrefix) {
                size_t open = s.find('(', i + 1);
                if (open == std::string::npos) break;
                // The delimiter stands between the quote and the parenthesis. With delimiter x the
                // literal ends only at a parenthesis, x and a quote, so a parenthesis and quote
                // inside it are text. The body is copied without decoding, as raw strings have no
                // escapes.
                std::string close = ")" + s.substr(i + 1, open - i - 1) + "\"";
                size_t end = s.find(close, open + 1);
                // An unclosed raw string takes the rest of the source; the min below then keeps i
                // from passing the end.
                if (end == std::string::npos) end = s.size();
                std::string body = s.substr(open + 1, end - open - 1);
                if (joinNext)
                    out.back() += body;
                else
                    out.push_back(body);
                joinNext = true;
                i = std::min(s.size(), end + close.size());
                continue;
            }
            // The prefix is dropped and i already stands on the quote, so the next turn reads the
            // literal. joinNext is kept, because a prefixed literal joins the one before it too.
            if (i < s.size() && (s[i] == '"' || s[i] == '\'') && prefix) continue;
            joinNext = false;
            continue;
        }
        if (c == '"') {
            ++i;
            std::string body = quotedBody(s, i, '"');
            // joinNext is set only once a literal has been stored, so out has a last element to
            // append to here.
            if (joinNext)
                out.back() += body;
            else
                out.push_back(body);
            joinNext = true;
            continue;
        }
        if (c == '\'') {
            ++i;
            // The result is thrown away; the call is made to move i past the character, so that
            // '"' doesn't open a string.
            quotedBody(s, i, '\'');
        } else {
            ++i;
        }
        // Punctuation and character literals end the joining: in t("x", "y") the comma keeps the
        // two texts apart.
        joinNext = false;
    }
    return out;
}

std::vector<std::string> hanRuns(const std::string& text) {
    std::vector<std::string> runs;
    std::string run;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        int32_t start = i;
        UChar32 c = 0;
        // U8_NEXT moves i past one whole character and sets c below zero for malformed UTF-8,
        // which therefore ends a run like any other character that isn't Han.
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && TextLayout::isHan(static_cast<uint32_t>(c))) {
            run.append(text, static_cast<size_t>(start), static_cast<size_t>(i - start));
        } else if (!run.empty()) {
            runs.push_back(std::move(run));
            // A moved-from string has no promised content, so it is cleared before the next run is
            // collected.
            run.clear();
        }
    }
    if (!run.empty()) runs.push_back(std::move(run));
    return runs;
}

std::vector<std::string> icuWords(const std::string& run) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createWordInstance(icu::Locale::getChinese(), status));
    if (U_FAILURE(status) || !it)
        throw std::runtime_error(std::string("ICU's word breaker: ") + u_errorName(status));
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(run);
    // The iterator keeps a reference to text, which must stay alive and unchanged while the loop
    // runs. Its boundaries count UTF-16 units, so words are taken from text and not from the bytes
    // of run.
    it->setText(text);
    std::vector<std::string> out;
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        std::string word;
        text.tempSubStringBetween(start, end).toUTF8String(word);
        out.push_back(std::move(word));
    }
    return out;
}

std::vector<std::string> gameTerms(const fs::path& root) {
    std::vector<std::string> terms;
    std::istringstream in(readFile(root / kTermsPath));
    for (std::string line; std::getline(in, line);) {
        // On a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
        // is erased and then skipped.
        line.erase(line.find_last_not_of(" \t\r") + 1);
        line.erase(0, line.find_first_not_of(" \t"));
        if (!line.empty() && line[0] != '#') terms.push_back(line);
    }
    return terms;
}

std::vector<std::string> cut(const std::string& run, const std::vector<std::string>& terms) {
    std::vector<std::string> sorted = terms;  // the longest first
    std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return a.size() > b.size();
    });
    std::vector<std::string> out;
    std::string rest;  // text since the last term, for ICU to cut
    auto flush = [&] {
        if (rest.empty()) return;
        for (std::string& w : icuWords(rest)) out.push_back(std::move(w));
        rest.clear();
    };
    const auto* bytes = reinterpret_cast<const uint8_t*>(run.data());
    const auto length = static_cast<int32_t>(run.size());
    for (int32_t i = 0; i < length;) {
        auto at = static_cast<size_t>(i);
        auto term = std::find_if(sorted.begin(), sorted.end(), [&](const std::string& t) {
            // Empty terms must be passed over: one would match everywhere and move i by nothing,
            // so the loop would never end.
            return !t.empty() && run.compare(at, t.size(), t) == 0;
        });
        if (term != sorted.end()) {
            // The text before the term is cut first, so the words come out in the order of the
            // run.
            flush();
            out.push_back(*term);
            i += static_cast<int32_t>(term->size());
            continue;
        }
        // Moving by a whole character keeps each comparison with a term at a character boundary.
        U8_FWD_1(bytes, i, length);
        rest.append(run, at, static_cast<size_t>(i) - at);
    }
    flush();
    return out;
}

std::vector<fs::path> gameSources(const fs::path& root) {
    // The folder column of the layer table: rows "| folder | layer | may include |".
    std::vector<std::string> folders;
    std::istringstream table(readFile(root / "docs/layers.md"));
    for (std::string line; std::getline(table, line);) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, '|');) {
            cell.erase(0, cell.find_first_not_of(" \t"));
            cell.erase(cell.find_last_not_of(" \t\r") + 1);
            cells.push_back(cell);
        }
        // Splitting "| render | 3 | base |" gives an empty cell and then three filled ones. Asking
        // for digits in the layer cell leaves out the heading and the dashed row.
        if (cells.size() == 4 && cells[0].empty() && !cells[2].empty() &&
            cells[2].find_first_not_of("0123456789") == std::string::npos)
            folders.push_back(cells[1]);
    }
    if (folders.empty()) throw std::runtime_error("docs/layers.md has no layer table");
    std::set<fs::path> files;
    for (const std::string& folder : folders) {
        if (!fs::is_directory(root / folder)) continue;
        // Only files directly in the folder are taken; a subfolder needs a row of its own. The
        // table file ends in .inc and so is not read, which keeps old words from feeding the new
        // table.
        for (const fs::directory_entry& e : fs::directory_iterator(root / folder)) {
            std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".cpp" || ext == ".h")) files.insert(e.path());
        }
    }
    return {files.begin(), files.end()};
}

std::vector<std::string> gameRuns(const fs::path& root) {
    std::set<std::string> runs;
    for (const fs::path& file : gameSources(root))
        for (const std::string& literal : stringLiterals(readFile(file)))
            for (std::string& run : hanRuns(literal)) runs.insert(std::move(run));
    return {runs.begin(), runs.end()};
}

std::vector<std::string> tableWords(const std::vector<std::string>& runs,
                                    const std::vector<std::string>& terms) {
    std::set<std::string> words;
    // countChar32 counts characters, where length() would count a Han character outside the basic
    // plane as two. 币 is dropped and 游戏 is kept. A term gets in only if some run contains it.
    for (const std::string& run : runs)
        for (std::string& w : cut(run, terms))
            if (icu::UnicodeString::fromUTF8(w).countChar32() >= 2) words.insert(std::move(w));
    return {words.begin(), words.end()};
}

std::string tableText(const std::vector<std::string>& words) {
    std::string out =
        "// The words TextLayout keeps on one line: ICU's Chinese word breaker run over the\n"
        "// game's texts, with the terms of tests/words/game-terms.txt. Made by quellmark_words;\n"
        "// refresh it with\n"
        "//   cmake --build BUILD --target words_table\n";
    // No escaping is needed for words from tableWords on Han runs: even a term is there only
    // because it matched inside such a run.
    for (const std::string& w : words) out += "\"" + w + "\",\n";
    return out;
}

}  // namespace qm::words
