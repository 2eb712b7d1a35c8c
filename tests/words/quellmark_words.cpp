// Makes the word table: quellmark_words SOURCE_DIR [--write]
// Prints render/Words.inc as the game's texts give it, or with --write replaces the file
// (untouched when it is already up to date, so nothing rebuilds for nothing).

#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>

#include "WordTable.h"

int main(int argc, char** argv) {
    bool write = argc == 3 && std::strcmp(argv[2], "--write") == 0;
    if (argc < 2 || argc > 3 || (argc == 3 && !write)) {
        std::cerr << "usage: quellmark_words SOURCE_DIR [--write]\n";
        return 2;
    }
    try {
        const std::filesystem::path root = argv[1];
        const auto words =
            qm::words::tableWords(qm::words::gameRuns(root), qm::words::gameTerms(root));
        const std::string text = qm::words::tableText(words);
        if (!write) {
            std::cout << text;
            return 0;
        }
        const std::filesystem::path file = root / qm::words::kTablePath;
        std::ostringstream old;
        old << std::ifstream(file, std::ios::binary).rdbuf();
        if (old.str() == text) {
            std::cerr << file.string() << " is up to date (" << words.size() << " words)\n";
            return 0;
        }
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::cerr << "quellmark_words: cannot write " << file.string() << "\n";
            return 1;
        }
        std::cerr << "wrote " << file.string() << " (" << words.size() << " words)\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "quellmark_words: " << e.what() << "\n";
        return 1;
    }
}
