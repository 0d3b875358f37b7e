#pragma once
// Uploading an archive settings file into the PLC: checks first, then the writes that stop the
// library, replace its settings and start it again.

#include "app/AppState.h"

namespace quillon {


// True when the settings were written.
bool UploadArchiveSettings(CAppState& app);

}  // namespace quillon
