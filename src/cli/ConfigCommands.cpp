// quillon-cli add-archive / upload: composing archive settings and loading them into the PLC.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>

#include "app/AddArchive.h"
#include "app/UploadRun.h"
#include "cli/CliCommand.h"
#include "cli/CliPrompter.h"
#include "cli/ConnectionOptions.h"
#include "device/ConnectSettings.h"
#include "config/ArchiveTimes.h"
#include "config/RecordCount.h"
#include "config/ValueSelection.h"
#include "support/Utf8Path.h"

namespace quillon::cli {

namespace {

// CLI::ExistingFile with the name taken as UTF-8 on every system.
CLI::Validator ExistingFile() {
    // Uses std::filesystem::status with an error code, so a path that cannot be examined is
    // reported as missing instead of throwing. An empty string accepts the name.
    return CLI::Validator(
        [](std::string& name) -> std::string {
            std::error_code ec;
            const std::filesystem::file_status st = std::filesystem::status(Utf8Path(name), ec);
            if (!std::filesystem::exists(st)) return "File does not exist: " + name;
            if (std::filesystem::is_directory(st)) return "File is actually a directory: " + name;
            return {};
        },
        "FILE");
}

// Option values as CLI11 stores them. Period, months and weeks stay 0 when not given, so hasPeriod
// records whether --period was on the command line.
struct AddArchiveArgs {
    std::string settings, meters, values = "all", start, csv, burst;
    unsigned records = 0;
    std::uint32_t period = 0, months = 0, weeks = 0;
    bool once = false, force = false, hasPeriod = false;
};

// Splits seconds into a day-count text and hours, minutes and seconds: 90061 gives "1" and
// 1:01:01.
void SplitSeconds(std::uint32_t total, std::string& days, unsigned& h, unsigned& m, unsigned& s) {
    days = std::to_string(total / 86400);
    total %= 86400;
    h = total / 3600;
    m = total % 3600 / 60;
    s = total % 60;
}

// The longest main interval (2190 days and 23:59:59) and burst interval (47 days and 23:59:59).
constexpr std::uint64_t kMaxPeriod = 2190ull * 86400 + 86399;
// The two limits come to 189302399 and 4147199 seconds, the upper bounds the help texts quote.
constexpr std::uint64_t kMaxBurstInterval = 47ull * 86400 + 86399;

// On failure, prints the option and the allowed range; callers turn false into exit code 2.
bool InRange(const char* option, std::uint64_t value, std::uint64_t low, std::uint64_t high) {
    if (value >= low && value <= high) return true;
    std::cerr << option << ": " << value << " is outside " << low << ".." << high << "\n";
    return false;
}

// "YYYY-MM-DD HH:MM:SS": a real date and time from 2000-01-01 to 2099-12-31, as the archiving
// times take it.
bool StartTime(const std::string& text, unsigned& y, unsigned& mo, unsigned& d, unsigned& h, unsigned& mi,
               unsigned& s) {
    // %n records how many characters were consumed, so trailing text such as "2024-01-01
    // 00:00:00x" fails. When the scan stops early, used stays 0.
    int used = 0;
    if (std::sscanf(text.c_str(), "%4u-%2u-%2u %2u:%2u:%2u%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 ||
        used != static_cast<int>(text.size()))
        return false;
    if (y < 2000 || y > 2099 || mo < 1 || mo > 12 || h > 23 || mi > 59 || s > 59) return false;
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = y % 4 == 0;  // 2000 is a leap year; no century year other than it is in range
    // February gets 29 days only in a leap year: 2024-02-29 passes and 2023-02-29 fails.
    return d >= 1 && d <= days[mo - 1] + (mo == 2 && leap ? 1 : 0);
}

// "all" or "0,3,4": the value numbers to record.
bool ParseValueList(const std::string& text, std::set<int>& out) {
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        // A part may hold only digits and spaces, and an empty part, as in "1,,2", fails. Repeated
        // numbers collapse in the set, and an empty list fails.
        if (part.empty() || part.find_first_not_of("0123456789 ") != std::string::npos) return false;
        out.insert(std::stoi(part));
    }
    return !out.empty();
}

int RunAddArchive(const AddArchiveArgs& a) {
    CCliPrompter prompter;
    CAppState app(prompter);
    app.LoadSettings();
    std::set<int> wanted;
    const bool all = a.values == "all";
    // Argument errors return 2, the code for bad arguments; failures of the task itself return 1.
    if (!all && !ParseValueList(a.values, wanted)) {
        std::cerr << "--values: \"all\" or value numbers separated by commas, e.g. 0,2,5\n";
        return 2;
    }
    unsigned y, mo, d, h, mi, s;
    if (!StartTime(a.start, y, mo, d, h, mi, s)) {
        std::cerr << "--start: expected a date and time \"YYYY-MM-DD HH:MM:SS\" from 2000-01-01 00:00:00 to "
                     "2099-12-31 23:59:59\n";
        return 2;
    }
    unsigned burstCount = 0, burstSeconds = 0;
    int used = 0;
    // "3x600" gives three extra records 600 seconds apart. An empty --burst means no repetition.
    if (!a.burst.empty() && (std::sscanf(a.burst.c_str(), "%ux%u%n", &burstCount, &burstSeconds, &used) != 2 ||
                             used != static_cast<int>(a.burst.size()))) {
        std::cerr << "--burst: expected COUNTxSECONDS, e.g. 3x600\n";
        return 2;
    }
    // Every value is checked before the task starts: the task's own dialogs would ask again.
    if (!InRange("--records", a.records, 1, 65535) || (a.hasPeriod && !InRange("--period", a.period, 60, kMaxPeriod)) ||
        (a.months && !InRange("--months", a.months, 1, 72)) || (a.weeks && !InRange("--weeks", a.weeks, 1, 312)) ||
        (!a.burst.empty() && (!InRange("--burst COUNT", burstCount, 1, 31) ||
                              !InRange("--burst SECONDS", burstSeconds, 60, kMaxBurstInterval))))
        return 2;
    // OpenFile and SaveFile take these front first, so the task receives the settings file, then
    // the meter file, then the CSV path, in the order its dialogs come.
    prompter.filePaths = {Utf8Path(a.settings), Utf8Path(a.meters), Utf8Path(a.csv)};
    // Returning 1 picks the first button and 0 the second. The continue question is always
    // confirmed, an existing CSV is overwritten only with --force, and any other question is
    // closed.
    prompter.answerPolicy = [&](const Question& q) -> std::optional<int> {
        if (q.text.rfind("Opravdu pokračovat ?", 0) == 0) return 1;  // the meter file was named explicitly
        if (q.text == "Soubor již existuje, ma být přepsán ?") return a.force ? 1 : 0;
        return std::nullopt;
    };
    // Rewrites each item's inUse to the chosen selection. Fails when a requested number matched no
    // enabled item.
    prompter.onSelectValues = [&](ValueSelectionRequest& r) {
        std::set<int> found;
        const std::vector<SelectableItem> items = SelectableItems(*r.datas);
        // --values names the VID numbers the settings file gets: every item in use in the meter
        // configuration counts, also one that cannot be chosen (a continuation under a channel
        // item not in use), so these are not the selection's own numbers.
        int vid = 0;
        for (const SelectableItem& item : items) {
            // Only items in use get a number, counted from 0. With inUse 1, 0, 1 the items are
            // numbered 0, -1, 1, so --values 1 picks the third item.
            const int number = item.data->inUse ? vid++ : -1;
            // With "all", every enabled item is kept, whatever its number.
            const bool on = item.enabled && (all || wanted.count(number));
            if (on) found.insert(number);
            item.data->inUse = on ? 1 : 0;
        }
        // A requested number outside the counted range, or one that belongs to a disabled item, is
        // reported and the selection is refused.
        for (int v : wanted) {
            if (!found.count(v)) {
                prompter.Error("Hodnota " + std::to_string(v) + " není v předpisu vyčítání k dispozici.");
                return false;
            }
        }
        // The chosen values are printed to stderr, where diagnostics go.
        ValueTable table = MakeValueTable(items);
        std::cerr << "Tabulka vybraných hodnot (počet: " << table.counts << "\n" << table.text << "\n";
        return true;
    };
    prompter.onRecordCount = [&](RecordCountRequest& r) {
        // The dialog's entered text is filled from --records, already checked to be 1..65535. The
        // size estimate is printed only for information.
        r.enteredText = std::to_string(a.records);
        std::cerr << RecordCountEstimate(r.enteredText, r.existingBytes, r.values, r.meters) << "\n";
        return true;
    };
    prompter.onArchiveTimes = [&](ArchiveTimesRequest& r) {
        using Mode = ArchiveTimesRequest::Mode;
        r.year = y, r.month = mo, r.day = d, r.hour = h, r.minute = mi, r.second = s;
        // Mode priority is once, months, weeks, then interval. The excludes set in
        // AddConfigCommands mean at most one of them was given.
        if (a.once) r.mode = Mode::Once;
        else if (a.months) r.mode = Mode::Months, r.months = std::to_string(a.months);
        else if (a.weeks) r.mode = Mode::Weeks, r.weeks = std::to_string(a.weeks);
        else {
            r.mode = Mode::Interval;
            // Interval mode splits --period into days and time: 3600 gives "0" days and 1:00:00.
            SplitSeconds(a.period, r.days, r.intervalHours, r.intervalMinutes, r.intervalSeconds);
        }
        // A burst count of 0 means no --burst was given, since a given count was checked to be
        // 1..31.
        if (burstCount) {
            r.repeat = true;
            r.repetitionCount = std::to_string(burstCount);
            SplitSeconds(burstSeconds, r.repetitionDays, r.repetitionHours, r.repetitionMinutes, r.repetitionSeconds);
        }
        std::string error;
        // EncodeArchiveTimes can still reject the combination. Its message is shown as an error
        // and the dialog is refused.
        if (!EncodeArchiveTimes(r, error)) {
            prompter.Error(error);
            return false;
        }
        return true;
    };
    // A refused repeat question also counts as failure, even when AddArchive reported success.
    if (!AddArchive(app) || prompter.repeatRefused) return 1;
    std::cout << "archiv přidán: " << a.settings << " (CSV: " << a.csv << ")\n";
    return 0;
}

struct UploadArgs {
    std::string settings;
    bool yes = false;
    CConnectionOptions connection;
};

int RunUpload(UploadArgs& a) {
    CCliPrompter prompter;
    CAppState app(prompter);
    // For the whole command, Ctrl+C raises app.stopRequest. stopFlag lets RunWithProgress raise it
    // as well.
    InterruptScope interrupts(&app.stopRequest);
    app.LoadSettings();
    prompter.stopFlag = &app.stopRequest;
    std::string error;
    // The connection options and the trace file are set up first. Their nonzero code is returned
    // as given, with the message on stderr.
    int rc = a.connection.Settings(app.connectSettings, error);
    if (rc == 0) rc = a.connection.OpenTrace(error);
    if (rc != 0) {
        std::cerr << error << "\n";
        return rc;
    }
    // The trace is attached to every connection the task opens.
    app.onConnectionOpened = [&a](CKVDev& dev) { a.connection.Trace(dev); };
    a.connection.ApplyUsbChoice(prompter);
    prompter.filePaths = {Utf8Path(a.settings)};
    prompter.answerPolicy = [&](const Question& q) -> std::optional<int> {
        // Replacing archives that already run drops their records, so it needs --yes. Without it,
        // the second button is chosen.
        if (q.text.rfind("Zdá se, že v programu již probíhá obsluha archivů", 0) == 0) return a.yes ? 1 : 0;
        // A cut-off upload left nothing running that could be lost: the upload may simply be repeated.
        if (q.text.rfind("Předchozí zápis nastavení archivu do automatu nebyl dokončen", 0) == 0) return 1;
        return std::nullopt;
    };
    if (!UploadArchiveSettings(app) || prompter.repeatRefused) return 1;
    std::cout << "nastavení nahráno: " << a.settings << "\n";
    return 0;
}

}  // namespace

void AddConfigCommands(CLI::App& app, CommandList& commands) {
    // The arguments live in shared_ptr objects captured by the run lambdas, so CLI11's bindings
    // stay valid after this function returns.
    auto u = std::make_shared<UploadArgs>();
    CLI::App* upload = app.add_subcommand("upload", "Loads an archive settings file (.arcm) into the PLC.");
    // The upload file must exist. add-archive's settings file is not checked, because it is
    // created when missing.
    upload->add_option("settings", u->settings, "archive settings file (.arcm)")->required()->check(ExistingFile());
    upload->add_flag("--yes", u->yes, "replace archives that already run in the PLC (their records are dropped)");
    u->connection.AddTo(*upload);
    commands.push_back({upload, [u] { return RunUpload(*u); }});

    auto a = std::make_shared<AddArchiveArgs>();
    CLI::App* add = app.add_subcommand(
        "add-archive", "Adds an archive to an archive settings file (.arcm) and creates its CSV file.");
    add->add_option("settings", a->settings, "archive settings file (.arcm); created when missing")->required();
    add->add_option("--meters", a->meters, "meter configuration file (.mmbc)")->required()->check(ExistingFile());
    add->add_option("--values", a->values,
                    "\"all\" (every item in use in the meter configuration) or the value numbers to record, "
                    "e.g. 0,2,5: the VID numbers of the settings file, the items in use counted from 0");
    add->add_option("--records", a->records, "capacity of the archive in records (1..65535)")->required();
    auto* period = add->add_option("--period", a->period, "record every SECONDS (60..189302399: up to 2190 days)");
    auto* months = add->add_option("--months", a->months, "record at the same time every N months (1..72)");
    auto* weeks = add->add_option("--weeks", a->weeks, "record at the same time every N weeks (1..312)");
    auto* once = add->add_flag("--once", a->once, "record only once");
    // These pairwise exclusions make --period, --months, --weeks and --once mutually exclusive.
    // Whether at least one was given is checked when the command runs.
    period->excludes(months, weeks, once);
    months->excludes(weeks, once);
    weeks->excludes(once);
    add->add_option("--burst", a->burst, "after each record, COUNTxSECONDS extra records (e.g. 3x600; 1..31 x 60..4147199)");
    add->add_option("--start", a->start, "start of archiving, PLC time \"YYYY-MM-DD HH:MM:SS\" (2000-01-01 .. 2099-12-31)")->required();
    add->add_option("--csv", a->csv, "the archive's new CSV file")->required();
    add->add_flag("--force", a->force, "overwrite an existing CSV file");
    commands.push_back({add, [a, add] {
                            // count("--period") is used because a period of 0 is also the default.
                            // An explicitly given --period 0 sets hasPeriod and is then rejected
                            // by InRange.
                            if (!a->once && !a->months && !a->weeks && !add->count("--period")) {
                                std::cerr << "one of --period, --months, --weeks, --once is required\n";
                                return 2;
                            }
                            a->hasPeriod = add->count("--period") != 0;
                            return RunAddArchive(*a);
                        }});
}

}  // namespace quillon::cli
