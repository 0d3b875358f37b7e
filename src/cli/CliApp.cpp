/*
 * Builds the quillon-cli parser and lets each command group register its subcommand together with
 * a run function. It then parses the arguments and returns the exit code of the one subcommand
 * that was chosen.
 */
#include "cli/CliApp.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/CliCommand.h"
#include "cli/MemCommand.h"
#include "support/VersionInfo.h"

namespace quillon::cli {

int RunCli(int argc, char** argv) {
    CLI::App app{"quillon-cli — archive read-out and configuration for M-Bus archiving PLCs", "quillon-cli"};
    app.footer(
        "Exit codes: 0 success, 1 the task failed (message on stderr), 2 bad arguments.\n"
        "Messages keep the program's Czech texts; data goes to stdout, diagnostics to stderr.");
    app.set_version_flag("--version", std::string(QUILLON_PRODUCT_NAME " " QUILLON_PRODUCT_VERSION));
    app.require_subcommand(0, 1);

    CommandList commands;
    CMemCommand mem(app);
    AddReadoutCommands(app, commands);
    AddConfigCommands(app, commands);
    AddViewCommand(app, commands);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int rc = app.exit(e);
        // CLI11's exit prints the help text or the parse error. A zero result, from help or
        // version, stays success; any other parse failure becomes exit code 2.
        return rc == 0 ? 0 : 2;
    }
    if (mem.Parsed()) return mem.Run();
    for (const CliCommand& c : commands)
        if (c.parser->parsed()) return c.run();
    // No command is a usage error like any other.
    std::cerr << app.help();
    return 2;
}

}  // namespace quillon::cli
