#include "app/RunLocks.h"

#include <cctype>
#include <chrono>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "readout/ArchiveCsv.h"
#include "support/Prompter.h"

namespace fs = std::filesystem;

namespace quillon {

namespace {

struct LockWanted {
    fs::path file;      // an archive's lock: its check file
    std::string name;   // else a shared lock file of this name
    std::string busyText;
};

// Tries every lock once; on the first busy one releases the rest and gives its index.
std::optional<std::size_t> TryAll(const std::vector<LockWanted>& wanted, RunLocks& locks) {
    locks.held.clear();
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        CFileLock lock;
        std::string error;
        const CFileLock::Result r =
            wanted[i].name.empty() ? lock.TryLock(wanted[i].file, error) : lock.TryLockShared(wanted[i].name, error);
        switch (r) {
            case CFileLock::Result::Held: locks.held.push_back(std::move(lock)); break;
            case CFileLock::Result::Failed: break;
            case CFileLock::Result::Busy: locks.held.clear(); return i;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string ConnectionTargetName(const ConnectSettings& c) {
    switch (c.Type) {
        case ConnectSettings::TypeTcp:
            return c.tcpListenMode ? "listen-" + c.tcpService : "tcp-" + c.tcpIP + "-" + c.tcpService;
        case ConnectSettings::TypeDde: {
            std::string service = c.ddeService;  // DDE service names know no letter case
            for (char& ch : service) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return "dde-" + service;
        }
        default: return {};  // a USB device is held by its connection
    }
}

bool LockTask(CAppState& app, const ConnectSettings& connection, const std::vector<fs::path>& csvFiles,
              RunLocks& locks) {
    std::vector<LockWanted> wanted;
    if (const std::string target = ConnectionTargetName(connection); !target.empty()) {
        const std::string shown = connection.Type == ConnectSettings::TypeDde ? connection.ddeService
                                  : connection.tcpListenMode ? "listen:" + connection.tcpService
                                                             : connection.tcpIP + ":" + connection.tcpService;
        wanted.push_back({{}, "quillon-" + LockFileName(target) + ".lock",
                          fmt::format("S automatem '{}' právě pracuje jiný program nebo jiné okno (vyčtení nebo "
                                      "nahrávání archivů).\n\nNic nebylo změněno; zkuste to znovu, až skončí.",
                                      shown)});
    }
    for (const fs::path& csv : csvFiles) {
        // A CSV that is not there (nor anything a run left of it) is not made up here: reading it
        // says what is wrong, and no file appears beside a path that names nothing.
        std::error_code ec;
        if (!fs::exists(csv, ec) && !fs::exists(NewPath(csv), ec) && !fs::exists(CheckPath(csv), ec)) continue;
        wanted.push_back({CheckPath(csv), {}, fmt::format("Soubor '{}' právě zpracovává jiné vyčtení archivu (jiný program "
                                                      "nebo jiné okno).\n\nNic nebylo změněno; zkuste to znovu, až "
                                                      "skončí.",
                                                      csv.string())});
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(app.lockWaitSeconds);
    for (;;) {
        const std::optional<std::size_t> busy = TryAll(wanted, locks);
        if (!busy) return true;
        if (app.stopRequest || std::chrono::steady_clock::now() >= deadline) {
            if (!app.stopRequest) app.prompter.Error(wanted[*busy].busyText);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace quillon
