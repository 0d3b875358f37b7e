#pragma once
// A subcommand of quillon-cli: it adds its options to the parser and runs when chosen.

#include <functional>
#include <vector>

namespace CLI {
class App;
}

namespace quillon::cli {

struct CliCommand {
    CLI::App* parser = nullptr;
    std::function<int()> run;  // the exit code
};

using CommandList = std::vector<CliCommand>;

void AddReadoutCommands(CLI::App& app, CommandList& commands);
void AddConfigCommands(CLI::App& app, CommandList& commands);
void AddViewCommand(CLI::App& app, CommandList& commands);

}  // namespace quillon::cli
