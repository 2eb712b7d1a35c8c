#pragma once

#include <iosfwd>
#include <string>

namespace qm {

// quellmark --export-save FILE and --import-save FILE, on the save --store names ("" the
// default file, ":memory:" none). "-" is stdout or stdin. Each returns the exit code: 0 done,
// 2 a bad code or file, 1 a save that is in use or cannot be written.
int exportSave(const std::string& store, const std::string& file, std::istream& in,
               std::ostream& out, std::ostream& err);
int importSave(const std::string& store, const std::string& file, std::istream& in,
               std::ostream& out, std::ostream& err);

}  // namespace qm
