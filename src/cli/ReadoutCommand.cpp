// quillon-cli readout / changes: the read-out run without dialogs.

#include <CLI/CLI.hpp>
#include <csignal>
#include <iostream>
#include <memory>

#include "app/ReadoutCfgText.h"
#include "app/ReadoutRun.h"
#include "cli/CliCommand.h"
#include "cli/CliPrompter.h"
#include "cli/ConnectionOptions.h"
#include "cli/FrameTrace.h"
#include "cli/JsonRecordSink.h"
#include "device/KVDev.h"
#include "device/ConnectSettings.h"
#include "readout/ReadoutCfg.h"
#include "support/Utf8Path.h"

namespace quillon::cli {

namespace {

// Holds the options of both readout and changes. Each subcommand has its own instance, so fields
// it does not register keep their defaults, and archive 0 stands for no --archive.
struct ReadoutArgs {
    std::string trace;
    std::string controlFile;
    unsigned archive = 0;
    int retries = 0;
    std::string out;
    std::string usbIndex;
    std::string dde;
    bool json = false;
    bool acceptDisorder = false;
    bool overwrite = false;
    unsigned wait = 0;
};

constexpr const char* kWaitHelp =
    "when another read-out or upload works on one of the files or on the PLC, wait up to SECONDS for it to end "
    "(default 0: give up at once with exit code 1)";

constexpr const char* kDdeHelp =
    "read through this DDE server (Windows) instead of the control file's connection, whose station stays; "
    "a control file itself names only USB or TCP";

constexpr const char* kJsonHelp =
    "print each record as one JSON object a line on stdout (JSON Lines), once its file is stored; the summary "
    "lines go to stderr. Times are ISO 8601 without a zone (2026-01-01T04:30:00): the PLC's local time, as the "
    "CSV shows it";

// While it lives, a reader of stdout that went away (a pipeline's consumer ended) makes writes fail
// instead of ending the process in the middle of a read-out.
class IgnoreBrokenPipe {
public:
#ifdef SIGPIPE
    // Saves the previous handler and puts it back on destruction; where SIGPIPE is not defined,
    // the class is empty and does nothing.
    IgnoreBrokenPipe() : old_(std::signal(SIGPIPE, SIG_IGN)) {}
    ~IgnoreBrokenPipe() { std::signal(SIGPIPE, old_); }

private:
    void (*old_)(int);
#endif
};

int RunReadoutCommand(const ReadoutArgs& args, bool changeMode) {
    CCliPrompter prompter;
    std::string badIndex;
    // badIndex stays empty when --usb-index was not given, so only a bad value ends the run here
    // with 2.
    prompter.comboChoice = ParseUsbIndex(args.usbIndex, badIndex);
    if (!badIndex.empty()) {
        std::cerr << badIndex << "\n";
        return 2;
    }
    CAppState app(prompter);
    InterruptScope interrupts(&app.stopRequest);
    app.LoadSettings();
    app.controlFilePath = args.controlFile;
    app.lockWaitSeconds = args.wait;
    // The prompter and the run watch the same stopRequest that was handed to InterruptScope.
    prompter.stopFlag = &app.stopRequest;
    std::unique_ptr<CFrameTrace> trace;
    if (!args.trace.empty()) {
        trace = std::make_unique<CFrameTrace>(args.trace);
        if (!trace->IsOpen()) {
            std::cerr << "--trace: cannot write \"" << args.trace << "\"\n";
            return 2;
        }
        // The callback holds a raw pointer to the trace. The unique_ptr lives until this function
        // returns, which is after RunReadout.
        app.onConnectionOpened = [t = trace.get()](CKVDev& dev) {
            dev.SetTrace([t](bool sent, std::string_view text) { t->Add(sent, text); });
        };
    }
    int retriesLeft = args.retries;
    // Questions are matched by their exact text, which must stay identical to what the run asks;
    // any other question gets nothing and is left to the prompter. With --retries 2, the retry
    // question is answered 1 twice and 0 the third time, because the count is tested before it
    // drops.
    prompter.answerPolicy = [&](const Question& q) -> std::optional<int> {
        if (q.text == "Pokusit se zopakovat vyčtení ?") return retriesLeft-- > 0 ? 1 : 0;
        // readout never registers --overwrite, so there this answer is always 0.
        if (q.text == "Soubor se zadaným jménem již existuje, ma být přepsán ?") return args.overwrite ? 1 : 0;
        if (q.text.starts_with("Záznamy v souboru nejsou ve správném pořadí")) return args.acceptDisorder ? 1 : 0;
        return std::nullopt;
    };
    if (args.archive) prompter.numberTexts.push_back(std::to_string(args.archive));
    if (changeMode) prompter.filePaths.push_back(Utf8Path(args.out));

    ReadoutRunOptions options;
    options.changeMode = changeMode;
    if (args.archive) options.archiveNumber = args.archive;
    if (!args.dde.empty()) options.ddeService = args.dde;
    // The sink is constructed in every case but given to the run only with --json. Otherwise it
    // writes nothing, and Failed stays false.
    CJsonRecordSink json(std::cout);
    std::optional<IgnoreBrokenPipe> brokenPipe;
    if (args.json) {
        options.recordSink = &json;
        // SIGPIPE is ignored only with --json, and the old handler is restored when brokenPipe is
        // destroyed as the function returns.
        brokenPipe.emplace();
    }
    ReadoutRunResult result = RunReadout(app, options);

    // With --json, stdout carries nothing but the records.
    std::ostream& summary = args.json ? std::cerr : std::cout;
    // One line is written per archive; the lost and skipped counts appear only when nonzero.
    for (const ReadoutJobResult& job : result.jobs) {
        if (changeMode)
            summary << "archiv " << job.archiveNumber << ": " << (job.finished ? "záznamy změn uloženy" : "chyba")
                      << " -> " << args.out << "\n";
        else if (job.finished)
            summary << "archiv " << job.archiveNumber << ": +" << job.appended << " záznamů -> " << job.csvPath
                      << (job.lost ? ", přepsáno před vyčtením: " + std::to_string(job.lost) : std::string())
                      << (job.skipped ? ", neuloženo (čas jde zpět): " + std::to_string(job.skipped) : std::string())
                      << "\n";
        else
            summary << "archiv " << job.archiveNumber << ": chyba -> " << job.csvPath << "\n";
    }
    summary.flush();
    // A failed JSON write makes the exit code 1 even when every archive was stored.
    if (json.Failed()) {
        std::cerr << "--json: writing to stdout failed; the records are stored in their files, but not all were "
                     "printed\n";
        return 1;
    }
    // A run that did not start, or that started but did not complete, exits with 1.
    return result.started && result.completed ? 0 : 1;
}

// Lives in a shared_ptr held by the cfg-text callback, so the fields CLI11 writes into outlive
// parsing.
struct CfgTextArgs {
    CConnectionOptions connection;
    bool askPassword = false;
};

int RunCfgText(CfgTextArgs& a) {
    CCliPrompter prompter;
    CAppState app(prompter);
    app.LoadSettings();
    ConnectSettings chosen;
    std::string error;
    // With no kind of connection named, Settings itself loads the settings in force.
    if (int rc = a.connection.Settings(chosen, error); rc != 0) {
        std::cerr << error << "\n";
        return rc;
    }
    // Only an outgoing TCP connection names an address to check; listen mode, USB and DDE pass.
    if (chosen.Type == ConnectSettings::TypeTcp && !chosen.tcpListenMode && !IsControlFileAddress(chosen.tcpIP)) {
        std::cerr << ControlFileAddressError(chosen.tcpIP) << "\n";
        return 2;
    }
    // Whatever connection dialog the flow opens is answered with the chosen settings and accepted.
    prompter.onEditConnectSettings = [&](ConnectSettings& s, const ConnectDialogRequest&) {
        s = chosen;
        return true;
    };
    // Every question gets 0 with --ask-password and 1 without it.
    prompter.answerPolicy = [&](const Question&) -> std::optional<int> { return a.askPassword ? 0 : 1; };
    // Text the flow displays goes straight to stdout and is flushed at once; the first argument is
    // ignored.
    prompter.onDispText = [](const std::string&, const std::string& text) { std::cout << text << std::flush; };
    return MakeReadoutCfgTextFlow(app) ? 0 : 1;
}

}  // namespace

// Each subcommand's fields sit in a shared_ptr captured by its run callback, because CLI11 keeps
// references to them during parsing and the callback must still find them afterwards.
void AddReadoutCommands(CLI::App& app, CommandList& commands) {
    auto t = std::make_shared<CfgTextArgs>();
    CLI::App* cfgText = app.add_subcommand(
        "cfg-text", "Prints the starting text of a read-out control file for the given connection.");
    t->connection.AddTo(*cfgText);
    cfgText->add_flag("--ask-password", t->askPassword, "ask for the connection password at every read-out");
    commands.push_back({cfgText, [t] { return RunCfgText(*t); }});

    auto args = std::make_shared<ReadoutArgs>();
    CLI::App* readout = app.add_subcommand(
        "readout", "Reads the new value records of the archives named in a control file into their CSV files.");
    readout->add_option("control", args->controlFile, "read-out control file (.cfg)")->required();
    // The range starts at 1, so 0 stays free to mean no --archive.
    readout->add_option("--archive", args->archive, "read only this archive number")->check(CLI::Range(1, 128));
    readout->add_option("--retries", args->retries, "how often to repeat a failed archive (default 0)")
        ->check(CLI::NonNegativeNumber);
    readout->add_option("--usb-index", args->usbIndex, "with several PLCs on USB: take the N-th offered (1 = first)")
        ->type_name("N");
    readout->add_option("--dde", args->dde, kDdeHelp)->type_name("SERVICE");
    readout->add_flag("--json", args->json, kJsonHelp);
    readout->add_flag("--accept-disorder", args->acceptDisorder,
                      "append to a CSV file whose rows are out of order (a file edited by hand) instead of stopping: "
                      "answers \"Ano\" to \"Záznamy v souboru nejsou ve správném pořadí, přesto pokračovat ?\"; the "
                      "new records are those later than the file's last row");
    readout->add_option("--trace", args->trace, "write every frame sent and received to FILE")->type_name("FILE");
    readout->add_option("--wait", args->wait, kWaitHelp)->type_name("SECONDS");
    commands.push_back({readout, [args] { return RunReadoutCommand(*args, false); }});

    auto changeArgs = std::make_shared<ReadoutArgs>();
    CLI::App* changes =
        app.add_subcommand("changes", "Writes the meter change records of the first archive into a CSV file.");
    changes->add_option("control", changeArgs->controlFile, "read-out control file (.cfg)")->required();
    // --out is required here because change mode takes its file from it; readout leaves it empty.
    changes->add_option("--out", changeArgs->out, "CSV file for the change records")->required();
    changes->add_option("--retries", changeArgs->retries, "how often to repeat a failed read (default 0)")
        ->check(CLI::NonNegativeNumber);
    changes->add_option("--usb-index", changeArgs->usbIndex, "with several PLCs on USB: take the N-th offered (1 = first)")
        ->type_name("N");
    changes->add_option("--dde", changeArgs->dde, kDdeHelp)->type_name("SERVICE");
    changes->add_flag("--overwrite", changeArgs->overwrite, "replace the --out file when it exists (without it, exit 1)");
    changes->add_flag("--json", changeArgs->json, kJsonHelp);
    changes->add_option("--trace", changeArgs->trace, "write every frame sent and received to FILE")
        ->type_name("FILE");
    changes->add_option("--wait", changeArgs->wait, kWaitHelp)->type_name("SECONDS");
    // true runs change mode, which also hands --out to the prompter.
    commands.push_back({changes, [changeArgs] { return RunReadoutCommand(*changeArgs, true); }});
}

}  // namespace quillon::cli
