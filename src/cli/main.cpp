/*
 * Wraps the process arguments in CProgramArguments and returns RunCli's exit code.
 */
#include "cli/CliApp.h"
#include "cli/ProgramArguments.h"

int main(int argc, char** argv) {
    quillon::cli::CProgramArguments arguments(argc, argv);
    return quillon::cli::RunCli(arguments.Count(), arguments.Values());
}
