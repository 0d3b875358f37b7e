#pragma once
// Adding an archive to an archive settings file: from a meter configuration file, through the
// choice of values, the record count and the archiving times, to a new ArchItem and the archive's
// CSV file. The settings file is written only at the very end.

#include "app/AppState.h"

namespace quillon {

// True when the archive was added and the file saved.
bool AddArchive(CAppState& app);

}  // namespace quillon
