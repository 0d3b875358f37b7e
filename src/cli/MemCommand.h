#pragma once
// quillon-cli mem: reading and writing PLC memory and bits by address.
//   mem read ADDR COUNT [--type T]   bytes in memory order as hex, 16 a line, led by the address
//   mem write ADDR HEXBYTES [--type T]
//   mem bit ADDR BIT [0|1]           reads the bit, or writes it when a value is given

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/ConnectionOptions.h"

namespace CLI {
class App;
}

namespace quillon::cli {

class CMemCommand {
public:
    // Registers the command and its subcommands with `app`.
    explicit CMemCommand(CLI::App& app);

    bool Parsed() const;
    // Runs the parsed subcommand; returns the exit code.
    int Run();
    int Run(std::ostream& out, std::ostream& err);

private:
    CLI::App* mem_ = nullptr;
    CLI::App* read_ = nullptr;
    CLI::App* write_ = nullptr;
    CLI::App* bit_ = nullptr;
    CConnectionOptions connection_;
    std::string address_, count_, type_ = "byte", bitIndex_, bitValue_;
    std::vector<std::string> hex_;
};

}  // namespace quillon::cli
