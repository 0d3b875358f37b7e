#pragma once
// The kinds of archive the program reads: each binds its type number to its name, its read-out
// and its status check. One kind exists.

#include "readout/ArchiveCheck.h"
#include "readout/ArchiveReadout.h"

namespace quillon {

struct ArchiveTypeEntry {
    int type;
    int radioButton;
    const char* name;
    int (*readout)(const _archHeader&, const _arch_rdout_struct&, ReadoutContext&);
    int (*check)(const _archHeader&, _arch_rdout_struct&, ReadoutContext&);
};

inline constexpr ArchiveTypeEntry kArchiveTypes[] = {
    {1, 1003, "NVK38, údaje z M-Bus", &ProcArch_DRUV_v1, &CheckArchive},
};

inline const ArchiveTypeEntry* FindArchiveType(int type) {
    for (const auto& e : kArchiveTypes)
        if (e.type == type) return &e;
    return nullptr;
}

}  // namespace quillon
