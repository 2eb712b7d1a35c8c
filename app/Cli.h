#pragma once

namespace qm {

// The quellmark command line; returns the process exit code.
int runCli(int argc, char** argv);

}  // namespace qm
