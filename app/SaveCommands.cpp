/*
 * Turns a store into a save code and back for the command line. Export opens the store first,
 * builds the code and sends it to a stream or a file. Import goes the other way round: it reads
 * and decodes the whole code, and only an accepted one leads to opening the store and replacing
 * its values. Reading and writing helpers return false with the reason in a string for the caller
 * to print, while openStore prints its own.
 */
#include "app/SaveCommands.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>

#include "core/SaveTransfer.h"
#include "platform/native/SqliteStore.h"

namespace qm {

namespace {

constexpr int kBad = 2;
constexpr int kSaveTrouble = 1;
// A code is a few kilobytes; a file far past that is not one.
constexpr std::streamsize kMostCode = 1 << 20;

struct Opened {
    std::unique_ptr<Store> store;
    std::string path;  // "" for memory
};

// Busy, unreadable or read-only: exit 1, as the game itself refuses such a save.
bool openStore(const std::string& requested, Opened& opened, std::ostream& err) {
    if (requested == ":memory:") {
        opened.store = std::make_unique<MemoryStore>();
        return true;
    }
    opened.path = requested.empty() ? SqliteStore::defaultPath() : requested;
    SqliteStore::OpenResult r = SqliteStore::open(opened.path);
    // Notices are printed before the result is judged, so they appear even when opening fails.
    for (const std::string& n : r.notices) err << "quellmark: " << n << "\n";
    if (!r.store) {
        err << "quellmark: " << r.error << "\n";
        return false;
    }
    opened.store = std::move(r.store);
    return true;
}

bool readCode(const std::string& file, std::istream& in, std::string& text, std::string& why) {
    std::ifstream f;
    std::istream* from = &in;
    if (file != "-") {
        f.open(file, std::ios::binary);
        if (!f) {
            why = "cannot read " + file;
            return false;
        }
        from = &f;
    }
    // One byte more than the limit is asked for: a file of exactly 1048576 bytes passes, while a
    // longer one fills 1048577 and is refused below without being read to its end.
    text.assign(static_cast<size_t>(kMostCode) + 1, '\0');
    from->read(&text[0], kMostCode + 1);
    text.resize(static_cast<size_t>(from->gcount()));
    // Reaching the end early sets the fail and eof bits, which is normal here; only the bad bit
    // means the read itself broke.
    if (from->bad()) {
        why = "cannot read " + (file == "-" ? std::string("stdin") : file);
        return false;
    }
    if (text.size() > static_cast<size_t>(kMostCode)) {
        why = (file == "-" ? std::string("stdin") : file) + " is far too long for a save code";
        return false;
    }
    return true;
}

// Written beside and renamed into place: a crash never leaves half a code under the name.
bool writeFile(const std::string& file, const std::string& text, std::string& why) {
    const std::string temp = file + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing here makes a failed write show in the stream state tested next; the destructor
        // at the end of this scope, which closes the file before the rename, reports nothing.
        out.flush();
        if (!out) {
            why = "cannot write " + temp;
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), file.c_str()) != 0) {
        why = "cannot write " + file;
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int exportSave(const std::string& store, const std::string& file, std::istream&, std::ostream& out,
               std::ostream& err) {
    Opened opened;
    if (!openStore(store, opened, err)) return kSaveTrouble;
    std::vector<std::string> leftOut;
    std::string error;
    const std::string code = savetransfer::makeCode(*opened.store, nowMs(), &leftOut, error);
    // An empty code is the sign of failure, and error then holds the reason.
    if (code.empty()) {
        err << "quellmark: " << error << "\n";
        return kBad;
    }
    // These go to err, so that with "-" the output stream carries nothing but the code. Long keys
    // are cut to 60 bytes.
    for (const std::string& key : leftOut)
        err << "quellmark: the key '" << key.substr(0, 60)
            << "' is not one of the game's and is left out of the code\n";
    if (file == "-") {
        out << code << "\n" << std::flush;
        return out ? 0 : kBad;
    }
    if (!writeFile(file, code + "\n", error)) {
        err << "quellmark: " << error << "\n";
        return kBad;
    }
    // The code is decoded again only to describe it; the file is already in place.
    savetransfer::Offer offer = savetransfer::readCode(code);
    out << "wrote the code of " << savetransfer::describe(offer) << ", to " << file << "\n";
    return 0;
}

int importSave(const std::string& store, const std::string& file, std::istream& in,
               std::ostream& out, std::ostream& err) {
    // Everything is checked before the save is opened, let alone touched.
    std::string text, why;
    if (!readCode(file, in, text, why)) {
        err << "quellmark: " << why << "\n";
        return kBad;
    }
    savetransfer::Offer offer = savetransfer::readCode(text);
    if (!offer.ok()) {
        err << "quellmark: cannot import " << (file == "-" ? std::string("stdin") : file) << ": "
            << offer.error << "; the save is unchanged\n";
        return kBad;
    }
    Opened opened;
    if (!openStore(store, opened, err)) return kSaveTrouble;
    std::string keptAs;
    // An empty result means the values were replaced; otherwise it is the reason, and nothing is
    // reported as imported.
    const std::string problem = opened.store->replaceAll(offer.contents.values, keptAs);
    if (!problem.empty()) {
        err << "quellmark: " << problem << "\n";
        return kSaveTrouble;
    }
    out << "imported the run of " << savetransfer::describe(offer);
    if (!opened.path.empty()) out << " into " << opened.path;
    if (!keptAs.empty()) out << "; the run it replaced is kept as " << keptAs;
    out << "\n";
    return 0;
}

}  // namespace qm
