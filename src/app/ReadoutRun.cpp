#include "app/ReadoutRun.h"

#include <chrono>
#include <memory>
#include <thread>

#include <fmt/format.h>

#include "device/KVDev.h"
#include "app/LibraryConnection.h"
#include "device/ValueType.h"
#include "readout/ArchiveTypeTable.h"
#include "readout/ReadoutCfg.h"
#include "support/NumberText.h"
#include "support/Prompter.h"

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

}  // namespace

ReadoutRunResult RunReadout(CAppState& app, const ReadoutRunOptions& options) {
    ReadoutRunResult result;
    CPrompter& p = app.prompter;
    RunScope scope(app);
    const ArchiveTypeEntry* type = FindArchiveType(app.archiveType);
    if (!type) return result;

    // The control file.
    ReadoutCfg cfg;
    std::filesystem::path cfgPath = app.controlFilePath;
    bool useDialog = cfgPath.empty();
    for (;;) {
        if (useDialog) {
            auto chosen = p.OpenFile({"Zvol řídící soubor pro vyčtení archivů.", "Soubory (*.cfg)|*.cfg||", "cfg", {},
                                      true, false});
            if (!chosen) return result;
            cfgPath = *chosen;
        }
        std::string error;
        cfg = ReadoutCfg{};
        if (ReadReadoutCfg(cfgPath, error, type->type, cfg)) break;
        std::string second = "Konec";
        MessageAnswer a = p.Message(MsgKind::Error,
                                    fmt::format("Chyba čtení nastavení ze souboru\n{} :\n -> {}\n\nVybrat jiný soubor ?",
                                                cfgPath.string(), error.empty() ? "neznámá chyba." : error),
                                    "Vybrat", &second);
        if (a.result != 1) return result;
        useDialog = true;
    }
    if (cfg.askPassword) {
        auto password = p.AskPassword();
        if (!password) return result;
        cfg.connection.tcpPasswdNumber = *password;
    }

    // The connection and the library.
    LibraryConnection lib;
    if (!OpenLibraryConnection(app, cfg.connection, lib)) return result;
    CKVDev& dev = *lib.device;
    auto deviceFailure = [&]() { lib.ReportDeviceFailure(app); };

    ReadoutContext ctx;
    ctx.prompter = &p;
    ctx.device = &dev;
    ctx.csvDelim = app.appSettings.csvDelim;
    ctx.decimalSeparator = app.appSettings.DecimalSeparator();
    ctx.archiveType = type->type;
    ctx.changeMode = options.changeMode;
    ctx.stopRequest = &app.stopRequest;
    ctx.flashSettleMs = app.flashSettleMs;
    ctx.recordSink = options.recordSink;
    ctx.addrs = lib.addrs;
    ctx.libRef = lib.ref;
    std::uint8_t head[3] = {};
    if (ctx.libRef.SignatureValid() && ctx.libRef.numArchives > 0 &&
        CheckLibRef(ctx.libRef, ctx.addrs, nullptr) == LibRefCheck::Valid) {
        auto h = dev.ReadMem(ctx.addrs.cfgReadAddr, 3, VtByte, false, &p);
        if (!h) {
            deviceFailure();
            return result;
        }
        std::copy_n(h.get(), 3, head);
    }
    switch (CheckLibRef(ctx.libRef, ctx.addrs, head)) {
        case LibRefCheck::Valid: break;
        case LibRefCheck::WrongLibrary: p.Error("Program v automatu nepoužívá správnou archivační knihovnu ?"); return result;
        case LibRefCheck::NoSettings: p.Error("V automatu není nahráno platné nastavení archivů."); return result;
        case LibRefCheck::MemoryExceeded:
            p.Error("Chyba nastavení archivů, paměťové naroky archivu přesahují dostupnou paměť v automatu.");
            return result;
        case LibRefCheck::LibraryError:
            p.Error(fmt::format("Chyba nastavení archivu, knihovna reportuje chybový kód '{}'.", ctx.libRef.libState));
            return result;
        case LibRefCheck::NeverConfigured: p.Error("V programu nebyl nalezen žádný archiv."); return result;
    }
    ctx.settingsLength = GetU16(head);
    ctx.settingsArchives = head[2];

    // The archives of the selected type.
    for (unsigned i = 0; i < ctx.libRef.numArchives; ++i) {
        auto t = dev.ReadMem(ctx.addrs.tableAddr + 56 * i, 1, VtByte, false, &p);
        if (!t) {
            deviceFailure();
            return result;
        }
        ctx.archiveTypes[i] = t[0];
        if (t[0] == type->type) ctx.typeArchives.push_back(i);
    }
    if (ctx.typeArchives.empty()) {
        p.Error(fmt::format("V programu nebyl nalezen žádný archiv typu {}.", type->name));
        return result;
    }
    std::vector<unsigned> chosen;
    if (options.changeMode) {
        chosen.push_back(ctx.typeArchives.front());
        cfg.archSel = true;
    } else if (cfg.archSel && ctx.typeArchives.size() > 1) {
        std::string offer;
        for (unsigned i : ctx.typeArchives) offer += (offer.empty() ? "" : ";") + std::to_string(i + 1);
        for (;;) {
            auto text = p.ChooseNumber("Zvol požadovaný archiv", offer);
            if (!text) return result;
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
    std::vector<ReadoutJob> jobs;
    for (const auto& [index, path] : cfg.archives) {
        if (std::find(chosen.begin(), chosen.end(), index) == chosen.end()) continue;
        std::string clean = StripQuotes(path);
        if (options.changeMode || HasVisibleChar(clean)) jobs.push_back({index, clean});
    }
    if (jobs.empty()) {
        p.Error("Chybí specifikace cesty k souboru archivu.");
        return result;
    }
    result.started = true;

    // The jobs.
    for (std::size_t jobNo = 0; jobNo < jobs.size();) {
        const ReadoutJob& job = jobs[jobNo];
        ReadoutJobResult jr{job.archiveIndex + 1, job.csvPath, false, 0, 0, 0};
        p.SetArchiveCounter(fmt::format("archiv {}/{}", jobNo + 1, jobs.size()));
        const std::uint32_t headerAddr = ctx.addrs.tableAddr + 56 * job.archiveIndex;
        bool paused = false, failed = false, finished = false;
        ctx.newRecordsSaved = false;
        ctx.appendedRecords = 0;
        ctx.lostRecords = ctx.skippedRecords = 0;

        [&] {
            if (!dev.WriteBit(headerAddr + 55, 0, 1, false, &p)) return void(failed = true);
            paused = true;
            if (app.pauseSettleMs) std::this_thread::sleep_for(std::chrono::milliseconds(app.pauseSettleMs));
            p.SetProgress({0, 56, 0, false});
            p.SetStatus("čtení hlavičky archivu...");
            auto bytes = dev.ReadMemProgress("čtení hlavičky archivu...", headerAddr, 56, VtByte, false, &p);
            if (!bytes) return void(failed = true);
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
            if (type->check) {
                int r = type->check(header, rdout, ctx);
                if (r == 0) return;
                if (rdout.ranges.empty()) {
                    finished = true;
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
                    return void(failed = true);
                }
            }
            p.SetStatus({});
            if (!dev.WriteBit(headerAddr + 55, 0, 0, false, &p)) {
                ctx.csv.Reset();
                return void(failed = true);
            }
            paused = false;
            finished = type->readout(header, rdout, ctx) == 1;
        }();
        ctx.csv.Reset();
        if (failed) deviceFailure();
        app.newRecordsSaved = app.newRecordsSaved || ctx.newRecordsSaved;

        // After the job.
        if (paused) {
            bool cleared = false;
            if (!failed) {
                cleared = dev.WriteBit(headerAddr + 55, 0, 0, false, &p);
                if (!cleared) {
                    deviceFailure();
                    finished = false;
                }
            } else if (app.stopRequest) {
                cleared = dev.WriteBit(headerAddr + 55, 0, 0, false, &p);
            }
            if (!cleared)
                p.Message(MsgKind::Warning,
                          "Zpracování zvoleného archivu je nyní v automatu nejspíš pozastaveno, protože neproběhl zápis "
                          "řídícího bitu.\n\nOpětovného spuštění se docílí přes nové zahájení vyčítání archivu, nebo "
                          "restartem automatu.",
                          "OK");
        }
        jr.finished = finished;
        jr.appended = ctx.appendedRecords;
        jr.lost = ctx.lostRecords;
        jr.skipped = ctx.skippedRecords;
        if (app.stopRequest) {
            result.jobs.push_back(jr);
            return result;
        }
        if (!finished && !cfg.archSel) {
            std::string end = "Konec";
            if (p.Message(MsgKind::Warning, "Pokusit se zopakovat vyčtení ?", "Opakovat", &end).result == 1) continue;
            result.jobs.push_back(jr);
            return result;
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
    return result;
}

}  // namespace quillon
