#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qm {

// How the screen writes numbers: as the game has them, in the language's own short units
// (万 and 亿, K M B T), or scientific (1.23e15). Numbers under 10 000 always stay as given.
enum class Notation { Full, Short, Scientific };

// Every text the player sees, in every language: one table (data/texts.tsv, built into the
// game) with a row per text, keyed by the game's own text with its numbers as placeholders,
// and a column per language. The rules keep writing their own texts; the screen asks here
// how to show one in the player's language and notation.
//
// A cell's placeholders: {} a number (in order; {0} {1} ... to reorder), {| coin| coins} a
// number with its unit for one and for more, {t} or {t|unit} a time in seconds (the number and
// its unit as written, or h:mm:ss in a short notation), {s} any words (shown in the language
// too: a text built round a name). "\n" breaks a line.
class Texts {
  public:
    // The table built into the game.
    static const Texts& game();
    explicit Texts(std::string_view table);

    // What in the table does not read (a row with a missing language, a placeholder its
    // language's form lacks), one line each; empty for a sound table.
    const std::vector<std::string>& problems() const { return problems_; }

    // The languages' codes ("zh", "en") in the table's order, the game's own first.
    const std::vector<std::string>& codes() const { return codes_; }
    // The language's own name for itself ("中文", "English").
    const std::string& name(int language) const;
    // The language of that code, or -1.
    int languageOf(std::string_view code) const;

    // The text as the screen shows it: in the language, its numbers in the notation. A text
    // the table does not know is shown as it is, line by line.
    std::string show(std::string_view text, int language, Notation notation) const;
    // Whether the table has a form of every line of the text that has words in it.
    bool knows(std::string_view text) const;
    // One number (as the game wrote it) in the notation.
    std::string number(std::string_view written, int language, Notation notation) const;
    // Seconds as h:mm:ss.
    static std::string clock(double seconds);

    size_t rows() const { return rows_.size() + patterns_.size(); }

  private:
    struct Piece {
        enum class Kind { Text, Number, Time, Words } kind = Kind::Text;
        std::string text;  // the words, or a time's unit
        int index = 0;     // which number (or which words) of the game's text
    };
    using Form = std::vector<Piece>;
    struct Row {
        std::vector<Form> forms;  // one per language; [0] is the game's own
    };
    // A text taken apart: its numbers and its words as the table keys them.
    struct Found {
        std::vector<std::string> numbers;
        std::vector<std::string> words;
    };

    bool parseForm(std::string_view cell, Form& out, std::string& why) const;
    void addRow(const std::vector<std::string>& cells, int line);
    static std::string keyOf(const Form& form);
    static std::string keyOf(std::string_view text, Found& found);
    const Row* match(std::string_view line, Found& found) const;
    bool matchPattern(const Form& pattern, size_t piece, std::string_view text, Found& found) const;
    std::string render(const Row& row, const Found& found, int language, Notation notation) const;
    std::string showLine(std::string_view line, int language, Notation notation) const;

    std::vector<std::string> codes_, names_;
    struct ShortUnits {
        int digits = 3;  // each unit is 10^digits times the last
        std::vector<std::string> units;
    };
    std::vector<ShortUnits> short_;
    std::unordered_map<std::string, Row> rows_;
    std::vector<Row> patterns_;  // rows with words in them, tried in order
    std::vector<std::string> problems_;
};

}  // namespace qm
