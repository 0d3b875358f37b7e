// quillon-cli view: what an archive CSV holds, for scripts. The file is only read.

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "cli/CliCommand.h"
#include "cli/CliPrompter.h"
#include "view/ArchiveLoader.h"
#include "view/ArchiveSummary.h"
#include "support/Utf8Path.h"

namespace quillon::cli {

namespace {

// Filled by CLI11 while the command line is parsed, and read afterwards by RunView.
struct ViewArgs {
    std::string file;
    bool summary = false;
};

// Loads the file into data and per-column summaries. A failed load gives exit code 1 and prints
// nothing; otherwise the summary text goes to stdout and the code is 0.
int RunView(const ViewArgs& args) {
    CCliPrompter prompter;
    view::CArchiveData data;
    std::vector<view::ColumnSummary> columns;
    if (!view::LoadArchiveSummary(Utf8Path(args.file), data, columns, prompter)) return 1;
    std::cout << view::CArchiveSummary(data, std::move(columns)).Text(data) << std::flush;
    return 0;
}

}  // namespace

void AddViewCommand(CLI::App& app, CommandList& commands) {
    // Held by a shared_ptr so that the callback stored in commands keeps the parsed options alive
    // after this function returns.
    auto args = std::make_shared<ViewArgs>();
    CLI::App* view = app.add_subcommand(
        "view", "Prints what an archive CSV holds: rows, time span, period, gaps (missing IDs, long steps), "
                "and per value column its min, max and last value; tab-separated. The file is only read.");
    view->add_option("file", args->file, "archive CSV file")->required();
    view->add_flag("--summary", args->summary, "print the summary (what the command prints)");
    commands.push_back({view, [args] { return RunView(*args); }});
}

}  // namespace quillon::cli
