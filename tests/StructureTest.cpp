// The structure of the sources: every include follows the layer table in docs/layers.md, and
// no rule writes a stored key by its literal name around the key tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

// The table: folder -> what it may include (folders, or single headers).
using Layers = std::map<std::string, std::set<std::string>>;

std::string trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t\r") + 1);
    return text;
}

// Rows of the form "| folder | layer | may include |", the layer a number.
Layers readLayers(const std::string& markdown) {
    Layers layers;
    std::stringstream in(markdown);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, '|');) cells.push_back(trimmed(cell));
        if (cells.size() != 4 || !cells[0].empty() || cells[2].empty() ||
            cells[2].find_first_not_of("0123456789") != std::string::npos)
            continue;
        for (const std::string& item : splitList(cells[3])) layers[cells[1]].insert(item);
    }
    return layers;
}

// The path of a quoted include on this line, or "".
std::string includedPath(const std::string& line) {
    std::string rest = trimmed(line);
    if (rest.rfind('#', 0) != 0) return "";
    rest = trimmed(rest.substr(1));
    if (rest.rfind("include", 0) != 0) return "";
    rest = trimmed(rest.substr(7));
    if (rest.empty() || rest[0] != '"') return "";
    const size_t end = rest.find('"', 1);
    return end == std::string::npos ? "" : rest.substr(1, end - 1);
}

// Whether the line calls setInt or setFloat with a string literal as the key.
bool writesLiteralKey(const std::string& line) {
    for (const char* call : {"setInt", "setFloat"}) {
        for (size_t at = line.find(call); at != std::string::npos; at = line.find(call, at + 1)) {
            if (at > 0 &&
                (std::isalnum(static_cast<unsigned char>(line[at - 1])) || line[at - 1] == '_'))
                continue;
            size_t i = at + std::string(call).size();
            while (i < line.size() && line[i] == ' ') ++i;
            if (i >= line.size() || line[i] != '(') continue;
            ++i;
            while (i < line.size() && line[i] == ' ') ++i;
            if (i < line.size() && line[i] == '"') return true;
        }
    }
    return false;
}

// The table's folder a path lies in: the longest one that leads it.
std::string folderOf(const Layers& layers, const std::string& path) {
    std::string best;
    for (const auto& [folder, allowed] : layers)
        if (path.compare(0, folder.size() + 1, folder + "/") == 0 && folder.size() > best.size())
            best = folder;
    return best;
}

// The folders the game's sources live in; tests and benchmarks may include anything.
bool isChecked(const std::string& relative) {
    return relative.rfind("tests/", 0) != 0 && relative.rfind("bench/", 0) != 0 &&
           relative.rfind("build", 0) != 0 && relative.find("/.") == std::string::npos &&
           relative.rfind(".", 0) != 0;
}

std::vector<std::string> sourcesUnder(const fs::path& root) {
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string relative = fs::relative(it->path(), root).generic_string();
        if (it->is_directory() && !isChecked(relative + "/")) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (it->is_regular_file() && (ext == ".cpp" || ext == ".h") && isChecked(relative))
            out.push_back(relative);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Every include the table does not allow, and every source in a folder it does not know, as
// "file:line: why".
std::vector<std::string> layerFaults(const fs::path& root, const Layers& layers) {
    std::vector<std::string> faults;
    for (const std::string& file : sourcesUnder(root)) {
        const std::string from = folderOf(layers, file);
        if (from.empty()) {
            faults.push_back(file + ": its folder is not in the layer table");
            continue;
        }
        const std::set<std::string>& allowed = layers.at(from);
        std::stringstream in(readFile(root / file));
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            const std::string target = includedPath(line);
            if (target.empty()) continue;
            const std::string to = folderOf(layers, target);
            if (allowed.count(target) || (!to.empty() && allowed.count(to))) continue;
            faults.push_back(file + ":" + std::to_string(n) + ": " + from + "/ may not include \"" +
                             target + "\"");
        }
    }
    return faults;
}

