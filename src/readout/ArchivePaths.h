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

class CPrompter;

// The CSV and the files kept beside it: backup, new copy, check file.
std::vector<std::filesystem::path> ArchiveFileNames(const std::filesystem::path& csv);

// False with the reason in `errorText` (naming the control file's lines) when an archive path
// holds a control character or two archives would write the same file.
bool CheckArchivePaths(const ReadoutCfg& cfg, std::string& errorText);

// Why the change records may not be written to `path`: it names something else than a plain
// file (a folder, a device, a pipe), or one of the files of the archives in `cfg`.
std::optional<std::string> ChangeFileRefusal(const std::filesystem::path& path, const ReadoutCfg* cfg);

// Asks for the file of the change records until the user names one they may be written to (and
// agrees to replace it when it exists). Nothing when the user gave up; `named` then tells whether
// a file had been named before (so the records did not reach the file the user wanted).
std::optional<std::filesystem::path> ChooseChangeFile(CPrompter& prompter, const ReadoutCfg* cfg,
                                                      bool& named);

}  // namespace quillon
