/*
 * Checks what an interrupted archive write left beside a CSV before the CSV is read again. A
 * complete new copy is renamed into the CSV's place, or an orphaned new copy is deleted, and the
 * user is told through the prompter either way. The CSV, new-copy and backup paths all come from
 * the symlink-resolved target, so the checks look at the real file rather than at a link to it.
 */
#include "readout/InterruptedSwap.h"

#include <fmt/format.h>

#include "readout/ArchiveCsv.h"
#include "support/FileIdentity.h"
#include "support/FileSwap.h"
#include "support/Prompter.h"
#include "support/SystemErrorText.h"

namespace fs = std::filesystem;

namespace quillon {

bool RecoverInterruptedSwap(const fs::path& named, CPrompter& p) {
    // NewPath and BackupPath are taken from the resolved target, not from the link the caller
    // named.
    const fs::path csv = FollowSymlinks(named);
    const fs::path fresh = NewPath(csv), backup = BackupPath(csv);
    std::error_code ec;
    // An error other than absence yields file_type::none, which counts here as present.
    const bool haveFresh = fs::symlink_status(fresh, ec).type() != fs::file_type::not_found;
    if (!haveFresh) return true;
    const bool haveCsv = fs::symlink_status(csv, ec).type() != fs::file_type::not_found;
    // Only this combination is treated as a swap cut after the CSV was moved aside: the CSV is
    // gone, the new copy is a regular file and the backup exists. The new copy is then taken as
    // complete.
    if (!haveCsv && fs::is_regular_file(fs::symlink_status(fresh, ec)) && fs::exists(backup, ec)) {
        fs::rename(fresh, csv, ec);
        if (ec) {
            p.Error(fmt::format("'{}': {}\n\nSoubor archivu '{}' chybí a jeho nová kopie nejde přejmenovat zpět.",
                                fresh.string(), SystemErrorText(ec.value()), csv.string()));
            return false;
        }
        // The folder is flushed so the rename is durable; an empty parent path means the current
        // directory.
        FlushFolder(csv.parent_path().empty() ? fs::path(".") : csv.parent_path());
        p.Message(MsgKind::Notice,
                  fmt::format("Soubor archivu '{}' chyběl: předchozí vyčtení bylo přerušeno při výměně souborů. Jeho "
                              "úplná nová kopie byla přejmenována zpět na '{}', předchozí verze zůstává v '{}'.",
                              csv.string(), csv.string(), backup.string()),
                  "OK");
        return true;
    }
    if (!haveCsv) return true;  // not a swap of ours: reading the CSV says what is missing
    // With the CSV present, the new copy never replaced it, so it is deleted. Its records are
    // fetched again because the CSV lacks them.
    fs::remove(fresh, ec);
    if (ec) {
        p.Error(fmt::format("'{}': {}\n\nNedokončenou kopii souboru archivu z přerušeného vyčtení nejde odstranit.",
                            fresh.string(), SystemErrorText(ec.value())));
        return false;
    }
    p.Message(MsgKind::Notice,
              fmt::format("Nedokončená kopie '{}' z přerušeného vyčtení byla odstraněna; platný zůstává soubor '{}' "
                          "a záznamy, které v něm chybí, budou vyčteny z automatu znovu.",
                          fresh.string(), csv.string()),
              "OK");
    return true;
}

}  // namespace quillon
