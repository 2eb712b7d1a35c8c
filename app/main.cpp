/*
 * Hands the arguments to runCli and returns its exit code.
 */
#include "app/Cli.h"

int main(int argc, char** argv) {
    return qm::runCli(argc, argv);
}
