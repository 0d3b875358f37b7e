#include "app/ReadoutRun.h"

#include <chrono>
#include <memory>
#include <thread>

#include <fmt/format.h>

#include "device/KVDev.h"
#include "app/LibraryConnection.h"
#include "app/RunLocks.h"
#include "device/ValueType.h"
#include "readout/ArchivePaths.h"
#include "readout/ArchiveTypeTable.h"
#include "readout/InterruptedSwap.h"
#include "readout/ReadoutCfg.h"
#include "support/NumberText.h"
#include "support/Prompter.h"
#include "support/Utf8Path.h"

namespace quillon {

namespace {

// Clears the task state on every way out of the run.
struct RunScope {
    CAppState& app;
    explicit RunScope(CAppState& a) : app(a) {
        app.communicating = true;
        app.newRecordsSaved = false;
        app.prompter.SetProgress({0, 1, 0, false});
        app.prompter.SetStatus({});
    }
    ~RunScope() {
        app.prompter.SetArchiveCounter({});
        app.prompter.SetStatus({});
        app.communicating = false;
    }
};

std::string StripQuotes(const std::string& path) {
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') return path.substr(1, path.size() - 2);
    return path;
}

bool HasVisibleChar(const std::string& s) {
    for (unsigned char c : s)
        if (c > 32) return true;
    return false;
}


// The control file the task names, or one the user picks, asked again while it does not read;
// then the password when the file asks for it.
bool ReadControlFile(CAppState& app, const ArchiveTypeEntry& type, ReadoutCfg& cfg) {
    CPrompter& p = app.prompter;
    std::filesystem::path cfgPath = Utf8Path(app.controlFilePath);
    bool useDialog = cfgPath.empty();
    for (;;) {
        if (useDialog) {
            // After a file that did not read, the choice starts in its folder.
            auto chosen = p.OpenFile({"Zvol řídící soubor pro vyčtení archivů.", "Soubory (*.cfg)|*.cfg||", "cfg",
                                      cfgPath.empty() ? std::filesystem::path() : cfgPath.parent_path(), true, false});
            if (!chosen) return false;
            cfgPath = *chosen;
        }
        std::string error;
        cfg = ReadoutCfg{};
        if (ReadReadoutCfg(cfgPath, error, type.type, cfg) && CheckArchivePaths(cfg, error)) break;
        std::string second = "Konec";
        MessageAnswer a = p.Message(MsgKind::Error,
                                    fmt::format("Chyba čtení nastavení ze souboru\n{} :\n -> {}\n\nVybrat jiný soubor ?",
                                                cfgPath.string(), error.empty() ? "neznámá chyba." : error),
                                    "Vybrat", &second);
        if (a.result != 1) return false;
        useDialog = true;
    }
    if (cfg.askPassword) {
        auto password = p.AskPassword();
        if (!password) return false;
        cfg.connection.tcpPasswdNumber = *password;
    }
    return true;
}

void InitContext(ReadoutContext& ctx, CAppState& app, const ReadoutRunOptions& options, const LibraryConnection& lib,
                 const ArchiveTypeEntry& type) {
    ctx.prompter = &app.prompter;
    ctx.connection = &lib.device;
    ctx.csvDelim = app.appSettings.csvDelim;
    ctx.decimalSeparator = app.appSettings.DecimalSeparator();
    ctx.archiveType = type.type;
    ctx.changeMode = options.changeMode;
    ctx.stopRequest = &app.stopRequest;
    ctx.flashSettleMs = app.flashSettleMs;
    ctx.recordSink = options.recordSink;
    ctx.addrs = lib.addrs;
    ctx.libRef = lib.ref;
}

// The library in the PLC runs with valid settings; gives their length and archive count. False
// (told) otherwise.
bool CheckLibrary(CAppState& app, const LibraryConnection& lib, ReadoutContext& ctx) {
    CPrompter& p = app.prompter;
    std::uint8_t head[3] = {};
    if (ctx.libRef.SignatureValid() && ctx.libRef.numArchives > 0 &&
        CheckLibRef(ctx.libRef, ctx.addrs, nullptr) == LibRefCheck::Valid) {
        auto h = lib.device->ReadMem(ctx.addrs.cfgReadAddr, 3, VtByte, false, &p);
        if (!h) {
            lib.ReportDeviceFailure(app);
            return false;
        }
        std::copy_n(h.get(), 3, head);
    }
    switch (CheckLibRef(ctx.libRef, ctx.addrs, head)) {
        case LibRefCheck::Valid: break;
        case LibRefCheck::WrongLibrary: p.Error("Program v automatu nepoužívá správnou archivační knihovnu ?"); return false;
        case LibRefCheck::NoSettings: p.Error("V automatu není nahráno platné nastavení archivů."); return false;
        case LibRefCheck::MemoryExceeded:
            p.Error("Chyba nastavení archivů, paměťové naroky archivu přesahují dostupnou paměť v automatu.");
            return false;
        case LibRefCheck::LibraryError:
            p.Error(fmt::format("Chyba nastavení archivu, knihovna reportuje chybový kód '{}'.", ctx.libRef.libState));
            return false;
        case LibRefCheck::NeverConfigured: p.Error("V programu nebyl nalezen žádný archiv."); return false;
    }
    ctx.settingsLength = GetU16(head);
    ctx.settingsArchives = head[2];
    return true;
}

// The archives of the type being read. False (told) when there are none.
bool FindTypeArchives(CAppState& app, const LibraryConnection& lib, const ArchiveTypeEntry& type, ReadoutContext& ctx) {
    for (unsigned i = 0; i < ctx.libRef.numArchives; ++i) {
        auto t = lib.device->ReadMem(ctx.addrs.tableAddr + 56 * i, 1, VtByte, false, &app.prompter);
        if (!t) {
            lib.ReportDeviceFailure(app);
            return false;
        }
        ctx.archiveTypes[i] = t[0];
        if (t[0] == type.type) ctx.typeArchives.push_back(i);
    }
    if (ctx.typeArchives.empty()) {
        app.prompter.Error(fmt::format("V programu nebyl nalezen žádný archiv typu {}.", type.name));
        return false;
    }
    return true;
}

// The archives to read: the first of the type for change records, the one the user picks when the
// control file says so, or every one of the type (only the one named by the options). False when
// the user gave up.
bool ChooseArchives(CPrompter& p, const ReadoutContext& ctx, const ReadoutRunOptions& options, ReadoutCfg& cfg,
                    std::vector<unsigned>& chosen) {
    if (options.changeMode) {
        chosen.push_back(ctx.typeArchives.front());
        cfg.archSel = true;
    } else if (cfg.archSel && ctx.typeArchives.size() > 1) {
        std::string offer;
        for (unsigned i : ctx.typeArchives) offer += (offer.empty() ? "" : ";") + std::to_string(i + 1);
        for (;;) {
            auto text = p.ChooseNumber("Zvol požadovaný archiv", offer);
            if (!text) return false;
            NumberText n = ReadNumber(*text);
            if (n.unsignedOk && n.stopChar == 0 && n.magnitude >= 1) {
                auto it = std::find(ctx.typeArchives.begin(), ctx.typeArchives.end(), n.magnitude - 1);
                if (it != ctx.typeArchives.end()) {
                    chosen.push_back(*it);
                    break;
                }
            }
            p.Error("Nebylo zadáno platné číslo archivu.");
        }
    } else {
        chosen = ctx.typeArchives;
        if (options.archiveNumber) {
            chosen.clear();
            for (unsigned i : ctx.typeArchives)
                if (i + 1 == *options.archiveNumber) chosen.push_back(i);
        }
    }
    return true;
}

// The chosen archives that the control file gives a CSV file for.
std::vector<ReadoutJob> MakeJobs(const ReadoutCfg& cfg, const std::vector<unsigned>& chosen, bool changeMode) {
    std::vector<ReadoutJob> jobs;
    for (const auto& [index, path] : cfg.archives) {
        if (std::find(chosen.begin(), chosen.end(), index) == chosen.end()) continue;
        std::string clean = StripQuotes(path);
        if (changeMode || HasVisibleChar(clean)) jobs.push_back({index, clean});
    }
    return jobs;
}

struct JobState {
    bool paused = false;    // the archive's pause bit may be set in the PLC
    bool failed = false;    // the connection failed
    bool finished = false;  // the job did all it had to
};

// One archive: paused in the PLC, its header read and checked, its ranges read, resumed, and its
// records written out.
void ReadArchive(CAppState& app, CKVDev& dev, const ArchiveTypeEntry& type, const ReadoutCfg& cfg,
                 const ReadoutJob& job, ReadoutContext& ctx, JobState& js) {
    CPrompter& p = app.prompter;
    const std::uint32_t headerAddr = ctx.addrs.tableAddr + 56 * job.archiveIndex;
    // A pause write that failed may still have reached the PLC (only its reply went missing): the
    // archive counts as paused from the moment the write goes out.
    js.paused = true;
    if (!dev.WriteBit(headerAddr + 55, 0, 1, false, &p)) return void(js.failed = true);
    if (app.pauseSettleMs) std::this_thread::sleep_for(std::chrono::milliseconds(app.pauseSettleMs));
    p.SetProgress({0, 56, 0, false});
    p.SetStatus("čtení hlavičky archivu...");
    auto bytes = dev.ReadMemProgress("čtení hlavičky archivu...", headerAddr, 56, VtByte, false, &p);
    if (!bytes) return void(js.failed = true);
    p.SetStatus({});
    const _archHeader header = _archHeader::Decode(bytes.get());
    if (header.begin >= header.end) {
        p.Error("Vyčtená data hlavičky archivu jsou chybná.");
        return;
    }
    _arch_rdout_struct rdout;
    rdout.cfg = &cfg;
    rdout.job = &job;
    rdout.ranges.push_back({header.begin, header.end - header.begin, 0, {}});
    if (type.check) {
        int r = type.check(header, rdout, ctx);
        if (r == 0) return;
        if (rdout.ranges.empty()) {
            js.finished = true;
            return;
        }
    } else {
        std::string no = "Ne";
        if (p.Message(MsgKind::Warning, "Má se opravdu pokračovat vyčtením dat archivu z automatu ?", "Ano", &no)
                .result != 1)
            return;
    }
    for (std::size_t r = 0; r < rdout.ranges.size(); ++r) {
        RangeEntry& range = rdout.ranges[r];
        std::string status = rdout.ranges.size() == 1
                                 ? std::string("čtení archivu...")
                                 : fmt::format("čtení archivu, část {}/{}...", r + 1, rdout.ranges.size());
        p.SetStatus(status);
        p.SetProgress({0, range.length, 0, false});
        if (!ReadArchiveData(ctx, range.address, range.length, status, range.data)) {
            ctx.csv.Reset();
            return void(js.failed = true);
        }
    }
    p.SetStatus({});
    if (!dev.WriteBit(headerAddr + 55, 0, 0, false, &p)) {
        ctx.csv.Reset();
        return void(js.failed = true);
    }
    js.paused = false;
    js.finished = type.readout(header, rdout, ctx) == 1;
}

// An archive left paused by a job is resumed, so that the PLC goes on recording. A failed call
// need not mean a broken link (a cancel, a refused frame): the bit is written on the connection
// while it is open; when that does not work the connection is opened once more, as the run opened
// it, to write it. Only when that fails too is the user told how to get the archive going again.
void ResumeArchive(CAppState& app, LibraryConnection& lib, std::uint32_t headerAddr, JobState& js) {
    CPrompter& p = app.prompter;
    auto resume = [&] { return lib.device->WriteBit(headerAddr + 55, 0, 0, false, &p); };
    bool cleared = lib.device->IsOpen() && resume();
    if (!cleared && !js.failed) js.finished = false;
    // The link's failure is told once: not when the archive is resumed over a new connection,
    // nor a second time after a failure the job already told.
    const std::string failure = cleared ? std::string() : lib.device->lastErrorText;
    if (!cleared) cleared = ReopenLibraryConnection(app, lib) && resume();
    if (!cleared && !js.failed) {
        p.SetProgress({0, 1, 1, true});
        if (!app.stopRequest) p.Error(failure);
    }
    if (!cleared)
        p.Message(MsgKind::Warning,
                  "Zpracování zvoleného archivu je nyní v automatu nejspíš pozastaveno, protože neproběhl zápis "
                  "řídícího bitu.\n\nOpětovného spuštění se docílí přes nové zahájení vyčítání archivu, nebo "
                  "restartem automatu.",
                  "OK");
}

// Each job in turn; a job that did not finish may be repeated at the user's word, and a stop ends
// the run after the job it came in.
void RunJobs(CAppState& app, LibraryConnection& lib, const ArchiveTypeEntry& type, const ReadoutCfg& cfg,
             const std::vector<ReadoutJob>& jobs, ReadoutContext& ctx, ReadoutRunResult& result) {
    CPrompter& p = app.prompter;
    for (std::size_t jobNo = 0; jobNo < jobs.size();) {
        const ReadoutJob& job = jobs[jobNo];
        ReadoutJobResult jr{job.archiveIndex + 1, job.csvPath, false, 0, 0, 0};
        p.SetArchiveCounter(fmt::format("archiv {}/{}", jobNo + 1, jobs.size()));
        ctx.newRecordsSaved = false;
        ctx.appendedRecords = 0;
        ctx.lostRecords = ctx.skippedRecords = 0;

        JobState js;
        ReadArchive(app, *lib.device, type, cfg, job, ctx, js);
        ctx.csv.Reset();
        if (js.failed) lib.ReportDeviceFailure(app);
        app.newRecordsSaved = app.newRecordsSaved || ctx.newRecordsSaved;
        if (js.paused) ResumeArchive(app, lib, ctx.addrs.tableAddr + 56 * job.archiveIndex, js);

        jr.finished = js.finished;
        jr.appended = ctx.appendedRecords;
        jr.lost = ctx.lostRecords;
        jr.skipped = ctx.skippedRecords;
        if (app.stopRequest) {
            result.jobs.push_back(jr);
            return;
        }
        if (!js.finished && !cfg.archSel) {
            std::string end = "Konec";
            if (p.Message(MsgKind::Warning, "Pokusit se zopakovat vyčtení ?", "Opakovat", &end).result == 1) continue;
            result.jobs.push_back(jr);
            return;
        }
        result.jobs.push_back(jr);
        if (jobNo + 1 == jobs.size() && !cfg.archSel) {
            p.Message(MsgKind::Info,
                      app.newRecordsSaved ? "Vyčítání archivu ukončeno, nové záznamy uloženy."
                                          : "Kontrola archivu ukončena, žádné nové záznamy nezjištěny.",
                      "OK");
        }
        ++jobNo;
    }
    result.completed = true;
    for (const auto& j : result.jobs) result.completed = result.completed && j.finished;
}

}  // namespace

ReadoutRunResult RunReadout(CAppState& app, const ReadoutRunOptions& options) {
    ReadoutRunResult result;
    RunScope scope(app);
    const ArchiveTypeEntry* type = FindArchiveType(app.archiveType);
    ReadoutCfg cfg;
    if (!type || !ReadControlFile(app, *type, cfg)) return result;
    if (options.ddeService) {
        cfg.connection.Type = ConnectSettings::TypeDde;
        cfg.connection.ddeService = *options.ddeService;
    }

    // From before it connects, this run alone works on the archives' files and on the PLC; what an
    // interrupted run left beside the files is dealt with first.
    std::vector<std::filesystem::path> csvFiles;
    if (!options.changeMode)
        for (const auto& archive : cfg.archives)
            if (std::string path = StripQuotes(archive.second); HasVisibleChar(path)) csvFiles.push_back(Utf8Path(path));
    RunLocks locks;
    if (!LockTask(app, cfg.connection, csvFiles, locks)) return result;
    for (const std::filesystem::path& csv : csvFiles)
        if (!RecoverInterruptedSwap(csv, app.prompter)) return result;

    LibraryConnection lib;
    if (!OpenLibraryConnection(app, cfg.connection, lib)) return result;
    ReadoutContext ctx;
    InitContext(ctx, app, options, lib, *type);
    std::vector<unsigned> chosen;
    if (!CheckLibrary(app, lib, ctx) || !FindTypeArchives(app, lib, *type, ctx) ||
        !ChooseArchives(app.prompter, ctx, options, cfg, chosen))
        return result;
    const std::vector<ReadoutJob> jobs = MakeJobs(cfg, chosen, options.changeMode);
    if (jobs.empty()) {
        app.prompter.Error("Chybí specifikace cesty k souboru archivu.");
        return result;
    }
    result.started = true;
    RunJobs(app, lib, *type, cfg, jobs, ctx, result);
    return result;
}

}  // namespace quillon
