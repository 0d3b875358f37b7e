/*
 * Checks, before any work with the PLC, the file paths a read-out configuration names, and picks
 * the file for the change records. CheckArchivePaths rejects any path holding a control character,
 * then compares the file identities of each archive's CSV, backup, new copy and check file with
 * those of earlier archives. ChangeFileRefusal turns away a target that is not a plain file or
 * that matches an archive file. ChooseChangeFile repeats the save dialog until ChangeFileRefusal
 * lets a name through and the user agrees to replace an existing file.
 */
#include "readout/ArchivePaths.h"

#include <fmt/format.h>

#include "readout/ArchiveCsv.h"
#include "support/FileIdentity.h"
#include "support/Prompter.h"
#include "support/Utf8Path.h"

namespace fs = std::filesystem;

namespace quillon {

namespace {

// The first character below 32 (a NUL included: the operating system would cut the name there,
// and the CSV, its backup and its new copy would become one file), or DEL.
std::optional<unsigned char> ControlChar(const std::string& path) {
    // Bytes are read unsigned, so the bytes of UTF-8 characters (128 and above) never count here.
    for (unsigned char c : path)
        if (c < 32 || c == 127) return c;
    return std::nullopt;
}

// A path of only spaces or control bytes names no file; any UTF-8 byte counts as visible.
bool HasVisibleChar(const std::string& s) {
    for (unsigned char c : s)
        if (c > 32) return true;
    return false;
}

std::string LineText(const ReadoutCfg& cfg, std::size_t i) {
    const unsigned archive = cfg.archives[i].first + 1;
    // Lines may be shorter than archives; archive numbers shown are 1-based, so index 0 becomes
    // "archiv 1".
    if (i >= cfg.archiveLines.size()) return fmt::format("archiv {}", archive);
    return fmt::format("řádek {}, archiv {}", cfg.archiveLines[i], archive);
}

struct NamedFile {
    std::size_t archive;  // index into cfg.archives
    fs::path name;
    FileIdentity id;
};

}  // namespace

std::vector<fs::path> ArchiveFileNames(const fs::path& csv) {
    return {csv, BackupPath(csv), NewPath(csv), CheckPath(csv)};
}

bool CheckArchivePaths(const ReadoutCfg& cfg, std::string& errorText) {
    // All paths are checked first, so identities are never taken of a name the system would cut.
    for (std::size_t i = 0; i < cfg.archives.size(); ++i) {
        if (auto c = ControlChar(cfg.archives[i].second)) {
            errorText = fmt::format("{}: cesta k souboru archivu obsahuje řídící znak (kód {}).",
                                    LineText(cfg, i), *c);
            return false;
        }
    }
    std::vector<NamedFile> files;
    for (std::size_t i = 0; i < cfg.archives.size(); ++i) {
        if (!HasVisibleChar(cfg.archives[i].second)) continue;  // no file: the archive is not read
        for (const fs::path& name : ArchiveFileNames(Utf8Path(cfg.archives[i].second))) {
            FileIdentity id = FileIdentity::Of(name);
            for (const NamedFile& f : files) {
                // Names of the same archive are not compared with each other; only earlier
                // archives are.
                if (f.archive == i || !(f.id == id)) continue;
                errorText =
                    fmt::format("{} a {}: archivy používají tentýž soubor ('{}' a '{}').",
                                LineText(cfg, f.archive), LineText(cfg, i), f.name.string(), name.string());
                return false;
            }
            files.push_back({i, name, std::move(id)});
        }
    }
    return true;
}

std::optional<std::string> ChangeFileRefusal(const fs::path& path, const ReadoutCfg* cfg) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    // A path that does not exist passes: the file will be created.
    if (fs::exists(st) && !fs::is_regular_file(st))
        return fmt::format(
            "'{}' není obyčejný soubor (je to složka nebo zařízení), záznamy změn do něj nelze uložit.",
            path.string());
    // Without a configuration only the kind of file is checked.
    if (!cfg) return std::nullopt;
    const FileIdentity target = FileIdentity::Of(path),
                       temp = FileIdentity::Of(NewPath(FollowSymlinks(path)));
    for (std::size_t i = 0; i < cfg->archives.size(); ++i) {
        if (!HasVisibleChar(cfg->archives[i].second)) continue;
        for (const fs::path& name : ArchiveFileNames(Utf8Path(cfg->archives[i].second))) {
            const FileIdentity id = FileIdentity::Of(name);
            if (id == target || id == temp)
                return fmt::format(
                    "'{}' je jedním ze souborů archivu ({}: '{}'), záznamy změn do něj nelze uložit.",
                    path.string(), LineText(*cfg, i), name.string());
        }
    }
    return std::nullopt;
}

std::optional<fs::path> ChooseChangeFile(CPrompter& p, const ReadoutCfg* cfg, bool& named) {
    const FileDialogSpec dialog{"Zvol soubor pro uložení obsahu archivu změn",
                                "CSV soubory (*.csv)|*.csv||",
                                "csv",
                                {},
                                false,
                                false};
    // Cancelling the first dialog leaves named false: nothing was chosen.
    named = false;
    for (;;) {
        auto chosen = p.SaveFile(dialog);
        if (!chosen) return std::nullopt;
        named = true;
        if (auto refusal = ChangeFileRefusal(*chosen, cfg)) {
            p.Error(*refusal);
            continue;
        }
        std::error_code ec;
        // An error from exists counts as no file, and the name is taken without asking.
        if (!fs::exists(*chosen, ec)) return chosen;
        const std::string cancel = "Zrušit";
        // Result 1 is "Ano"; cancelling shows the dialog again.
        if (p.Message(MsgKind::Info, "Soubor se zadaným jménem již existuje, ma být přepsán ?", "Ano",
                      &cancel)
                .result == 1)
            return chosen;
    }
}

}  // namespace quillon