// A stored key written by its literal name: the key tables (LuoJi::keys(), KeJi::keys()) are
// the only writers the guards and the dump know of. The engine's own store code is exempt.
std::vector<std::string> literalKeyWrites(const fs::path& root) {
    std::vector<std::string> faults;
    for (const std::string& file : sourcesUnder(root)) {
        if (file.rfind("platform/", 0) == 0) continue;
        std::stringstream in(readFile(root / file));
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            if (writesLiteralKey(line))
                faults.push_back(file + ":" + std::to_string(n) + ": " + line);
    }
    return faults;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "  " + l + "\n";
    return out;
}

const fs::path kRoot = QM_SOURCE_DIR;

TEST(StructureTest, EveryIncludeFollowsTheLayerTable) {
    Layers layers = readLayers(readFile(kRoot / "docs/layers.md"));
    ASSERT_GE(layers.size(), 10u) << "docs/layers.md has lost its table";
    std::vector<std::string> faults = layerFaults(kRoot, layers);
    EXPECT_TRUE(faults.empty()) << "includes against docs/layers.md:\n" << joined(faults);
}

TEST(StructureTest, NoRuleWritesAStoredKeyByItsLiteralName) {
    std::vector<std::string> faults = literalKeyWrites(kRoot);
    EXPECT_TRUE(faults.empty()) << "write these through saveKey:\n" << joined(faults);
}

// The check itself, on a small tree: a rule folder reaching into a sibling, a folder the table
// does not know, an allowed single header, and a literal key write are each told apart.
class StructureCheckTest : public ::testing::Test {
  protected:
    fs::path root;
    void SetUp() override {
        root =
            fs::temp_directory_path() /
            ("qm-structure-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const std::string& relative, const std::string& text) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    }
};

TEST_F(StructureCheckTest, TellsAForbiddenIncludeFromAnAllowedOne) {
    const Layers layers = readLayers(
        "| folder | layer | may include |\n|---|---|---|\n"
        "| platform | 0 | platform |\n| core | 1 | platform, core |\n"
        "| economy | 2 | platform, core, economy |\n"
        "| hero | 2 | platform, core, hero, economy/Shared.h |\n");
    write("platform/Scene.h", "#pragma once\n");
    write("core/LuoJi.cpp", "#include \"core/LuoJi.h\"\n#include \"platform/Scene.h\"\n");
    write("hero/Player.cpp", "#include <vector>\n#include \"economy/Shared.h\"\n");
    write("tests/AnyTest.cpp", "#include \"hero/Player.h\"\n");
    EXPECT_TRUE(layerFaults(root, layers).empty()) << joined(layerFaults(root, layers));

    write("economy/Mine.cpp",
          "// a rule\n#include \"core/LuoJi.h\"\n  #include \"hero/Player.h\"\n");
    write("core/Up.cpp", "#include \"economy/Mine.h\"\n");
    write("stray/Thing.cpp", "int x;\n");
    EXPECT_EQ(layerFaults(root, layers),
              (std::vector<std::string>{
                  "core/Up.cpp:1: core/ may not include \"economy/Mine.h\"",
                  "economy/Mine.cpp:3: economy/ may not include \"hero/Player.h\"",
                  "stray/Thing.cpp: its folder is not in the layer table",
              }));
}

TEST_F(StructureCheckTest, FindsALiteralKeyWriteOutsideTheEngine) {
    write("platform/Store.cpp", "void f(Store& s) { s.setInt(\"anything\", 1); }\n");
    write("core/LuoJi.cpp", "void g() { saveKey(\"jinbi\"); store.setInt(k.name, v); }\n");
    EXPECT_TRUE(literalKeyWrites(root).empty()) << joined(literalKeyWrites(root));
    write("enemies/Boss.cpp", "void h() {\n    engine().store().setFloat( \"bosstime\", t);\n}\n");
    EXPECT_EQ(literalKeyWrites(root),
              (std::vector<std::string>{
                  "enemies/Boss.cpp:2:     engine().store().setFloat( \"bosstime\", t);"}));
}

}  // namespace
