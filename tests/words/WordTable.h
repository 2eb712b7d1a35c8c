#pragma once

// The word table TextLayout keeps together: every word of two or more Han characters that
// ICU's Chinese word breaker finds in the game's string literals, and the game's own terms
// it finds there in pieces.

#include <filesystem>
#include <string>
#include <vector>

namespace qm::words {

// The string literals of a C++ source, their escapes decoded; literals that follow each other
// (only spaces or comments between) are joined, as the compiler joins them. Comments,
// character literals and digit separators are skipped.
std::vector<std::string> stringLiterals(const std::string& source);

// The runs of Han characters in a UTF-8 text, as TextLayout tells them apart.
std::vector<std::string> hanRuns(const std::string& text);

// A run of Han characters cut into words by ICU's word breaker for Chinese.
std::vector<std::string> icuWords(const std::string& run);

// The game's own terms (tests/words/game-terms.txt) that ICU's dictionary lacks.
std::vector<std::string> gameTerms(const std::filesystem::path& root);

// A run cut into words: each of the terms is a word wherever it stands (the longest first,
// from the left), and ICU cuts the text between them: 现有游戏币 is 现有/游戏币 where ICU
// alone gives 现有/游戏/币.
std::vector<std::string> cut(const std::string& run, const std::vector<std::string>& terms);

// The game's sources: every .cpp and .h under the folders of the layer table in
// docs/layers.md, sorted.
std::vector<std::filesystem::path> gameSources(const std::filesystem::path& root);

// Every Han run of the game's string literals, each once, sorted.
std::vector<std::string> gameRuns(const std::filesystem::path& root);

// The words of two or more characters in the cuts of those runs, each once, sorted by their
// bytes.
std::vector<std::string> tableWords(const std::vector<std::string>& runs,
                                    const std::vector<std::string>& terms);

// The table file's text (render/Words.inc): a comment, then one quoted word a line.
std::string tableText(const std::vector<std::string>& words);

inline constexpr const char* kTablePath = "render/Words.inc";
inline constexpr const char* kTermsPath = "tests/words/game-terms.txt";

}  // namespace qm::words
