#pragma once
// The files a read-out may touch, checked before any work with the PLC: archive paths without
// control characters, no two archives sharing a file (the CSV, its backup, its new copy or its
// check file), and a target for the change records that is none of them and a plain file.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "readout/ReadoutCfg.h"

namespace quillon {

// The CSV and the files kept beside it: backup, new copy, check file.
std::vector<std::filesystem::path> ArchiveFileNames(const std::filesystem::path& csv);

// False with the reason in `errorText` (naming the control file's lines) when an archive path
// holds a control character or two archives would write the same file.
bool CheckArchivePaths(const ReadoutCfg& cfg, std::string& errorText);

// Why the change records may not be written to `path`: it names something else than a plain
// file (a folder, a device, a pipe), or one of the files of the archives in `cfg`.
std::optional<std::string> ChangeFileRefusal(const std::filesystem::path& path, const ReadoutCfg* cfg);

}  // namespace quillon
