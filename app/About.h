#pragma once

#include <string>

namespace qm {

// "quellmark VERSION (commit C, built DATE)": the commit and the date are taken when the
// build is configured ("unknown" outside a git checkout).
const char* versionLine();

// The end of --help: the environment variables, the files and the exit codes.
std::string helpFooter();

}  // namespace qm
